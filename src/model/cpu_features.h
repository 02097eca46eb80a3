#pragma once
// What the processor offers beyond the build's baseline, asked once. The
// loops that have a wide form take it only where it runs; both forms give
// the same results, and a caller may ask for the portable one (tests compare
// the two).

namespace velmora {

enum class InstructionSet { Portable, Avx2 };

// Avx2 on an x86 processor that has it (a build for another architecture has
// no wide forms), otherwise Portable.
InstructionSet widestInstructionSet();

// True when set is Avx2 and the processor runs it.
inline bool useAvx2(InstructionSet set) {
    return set == InstructionSet::Avx2 && widestInstructionSet() == InstructionSet::Avx2;
}

}  // namespace velmora
