/*
 * Writes the text of a run onto the stream the caller passes: banners, section titles, input
 * tallies, training progress and the list of outputs. The functions keep no state of their own, so
 * the layout of the report is simply the order in which they are called. What they do share is the
 * stream's number format: a precision set by one function stays in force for later ones, except in
 * printInputTrust, which puts back what it found. printCascade replays recorded stages through
 * printProgress, so both give the same text for the same events.
 */
#include "report/console_report.h"

#include <iomanip>

namespace velmora {

void printWelcome(std::ostream& console) {
    console << ruleLine << '\n'
            << "-------------------- WELCOME TO Velmora ------------------------\n"
            << ruleLine << '\n';
}

// The rule goes above the title only; whatever follows the section draws the next one.
void printSection(std::ostream& console, const char* title) { console << ruleLine << '\n' << title << '\n'; }

void printClosing(std::ostream& console) {
    console << ruleLine << '\n'
            << "---- Velmora: translation start correction for prokaryotes -----\n"
            << "---------------- released under the MIT licence ----------------\n"
            << ruleLine << '\n';
}

void printGenomeSummary(std::ostream& console, const std::string& genomePath, const BaseComposition& genome) {
    printSection(console, "INPUT INFORMATION...");
    console << "  GENOME SEQUENCE: " << genomePath << std::endl;
    console << "    GENOME SIZE (BP): " << genome.length << std::endl;
    // Frequencies are fractions of one: 0.2 and 0.3 make 50 percent.
    const double gc = 100.0 * (genome.frequencies[1] + genome.frequencies[2]);
    // Without std::fixed the precision counts significant digits, so 50.76 prints as 50.8. The
    // setting stays on the stream afterwards.
    console << std::setprecision(3) << "    GENOMIC GC CONTENT (%): " << gc << std::endl;
    if (genome.nonBaseSymbols > 0)
        console << "    SYMBOLS OTHER THAN A, C, G, T: " << genome.nonBaseSymbols << std::endl;
    // A genome of one record gets no line here.
    if (genome.records.size() > 1) console << "    SEQUENCE RECORDS: " << genome.records.size() << std::endl;
}

void printConversionTally(std::ostream& console, const ConversionTally& tally) {
    // This line appears for GFF3 input even when no feature was left out. beyondRecord is counted
    // in the tally itself, outside gff3Rows, and joins the others here.
    if (tally.gff3) {
        const Gff3Tally& t = tally.gff3Rows;
        console << "  GFF3 CDS FEATURES: " << t.cdsRows << " read, " << t.kept << " kept; left out: " << t.partial
                << " partial, " << t.pseudo << " pseudo, " << t.split << " split, " << t.notWholeCodons
                << " not whole codons, " << t.badCoordinates << " bad coordinates, " << t.badStrand
                << " bad strand, " << tally.beyondRecord << " beyond their record" << std::endl;
    }
    // Stands outside the GFF3 branch, so it is reported for either kind of annotation.
    if (tally.unknownRecord > 0)
        console << "  ANNOTATED GENES ON RECORDS THE GENOME LACKS: " << tally.unknownRecord << std::endl;
    // Only when something was left out, so that runs on clean tables print as before.
    if (tally.leftOutRows() > 0)
        console << "  ANNOTATION ROWS: " << tally.tableRows << " read; left out: " << tally.unreadableRows
                << " without two readable ends, " << tally.partialRows << " partial, " << tally.missingRows
                << " announced but absent" << std::endl;
}

void printGeneListTally(std::ostream& console, const GeneListTally& tally) {
    if (tally.total() == 0) return;
    console << "  GENES LEFT OUT OF THE GENE LIST: " << tally.endOfRecord << " end of record, " << tally.length
            << " length, " << tally.wholeCodons << " not whole codons";
    // The first three counts are printed even when zero, this one only when there is something to
    // report, which is why the line is ended separately.
    if (tally.unknownRecord > 0) console << ", " << tally.unknownRecord << " unknown record";
    console << std::endl;
}

void printGenesWithoutStop(std::ostream& console, std::int64_t genes) {
    if (genes > 0) console << "  GENES WITHOUT A STOP CODON AT THEIR END: " << genes << std::endl;
}

void printInputTrust(std::ostream& console, const InputTrustReport& trust) {
    if (!trust.applied) return;
    // std::fixed and the precision outlast this line. Left in place, std::fixed would make
    // printProgress show 98.5 as 98.500, since it sets a precision but not the notation.
    const std::ios_base::fmtflags flags = console.flags();
    const std::streamsize precision = console.precision();
    // With std::fixed the precision counts decimals: four for q, so 0.98761 prints as 0.9876, and
    // two for the margin, so 2.5 prints as 2.50.
    console << "  INPUT TRUST: q " << std::fixed << std::setprecision(4) << trust.agreement << " OVER "
            << trust.confidentGenes << " CONFIDENT GENES, MARGIN t " << std::setprecision(2) << trust.margin
            << ", ANNOTATED STARTS KEPT: " << trust.keptStarts << std::endl;
    // Flags and precision are stored separately by the stream, so both have to be put back.
    console.flags(flags);
    console.precision(precision);
}

void printGeneCount(std::ostream& console, std::size_t genes) {
    console << "  NUMBER OF GENE: " << genes << std::endl;
}

// Which fields of the event matter depends on its kind: order is read only when a stage starts,
// unchangedFraction only when a pass finishes.
void printProgress(std::ostream& console, const ProgressEvent& event) {
    switch (event.kind) {
        case ProgressEvent::Kind::CascadeStarted:
            printSection(console, "CASCADE COMBINATION OF DIFFERENT MARKOV MODELS...");
            break;
        case ProgressEvent::Kind::StageStarted:
            // "ORIGNAL" and "PARAMTERS" are the report's own spelling; scripts match it.
            if (event.order == 0) {
                console << "  POST-PROCESS ORIGNAL INPUT TISs BY A 0-TH ORDER MARKOV MODEL:\n";
            } else {
                // A later stage names the order below its own as its source: order 2 prints "FROM
                // A 1-TH ORDER" and then "A 2-TH ORDER". The 32 spaces set the second line's "A"
                // under the "A" that ends the first line's "FROM A".
                console << "  POST-PROCESS OUTPUT TISs FROM A " << event.order - 1 << "-TH ORDER MARKOV MODEL BY \n"
                        << std::string(32, ' ') << "A " << event.order << "-TH ORDER MARKOV MODEL:\n";
            }
            // Heads the column of percentages that the finished passes add below, one line each.
            console << "    TRAIN PARAMTERS VIA ITERATION...\n"
                    << "    % TIS UNCHANGED:\n";
            break;
        case ProgressEvent::Kind::PassFinished:
            // setw applies to the next value only, so it is set again for each pass. Three
            // significant digits turn 0.98765 into 98.8, and 0.9996 into 100, so a printed 100
            // does not prove that no start changed. The flush shows each pass at once, which a
            // plain newline does not ensure.
            console << "    " << std::setprecision(3) << std::setw(15) << 100 * event.unchangedFraction << '\n'
                    << std::flush;
            break;
    }
}

// Rebuilds the events from the traces in their running order: the cascade once, then each stage
// followed by its passes. A stage without passes prints its heading alone, and an empty list only
// the section title.
void printCascade(std::ostream& console, const std::vector<StageTrace>& stages) {
    ProgressEvent event;
    event.kind = ProgressEvent::Kind::CascadeStarted;
    printProgress(console, event);
    for (const StageTrace& stage : stages) {
        // The two zeros fill the pass number and the fraction, which a stage start does not read.
        event = ProgressEvent{ProgressEvent::Kind::StageStarted, stage.order, 0, 0};
        printProgress(console, event);
        for (std::size_t pass = 0; pass < stage.unchangedFractions.size(); ++pass) {
            // The pass number completes the event but is not printed; the order of the lines
            // carries it.
            event = ProgressEvent{ProgressEvent::Kind::PassFinished, stage.order, static_cast<std::int32_t>(pass),
                                  stage.unchangedFractions[pass]};
            printProgress(console, event);
        }
    }
}

// Call this before the lines below, which print no title of their own.
void printOutputsSection(std::ostream& console) { printSection(console, "OUTPUTS..."); }

// The lines name the files by their fixed endings, whatever the prefix.
void printCandidateTableWritten(std::ostream& console) {
    // The name is fixed text and nothing is checked here, so the caller decides when the line is
    // true.
    console << "  BAYESIAN SCORES FOR ALL CANDIDATES: all_candidates.txt\n";
}

void printPredictionTableWritten(std::ostream& console) {
    console << "  TIS PREDICTION FOR EACH GENE: tis_predictions.txt\n";
}

// "PARAMTERS LERANED: paramters.txt" is spelled as the report has always spelled it.
void printParameterFileWritten(std::ostream& console) { console << "  PARAMTERS LERANED: paramters.txt\n"; }

void printFeatureFilesWritten(std::ostream& console, const std::string& gff3Path, const std::string& proteinsPath) {
    // An empty path stands for a file that was not asked for or not written. Each path is tested
    // by itself, so either line can appear without the other.
    if (!gff3Path.empty()) console << "  CORRECTED GENES (GFF3): " << gff3Path << '\n';
    if (!proteinsPath.empty()) console << "  PROTEINS OF THE CORRECTED GENES: " << proteinsPath << '\n';
}

void printReportWritten(std::ostream& console, const std::string& reportPath) {
    // An empty path prints nothing, as with the feature files, so the caller need not test for it.
    if (!reportPath.empty()) console << "  RUN REPORT (HTML): " << reportPath << '\n';
}

}  // namespace velmora
