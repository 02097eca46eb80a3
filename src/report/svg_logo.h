#pragma once
// Sequence logos as inline SVG: one <g class="logo-column"> per window
// position, letters stacked by probability (the likeliest on top), the column
// as high as its information content in bits. The letters are paths Velmora
// draws itself, defined once per page by appendLogoGlyphs.

#include <cstdint>
#include <string>
#include <vector>

#include "report/report_figures.h"

namespace velmora {

// A hidden <svg> holding the glyphs A, C, G, T every logo of the page uses.
void appendLogoGlyphs(std::string& out);

// Position label of window column c: -upstreamLength..-1 before the start
// codon, then +1 (the codon's first base) onwards.
std::int32_t logoPosition(std::int32_t column, std::int32_t upstreamLength);

// The logo of columns with the start codon's three columns marked;
// upstreamLength places the codon.
void appendLogoSvg(std::string& out, const std::string& id, const std::string& caption,
                   const std::vector<LogoColumn>& columns, std::int32_t upstreamLength);

}  // namespace velmora
