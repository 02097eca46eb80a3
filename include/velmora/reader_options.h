#pragma once
// Choices of the annotation readers that only the pipeline form makes.

namespace velmora {

struct ReaderOptions {
    // The half-length rule measures a gene against the whole genome, so that
    // on a draft assembly a gene needs only to lie inside its record. Off, a
    // gene must be shorter than half its own record, as the two-argument form
    // has always read it.
    bool pipeline = false;
};

}  // namespace velmora
