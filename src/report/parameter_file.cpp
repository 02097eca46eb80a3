/*
 * Turns the fitted model parameters into one text and writes it out. The text is built whole in
 * memory, each of the three site models passing through the same table writer, before the file is
 * opened. The order of the appends is the file's layout, so moving one changes the format.
 */
#include "report/parameter_file.h"

#include <cmath>
#include <cstdio>

#include "report/output_file.h"

namespace velmora {

void writeModelTable(std::string& out, const SiteModel& model) {
    char header[48];
    // Two fields of 15 and a line break make 31 characters, which fits the buffer.
    const int n = std::snprintf(header, sizeof header, "%15d%15d\n", model.rows, model.columns);
    out.append(header, static_cast<std::size_t>(n));
    // Values are stored row by row but printed column by column: with 50 columns, row 2 of column
    // 3 is value 103. The stored values are logarithms, hence the exp.
    for (std::int32_t c = 0; c < model.columns; ++c) {
        for (std::int32_t r = 0; r < model.rows; ++r) {
            appendReal(out, std::exp(model.values[static_cast<std::size_t>(r) * model.columns + c]));
            out += ' ';
        }
        out += '\n';
    }
}

std::string formatParameterFile(const ModelParameters& parameters, std::int32_t maxOrder) {
    std::string out;
    out += std::to_string(maxOrder) + "-TH MARKOV MODEL FOR\n";
    out += "UPSTREAM FALSE TIS\n";
    writeModelTable(out, parameters.upstreamFalseModel);
    out += "TRUE TIS\n";
    writeModelTable(out, parameters.trueModel);
    out += "DOWNSTREAM FALSE TIS\n";
    writeModelTable(out, parameters.downstreamFalseModel);
    out += "PROBABILITIES FOR A TOTAL OF I CANDIDATES UPSTREAM TO TRUE:\n";
    for (std::size_t i = 0; i < parameters.candidateCountDistribution.size(); ++i) {
        out += std::to_string(i) + ' ';
        appendReal(out, parameters.candidateCountDistribution[i]);
        out += '\n';
    }
    out += "THE FOLLOWING PARAMTERS ARE CALCUALTED BASED ON THE ABOVE FIGURES.\n";
    out += "MAXIMAL NUMBER OF CANDIDATES CONSIDERED: \n";
    out += std::to_string(parameters.maxCandidates) + '\n';
    out += "PRIOR PROBABILITIES FOR UPSTREAM FALSE, TRUE, AND DOWNSTREAM FALSE TISS:\n";
    const double u = parameters.upstreamWeight;
    const double d = parameters.downstreamWeight;
    // The true class has the fixed weight 1, and dividing by the sum makes the three priors add up
    // to 1: weights 2 and 5 give 0.25, 0.125 and 0.625.
    const double w = u + 1 + d;
    appendReal(out, u / w);
    out += ' ';
    appendReal(out, 1 / w);
    out += ' ';
    appendReal(out, d / w);
    out += '\n';
    return out;
}

StageResult writeParameterFile(const ModelParameters& parameters, std::int32_t maxOrder, const std::string& path) {
    return writeTextFile(path, formatParameterFile(parameters, maxOrder));
}

}  // namespace velmora
