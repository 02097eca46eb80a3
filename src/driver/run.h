#pragma once
// One run of Velmora: the command line in, the console report out, the exit
// status back. Only main ends the process.

#include <ostream>
#include <string>
#include <vector>

namespace velmora {

// arguments excludes the program name.
int runVelmora(const std::vector<std::string>& arguments, std::ostream& console);

}  // namespace velmora
