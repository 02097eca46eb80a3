#pragma once
// A run's outputs as one set: each text goes to a temporary file beside its
// target, and only when every text is safely on disk are the temporary files
// renamed over the targets, one after another in one short step. A run that
// fails or is stopped before that step leaves every earlier output as it was;
// two runs writing the same names leave each file wholly one run's (rename is
// atomic per file; the set may then mix the two runs' files).

#include <future>
#include <string>
#include <string_view>
#include <vector>

#include "input/failure.h"

namespace velmora {

// One output waiting for its set to be committed.
struct StagedOutput {
    std::string shown;   // the path as given, for messages
    std::string target;  // the file replaced: shown with a symbolic link followed
    std::string temp;    // temporary file beside target holding the whole text; empty for a direct output
    std::string text;    // for a target that is no regular file (a device, a pipe): written at commit
    // The temporary file's sync and close, under way while later outputs are
    // formatted: 0, or the errno of the step that failed. Awaited before any rename.
    std::future<int> closing;
};

// Staged outputs in order. An uncommitted set removes its temporary files
// when it goes, so every early return of a run cleans up after itself.
struct OutputSet {
    std::vector<StagedOutput> staged;
    OutputSet() = default;
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;
    ~OutputSet();
};

// Fails, naming path, when the output could not be written there: its folder
// takes no new file (a temporary file is created and removed) or it is a folder.
StageResult checkOutputWritable(const std::string& path);

// Writes text to a new temporary file beside path (mode as a new file under
// the umask, or that of the file it replaces), flushed, synced and closed,
// each step checked. Fails naming path; nothing of it is then left behind.
// The sync and close go on beside the caller and are checked by
// commitOutputs, which fails naming path when either did.
StageResult stageOutput(OutputSet& set, const std::string& path, const std::string& text);

// An output written piece by piece into its temporary file, so a large text
// need never be held whole. Begun, appended to and finished in that order;
// the output joins its set only when finished, and one abandoned part-way
// leaves nothing behind.
struct StagedStream {
    StagedOutput output;
    int fd = -1;  // open while the text goes to a temporary file
    std::future<StageResult> writing;  // a piece written beside the caller, under way
    StagedStream() = default;
    StagedStream(const StagedStream&) = delete;
    StagedStream& operator=(const StagedStream&) = delete;
    ~StagedStream();
};

// Starts an output at path as stageOutput does; fails naming path.
StageResult beginStagedOutput(const std::string& path, StagedStream& stream);
// Writes the next piece of the text; fails naming the path, and the stream is then closed and its file removed.
StageResult appendStagedOutput(StagedStream& stream, std::string_view text);
// The same of the pieces of text in order, written together.
StageResult appendStagedOutput(StagedStream& stream, const std::vector<std::string_view>& parts);
// The same, written beside the caller, who formats the next piece meanwhile:
// awaits the piece before (its failure is returned) and starts this one,
// whose parts must stay as they are until the next call or the finish.
// Here and now when beside is false or no thread can be had.
StageResult appendStagedOutputBeside(StagedStream& stream, const std::vector<std::string_view>& parts, bool beside);
// Awaits a piece under way, then syncs and closes the file (beside the
// caller, as stageOutput) and adds the output to set.
StageResult finishStagedOutput(OutputSet& set, StagedStream& stream);

// Awaits every staged file's sync and close (one failed: no target is
// touched), then renames every staged file over its target and syncs their folders.
// Interruption signals are held back meanwhile, so a signal finds either no
// output replaced or all of them. A rename that fails (only when the folder
// changed under the run) leaves the outputs renamed before it in place.
StageResult commitOutputs(OutputSet& set);

// Removes the staged temporary files; the targets stay as they were.
void discardOutputs(OutputSet& set);

}  // namespace velmora
