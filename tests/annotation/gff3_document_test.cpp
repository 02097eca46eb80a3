/*
 * Checks a GFF3 parser that keeps the whole text, so that a file can be written back byte for
 * byte. parseGff3Document splits the input into lines, features and a FASTA section. documentCds
 * then gives each CDS row a reason for being passed over, or none, and readFastaSection turns the
 * appended sequences into a coded genome. Both work on a document that has already been parsed.
 * The joined helper rebuilds the input from the parts, and a run of random edits uses it to look
 * for lost bytes.
 */
#include "annotation/gff3_document.h"

#include <gtest/gtest.h>

#include <random>

namespace velmora {
namespace {

// Builds a full nine-column row with its line feed. Only a CDS gets a phase of 0; other types get
// a dot. Positions are strings so that cases can pass malformed numbers.
std::string row(const std::string& seqid, const std::string& type, const std::string& start, const std::string& end,
                const std::string& strand, const std::string& attributes) {
    return seqid + "\tsrc\t" + type + "\t" + start + "\t" + end + "\t.\t" + strand + "\t" +
           (type == "CDS" ? "0" : ".") + "\t" + attributes + "\n";
}

Gff3Document parsed(const std::string& text) {
    Gff3Document document;
    const StageResult failure = parseGff3Document(text, "in.gff3", document);
    // The message is streamed only when the expectation fails, so a successful result without a
    // failure is never dereferenced.
    EXPECT_FALSE(failure) << failure->message;
    return document;
}

// Lines back in order reproduce the text before the FASTA section exactly.
std::string joined(const Gff3Document& document) {
    std::string out;
    for (std::size_t l = 0; l < document.lines.size(); ++l) {
        out += document.lines[l].text;
        // The carriage return is kept as a flag beside the text, line by line, so files that mix
        // both line endings can be restored.
        if (document.lines[l].carriageReturn) out += '\r';
        // Between lines the line feed is certain; after the last one it depends on finalLineEnd.
        if (l + 1 < document.lines.size() || document.finalLineEnd) out += '\n';
    }
    return out + document.fastaSection;
}

TEST(Gff3Document, KeepsEveryLineAndTheFastaSectionVerbatim) {
    const std::string head = "##gff-version 3\n# a comment\n\n" +
                             row("c1", "gene", "10", "99", "+", "ID=g1;Name=a%3Bb;Dbxref=X:1,Y:2") +
                             row("c1", "CDS", "10", "99", "+", "ID=c1;Parent=g1,g0; note = spaced ;flagged;") +
                             "###\n";
    const std::string fasta = "##FASTA\n>c1 desc\nACGT\nacgn\n";
    const Gff3Document document = parsed(head + fasta);
    EXPECT_EQ(joined(document), head + fasta);
    ASSERT_EQ(document.lines.size(), 6u);
    ASSERT_EQ(document.features.size(), 2u);
    // feature is an index into document.features, and -1 marks a line that is not a feature, such
    // as a comment or directive.
    EXPECT_EQ(document.lines[3].feature, 0);
    EXPECT_EQ(document.lines[4].feature, 1);
    EXPECT_EQ(document.lines[5].feature, -1);
    EXPECT_TRUE(document.hasFasta);
    // The directive and its line feed take 8 bytes, so the offset points at the first header line.
    // fastaSection still includes the directive, which joined needs, while fastaSequences leaves
    // it out.
    EXPECT_EQ(document.fastaOffset, head.size() + 8);
    EXPECT_EQ(fastaSequences(document), ">c1 desc\nACGT\nacgn\n");

    const Gff3Feature& gene = document.features[0];
    // Line numbers count from 1 and include comments and blank lines.
    EXPECT_EQ(gene.lineNumber, 4);
    EXPECT_EQ(gene.id, "g1");
    ASSERT_EQ(gene.attributes.size(), 3u);
    EXPECT_EQ(gene.attributes[1].value, "a%3Bb");  // percent-encoding left as is
    EXPECT_EQ(gene.attributes[2].value, "X:1,Y:2");
    EXPECT_TRUE(gene.coordinatesValid);
    EXPECT_EQ(gene.start, 10);
    EXPECT_EQ(gene.end, 99);

    const Gff3Feature& cds = document.features[1];
    // Parents are split at commas and kept as written, even though no feature here has the id g0.
    EXPECT_EQ(cds.parents, (std::vector<std::string>{"g1", "g0"}));
    // The closing semicolon adds no fifth attribute. Blanks around keys and values are trimmed in
    // the parsed attributes, yet the line text keeps them, as the joined check above shows.
    ASSERT_EQ(cds.attributes.size(), 4u);
    EXPECT_EQ(cds.attributes[2].key, "note");
    EXPECT_EQ(cds.attributes[2].value, "spaced");
    EXPECT_TRUE(cds.attributes[3].flag);
    EXPECT_EQ(cds.attributes[3].key, "flagged");
    EXPECT_EQ(*attributeValue(cds, "note"), "spaced");
    // The result is a pointer, null for an absent key, so it must be tested before it is read.
    EXPECT_EQ(attributeValue(cds, "absent"), nullptr);
}

TEST(Gff3Document, CarriageReturnsAndAMissingLastLineEndSurvive) {
    const std::string text = "##gff-version 3\r\n" + row("c1", "CDS", "1", "9", "+", "ID=x");
    // Drops the final line feed and adds both characters, giving a file with carriage returns
    // throughout; the plain text variant has one on its first line only.
    const std::string crlf = text.substr(0, text.size() - 1) + "\r\n";
    for (const std::string& input : {text, crlf, text.substr(0, text.size() - 1)}) {
        const Gff3Document document = parsed(input);
        EXPECT_EQ(joined(document), input);
        ASSERT_EQ(document.features.size(), 1u);
        EXPECT_EQ(document.features[0].columns[8], "ID=x");  // no carriage return in the columns
    }
}

TEST(Gff3Document, AFastaSectionMayOpenWithAHeaderLine) {
    const std::string head = row("c1", "CDS", "1", "9", "+", "ID=x");
    const Gff3Document document = parsed(head + ">c1\nACG\n");
    EXPECT_TRUE(document.hasFasta);
    // Without a directive there is nothing to skip, so the sequences begin right where the rows
    // end.
    EXPECT_EQ(document.fastaOffset, head.size());
    EXPECT_EQ(fastaSequences(document), ">c1\nACG\n");
}

TEST(Gff3Document, FailuresNameTheLine) {
    // A wrong column count fails the whole file and names the line, counted from 1. A file that is
    // well formed but has no feature row fails too, with or without sequences after it.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"##gff-version 3\nc1\tsrc\tCDS\t1\t9\n", "in.gff3 line 2: 5 tab-separated columns, not nine"},
        {"##gff-version 3\n" + row("c", "CDS", "1", "9", "+", "ID=x\textra"),
         "in.gff3 line 2: 10 tab-separated columns, not nine"},
        {"##gff-version 3\n# nothing\n", "in.gff3 is not GFF3: it holds no feature line"},
        {"##gff-version 3\n##FASTA\n>c\nACGT\n", "in.gff3 is not GFF3: it holds no feature line"},
        {"", "in.gff3 is not GFF3: it holds no feature line"},
    };
    for (const auto& c : cases) {
        Gff3Document document;
        const StageResult failure = parseGff3Document(c.text, "in.gff3", document);
        ASSERT_TRUE(failure) << c.text;
        EXPECT_EQ(failure->message, c.message);
    }
}

TEST(Gff3Document, CdsReasons) {
    // The reasons have an order: a row that is both pseudo and partial reports pseudo. A bare flag
    // counts as set, while the values false and 00 count as unset. The end 2147483648 is one more
    // than a signed 32-bit integer can hold, and 1..10 is ten bases, one more than three codons.
    const struct {
        std::string row;
        std::string reason;
    } cases[] = {
        {row("c1", "CDS", "1", "9", "+", "ID=a"), ""},
        {row("c1", "CDS", "1", "9", "-", "."), ""},
        {row("c1", "CDS", "1", "9", "+", "ID=b;partial=00"), ""},
        {row("c1", "CDS", "1", "9", "+", "ID=b;partial=false"), ""},
        {row("c1", "CDS", "1", "9", "+", "ID=b;pseudo=false"), ""},
        {row("c1", "CDS", "0", "9", "+", "ID=c"), "bad_coordinates"},
        {row("c1", "CDS", "9", "1", "+", "ID=c"), "bad_coordinates"},
        {row("c1", "CDS", "1", "2147483648", "+", "ID=c"), "bad_coordinates"},
        {row("c1", "CDS", "1x", "9", "+", "ID=c"), "bad_coordinates"},
        {row("c1", "CDS", "1", "9", ".", "ID=d"), "bad_strand"},
        {row("c1", "CDS", "1", "9", "?", "ID=d"), "bad_strand"},
        {row("c1", "CDS", "1", "9", "+", "ID=e;pseudo=true"), "pseudo"},
        {row("c1", "CDS", "1", "9", "+", "ID=e;pseudo"), "pseudo"},
        {row("c1", "CDS", "1", "9", "+", "ID=e;pseudo;partial=true"), "pseudo"},
        {row("c1", "CDS", "1", "9", "+", "ID=f;partial=10"), "partial"},
        {row("c1", "CDS", "1", "9", "+", "ID=f;partial=true"), "partial"},
        {row("c1", "CDS", "1", "9", "+", "ID=f;partial"), "partial"},
        {row("c1", "CDS", "1", "9", "+", "ID=f;start_range=.,1"), "partial"},
        {row("c1", "CDS", "1", "9", "+", "ID=f;end_range=9,."), "partial"},
        {row("c1", "CDS", "1", "10", "+", "ID=g"), "not_whole_codons"},
    };
    for (const auto& c : cases) {
        // The gene row in front must be skipped by documentCds, and it moves the CDS to feature
        // index 1.
        const Gff3Document document = parsed(row("c1", "gene", "1", "9", "+", "ID=gene") + c.row);
        const std::vector<Gff3Cds> cds = documentCds(document);
        ASSERT_EQ(cds.size(), 1u) << c.row;
        EXPECT_EQ(cds[0].passedReason, c.reason) << c.row;
        // This indexes the document's features, not the list of CDS rows.
        EXPECT_EQ(cds[0].feature, 1u);
    }
}

TEST(Gff3Document, SplitOnlyWithinOneSeqid) {
    // Concatenated per-record files repeat 1_1 on every record: not a split.
    const Gff3Document document = parsed(row("c1", "CDS", "1", "9", "+", "ID=1_1;locus_tag=T1") +
                                         row("c2", "CDS", "1", "9", "-", "ID=1_1") +
                                         row("c3", "CDS", "1", "9", "+", "ID=j") +
                                         row("c3", "CDS", "20", "28", "+", "ID=j"));
    const std::vector<Gff3Cds> cds = documentCds(document);
    // Rows that are passed over stay in the list with their reason, so callers see all four.
    ASSERT_EQ(cds.size(), 4u);
    EXPECT_EQ(cds[0].passedReason, "");
    EXPECT_EQ(cds[0].locusTag, "T1");
    EXPECT_EQ(cds[1].passedReason, "");
    EXPECT_FALSE(cds[1].forward);
    // Both rows with the id j are marked, the first included, so the reason for a row can depend
    // on a later one.
    EXPECT_EQ(cds[2].passedReason, "split");
    EXPECT_EQ(cds[3].passedReason, "split");
}

TEST(Gff3Document, ReadsTheFastaSectionAsTheGenome) {
    const std::string head = row("c1", "CDS", "1", "9", "+", "ID=x");
    Gff3Document document = parsed(head + "##FASTA\n>c1 one\nACGT\r\nNX\n\n>c2\nTT\n");
    std::string coded;
    std::vector<FastaRecord> records;
    ASSERT_FALSE(readFastaSection(document, "in.gff3", coded, records));
    // A, C, G and T become 0 to 3, N is coded like G (2) and X like A (0). Line ends and the blank
    // line add nothing, so the first record is six long and the second begins at offset 6.
    EXPECT_EQ(coded, "012320" "33");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, "c1");
    EXPECT_EQ(records[0].length, 6u);
    EXPECT_EQ(records[1].offset, 6u);
    EXPECT_EQ(records[1].length, 2u);

