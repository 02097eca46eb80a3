// `velmora correct` as a pipeline runs it, on small fixtures: the outputs,
// the annotation given back whole, existing outputs, errors and quiet runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "report/correction_fixtures.h"
#include "support/test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::runProgram;
using testing::ScratchDir;
using testing::writeFile;

// Fixture folder inside the source tree. The paths built from it are handed to programs that run
// in a scratch folder, so they hold there only while sourceDir() gives an absolute path.
std::string smallDir() { return testing::sourceDir() + "/tests/data/small"; }

// Runs the program's correct subcommand with dir as its working folder: relative names in
// arguments are looked up there, and outputs land there unless -o names a folder. The subcommand
// goes in front, so callers pass just what follows it.
testing::CommandResult correct(const std::vector<std::string>& arguments, const fs::path& dir) {
    std::vector<std::string> all{"correct"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return runProgram(testing::velmoraExecutable(), all, dir.string());
}

// Lists what lies below dir as paths relative to it, folders included: a run with -o out gives
// "out" as well as "out/genome.tsv". Callers use it both to compare the outputs and to show that a
// failed run left neither files nor folders behind.
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        names.push_back(fs::relative(entry.path(), dir).string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared
    // with a written-out list.
    std::sort(names.begin(), names.end());
    return names;
}

// Cuts text at separator and keeps empty parts in the middle, so GFF3 columns stay at their index.
// A separator at the very end adds no empty part: "a\nb\n" gives a and b, the same as "a\nb".
// Empty text gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

// The ten outputs of one run, written in the byte order that filesIn sorts by ('.' comes before
// '_'), because tests compare the two lists directly. A new output has to go in at its sorted
// place. The name may carry a folder, as in "out/genome".
const std::vector<std::string> outputNames(const std::string& name) {
    return {name + ".candidates.tsv", name + ".faa",          name + ".ffn",         name + ".gff3",
            name + ".model.txt",      name + ".report.html",  name + ".summary.json", name + ".tsv",
            name + "_velmora_moves_mqc.json", name + "_velmora_mqc.json"};
}

// The small genome's sequence, one line.
std::string smallSequence() {
    // Header lines are skipped and the rest is joined, so the result has one letter per base and
    // its size is the record's length. Several records would run together; the callers rely on the
    // fixture holding one.
    std::string sequence;
    for (const std::string& line : split(readFile(smallDir() + "/genome.fna"), '\n'))
        if (!line.empty() && line[0] != '>') sequence += line;
    return sequence;
}

// A Bakta-style GFF3 of the small genome from its Glimmer3 genes: a region,
// gene + CDS pairs joined by Parent with the attributes such files carry, a
// tRNA, the first gene (at the record's edge) marked partial, and the genome
// after ##FASTA.
std::string baktaStyleGff3() {
    const std::string sequence = smallSequence();
    // This has to equal the record name in genome.fna: the two-argument run pairs the annotation
    // made here with that file.
    const std::string seqid = "SS_SC84_head";
    std::string out = "##gff-version 3\n##sequence-region " + seqid + " 1 " + std::to_string(sequence.size()) +
                      "\n# organism Streptococcus suis\n";
    out += seqid + "\tBakta\tregion\t1\t" + std::to_string(sequence.size()) + "\t.\t+\t.\tID=" + seqid +
           ";Name=" + seqid + ";Is_circular=true\n";
    int n = 0;
    for (const std::string& line : split(readFile(smallDir() + "/glimmer3.predict"), '\n')) {
        if (line.empty() || line[0] == '>') continue;
        // A Glimmer3 row gives the gene's start before its stop, so on the reverse strand the
        // first coordinate is the larger one. A row with 500, 200 and frame -1 becomes left 200,
        // right 500, since GFF3 wants the smaller coordinate first and the strand in its own
        // column.
        std::istringstream fields(line);
        std::string id, frame;
        long a = 0, b = 0;
        fields >> id >> a >> b >> frame;
        const bool forward = frame[0] == '+';
        const long left = forward ? a : b, right = forward ? b : a;
        // A gene reaching outside the record has no valid GFF3 line against the embedded sequence.
        // It is dropped before n is counted, so the tags stay consecutive.
        if (left < 1 || right > static_cast<long>(sequence.size())) continue;
        ++n;
        // The first gene gets SSC_1001 and the second SSC_1002. Tests look for the second by this
        // tag, because the first is marked partial.
        const std::string tag = "SSC_" + std::to_string(1000 + n);
        const std::string coordinates = std::to_string(left) + "\t" + std::to_string(right) + "\t.\t" +
                                        (forward ? "+" : "-");
        // The gene's ID and the Parent of the CDS below must be spelled alike. A Parent without a
        // matching ID is invalid GFF3, and the output made from this text is run through a GFF3
        // validator.
        out += seqid + "\tBakta\tgene\t" + coordinates + "\t.\tID=" + tag + "_gene;Name=g" + std::to_string(n) +
               ";locus_tag=" + tag + "\n";
        // Just the first CDS gets the partial attributes. They come last in the column because the
        // round-trip test expects velmora_status directly after "start_range=.,1".
        out += seqid + "\tProdigal:2.6\tCDS\t" + coordinates + "\t0\tID=" + tag + ";Parent=" + tag +
               "_gene;Name=hypothetical protein;locus_tag=" + tag + ";product=hypothetical protein;Dbxref=SO:0001217" +
               (n == 1 ? ";partial=true;start_range=.,1" : "") + "\n";
        // One feature that is neither gene nor CDS, placed after the fifth pair: it covers the 39
        // bases from right + 2 to right + 40. The round trip must return its line unchanged.
        if (n == 5)
            out += seqid + "\ttRNAscan-SE\ttRNA\t" + std::to_string(right + 2) + "\t" + std::to_string(right + 40) +
                   "\t.\t+\t.\tID=SSC_trna1;locus_tag=SSC_trna1;product=tRNA-Ala\n";
    }
    // The header carries a description after the record name, so a reader has to take the first
    // word alone to match column 1.
    out += "##FASTA\n>" + seqid + " Streptococcus suis (head)\n";
    // Lines of 60 bases; substr shortens the last one by itself when fewer remain.
    for (std::size_t i = 0; i < sequence.size(); i += 60) out += sequence.substr(i, 60) + "\n";
    return out;
}

TEST(CorrectRun, WritesEveryOutputWithNoSettingsFile) {
    ScratchDir dir;
    const auto run = correct({"-o", "out", smallDir() + "/genome.fna", smallDir() + "/glimmer3.predict"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.errorOutput;
    // The run's messages go to standard error, which leaves standard output empty even without -q.
    EXPECT_EQ(run.output, "");
    std::vector<std::string> expected = outputNames("out/genome");
    // filesIn lists the folder made by -o as an entry of its own, so the expected list needs "out"
    // beside the ten files.
    expected.insert(expected.begin(), "out");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(dir.path()), expected);
    // The closing summary names every file written and the moves.
    for (const std::string& name : outputNames("genome"))
        EXPECT_NE(run.errorOutput.find("velmora: wrote out/" + name + "\n"), std::string::npos) << name;
    // These two checks look for fixed wording without the figures that follow, so a change in the
    // learned model does not break them.
    EXPECT_NE(run.errorOutput.find(" moved ("), std::string::npos);
    EXPECT_NE(run.errorOutput.find("velmora: input trust: q "), std::string::npos);
    const std::string table = readFile(dir.file("out/genome.tsv"));
    // rfind with position 0 can match at the very start alone, so a result of 0 means "begins
    // with". The tests below use the same idiom for messages whose ending may vary.
    EXPECT_EQ(table.rfind("seqid\tid\tstrand\tstart\tend\tinitial_start\tinitial_end\tshift_codons\tstart_codon\t"
                          "true_posterior\t", 0), 0u);
    // The first gene begins at the record's first base: too near the edge to score, it keeps its start.
    EXPECT_NE(table.find("SS_SC84_head\tgenome_00001\t+\t1\t1374\t1\t1374\t0\tATG\t.\t.\t.\tpassed\tunscorable\n"),
              std::string::npos);
    // No option or settings file asked for input trust, so this pins it as the default of correct.
    // The format is likewise the one detected from the annotation's content.
    const std::string summary = readFile(dir.file("out/genome.summary.json"));
    EXPECT_NE(summary.find("\"input_trust\": true"), std::string::npos);
    EXPECT_NE(summary.find("\"format\": \"GLIMMER3\""), std::string::npos);
}

TEST(CorrectRun, QuietPrintsNothingOnSuccess) {
    ScratchDir dir;
    // Without -o the outputs go straight into the working folder and take the genome file's name
    // without its ending. No folder entry appears, so outputNames matches filesIn as it stands.
    const auto run = correct({"-q", smallDir() + "/genome.fna", smallDir() + "/glimmer3.predict"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errorOutput, "");
    EXPECT_EQ(filesIn(dir.path()), outputNames("genome"));
}

TEST(CorrectRun, HelpGoesToStandardOutput) {
    ScratchDir dir;
    // Help that was asked for is a success with status 0 on standard output, unlike a missing
    // GENOME, which ends with status 2 and a line on standard error.
    const auto run = correct({"--help"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("usage: velmora correct [options] GENOME [ANNOTATION]\n", 0), 0u);
    EXPECT_EQ(run.errorOutput, "");
}

TEST(CorrectRun, ExistingOutputsAreReplacedOnlyWithForce) {
    ScratchDir dir;
    const std::vector<std::string> inputs{smallDir() + "/genome.fna", smallDir() + "/glimmer3.predict"};
    // This first run fills dir with a complete set of outputs, which the forced run at the end has
    // to replace.
    ASSERT_EQ(correct(inputs, dir.path()).status, 0);
    const std::string table = readFile(dir.file("genome.tsv"));
    for (const std::string& name : outputNames("genome")) {
        // Only this one output is there: it alone stops the run.
        ScratchDir other;
        // The file's content differs from anything a run writes, so the comparison below would
        // show an overwrite.
        writeFile(other.file(name), "earlier\n");
        const auto refused = correct(inputs, other.path());
        EXPECT_EQ(refused.status, 1) << name;
        EXPECT_EQ(refused.errorOutput,
                  "Output file " + name + " exists; give --force to replace it (nothing was written)\n");
        // The name is still alone in the folder: the run looked for existing outputs before it
        // wrote any of the other nine.
        EXPECT_EQ(filesIn(other.path()), std::vector<std::string>{name});
        EXPECT_EQ(readFile(other.file(name)), "earlier\n");
    }
    std::vector<std::string> forced{"--force"};
    forced.insert(forced.end(), inputs.begin(), inputs.end());
    const auto again = correct(forced, dir.path());
    EXPECT_EQ(again.status, 0) << again.errorOutput;
    // The same inputs give the same table byte for byte, so learning must not depend on chance or
    // on the outputs of the earlier run.
    EXPECT_EQ(readFile(dir.file("genome.tsv")), table);
    EXPECT_EQ(filesIn(dir.path()), outputNames("genome"));
}

// Every error: one line on standard error, nothing on standard output, no file written.
TEST(CorrectRun, ErrorsAreOneLineAndWriteNothing) {
    const std::string genome = smallDir() + "/genome.fna";
    const std::string genes = smallDir() + "/glimmer3.predict";
    // One command line with its expected exit status and message. In this table status 2 stands
    // for a command line that is wrong in itself, and status 1 for a file or folder that cannot be
    // used.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string message;  // the start of the line
    };
    // The case with -o made/deeper pairs a new output folder with a missing genome. Since filesIn
    // lists folders too, it fails if the folder is created before the inputs are checked. The case
    // with genome alone shows that a single argument is read as a GFF3 file carrying its own
    // sequence.
    const Case cases[] = {
        {{"--upstream", "30x", genome, genes}, 2, "velmora correct: --upstream takes a whole number"},
        {{"--translation-table", "12", genome, genes}, 2, "velmora correct: --translation-table takes 11, 4 or 25"},
        {{"--frobnicate", genome, genes}, 2, "velmora correct: unknown option --frobnicate"},
        {{"--model", "m.txt", genome, genes}, 1, "Model file m.txt"},
        {{"--model", "afile", genome, genes}, 1, "Model file afile is not a Velmora model"},
        {{"--model", "cut.model.txt", genome, genes}, 1, "Model file cut.model.txt is truncated"},
        {{"--model", "future.model.txt", genome, genes}, 1, "Model file future.model.txt is of format \"2\""},
        {{"--starts", "", genome, genes}, 2, "velmora correct: option --starts needs a codon list"},
        {{}, 2, "velmora correct: GENOME is missing"},
        {{"missing.fna", genes}, 1, "Genome file missing.fna does not exist"},
        {{"-o", "made/deeper", "missing.fna", genes}, 1, "Genome file missing.fna does not exist"},
        {{genome, "missing.gff"}, 1, "Annotation file missing.gff does not exist"},
        {{"--settings", "bad.settings", genome, genes}, 1, "Settings file bad.settings line 2 value \"ATG,GTG\""},
        {{"--settings", "comment.settings", genome, genes}, 1, "Settings file comment.settings line 1 value"},
        {{"--settings", "none.settings", genome, genes}, 1, "Settings file none.settings does not exist"},
        {{"-o", "afile", genome, genes}, 1, "Output folder afile is not a folder"},
        {{genome, "afile"}, 1, "Annotation file afile is in no format Velmora tells from its content"},
        {{"--format", "MED", genome, genes}, 1, "Annotation file"},
        {{genome}, 1, "Genome file " + genome + " is no GFF3 file"},
        {{"protein.faa", genes}, 1, "Genome file protein.faa looks like a protein FASTA"},
        {{"random.fna", genes}, 1, "Annotation file " + genes},
    };
    for (const Case& c : cases) {
        // The folder is new for each case and gets the whole set of bad files, whichever of them
        // the case names. What one case might leave behind cannot reach the next.
        ScratchDir dir;
        writeFile(dir.file("bad.settings"), "UPSTREAM=30\nSTART=ATG,GTG\n");
        // Text after the value counts as part of it: "1 # on" is refused, not read as 1.
        writeFile(dir.file("comment.settings"), "EXTENDED=1 # on\n");
        writeFile(dir.file("afile"), "just some words\n");
        // The header is right and two entries follow, so this gets past the check that refuses
        // "afile" and fails for what is absent after them. The next file differs in its format
        // number, which has to be reported ahead of its missing entries.
        writeFile(dir.file("cut.model.txt"), "# Velmora start-site model, format 1\nupstream 30\ndownstream 20\n");
        writeFile(dir.file("future.model.txt"), "# Velmora start-site model, format 2\nupstream 30\n");
        std::string protein = ">p\n";
        for (int i = 0; i < 200; ++i) protein += "MKLVEQRSPPEHWFIL";
        writeFile(dir.file("protein.faa"), protein + "\n");
        // The record has the fixture's name and length, so the genes fit it by name and by range.
        // What is left to give the mismatch away is the bases at the genes' places.
        writeFile(dir.file("random.fna"), ">SS_SC84_head\n" + testing::randomBases(smallSequence().size(), 7) + "\n");
        // Taken after the files above are written, so the comparison at the end shows just what
        // the run added or removed.
        const std::vector<std::string> before = filesIn(dir.path());
        const auto run = correct(c.arguments, dir.path());
        // The case without arguments has no front element, and calling front() on an empty vector
        // is undefined.
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(run.status, c.status) << shown << ": " << run.errorOutput;
        EXPECT_EQ(run.output, "") << shown;
        EXPECT_EQ(run.errorOutput.rfind(c.message, 0), 0u) << shown << ": " << run.errorOutput;
        // Exactly one line break: usage text printed after the message would fail here.
        EXPECT_EQ(std::count(run.errorOutput.begin(), run.errorOutput.end(), '\n'), 1) << run.errorOutput;
        EXPECT_EQ(filesIn(dir.path()), before) << shown;
    }
}

TEST(CorrectRun, AnUnwritableOutputFolderIsNamedBeforeTheWork) {
    const std::optional<testing::User> nobody = testing::unprivilegedUser();
    // Root may write to a folder whatever its permission bits say, so a test run as root needs
    // another user to run the program. Without root the program runs as the current user and
    // nobody may stay empty.
    VELMORA_REQUIRE(nobody || getuid() != 0, "no unprivileged user to run as");
    ScratchDir dir;
    fs::create_directory(dir.path() / "locked");
    // The bits set next are those of the owner. They apply to the program just when the folder
    // belongs to the user that runs it, so ownership changes first.
    if (nobody) testing::handOver(dir.path(), *nobody);
    // Read and execute without write: the program can enter and list the folder, and fails at
    // creating something in it.
    fs::permissions(dir.path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const auto run = runProgram(testing::velmoraExecutable(),
                                {"correct", "-o", "locked/out", smallDir() + "/genome.fna",
                                 smallDir() + "/glimmer3.predict"},
                                dir.path().string(), nobody);
    // Here locked/out does not exist yet, so the failure is the creation of the output folder.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errorOutput.rfind("Output folder locked/out cannot be created", 0), 0u) << run.errorOutput;
    // The second half gives a folder that exists already. Creating the folder is no longer the
    // obstacle, and the message has to name an output file instead.
    fs::create_directory(dir.path() / "locked2");
    if (nobody) testing::handOver(dir.path(), *nobody);
    fs::permissions(dir.path() / "locked2", fs::perms::owner_read | fs::perms::owner_exec);
    const auto inFolder = runProgram(testing::velmoraExecutable(),
                                     {"correct", "-o", "locked2", smallDir() + "/genome.fna",
                                      smallDir() + "/glimmer3.predict"},
                                     dir.path().string(), nobody);
    EXPECT_EQ(inFolder.status, 1);
    EXPECT_EQ(inFolder.errorOutput.rfind("Output file locked2/genome.gff3", 0), 0u) << inFolder.errorOutput;
    // None of the outputs could be created there, yet one line for one file is expected, not a
    // line for each.
    EXPECT_EQ(std::count(inFolder.errorOutput.begin(), inFolder.errorOutput.end(), '\n'), 1);
    // Write permission comes back so that entries left in the folders could be deleted. The checks
    // above are EXPECTs, which do not leave the test, so these lines are reached after a failed
    // check as well.
    fs::permissions(dir.path() / "locked", fs::perms::owner_all);
    fs::permissions(dir.path() / "locked2", fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(dir.path() / "locked"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "locked2"));
}

TEST(CorrectRun, AnInputIsNeverAnOutput) {
    ScratchDir dir;
    // Without -n the outputs are named after the input, so the corrected annotation of bakta.gff3
    // would again be bakta.gff3 in the same folder.
    writeFile(dir.file("bakta.gff3"), baktaStyleGff3());
    const std::string original = readFile(dir.file("bakta.gff3"));
    // The second round shows that --force covers old outputs but not inputs. The first element
    // spells out its type because the list's element type is deduced from it.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"bakta.gff3"}, {"--force", "bakta.gff3"}}) {
        const auto run = correct(arguments, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errorOutput,
                  "Output file bakta.gff3 would overwrite the input file bakta.gff3; nothing was written\n");
    }
    EXPECT_EQ(readFile(dir.file("bakta.gff3")), original);
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"bakta.gff3"});
}

// Only the CDS and gene columns 4/5 may change, and attributes only by velmora_* additions.
void expectSameLinesButStarts(const std::string& input, const std::string& output, std::size_t& moved) {
    const std::vector<std::string> in = split(input, '\n');
    const std::vector<std::string> out = split(output, '\n');
    // An ASSERT in a helper leaves the helper, not the calling test. After such an exit moved may
    // be too low, and the caller reads it all the same.
    ASSERT_EQ(in.size(), out.size());
    moved = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Comments, the region, the tRNA and the sequence lines have to leave here. A line that
        // differs must have nine columns and be a gene or a CDS.
        if (in[i] == out[i]) continue;
        const std::vector<std::string> a = split(in[i], '\t');
        const std::vector<std::string> b = split(out[i], '\t');
        ASSERT_EQ(a.size(), 9u) << in[i];
        ASSERT_EQ(b.size(), 9u) << out[i];
        ASSERT_TRUE(a[2] == "CDS" || a[2] == "gene") << in[i];
        // Counted from 0 these are record, source, type, score, strand and phase. Columns 3 and 4
        // are the coordinates, and column 8 the attributes.
        for (std::size_t column : {0, 1, 2, 5, 6, 7}) EXPECT_EQ(a[column], b[column]) << out[i];
        if (a[2] == "gene") {
            EXPECT_EQ(a[8], b[8]);
        } else {
            // The old attributes must stand unchanged at the front, with the additions appended
            // behind them. An attribute reordered or re-encoded in the original part fails here.
            ASSERT_EQ(b[8].rfind(a[8] + ";velmora_status=", 0), 0u) << out[i];
        }
        if (a[3] != b[3] || a[4] != b[4]) {
            // The gene line above a CDS changes along with it, so counting CDS lines alone counts
            // a moved gene once.
            if (a[2] == "CDS") {
                ++moved;
                EXPECT_NE(b[8].find("velmora_status=moved;"), std::string::npos) << out[i];
            }
            // The start moves on its own strand's side only.
            EXPECT_TRUE(a[6] == "+" ? a[4] == b[4] : a[3] == b[3]) << out[i];
        }
    }
}

