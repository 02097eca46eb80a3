#pragma once
// `velmora correct [options] GENOME [ANNOTATION]`: the pipeline form. The
// help text goes to out; progress, the closing summary and every error to err.

#include <ostream>
#include <string>
#include <vector>

namespace velmora {

// arguments after "correct". Returns the exit status: 0 done, 1 bad input
// or a failed output, 2 wrong usage.
int runCorrect(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace velmora
