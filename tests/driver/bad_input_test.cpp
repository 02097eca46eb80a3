// The built executable on bad input, one row per situation: the one-line
// message and exit status it ends with, and in every row that no input file
// was touched and that the process neither crashed nor wrote to stderr.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/test_support.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::CommandResult;
using testing::readFile;
using testing::runProgram;
using testing::ScratchDir;
using testing::writeFile;

// The small fixture under the names every row starts from; "genome.fna" gives
// the output prefix "genome.fn".
const std::string genomeName = "genome.fna";
const std::string annotationName = "glimmer3.predict";
// The prefix joins the fixed part of the name with nothing between them: "genome.fn" +
// "tis_predictions.txt", and "genome.fn" + "all_candidates.txt" for the candidates.
const std::string tableName = "genome.fntis_predictions.txt";
const std::string candidatesName = "genome.fnall_candidates.txt";
// The name carries no prefix. The spelling has to match the file the executable writes, because
// fixtureRun() reads it back under this name.
const std::string parameterName = "paramters.txt";

std::string smallDataDir() { return testing::sourceDir() + "/tests/data/small"; }

// The file is read once, on the first call, and the same string is then shared by rows() and the
// test bodies. Callers that need another version work on a copy.
const std::string& fixtureGenome() {
    static const std::string text = readFile(smallDataDir() + "/genome.fna");
    return text;
}

// Read once and shared in the same way as the genome. The first line is a header; the gene rows
// follow it.
const std::string& fixtureGlimmer3() {
    static const std::string text = readFile(smallDataDir() + "/glimmer3.predict");
    return text;
}

// Splits at '\n' only, so a '\r' stays at the end of its line. Blank lines inside the text are
// kept, but a final line break adds no empty line: "a\n\nb\n" gives "a", "" and "b". Empty text
// gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        // A last line without a break runs to the end of the text; begin then becomes size + 1,
        // which ends the loop.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return lines;
}

// The last line gets a break too, so joinLines(linesOf(text)) returns text unchanged only if text
// is empty or ends in a line break.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

// The fixture's genes as a gene list (INPUT=MED): the same genes, so the same tables.
const std::string& fixtureMed() {
    static const std::string text = [] {
        std::vector<std::string> lines = linesOf(fixtureGlimmer3());
        std::vector<std::string> genes;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::vector<std::string> fields;
            std::size_t pos = 0;
            // Collects the first four fields (id, two coordinates, strand with frame) and ignores
            // the score. When a field ends the line, pos becomes npos, the next search finds
            // nothing and the loop breaks.
            while (fields.size() < 4) {
                pos = lines[i].find_first_not_of(" \t", pos);
                if (pos == std::string::npos) break;
                const std::size_t end = lines[i].find_first_of(" \t", pos);
                fields.push_back(lines[i].substr(pos, end - pos));
                pos = end;
            }
            if (fields.size() < 4) continue;
            // The strand is the first character of a field such as "+1" or "-1". Reverse genes
            // have their higher coordinate first, while the gene list wants the lower one first,
            // so the two are swapped: "orf7 500 201 -1 9.0" becomes "201 500 -".
            const bool forward = fields[3][0] == '+';
            genes.push_back(forward ? fields[1] + " " + fields[2] + " +" : fields[2] + " " + fields[1] + " -");
        }
        return joinLines(genes);
    }();
    return text;
}

// Inserts rows after the first `after` lines of text.
std::string withRows(const std::string& text, std::size_t after, const std::vector<std::string>& rows) {
    std::vector<std::string> lines = linesOf(text);
    // The min() keeps the insertion point inside the vector: a count beyond the last line appends
    // the rows at the end.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(std::min(after, lines.size())), rows.begin(), rows.end());
    return joinLines(lines);
}

// settingsWith() compares its lines with the literal "INPUT=GLIMMER3", so the first entry and that
// comparison must change together. With these values a window is 30 + 20 + 3 = 53 bases, the
// number the MaxOrder40 row expects.
const std::vector<std::string> recommendedSettings{"INPUT=GLIMMER3", "START=ATG", "START=GTG",  "START=TTG",
                                                   "STOP=TAA",       "STOP=TAG",  "STOP=TGA",   "UPSTREAM=30",
                                                   "DOWNSTREAM=20",  "MAXORDER=2"};

// The recommended settings with every line that begins with prefix replaced by
// the replacement lines (put where the first such line stood).
std::string settingsWith(const std::string& prefix, const std::vector<std::string>& replacement,
                         const std::string& format = "GLIMMER3") {
    std::vector<std::string> lines;
    bool placed = false;
    for (const std::string& line : recommendedSettings) {
        // The format is put in before the prefix is tested, so a prefix of "INPUT=" replaces the
        // INPUT line whichever format was asked for.
        const std::string current = line == "INPUT=GLIMMER3" ? "INPUT=" + format : line;
        // rfind() with position 0 can match only at the start of the line, which makes this a
        // "begins with" test.
        if (current.rfind(prefix, 0) != 0) {
            lines.push_back(current);
        } else if (!placed) {
            // Only the first matching line is exchanged for the replacement; later matches are
            // dropped. For "START=" the three START lines thus become one block, and an empty
            // replacement removes the key altogether. A prefix that matches no line leaves the
            // replacement out.
            lines.insert(lines.end(), replacement.begin(), replacement.end());
            placed = true;
        }
    }
    return joinLines(lines);
}

// Works through the replacement of the INPUT line, so the other nine settings keep their
// recommended values and order.
std::string settingsFor(const std::string& format) { return settingsWith("INPUT=", {"INPUT=" + format}); }