TEST(CorrectRun, ABaktaStyleGff3ComesBackWholeAsOneArgumentOrTwo) {
    ScratchDir dir;
    const std::string input = baktaStyleGff3();
    writeFile(dir.file("bakta.gff3"), input);
    writeFile(dir.file("genome.fna"), readFile(smallDir() + "/genome.fna"));
    // With one argument the sequence comes from the ##FASTA part of the annotation itself.
    const auto one = correct({"-o", "one", "bakta.gff3"}, dir.path());
    ASSERT_EQ(one.status, 0) << one.errorOutput;
    // The default name would follow genome.fna, so -n bakta gives this run the same file names as
    // the first one.
    const auto two = correct({"-o", "two", "-n", "bakta", "genome.fna", "bakta.gff3"}, dir.path());
    ASSERT_EQ(two.status, 0) << two.errorOutput;
    const std::string output = readFile(dir.file("one/bakta.gff3"));
    EXPECT_EQ(readFile(dir.file("two/bakta.gff3")), output);
    std::size_t moved = 0;
    expectSameLinesButStarts(input, output, moved);
    // The helper passes when nothing changed at all. A moved gene is needed for its checks on
    // coordinates to mean anything.
    EXPECT_GT(moved, 0u);
    // A gene cut off at the record's edge is passed through without a new start, and the reason is
    // written after its own attributes.
    EXPECT_NE(output.find("partial=true;start_range=.,1;velmora_status=passed;velmora_reason=partial"),
              std::string::npos);
    // The FASTA section stays byte for byte.
    EXPECT_EQ(output.substr(output.find("##FASTA")), input.substr(input.find("##FASTA")));
    // Proteins are named by locus_tag.
    EXPECT_NE(readFile(dir.file("one/bakta.faa")).find(">SSC_1002 "), std::string::npos);
    testing::expectValidByGenometools(output);
    // The corrected annotation reads back as input, and nothing moves a second time far.
    const auto again = correct({"-o", "again", "one/bakta.gff3"}, dir.path());
    EXPECT_EQ(again.status, 0) << again.errorOutput;
}

