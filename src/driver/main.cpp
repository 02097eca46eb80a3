// velmora [options] GENOME ANNOTATION: corrects the translation start of every gene.
#include <iostream>
#include <string>
#include <vector>

#include "driver/run.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const int status = velmora::runVelmora(arguments, std::cout);
    std::cout.flush();
    // A report that could not be written is no success.
    if (!std::cout) {
        std::cerr << "velmora: standard output could not be written\n";
        return status == 0 ? 1 : status;
    }
    return status;
}
