#include "model/cpu_features.h"

namespace velmora {

namespace {

InstructionSet detectInstructionSet() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return InstructionSet::Avx2;
#endif
    return InstructionSet::Portable;
}

}  // namespace

InstructionSet widestInstructionSet() {
    // Asked on first use, so that callers from other static initialisers see the answer.
    static const InstructionSet widest = detectInstructionSet();
    return widest;
}

}  // namespace velmora