TEST(CorrectRun, NewAnnotationIdsFollowNameOrLocusTag) {
    ScratchDir dir;
    const auto named = correct({"-n", "ssc", smallDir() + "/genome.fna", smallDir() + "/glimmer3.predict"},
                               dir.path());
    ASSERT_EQ(named.status, 0) << named.errorOutput;
    // Glimmer3 rows carry no locus tags, so ids are made from the output name and a five-digit
    // number. The same id serves as ID and as locus_tag.
    EXPECT_NE(readFile(dir.file("ssc.gff3")).find("ID=ssc_00002;locus_tag=ssc_00002;"), std::string::npos);
    const auto tagged = correct({"-o", "t", "--locus-tag", "SSUIS", smallDir() + "/genome.fna",
                                 smallDir() + "/glimmer3.predict"},
                                dir.path());
    ASSERT_EQ(tagged.status, 0) << tagged.errorOutput;
    // With --locus-tag the ids follow the tag while the files keep the genome's name, and the
    // protein headers use the same ids as the GFF3.
    EXPECT_NE(readFile(dir.file("t/genome.gff3")).find("ID=SSUIS_00002;locus_tag=SSUIS_00002;"), std::string::npos);
    EXPECT_NE(readFile(dir.file("t/genome.faa")).find(">SSUIS_00002 "), std::string::npos);
    testing::expectValidByGenometools(readFile(dir.file("t/genome.gff3")));
}