// Expects text with plain '\n' breaks; text that already has "\r\n" would end up with two '\r'
// before each break.
std::string toCrlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Takes its own copy and removes all trailing breaks, not just one, so the last byte is part of
// the last line's content.
std::string withoutFinalLineBreak(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// Bytes that are neither text nor gzip: NULs, control and high bytes.
std::string binaryGarbage() {
    // The loop below begins at 1, so byte 0 stays NUL. The content can therefore begin neither
    // with the '>' of a FASTA header nor with the gzip magic bytes, whatever the generator yields.
    std::string bytes(4096, '\0');
    // A fixed start value gives the same bytes in each run, so a failing row can be repeated.
    std::uint32_t state = 12345;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // Takes the top eight bits of the state, since the low bits of such a generator repeat
        // after short periods. The multiplication wraps modulo 2^32, which is well defined for
        // unsigned values.
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The helper packs into a file, not into memory, so the bytes take a detour through a scratch
// folder of their own and never appear in the folder of a row.
std::string gzipped(const std::string& text) {
    ScratchDir scratch;
    testing::writeGzipFile(scratch.file("packed.gz"), text);
    return readFile(scratch.file("packed.gz"));
}

// The gzip magic bytes stand at the front and the checksum and length at the very end. Half of the
// bytes is therefore still recognised as gzip but stops before its end.
std::string truncatedGzip(const std::string& text) {
    const std::string packed = gzipped(text);
    return packed.substr(0, packed.size() / 2);
}

// A genome of two records, the first the fixture's.
std::string twoRecordGenome() { return fixtureGenome() + ">second\n" + testing::randomBases(600, 5) + "\n"; }

// Counts the bases only, without header lines and line breaks. Genes appended behind the fixture
// are placed by this length: the first appended base has the 1-based coordinate length + 1.
std::size_t fixtureGenomeLength() {
    std::size_t length = 0;
    for (const std::string& line : linesOf(fixtureGenome()))
        if (line.empty() || line[0] != '>') length += line.size();
    return length;
}

// Sense codons, none of them a start or a stop codon.
std::string startlessBody(std::size_t codons) {
    static const char* const cycle[] = {"GCC", "AAA", "CAG", "GAC", "CGC", "AAC"};
    std::string body;
    // The 6 is the number of entries in cycle and must follow it if codons are added or removed.
    // The result is 3 * codons bases long, so 120 codons give 360 bases.
    for (std::size_t i = 0; i < codons; ++i) body += cycle[i % 6];
    return body;
}

// The fixture genome and annotation plus two genes, one per strand, whose
// reading frames (a stop, 120 sense codons, a stop) hold no start codon.
struct StartlessGenes {
    std::string genome;
    std::string annotation;
    std::string forwardLine;  // the genes' expected prediction table lines
    std::string reverseLine;
};

// Builds a line in the table's fixed column layout, for an exact comparison. With values that fit
// their columns it is 10 + 10 + 2 + 4 * 15 = 82 characters long, well within the buffer. The last
// three columns are "0", as expected for a gene without a start codon.
std::string tableLine(std::size_t left, std::size_t right, char strand, std::size_t codons) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%10zu%10zu %c%15zu%15s%15s%15s", left, right, strand, codons, "0", "0", "0");
    return buffer;
}

// Appends to the fixture's record, in this order: the forward frame, 60 C, the reverse complement
// of the same frame, and 60 G. The coordinates are worked out from that layout, so a change in the
// order or in a length must be carried into the four numbers below.
StartlessGenes startlessGenes() {
    const std::size_t length = fixtureGenomeLength();
    const std::string frame = "TAA" + startlessBody(120) + "TAA";
    // A run of one base contains neither a start nor a stop codon, so it keeps the two genes apart
    // without adding a signal.
    const std::string spacer(60, 'C');
    StartlessGenes out;
    // The trailing 60 G keep the reverse gene off the last base of the record; a gene that ends
    // there is left out, as the row GeneListSkipsEndsAtTheLastBase expects.
    out.genome = fixtureGenome() + frame + spacer + testing::reverseComplement(frame) + std::string(60, 'G') + "\n";
    // The frame is 3 + 360 + 3 = 366 bases long and covers length + 1 to length + 366. The gene
    // begins behind the leading stop, at length + 4, and includes the closing stop. With a length
    // of 119947 it runs from 119951 to 120313: 363 bases, or 120 sense codons and the stop.
    const std::size_t forwardLeft = length + 4;
    const std::size_t forwardRight = length + frame.size();
    // On the reverse strand the gene is read from right to left. Its closing stop lies at the left
    // end and belongs to the gene; the leading stop fills the three rightmost bases and does not.
    // With a length of 119947 this gives 120374 to 120736, again 363 bases.
    const std::size_t reverseLeft = length + frame.size() + spacer.size() + 1;
    const std::size_t reverseRight = reverseLeft + frame.size() - 4;
    // The rows are attached directly to the fixture's text, which must therefore end in a line
    // break. The reverse gene is written with its higher coordinate first, as this format has it.
    out.annotation = fixtureGlimmer3() + "orf90001 " + std::to_string(forwardLeft) + " " +
                     std::to_string(forwardRight) + " +1 1.00\norf90002 " + std::to_string(reverseRight) + " " +
                     std::to_string(reverseLeft) + " -1 1.00\n";
    // The table counts codons without the stop, hence 120 and not 121.
    out.forwardLine = tableLine(forwardLeft, forwardRight, '+', 120);
    out.reverseLine = tableLine(reverseLeft, reverseRight, '-', 120);
    return out;
}

// A random genome whose genes (a stop right before the start codon) are all
// 276 bases long: no gene is long enough to give an upstream-false window.
void writeShortGeneGenome(const ScratchDir& dir) {
    std::string bases = testing::randomBases(30000, 17);
    // 3 + 270 + 3 = 276 bases, below the 300 that a gene must exceed to give an upstream-false
    // window.
    const std::string gene = "ATG" + startlessBody(90) + "TAA";
    std::vector<std::string> genes;
    // Keeps at least 1000 bases free before the first gene and behind the last, so that a missing
    // window is due to gene length and not to the ends of the genome. The genes begin at offsets
    // 1000, 2500 and so on up to 28000, which makes 19 of them.
    for (std::size_t at = 1000; at + gene.size() + 1000 < bases.size(); at += 1500) {
        // The stop lies in the gene's own reading frame, so the frame cannot reach further
        // upstream to an earlier start codon. Both replacements keep the length, so later offsets
        // stay valid.
        bases.replace(at - 3, 3, "TAA");
        bases.replace(at, gene.size(), gene);
        // Offsets count from 0 and gene coordinates from 1 with the last base included: offset
        // 1000 gives "1001 1276 +".
        genes.push_back(std::to_string(at + 1) + " " + std::to_string(at + gene.size()) + " +");
    }
    writeFile(dir.file("short.fna"), ">short\n" + bases + "\n");
    writeFile(dir.file("short.genes"), joinLines(genes));
}

// How a row's expected line is matched against standard output.
enum class Match {
    LastLine,          // the last line is exactly the text
    AnyLine,           // some line is exactly the text
    LastLineContains,  // the last line contains the text (the message itself is reported as a fault)
};

// Which outputs must equal those of the untouched fixture's run.
enum class Same { Nothing, Tables, TablesAndConsole };

using Prepare = std::function<void(const ScratchDir&)>;
using Check = std::function<void(const ScratchDir&, const CommandResult&, std::vector<std::string>&)>;

// One input situation and what the run must do with it.
struct Row {
    // Becomes part of the test's name, so it must be unique among the rows and consist of letters,
    // digits and underscores.
    std::string name;
    Prepare prepare;  // edits the placed fixture
    // The settings file is not named here: a run without --settings reads "settings" in its
    // working folder, and inputsOf() adds that name.
    std::vector<std::string> arguments{genomeName, annotationName};
    int status = 1;
    // Compared with standard output in the way match says.
    std::string line;
    Match match = Match::LastLine;
    Same same = Same::Nothing;
    std::string lockPath;  // given lockPerms during the run; run as "nobody" by root, whom permissions do not stop
    fs::perms lockPerms = fs::perms::none;
    Check check;        // more to look at; appends what is wrong
    std::string fault;  // a known fault in src: the row is skipped while its expectation fails

    // The methods below return the row itself, so a row is written as one chain of calls;
    // push_back() then copies the finished row.
    explicit Row(std::string rowName) : name(std::move(rowName)) {}
    // Holds a single edit: a second call replaces the first, so several changes to one row must go
    // into one function.
    Row& given(Prepare edit) {
        prepare = std::move(edit);
        return *this;
    }
    Row& runs(std::vector<std::string> runArguments) {
        arguments = std::move(runArguments);
        return *this;
    }
    // Status 1, with the message as the last line.
    Row& fails(std::string message, Match how = Match::LastLine) {
        status = 1;
        line = std::move(message);
        match = how;
        return *this;
    }
    // Status 0, with the line somewhere on the console.
    Row& completes(std::string printed, Same outputs = Same::Nothing) {
        status = 0;
        line = std::move(printed);
        match = Match::AnyLine;
        same = outputs;
        return *this;
    }
    // The path is relative to the row's scratch folder. The permissions are set just before the
    // run and restored right after it, so prepare and check see the file as it normally is.
    Row& locked(std::string path, fs::perms perms = fs::perms::none) {
        lockPath = std::move(path);
        lockPerms = perms;
        return *this;
    }
    Row& checks(Check more) {
        check = std::move(more);
        return *this;
    }
    // Empty text means there is no known fault, so the table-driven rows can pass their fault
    // field through unconditionally.
    Row& knownFault(std::string text) {
        fault = std::move(text);
        return *this;
    }
};

// googletest finds this overload through the namespace of Row and prints the name; without it a
// parameter would be shown as raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// The returned function owns the names and contents, since it runs long after rows() has returned.
// A name that is already in the folder is overwritten, another one is added.
Prepare writes(std::vector<std::pair<std::string, std::string>> files) {
    return [files = std::move(files)](const ScratchDir& dir) {
        for (const auto& [name, content] : files) writeFile(dir.file(name), content);
    };
}

// The name is captured by value, because the function outlives the argument it was made from.
Prepare removes(const std::string& name) {
    return [name](const ScratchDir& dir) { fs::remove(dir.file(name)); };
}

// A placed file of that name, such as "settings", has to go first or the folder could not be
// created. If there is none, fs::remove() merely returns false.
Prepare makesFolder(const std::string& name) {
    return [name](const ScratchDir& dir) {
        fs::remove(dir.file(name));
        fs::create_directory(dir.file(name));
        // Gives the folder an entry, so that its snapshot has a name to compare and a run that
        // emptied the folder would be noticed.
        writeFile(dir.file(name + "/inside"), "a file in the folder\n");
    };
}

// The line break on both sides demands a whole line, so a longer line that merely contains the
// text does not count. As a consequence the very first line of the output can never match.
Check printsLine(const std::string& line) {
    return [line](const ScratchDir&, const CommandResult& result, std::vector<std::string>& problems) {
        if (result.output.find('\n' + line + '\n') == std::string::npos)
            problems.push_back("no line \"" + line + "\"");
    };
}

const std::string settingsProblem = "Settings file settings: ";
// The count for the untouched fixture. Rows that add unusable genes expect the same 117, which
// shows that the added ones were not counted.
const std::string allGenes = "  NUMBER OF GENE: 117";

// Called when googletest registers the tests, before the first test body runs. The contents of the
// rows are built here, while their edits and checks are only stored and run later in the test
// body.
std::vector<Row> rows() {
    std::vector<Row> out;

    // Missing, empty, unreadable and folder paths of the three inputs.
    out.push_back(Row("MissingGenome").runs({"absent.fna", annotationName}).fails("file absent.fna not found!"));
    out.push_back(Row("MissingAnnotation").runs({genomeName, "absent.predict"}).fails("File absent.predict not found"));
    out.push_back(Row("MissingSettings").given(removes("settings")).fails("Settings file settings is missing in this folder."));
    // The placed "settings" file is still there, so the failure also shows that the run does not
    // fall back on it when the named file is missing.
    out.push_back(Row("MissingSettingsOption")
                      .runs({"--settings", "absent.txt", genomeName, annotationName})
                      .fails("Settings file absent.txt is missing in this folder."));
    out.push_back(Row("EmptyGenome").given(writes({{genomeName, ""}})).fails("Genome file genome.fna is empty"));
    // The gene count is expected on the console before the message, so the last line and the extra
    // check together fix both.
    out.push_back(Row("EmptyAnnotation")
                      .given(writes({{annotationName, ""}}))
                      .fails("Annotation file glimmer3.predict holds no usable gene")
                      .checks(printsLine("  NUMBER OF GENE: 0")));
    // The file exists and is readable, so the complaint is about the absent INPUT line and not
    // about a missing file.
    out.push_back(Row("EmptySettings").given(writes({{"settings", ""}})).fails("Settings file settings: no INPUT format is given"));
    out.push_back(Row("UnreadableGenome")
                      .locked(genomeName)
                      .fails("Genome file genome.fna cannot be read: Permission denied"));
    out.push_back(Row("UnreadableAnnotation")
                      .locked(annotationName)
                      .fails("Annotation file glimmer3.predict cannot be read: Permission denied"));
    out.push_back(Row("UnreadableSettings").locked("settings").fails("Settings file settings cannot be read: Permission denied"));
    // The folder gets a name of its own and the run is pointed at it; the fixture's genome stays
    // beside it unused.
    out.push_back(Row("GenomeIsAFolder")
                      .given(makesFolder("folder.fna"))
                      .runs({"folder.fna", annotationName})
                      .fails("Genome file folder.fna is a directory"));
    out.push_back(Row("AnnotationIsAFolder")
                      .given(makesFolder("folder"))
                      .runs({genomeName, "folder"})
                      .fails("Annotation file folder is a directory"));
    out.push_back(Row("SettingsIsAFolder").given(makesFolder("settings")).fails("Settings file settings is a directory"));

    // Damaged content.
    out.push_back(Row("GarbageGenome")
                      .given(writes({{genomeName, binaryGarbage()}}))
                      .fails("Genome file genome.fna does not begin with a FASTA header line (\">\")"));
    out.push_back(Row("GarbageAnnotation")
                      .given(writes({{annotationName, binaryGarbage()}}))
                      .fails("Annotation file glimmer3.predict holds no usable gene"));
    // The first three bytes are the gzip magic and the deflate method, so the file is taken for
    // gzip although its name does not end in .gz; the filler behind them cannot be unpacked. The
    // reason in the brackets is left open, hence the match on a part of the line.
    out.push_back(Row("CorruptGzipGenome")
                      .given(writes({{genomeName, "\x1f\x8b\x08" + std::string(64, 'x')}}))
                      .fails("Genome file genome.fna is a corrupt gzip file (", Match::LastLineContains));
    out.push_back(Row("TruncatedGzipGenome")
                      .given(writes({{"genome.fna.gz", truncatedGzip(fixtureGenome())}}))
                      .runs({"genome.fna.gz", annotationName})
                      .fails("Genome file genome.fna.gz is a truncated gzip file"));
    out.push_back(Row("TruncatedGzipAnnotation")
                      .given(writes({{"glimmer3.predict.gz", truncatedGzip(fixtureGlimmer3())}}))
                      .runs({genomeName, "glimmer3.predict.gz"})
                      .fails("Annotation file glimmer3.predict.gz is a truncated gzip file"));
    // The name "settings" gives no hint of compression, so the message can come about only if gzip
    // is recognised by content.
    out.push_back(Row("TruncatedGzipSettings")
                      .given(writes({{"settings", truncatedGzip(settingsFor("GLIMMER3"))}}))
                      .fails("Settings file settings is a truncated gzip file"));

    // Line ends: the same run as the fixture's.
    out.push_back(Row("CrlfEverywhere")
                      .given(writes({{genomeName, toCrlf(fixtureGenome())},
                                     {annotationName, toCrlf(fixtureGlimmer3())},
                                     {"settings", toCrlf(settingsFor("GLIMMER3"))}}))
                      .completes(allGenes, Same::TablesAndConsole));
    // Only the tables are compared here, not the console, because this run reads another
    // annotation file in another format than the baseline.
    out.push_back(Row("CrlfGeneList")
                      .given(writes({{genomeName, toCrlf(fixtureGenome())},
                                     {"genes.med", toCrlf(fixtureMed())},
                                     {"settings", toCrlf(settingsFor("MED"))}}))
                      .runs({genomeName, "genes.med"})
                      .completes(allGenes, Same::Tables));
    out.push_back(Row("NoFinalLineBreak")
                      .given(writes({{genomeName, withoutFinalLineBreak(fixtureGenome())},
                                     {annotationName, withoutFinalLineBreak(fixtureGlimmer3())},
                                     {"settings", withoutFinalLineBreak(settingsFor("GLIMMER3"))}}))
                      .completes(allGenes, Same::TablesAndConsole));
    out.push_back(Row("NoFinalLineBreakGeneList")
                      .given(writes({{"genes.med", withoutFinalLineBreak(fixtureMed())}, {"settings", settingsFor("MED")}}))
                      .runs({genomeName, "genes.med"})
                      .completes(allGenes, Same::Tables));

    // Two records for a format whose rows name no record.
    for (const std::string format : {"MED", "GENEMARKS", "GENBANK", "REFSEQ"})
        out.push_back(Row("TwoRecordsFor" + format)
                          .given(writes({{genomeName, twoRecordGenome()}, {"settings", settingsFor(format)}}))
                          .fails("Annotation format " + format +
                                 " names no sequence records, so it cannot annotate the 2 records of genome file "
                                 "genome.fna; use INPUT=GFF3 (or GLIMMER3 with one >id line per record)"));

    // Symbols other than bases in place of bases: counted, and the run goes on.
    std::vector<std::string> symbolLines = linesOf(fixtureGenome());
    // Both replacements keep the line's length: 13 symbols here and 2 in the next line make the 15
    // the row expects, and the genome size stays at 119947. U is counted among the foreign
    // symbols.
    symbolLines[10].replace(5, 13, "0123456789*.U");
    symbolLines[20].replace(0, 2, "-!");
    out.push_back(Row("NonBaseSymbols")
                      .given(writes({{genomeName, joinLines(symbolLines)}}))
                      .completes("    SYMBOLS OTHER THAN A, C, G, T: 15")
                      .checks(printsLine("    GENOME SIZE (BP): 119947")));

    // Genes whose coordinates leave the genome: dropped and counted, the
    // rest of the file still read. Each span is a whole number of codons, so
    // only the coordinate rule can drop it; 2^32 + 1528 would wrap onto a real gene.
    const std::vector<std::pair<std::string, std::string>> badGenes{
        {"Zero", "orf80001        0      299  +1     1.00"},
        {"Negative", "orf80002       -3      296  +1     1.00"},
        {"BeyondTheGenome", "orf80003   119700   119999  +1     1.00"},
        {"Beyond32Bits", "orf80004 4294968824 4294969960  +1     1.00"},
        {"Beyond32BitsReverse", "orf80005 4294969960 4294968824  -1     1.00"},
    };
    // Begins with the fixture's header line and collects the bad genes in the loop below, for the
    // row in which no usable gene is left.
    std::vector<std::string> onlyBadGenes{linesOf(fixtureGlimmer3())[0]};
    for (const auto& [name, gene] : badGenes) {
        // The bad row goes in after the header and four genes, so that usable genes stand on both
        // sides of it. The full count of 117 then shows that reading went on behind it.
        out.push_back(Row("GeneCoordinate" + name)
                          .given(writes({{annotationName, withRows(fixtureGlimmer3(), 5, {gene})}}))
                          .completes(allGenes, Same::Tables)
                          .checks(printsLine("  GENES LEFT OUT OF THE GENE LIST: 1 end of record, 0 length, 0 not "
                                             "whole codons")));
        onlyBadGenes.push_back(gene);
    }
    out.push_back(Row("NoUsableGeneLeft")
                      .given(writes({{annotationName, joinLines(onlyBadGenes)}}))
                      .fails("Annotation file glimmer3.predict holds no usable gene")
                      .checks(printsLine("  NUMBER OF GENE: 0")));

    // Gene list lines that fail the gene filter are skipped; the next are kept.
    // Each gene left out is counted by its rule; a line that is no gene is not.
    struct SkippedLine {
        // An empty tally means that no tally line at all may be printed; an empty fault means that
        // the row has no known fault.
        std::string name, line, tally, fault;
    };
    // Each gene breaks one rule only. 1528 to 2663 is 1136 bases, which is not a multiple of 3. 2
    // to 60004 is 60003 bases, a whole 20001 codons but more than half of 119947. 119648 to 119947
    // is 300 bases, a usable length, but it ends at the last base.
    const SkippedLine skippedLines[] = {
        {"NotWholeCodons", "1528 2663 +", "0 end of record, 0 length, 1 not whole codons", ""},
        {"HalfTheGenome", "2 60004 +", "0 end of record, 1 length, 0 not whole codons", ""},
        {"EndsAtTheLastBase", "119648 119947 +", "1 end of record, 0 length, 0 not whole codons", ""},
        {"TextLine", "this line is no gene", "", ""},
    };
    for (const SkippedLine& c : skippedLines) {
        const std::string tallyLine = "  GENES LEFT OUT OF THE GENE LIST: " + c.tally;
        out.push_back(Row("GeneListSkips" + c.name)
                          .given(writes({{"genes.med", withRows(fixtureMed(), 3, {c.line})}, {"settings", settingsFor("MED")}}))
                          .runs({genomeName, "genes.med"})
                          .completes(allGenes, Same::Tables)
                          .checks([c, tallyLine](const ScratchDir&, const CommandResult& result,
                                                 std::vector<std::string>& problems) {
                              const bool printed = result.output.find(tallyLine + "\n") != std::string::npos;
                              const bool anyTally = result.output.find("  GENES LEFT OUT") != std::string::npos;
                              // With an empty tally the presence of any tally line is the problem,
                              // otherwise the absence of the exact one.
                              if (c.tally.empty() ? anyTally : !printed)
                                  problems.push_back(c.tally.empty() ? "a tally line was printed"
                                                                     : "the console lacks \"" + tallyLine + "\"");
                          })
                          .knownFault(c.fault));
    }

    const StartlessGenes startless = startlessGenes();
    // 117 genes of the fixture plus the two appended ones: a gene without a start codon is still
    // counted and still gets its line in the table.
    out.push_back(Row("GeneWithoutStartCodon")
                      .given(writes({{genomeName, startless.genome}, {annotationName, startless.annotation}}))
                      .completes("  NUMBER OF GENE: 119")
                      .checks([startless](const ScratchDir& dir, const CommandResult&, std::vector<std::string>& problems) {
                          const std::vector<std::string> table = linesOf(readFile(dir.file(tableName)));
                          for (const std::string& line : {startless.forwardLine, startless.reverseLine})
                              if (std::find(table.begin(), table.end(), line) == table.end())
                                  problems.push_back("the prediction table lacks \"" + line + "\"");
                          // The table has one line per gene and no header, so its length shows
                          // that the two genes were added without displacing others.
                          if (table.size() != 119) problems.push_back("the prediction table has not 119 lines");
                      }));

    // Settings values the run cannot use.
    struct SettingsCase {
        std::string name, prefix;
        std::vector<std::string> replacement;
        std::string message;
    };
    // A window is UPSTREAM + DOWNSTREAM + 3 bases, and a value too large for 32 bits counts as
    // 2147483647. So the huge UPSTREAM gives 2147483647 + 20 + 3 = 2147483670, the huge DOWNSTREAM
    // 2147483647 + 30 + 3 = 2147483680. START=AT follows a valid START=ATG, so one good line does
    // not excuse a bad one.
    const SettingsCase settingsCases[] = {
        {"UpstreamNegative", "UPSTREAM=", {"UPSTREAM=-5"}, "UPSTREAM must not be negative (-5)"},
        {"UpstreamHuge", "UPSTREAM=", {"UPSTREAM=99999999999"},
         "MAXORDER 2 with windows of 2147483670 bases needs model tables above the 2 GiB limit"},
        {"DownstreamNegative", "DOWNSTREAM=", {"DOWNSTREAM=-1"}, "DOWNSTREAM must not be negative (-1)"},
        {"DownstreamHuge", "DOWNSTREAM=", {"DOWNSTREAM=4000000000"},
         "MAXORDER 2 with windows of 2147483680 bases needs model tables above the 2 GiB limit"},
        {"MaxOrder40", "MAXORDER=", {"MAXORDER=40"},
         "MAXORDER 40 with windows of 53 bases needs model tables above the 2 GiB limit"},
        {"MaxOrderNegative", "MAXORDER=", {"MAXORDER=-1"}, "MAXORDER must not be negative (-1)"},
        {"StartTwoLetters", "START=", {"START=ATG", "START=AT"}, "START=AT does not begin with a codon of three bases"},
        {"StopTwoLetters", "STOP=", {"STOP=TA"}, "STOP=TA does not begin with a codon of three bases"},
        {"NoStartLine", "START=", {}, "no START codon is given"},
        {"NoStopLine", "STOP=", {}, "no STOP codon is given"},
        {"UnknownInput", "INPUT=", {"INPUT=FASTA"},
         "INPUT format \"FASTA\" is not known; use one of GENEMARKS, GLIMMER3, GENBANK, REFSEQ, MED, GFF3"},
        {"InputInLowerCase", "INPUT=", {"INPUT=glimmer3"},
         "INPUT format \"glimmer3\" is not known; use one of GENEMARKS, GLIMMER3, GENBANK, REFSEQ, MED, GFF3"},
    };
    for (const SettingsCase& c : settingsCases)
        out.push_back(Row("Settings" + c.name)
                          .given(writes({{"settings", settingsWith(c.prefix, c.replacement)}}))
                          .fails(settingsProblem + c.message));
    // 130000 is a legal value that passes the checks on the settings, but it exceeds the genome's
    // 119947 bases. No window fits, so the failure comes later and names the genome and the
    // annotation.
    out.push_back(Row("SettingsUpstreamLongerThanTheGenome")
                      .given(writes({{"settings", settingsWith("UPSTREAM=", {"UPSTREAM=130000"})}}))
                      .fails("Genome file genome.fna with annotation glimmer3.predict: no upstream-false training "
                             "window was found (no gene is longer than 300 bases with room for its windows)"));
    // XYZ has the right length but is no codon. The row asks only that the last line quotes the
    // setting and leaves the rest of the wording open.
    out.push_back(Row("SettingsStartNotACodon")
                      .given(writes({{"settings", settingsWith("START=", {"START=XYZ"})}}))
                      .fails("START=XYZ", Match::LastLineContains));
    out.push_back(Row("SettingsStopNotACodon")
                      .given(writes({{"settings", settingsWith("STOP=", {"STOP=ZZZ"})}}))
                      .fails("STOP=ZZZ", Match::LastLineContains));

    // Settings lines without a known key are skipped: the fixture's run exactly.
    out.push_back(Row("SettingsSkipsUnknownLines")
                      .given(writes({{"settings", settingsWith("MAXORDER=", {"MAXORDER=2", "COLOR=blue", "maxorder=40",
                                                                              "MAXORDER=40 # later", "#UPSTREAM=5",
                                                                              "UPSTREAM =5", "", "=ATG"})}}))
                      .completes(allGenes, Same::TablesAndConsole));
    // Outputs that would replace an input, or cannot be created.
    out.push_back(Row("AnnotationIsThePredictionTable")
                      .given(writes({{tableName, fixtureMed()}, {"settings", settingsFor("MED")}}))
                      .runs({genomeName, tableName})
                      .fails("Output file " + tableName + " would overwrite the input file " + tableName +
                             "; nothing was written"));
    // The two paths differ as text but lead to the same file, so a plain comparison of the names
    // would miss the clash. The message quotes each path as it was given.
    out.push_back(Row("AnnotationIsThePredictionTableByAnotherPath")
                      .given(writes({{tableName, fixtureMed()}, {"settings", settingsFor("MED")}}))
                      .runs({genomeName, "./" + tableName})
                      .fails("Output file " + tableName + " would overwrite the input file ./" + tableName +
                             "; nothing was written"));
    // The clash concerns the settings file, named through --settings, and so shows that this input
    // is protected as well as the two positional ones.
    out.push_back(Row("SettingsIsTheParameterFile")
                      .given(writes({{parameterName, settingsFor("GLIMMER3")}}))
                      .runs({"--settings", parameterName, genomeName, annotationName})
                      .fails("Output file paramters.txt would overwrite the input file paramters.txt; nothing was "
                             "written"));
    // The prefix "g" and "all_candidates.txt" make "gall_candidates.txt", the very file that the
    // run is given as its genome.
    out.push_back(Row("GenomeIsTheCandidateTable")
                      .given(writes({{"gall_candidates.txt", fixtureGenome()}}))
                      .runs({"--prefix", "g", "gall_candidates.txt", annotationName})
                      .fails("Output file gall_candidates.txt would overwrite the input file gall_candidates.txt; "
                             "nothing was written"));
    // A prefix that ends in a slash names a folder, and the table is then called just
    // "tis_predictions.txt". The check makes sure that the run does not create the missing folder
    // itself.
    out.push_back(Row("OutputFolderMissing")
                      .runs({"--prefix", "no/such/dir/", genomeName, annotationName})
                      .fails("Output file no/such/dir/tis_predictions.txt cannot be written: No such file or directory")
                      .checks([](const ScratchDir& dir, const CommandResult&, std::vector<std::string>& problems) {
                          if (fs::exists(dir.file("no"))) problems.push_back("the run made the folder no/");
                      }));
    // Read and execute let the folder be entered and listed, but without write permission no file
    // can be created in it.
    out.push_back(Row("OutputFolderNotWritable")
                      .given(makesFolder("locked"))
                      .runs({"--prefix", "locked/", genomeName, annotationName})
                      .locked("locked", fs::perms::owner_read | fs::perms::owner_exec)
                      .fails("Output file locked/tis_predictions.txt cannot be written: Permission denied"));

    out.push_back(Row("NoUpstreamFalseWindow")
                      .given([](const ScratchDir& dir) {
                          writeShortGeneGenome(dir);
                          // The short genes are written as a gene list, so the format has to
                          // change along with the file names.
                          writeFile(dir.file("settings"), settingsFor("MED"));
                      })
                      .runs({"short.fna", "short.genes"})
                      .fails("Genome file short.fna with annotation short.genes: no upstream-false training window "
                             "was found (no gene is longer than 300 bases with room for its windows)"));
    return out;
}

// The genome, annotation and settings paths a run reads.
std::vector<std::string> inputsOf(const std::vector<std::string>& arguments) {
    std::vector<std::string> inputs;
    std::string settings = "settings";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // Both options take a value, which is skipped so that it is not mistaken for an input. The
        // value is read without a bounds check, so a row must give one after each of the two
        // options.
        if (arguments[i] == "--settings" || arguments[i] == "--prefix") {
            if (arguments[i] == "--settings") settings = arguments[i + 1];
            ++i;
        } else {
            inputs.push_back(arguments[i]);
        }
    }
    // The settings path comes last and is included even when the file is missing, so that a run
    // that created it would be noticed.
    inputs.push_back(settings);
    return inputs;
}

