// Synthetic captures for the benchmarks.
//
// The output depends only on the params, never on the machine: the numbers come
// from a fixed 64-bit generator, not from <random>'s distributions, whose
// results differ between standard libraries.
//
// The first `sectors` displays show every sector of 1..sectors once, in the
// params's order; every later display shows a sector drawn at random, so a long
// capture replaces records again and again. Each display has a port, a
// planet, fighters, `ships` ship lines (none: no "Other Ships:" line) and
// three warps to random sectors of the universe (drawn per display, or per
// sector with fixed_warps), with CR LF line ends and an empty line behind it
// that ends the display. With `colour`, every label, value and warp number
// is wrapped in the colour sequences that a colour terminal's log holds
// (ESC [ ... m), as the game sends them. `warpless` sectors, spread evenly
// over the numbers (every sectors / warpless-th), have no warps, and no warp
// leads to them: displays without a warp line and without ships (whose list
// only a warp line ends), as a map's lone sectors.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum class FirstOrder { ascending, descending, random };

struct CaptureParams {
  std::uint64_t seed = 1;
  std::uint32_t sectors = 65535;  // the universe: 1..sectors, at most 65535
  std::uint64_t displays = 1000000;
  std::uint32_t ships = 3;  // ship lines per display
  FirstOrder order = FirstOrder::random;
  // Each display draws its warps anew, or every display of a sector shows
  // the same three, as the game's fixed map does.
  bool fixed_warps = false;
  bool colour = false;
  std::uint32_t warpless = 0;  // below sectors / 2
};

// Hands the capture to `sink` in pieces of about a megabyte.
void generate_capture(const CaptureParams& params,
                      const std::function<void(std::string_view)>& sink);

// The whole capture in memory.
std::string capture_text(const CaptureParams& params);