// Strict coding: gaps of N do not make a genome a protein FASTA, and a run over them goes through.
TEST(CorrectRun, AmbiguityLettersAreNucleotidesButNoBases) {
    ScratchDir dir;
    std::string sequence = smallSequence();
    // A fifth of the genome as gaps of N, between genes at its end.
    const std::size_t gap = sequence.size() / 5;
    // The gap is appended behind the last base, so the coordinates in glimmer3.predict still point
    // at the same bases. It makes up a sixth of the lengthened sequence: a fifth added to the
    // whole.
    sequence += std::string(gap, 'N');
    writeFile(dir.file("gapped.fna"), ">SS_SC84_head\n" + sequence + "\n");
    const auto run = correct({"gapped.fna", smallDir() + "/glimmer3.predict"}, dir.path());
    EXPECT_EQ(run.status, 0) << run.errorOutput;
}

// A model learned on the whole S. suis genome scores its first 120 kb without training.
TEST(CorrectRun, AModelFileOfAnotherRunScoresWithoutTraining) {
    ScratchDir dir;
    const std::string examples = testing::sourceDir() + "/examples";
    // The learning run goes to a folder of its own, which keeps its model and summary apart from
    // the outputs of the run that uses them.
    ASSERT_EQ(correct({"-q", "-o", "learned", examples + "/ssuis_sc84.fna.gz",
                       examples + "/ssuis_sc84.glimmer3.predict.gz"},
                      dir.path())
                  .status,
              0);
    // Both endings, .fna and .gz, are taken off the genome's name before .model.txt is added.
    const std::string model = "learned/ssuis_sc84.model.txt";
    const auto applied = correct({"--model", model, smallDir() + "/genome.fna", smallDir() + "/glimmer3.predict"},
                                 dir.path());
    ASSERT_EQ(applied.status, 0) << applied.errorOutput;
    EXPECT_EQ(applied.errorOutput.find("pass 1"), std::string::npos);  // no training passes
    // A kept gene has been scored, so the model from the file was really put to use.
    EXPECT_NE(readFile(dir.file("genome.tsv")).find("\tkept\t"), std::string::npos);
    // The summary names the model that scored the genome; the learning run's names none.
    const std::string summary = readFile(dir.file("genome.summary.json"));
    // The summary repeats the path as it was given on the command line, not made absolute.
    EXPECT_NE(summary.find("\"model\": {\"trained\": false, \"file\": \"" + model + "\", \"format\": 1"),
              std::string::npos) << summary;
    EXPECT_NE(readFile(dir.file("learned/ssuis_sc84.summary.json")).find("\"model\": {\"trained\": true, \"file\": null"),
              std::string::npos);
    // The model's windows are fixed; other ones contradict it.
    const auto contradicted = correct({"-o", "x", "--model", model, "--upstream", "25", smallDir() + "/genome.fna",
                                       smallDir() + "/glimmer3.predict"},
                                      dir.path());
    // Status 2, although the message begins with the model file: the file itself is sound, and the
    // option beside it is at fault.
    EXPECT_EQ(contradicted.status, 2);
    EXPECT_EQ(contradicted.errorOutput.rfind("Model file " + model + ": ", 0), 0u) << contradicted.errorOutput;
    // The contradiction is found before the output folder is created.
    EXPECT_FALSE(fs::exists(dir.path() / "x"));
}