// What a run could change about an input: kind, bytes (a folder's entry
// names), modification time and permissions.
struct Snapshot {
    // A missing path keeps these defaults. Two snapshots of a missing file are therefore equal,
    // while a file that appears during the run differs from the earlier snapshot.
    fs::file_type type = fs::file_type::not_found;
    std::string content;
    fs::file_time_type modified;
    fs::perms perms = fs::perms::none;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshotOf(const std::string& path) {
    Snapshot snapshot;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    snapshot.type = status.type();
    // Returns before the calls below, since fs::last_write_time() throws for a path that does not
    // exist.
    if (snapshot.type == fs::file_type::not_found) return snapshot;
    snapshot.perms = status.permissions();
    snapshot.modified = fs::last_write_time(path);
    if (snapshot.type == fs::file_type::directory) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
        // A directory iterator gives its entries in no particular order, so without sorting two
        // snapshots of an unchanged folder could differ.
        std::sort(names.begin(), names.end());
        snapshot.content = joinLines(names);
    } else {
        snapshot.content = readFile(path);
    }
    return snapshot;
}

struct Baseline {
    std::string console, table, candidates, parameters;
};

// The untouched fixture's run, once.
const Baseline& fixtureRun() {
    // Run on the first call, so only if a row compares outputs, and then shared by the later ones.
    // If the run throws, the static stays uninitialised and the next call tries again.
    static const Baseline baseline = [] {
        ScratchDir dir;
        writeFile(dir.file(genomeName), fixtureGenome());
        writeFile(dir.file(annotationName), fixtureGlimmer3());
        writeFile(dir.file("settings"), settingsFor("GLIMMER3"));
        const CommandResult result = runProgram(testing::velmoraExecutable(), {genomeName, annotationName}, dir.path());
        // A failed run must not become the standard that others are measured by; the exception
        // makes the calling test fail with the console text.
        if (result.status != 0) throw std::runtime_error("the fixture run failed:\n" + result.output);
        return Baseline{result.output, readFile(dir.file(tableName)), readFile(dir.file(candidatesName)),
                        readFile(dir.file(parameterName))};
    }();
    return baseline;
}

