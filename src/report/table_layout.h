#pragma once
// The fixed-width layout of the prediction and candidate tables, shared by
// their writer, the reader of velmora-compare and the run's memory estimate:
// "%10d%10d %c%15d%15g%15g%15g" (left, right, strand, protein length and the
// upstream, true and downstream posteriors).

#include <cstddef>

namespace velmora {

inline constexpr std::size_t tableEndWidth = 10;    // each of the two ends
inline constexpr std::size_t tableNumberWidth = 15;  // the protein length and each posterior

// Characters of one row without its line feed.
inline constexpr std::size_t tableLineLength = 82;
// The blank before the strand, and the strand, 0-based.
inline constexpr std::size_t tableBlankColumn = 20;
inline constexpr std::size_t tableStrandColumn = 21;
// Bytes reserved per row in memory: the line, its line feed and one to spare.
inline constexpr std::size_t tableLineReserve = 84;
// The longest row a record can give, line feed included: each end of 11
// characters ("-2147483648"), the protein length and every real within their
// fields (at most 11 and 13 characters, "-1.23457e-308").
inline constexpr std::size_t tableLineCapacity = 2 * (tableEndWidth + 1) + 2 + 4 * tableNumberWidth + 1;

static_assert(tableLineLength == 2 * tableEndWidth + 2 + 4 * tableNumberWidth);
static_assert(tableBlankColumn == 2 * tableEndWidth && tableStrandColumn == tableBlankColumn + 1);
static_assert(tableLineReserve >= tableLineLength + 1);
static_assert(tableLineCapacity >= tableLineLength + 1);

}  // namespace velmora
