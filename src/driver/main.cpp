// velmora [options] GENOME ANNOTATION: corrects the translation start of every gene.
// velmora correct [options] GENOME [ANNOTATION]: the same as a pipeline step.
#include <iostream>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver/correct_run.h"
#include "driver/run.h"
#include "driver/signals.h"
#include "report/temp_files.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Fixed thresholds: glibc would otherwise raise them after the first large
    // free and keep every later freed table in the heap, so the peak would
    // grow with the worker threads.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024);
#endif
    std::ios::sync_with_stdio(false);
    velmora::installInterruptionCleanup();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const bool correct = !arguments.empty() && arguments.front() == "correct";
    // The two-argument form reports everything, errors too, on standard output.
    std::ostream& errors = correct ? std::cerr : std::cout;
    int status = 0;
    try {
        status = correct ? velmora::runCorrect({arguments.begin() + 1, arguments.end()}, std::cout, std::cerr)
                         : velmora::runVelmora(arguments, std::cout);
    } catch (const std::bad_alloc&) {
        velmora::removeNotedTempFiles();
        errors << "Velmora ran out of memory (an allocation failed); no output was replaced" << std::endl;
        return 1;
    } catch (const std::length_error&) {
        velmora::removeNotedTempFiles();
        errors << "Velmora ran out of memory (a size beyond what one allocation takes); no output was replaced"
               << std::endl;
        return 1;
    }
    std::cout.flush();
    // A report that could not be written is no success.
    if (!std::cout) {
        std::cerr << "velmora: standard output could not be written\n";
        return status == 0 ? 1 : status;
    }
    return status;
}