// Output that ends in a blank line has an empty last line and so does not match a message above
// it. No output at all gives an empty string too.
std::string lastLineOf(const std::string& output) {
    std::vector<std::string> lines = linesOf(output);
    return lines.empty() ? std::string() : lines.back();
}

// Where the run differs from the row's expectation; empty when it does not.
std::vector<std::string> mismatches(const Row& row, const ScratchDir& dir, const CommandResult& result) {
    // Differences are collected instead of stopping at the first, so one report shows status,
    // message and outputs together.
    std::vector<std::string> problems;
    if (result.status != row.status)
        problems.push_back("status " + std::to_string(result.status) + ", expected " + std::to_string(row.status));
    const std::string last = lastLineOf(result.output);
    const std::vector<std::string> lines = linesOf(result.output);
    const bool matched = row.match == Match::LastLine ? last == row.line
                         : row.match == Match::AnyLine
                             ? std::find(lines.begin(), lines.end(), row.line) != lines.end()
                             : last.find(row.line) != std::string::npos;
    if (!matched)
        problems.push_back(row.match == Match::AnyLine ? "no line \"" + row.line + "\""
                                                        : "expected \"" + row.line + "\", last line \"" + last + "\"");
    if (row.same != Same::Nothing) {
        const Baseline& baseline = fixtureRun();
        const std::pair<std::string, const std::string*> outputs[] = {
            {tableName, &baseline.table}, {candidatesName, &baseline.candidates}, {parameterName, &baseline.parameters}};
        // A missing output is reported like a differing one; the existence test comes first so
        // that only files that are there get read.
        for (const auto& [name, expected] : outputs)
            if (!fs::exists(dir.file(name)) || readFile(dir.file(name)) != *expected)
                problems.push_back(name + " differs from the fixture's run");
        // Compares the whole console text byte for byte. The rows that ask for this run with the
        // default file names, as the baseline does.
        if (row.same == Same::TablesAndConsole && result.output != baseline.console)
            problems.push_back("the console differs from the fixture's run");
    }
    // A row without a check holds an empty function, and calling that would throw.
    if (row.check) row.check(dir, result, problems);
    return problems;
}

