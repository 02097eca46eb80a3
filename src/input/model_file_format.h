#pragma once
// The layout of a model file, shared by its writer and its reader.
//
//   # Velmora start-site model, format 1
//   upstream 30                         the settings that shape the model
//   downstream 20
//   max_order 2
//   start_codons ATG GTG TTG
//   stop_codons TAA TAG TGA
//   translation_table 11
//   choice extended                     or plain
//   input_trust on                      or off
//   max_candidates 15                   the priors
//   true_weight 1
//   upstream_weight 2.0915...
//   downstream_weight 11.908...
//   candidate_count_distribution 15     a count, then the values
//   site_model upstream_false 64 53     rows columns, then a line per row
//   site_model true 64 53
//   site_model downstream_false 64 53
//   weights 0.7 0.3 1 0.3 0.2 0.35      with the extended choice: its terms
//   coding 12291 ... atypical_coding 0|12291 ... overlap 3 ... rbs_kmer 256 ...
//   rbs_classes 8 ... start_codon 64 ... motif fitted|unfitted
//   motif_weights 32 ... motif_spacer 31 ... motif_absent V  motif_background 4 ...
//   end
//
// Every number is the shortest decimal that reads back as the same double, so
// scoring with a model read back gives the posteriors of the run that wrote it.

#include <cstddef>

namespace velmora {

inline constexpr const char* modelFileTitle = "# Velmora start-site model, format ";
// Values per line of a vector.
inline constexpr std::size_t modelValuesPerLine = 8;

}  // namespace velmora
