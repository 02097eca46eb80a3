/*
 * Checks the instruction set chosen at run time against the avx2 flag Linux reports, and expects
 * the portable forms on other platforms.
 */
#include "model/cpu_features.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"

namespace velmora {
namespace {

TEST(InstructionSets, TheWideFormsAreTakenWhereTheProcessorHasAvx2) {
#if defined(__x86_64__) && defined(__linux__)
    std::ifstream cpuinfo("/proc/cpuinfo");
    VELMORA_REQUIRE(cpuinfo.good(), "/proc/cpuinfo cannot be read");
    std::string line;
    bool avx2 = false;
    while (std::getline(cpuinfo, line)) {
        // Searching backwards from position 0 can match only there, making this a prefix test.
        if (line.rfind("flags", 0) != 0) continue;
        std::istringstream flags(line.substr(line.find(':') + 1));
        // Whole words are compared, so a longer flag containing avx2 does not count.
        for (std::string flag; flags >> flag;) avx2 = avx2 || flag == "avx2";
        break;
    }
    EXPECT_EQ(widestInstructionSet(), avx2 ? InstructionSet::Avx2 : InstructionSet::Portable);
    EXPECT_EQ(useAvx2(InstructionSet::Avx2), avx2);
#else
    EXPECT_EQ(widestInstructionSet(), InstructionSet::Portable);
#endif
    EXPECT_FALSE(useAvx2(InstructionSet::Portable));
}

}  // namespace
}  // namespace velmora