class BadInput : public ::testing::TestWithParam<Row> {};

// The order of the steps matters: place the fixture, apply the row's edit, date back and record
// the inputs, hand over the folder, lock, run, unlock, and only then compare. Recording after the
// lock could fail on an unreadable file, and comparing before the unlock would report changed
// permissions.
TEST_P(BadInput, EndsWithItsMessageAndLeavesTheInputsAlone) {
    const Row& row = GetParam();
    std::optional<testing::User> runAs;
    // Concerns only rows that lock a path, and only when the tests run as root; otherwise runAs
    // stays empty and the program runs as the current user.
    if (!row.lockPath.empty() && geteuid() == 0) {
        runAs = testing::unprivilegedUser();
        VELMORA_REQUIRE(runAs, "permissions do not stop root, and there is no user \"nobody\" to run as");
    }
    ScratchDir dir;
    writeFile(dir.file(genomeName), fixtureGenome());
    writeFile(dir.file(annotationName), fixtureGlimmer3());
    writeFile(dir.file("settings"), settingsFor("GLIMMER3"));
    // Comes after the fixture is in place, so that an edit can replace or remove its files.
    if (row.prepare) row.prepare(dir);

    // Inputs are dated a day back, so that any write shows in the time as well.
    const std::vector<std::string> inputs = inputsOf(row.arguments);
    std::vector<Snapshot> before;
    for (const std::string& input : inputs) {
        const std::string path = dir.file(input);
        // Must happen before the snapshot, which records the shifted time. Without the shift, a
        // rewrite with the same bytes soon after the file was placed might show no new time on a
        // coarse clock. Missing inputs are passed over.
        if (fs::exists(path)) fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(24));
        before.push_back(snapshotOf(path));
    }
    // The owner's permissions bind the run just as a user's own files bind them.
    if (runAs) testing::handOver(dir.path(), *runAs);
    fs::perms lockedPerms{};
    if (!row.lockPath.empty()) {
        // The old permissions are read before they are replaced, so that the path can be restored
        // exactly after the run.
        lockedPerms = fs::status(dir.file(row.lockPath)).permissions();
        fs::permissions(dir.file(row.lockPath), row.lockPerms);
    }
    const CommandResult result = runProgram(testing::velmoraExecutable(), row.arguments, dir.path(), runAs);
    // Restored before the snapshots are taken again: they read the content and compare the
    // permissions as well.
    if (!row.lockPath.empty()) fs::permissions(dir.file(row.lockPath), lockedPerms);

    // before has one entry for each input in the same order, so the index pairs the two snapshots
    // of a path.
    for (std::size_t i = 0; i < inputs.size(); ++i)
        EXPECT_TRUE(snapshotOf(dir.file(inputs[i])) == before[i]) << inputs[i] << " was changed";
    // A broad check against crashes, independent of the row; the exact status a row expects is
    // compared in mismatches().
    EXPECT_TRUE(result.status == 0 || result.status == 1 || result.status == 255)
        << "status " << result.status << " (-1: ended by a signal)";
    EXPECT_EQ(result.errorOutput, "");

    const std::vector<std::string> problems = mismatches(row, dir, result);
    // A row with a known fault passes like the others once its expectation holds; the fault text
    // matters only when something differs.
    if (problems.empty()) return;
    std::string report;
    for (const std::string& problem : problems) report += "\n  " + problem;
    // A known fault stays visible: skipped for a developer, failed under CI.
    if (!row.fault.empty()) VELMORA_REQUIRE(false, row.name + ": known fault: " + row.fault + report);
    ADD_FAILURE() << row.name << ":" << report << "\nstandard output:\n" << result.output;
}

// The last argument names each test after its row instead of its index, so a single situation can
// be picked with a filter such as *MissingGenome.
INSTANTIATE_TEST_SUITE_P(Matrix, BadInput, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

}  // namespace
}  // namespace velmora
