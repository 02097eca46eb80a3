/*
 * Names the files a run writes, decides before any work whether they may be written, and makes the
 * folder they go into. The path list drives both the refusals and the final writability test,
 * which sits after folder creation because it needs the folder in place. Folders made on the way
 * are noted in a CreatedFolders object that belongs to the caller, so their removal depends on
 * when that object is destroyed and whether keep was set by then.
 */
#include "driver/correct_outputs.h"

#include <filesystem>

#include "driver/output_guard.h"
#include "report/multiqc.h"
#include "report/output_set.h"

namespace velmora {

namespace fs = std::filesystem;

std::vector<std::string> CorrectOutputPaths::all() const {
    std::vector<std::string> paths{gff3, proteins, cds, table, candidates, model, summary};
    if (!report.empty()) paths.push_back(report);
    paths.push_back(multiqcTable);
    paths.push_back(multiqcMoves);
    return paths;
}

CorrectOutputPaths correctOutputPaths(const CorrectOptions& options) {
    // A folder of "." is dropped, so NAME x gives "x.gff3" and not "./x.gff3"; "out" and "out/"
    // both give "out/x.gff3".
    const std::string folder = options.outdir == "." ? std::string() : options.outdir;
    auto in = [&folder](const std::string& file) {
        if (folder.empty()) return file;
        return folder.back() == '/' ? folder + file : folder + "/" + file;
    };
    const std::string& name = options.name;
    CorrectOutputPaths paths;
    paths.gff3 = in(name + ".gff3");
    paths.proteins = in(name + ".faa");
    paths.cds = in(name + ".ffn");
    paths.table = in(name + ".tsv");
    paths.candidates = in(name + ".candidates.tsv");
    paths.model = in(name + ".model.txt");
    paths.summary = in(name + ".summary.json");
    if (!options.noReport) paths.report = in(name + ".report.html");
    paths.multiqcTable = in(multiqcTableFileName(name));
    paths.multiqcMoves = in(multiqcMovesFileName(name));
    return paths;
}

CreatedFolders::~CreatedFolders() {
    if (keep) return;
    std::error_code error;
    // Innermost first, because fs::remove takes a folder only when it is empty. One that holds
    // files stays, and the error is dropped since a destructor has nobody to report it to.
    for (auto folder = paths.rbegin(); folder != paths.rend(); ++folder) fs::remove(*folder, error);
}

namespace {

StageResult createFolder(const std::string& dir, CreatedFolders& created) {
    std::error_code error;
    const fs::path target(dir);
    if (fs::is_directory(target, error)) return std::nullopt;
    if (fs::exists(target, error)) return fail("Output folder " + dir + " is not a folder; nothing was written");
    // One level at a time, so that a failure removes only what this run made.
    std::vector<fs::path> missing;
    // Climbs from the target to the nearest folder that exists: with only a present, a/b/c
    // collects a/b/c and then a/b. A relative path ends at an empty parent, while a root is its
    // own parent and needs the break.
    for (fs::path p = target; !p.empty() && !fs::exists(p, error); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto p = missing.rbegin(); p != missing.rend(); ++p) {
        // False without an error means the folder is already there, as when "out/" follows "out"
        // in the list or another process was quicker. That is accepted but not noted, so cleanup
        // leaves it alone.
        const bool made = fs::create_directory(*p, error);
        std::error_code ignored;
        if (!made && !fs::is_directory(*p, ignored))
            return fail("Output folder " + dir + " cannot be created: " + error.message() + "; nothing was written");
        if (made) created.paths.push_back(p->string());
    }
    return std::nullopt;
}

}  // namespace

StageResult prepareOutputs(const CorrectOptions& options, const std::vector<std::string>& outputs,
                           const std::vector<std::string>& inputs, CreatedFolders& created) {
    // An input among the outputs first: --force would not help there.
    if (StageResult failure = checkOutputsAreNotInputs(outputs, inputs)) return failure;
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone counts as an
    // existing output too.
    if (!options.force)
        for (const std::string& output : outputs)
            if (fs::symlink_status(output, error).type() != fs::file_type::not_found)
                return fail("Output file " + output + " exists; give --force to replace it (nothing was written)");
    if (StageResult failure = createFolder(options.outdir, created)) return failure;
    for (const std::string& output : outputs)
        if (StageResult failure = checkOutputWritable(output)) return failure;
    return std::nullopt;
}

}  // namespace velmora