    // Each text parses as GFF3, because the row in front supplies a feature; the failure comes
    // only when the genome is asked for.
    const struct {
        std::string fasta;
        std::string message;
    } cases[] = {
        {"", "in.gff3 holds no ##FASTA section with the genome"},
        {"##FASTA\n", "in.gff3 FASTA section holds no sequence"},
        {"##FASTA\nACGT\n", "in.gff3 FASTA section does not begin with a \">\" header line"},
        {"##FASTA\n>a\nAC\n>a\nGT\n", "in.gff3 FASTA section repeats the record id \"a\""},
    };
    for (const auto& c : cases) {
        document = parsed(head + c.fasta);
        const StageResult failure = readFastaSection(document, "in.gff3", coded, records);
        ASSERT_TRUE(failure) << c.fasta;
        EXPECT_EQ(failure->message, c.message);
    }
}

// Mangled copies of a real-looking file: the parser either fails with a
// message or yields a document whose lines give the text back.
TEST(Gff3Document, SurvivesMangledInput) {
    // The last row already carries empty parents, empty keys and a repeated id on the other
    // strand, so edits start close to awkward input.
    const std::string text = "##gff-version 3\n" + row("c1", "gene", "10", "99", "+", "ID=g1") +
                             row("c1", "CDS", "10", "99", "+", "ID=c1;Parent=g1;partial=01") +
                             row("c1", "CDS", "10", "99", "-", "ID=c1;Parent=,,;=;;=x") + "##FASTA\n>c1\nACGT\n";
    // A fixed seed gives the same edits on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    static constexpr char letters[] = "\t\n\r;=,%#>.+-0123456789ACGT \0x";
    // The array holds a NUL before the x. Passing the length keeps that byte, and the minus one
    // drops only the terminator.
    const std::string alphabet(letters, sizeof letters - 1);
    for (int round = 0; round < 3000; ++round) {
        std::string mangled = text;
        const int edits = 1 + static_cast<int>(random() % 6);
        // Erasing can empty the text, and the modulo below would then divide by zero.
        for (int e = 0; e < edits && !mangled.empty(); ++e) {
            const std::size_t at = random() % mangled.size();
            switch (random() % 3) {
                case 0: mangled[at] = alphabet[random() % alphabet.size()]; break;
                // Removes up to eight bytes; erase stops at the end of the string by itself.
                case 1: mangled.erase(at, 1 + random() % 8); break;
                default: mangled.insert(at, 1, alphabet[random() % alphabet.size()]); break;
            }
        }
        Gff3Document document;
        if (const StageResult failure = parseGff3Document(mangled, "in.gff3", document)) {
            EXPECT_FALSE(failure->message.empty());
            // Messages must stay on one line even when the damaged text they describe contains
            // stray control characters.
            EXPECT_EQ(failure->message.find('\n'), std::string::npos);
            continue;
        }
        EXPECT_EQ(joined(document), mangled);
        for (const Gff3Cds& cds : documentCds(document)) {
            if (cds.passedReason.empty()) {
                // A CDS with no reason against it must have ordered ends, since later code may
                // compute a length from them.
                EXPECT_LE(cds.start, cds.end);
            }
        }
        // Either outcome is fine here, so the result is dropped; the call only has to return
        // normally on damaged sequences.
        std::string coded;
        std::vector<FastaRecord> records;
        (void)readFastaSection(document, "in.gff3", coded, records);
    }
}

}  // namespace
}  // namespace velmora