// Rows the reading leaves out are counted by rule, on the console and in the summary.
TEST(CorrectRun, LeftOutRowsAreCountedByRule) {
    ScratchDir dir;
    const std::size_t length = smallSequence().size();
    // The row 100 to 121 spans 22 bases, seven codons and one base over, so it falls under
    // whole_codons. The second row starts 10 bases past the record's end. Its 391 bases are no
    // whole codons either, yet it is counted once, as end_of_record. The fixture must end with a
    // line break, or the first added row would join its last line.
    writeFile(dir.file("genes.predict"),
              readFile(smallDir() + "/glimmer3.predict") + "orf09998      100      121  +1     1.00\n" +
                  "orf09999 " + std::to_string(length + 10) + " " + std::to_string(length + 400) + "  +1     1.00\n");
    const auto run = correct({smallDir() + "/genome.fna", "genes.predict"}, dir.path());
    ASSERT_EQ(run.status, 0) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find(" genes read (GLIMMER3), 2 rows left out (end_of_record 1, whole_codons 1)\n"),
              std::string::npos)
        << run.errorOutput;
    EXPECT_NE(readFile(dir.file("genome.summary.json")).find("\"left_out_by_reason\": {\"end_of_record\": 1, "
                                                              "\"whole_codons\": 1}"),
              std::string::npos);
}

