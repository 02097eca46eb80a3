/*
 * Recognizes training failures by their message text and adds advice to those caused by too little
 * data.
 */
#include <string_view>

#include "model/training_failures.h"
#include "velmora/learned_model.h"

namespace velmora {

// The whole message must match, so one that already carries the hint is not extended again.
bool isLackOfTrainingData(const Failure& failure) {
    return failure.message == noUpstreamWindowMessage || failure.message == noUpstreamAorTMessage;
}

Failure withModelHint(const Failure& failure) {
    if (!isLackOfTrainingData(failure)) return failure;
    return Failure{failure.message +
                       "; too little to learn from: a model learned on a larger genome of the same kind can score "
                       "this one (velmora correct --model NAME.model.txt)",
                   failure.status};
}

}  // namespace velmora
