/*
 * outputPrefix returns at most nine leading characters of the genome path; an extension or a
 * folder counts like any other character.
 */
#include "driver/output_prefix.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(OutputPrefix, FirstNineCharactersTakenBlindly) {
    EXPECT_EQ(outputPrefix("NC_000913.fna"), "NC_000913");
    EXPECT_EQ(outputPrefix("genome.fa"), "genome.fa");
    EXPECT_EQ(outputPrefix("g.fa"), "g.fa");
    EXPECT_EQ(outputPrefix("data/NC_000913.fna"), "data/NC_0");
}

}  // namespace
}  // namespace velmora