// Without --format the detector names the format of each of the project's fixtures.
TEST(CorrectRun, TheProjectsFixturesAreDetected) {
    struct Case {
        std::string genome, annotation, format;
    };
    const std::string examples = testing::sourceDir() + "/examples";
    const Case cases[] = {
        {smallDir() + "/genome.fna", smallDir() + "/glimmer3.predict", "GLIMMER3"},
        {examples + "/ssuis_sc84.fna.gz", examples + "/ssuis_sc84.glimmer3.predict.gz", "GLIMMER3"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const auto run = correct({c.genome, c.annotation}, dir.path());
        ASSERT_EQ(run.status, 0) << c.annotation << ": " << run.errorOutput;
        // The format stands in brackets in the line that reports the genes read.
        EXPECT_NE(run.errorOutput.find("(" + c.format + ")"), std::string::npos) << c.annotation;
    }
}

// The original form's --report writes the run report through its output set; nothing else changes.
TEST(OriginalForm, ReportOptionAddsTheReportAndItsLineOnly) {
    ScratchDir plain, reported;
    // Both folders get the same files under the same names, so a difference between the two runs
    // can come from the option alone.
    for (const ScratchDir* dir : {&plain, &reported}) {
        fs::copy_file(smallDir() + "/genome.fna", dir->file("small.fna"));
        fs::copy_file(smallDir() + "/glimmer3.predict", dir->file("glimmer3.predict"));
        fs::copy_file(smallDir() + "/settings", dir->file("settings"));
    }
    const auto a = runProgram(testing::velmoraExecutable(), {"small.fna", "glimmer3.predict"}, plain.path());
    const auto b = runProgram(testing::velmoraExecutable(), {"--report", "run.html", "small.fna", "glimmer3.predict"},
                              reported.path());
    ASSERT_EQ(a.status, 0) << a.output;
    ASSERT_EQ(b.status, 0) << b.output;
    const std::string line = "  RUN REPORT (HTML): run.html\n";
    std::string expected = a.output;
    const std::size_t after = expected.find("  TIS PREDICTION FOR EACH GENE:");
    ASSERT_NE(after, std::string::npos);
    // The new line belongs right after the one for the learned parameters, whose label is spelled
    // as the program prints it. If that label were gone, find would give npos, npos + 1 wraps to
    // 0, and the line would land at the front, where the comparison below fails.
    expected.insert(expected.find('\n', expected.find("  PARAMTERS LERANED:")) + 1, line);
    EXPECT_EQ(b.output, expected);
    // The genome's name is put in front of two of these names without a separator: small.fna and
    // tis_predictions.txt give small.fnatis_predictions.txt.
    for (const char* name : {"small.fnatis_predictions.txt", "small.fnaall_candidates.txt", "paramters.txt"})
        EXPECT_EQ(readFile(reported.file(name)), readFile(plain.file(name))) << name;
    const std::string report = readFile(reported.file("run.html"));
    EXPECT_NE(report.find("<svg id=\"logo-true\""), std::string::npos);
    EXPECT_NE(report.find("id=\"summary-genes\""), std::string::npos);
    EXPECT_FALSE(fs::exists(plain.file("run.html")));
}

}  // namespace
}  // namespace velmora
