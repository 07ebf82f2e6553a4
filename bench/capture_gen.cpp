/*
 * Composes made-up sector displays as text, the same text for the same params. generate_capture
 * settles the order of the first showings, then write_display builds one display after another in
 * an Output, which passes the bytes to the caller's sink in large pieces. One seeded Random feeds
 * the shuffle, the later sector choices and the values shown, so adding or moving a draw changes
 * what is drawn after it.
 */
#include "capture_gen.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <vector>

namespace {

// splitmix64: small, fast and the same on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // A number in [0, bound); the modulo bias does not matter here.
  std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(next() % bound); }

 private:
  std::uint64_t state_;
};

constexpr std::string_view PORT_CLASSES[] = {"1 (BBS)", "2 (BSB)", "3 (SBB)", "4 (SSB)",
                                             "5 (SBS)", "6 (BSS)", "7 (SSS)", "8 (BBB)"};
constexpr std::string_view PLANET_KINDS[] = {"M", "L", "O", "K", "H", "U", "C"};
constexpr std::string_view OWNERS[] = {"(yours) [Defensive]", "(belong to your Corp) [Offensive]",
                                       "(Rogue Mercenaries) [Toll]"};
constexpr std::string_view PILOTS[] = {"Raxa Tull",   "Dov Pell", "Tess Varga", "Old Jory",
                                       "Ilse Marrow", "Quen Ado", "Brask",      "Mira Sol"};
constexpr std::string_view HULLS[] = {"Cobalt Wren", "Husk",       "Grey Heron", "Nail",
                                      "Lantern",     "Ninth Gate", "Scow"};

template <std::size_t N>
std::string_view pick(Random& random, const std::string_view (&table)[N]) {
  return table[random.below(N)];
}

// The capture in the making, handed on in large pieces.
class Output {
 public:
  // Keeps a reference to the sink, so the sink must outlive this object. The room past CHUNK is
  // for the line that crosses it, as the size is checked only at a line end.
  Output(const std::function<void(std::string_view)>& sink, bool colour)
      : sink_(sink), colour_(colour) {
    buffer_.reserve(CHUNK + 4096);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void text(std::string_view bytes) { buffer_.append(bytes); }
  void number(std::uint64_t value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    buffer_.append(digits, static_cast<std::size_t>(result.ptr - digits));
  }
  // The sequence ESC [ `code` m, in a coloured capture.
  void colour(std::string_view code) {
    if (!colour_) return;
    buffer_.append("\x1b[");
    buffer_.append(code);
    buffer_.push_back('m');
  }
  // Resets the colour before the line break, so that none runs into the next line. Flushing here
  // makes each piece end with a whole line.
  void line_end() {
    colour("0");
    buffer_.append("\r\n");
    if (buffer_.size() >= CHUNK) flush();
  }
  // The sink gets a view of the buffer, which is cleared right after, so it must use or copy the
  // bytes during the call.
  void flush() {
    if (!buffer_.empty()) sink_(buffer_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t CHUNK = 1 << 20;
  const std::function<void(std::string_view)>& sink_;
  bool colour_;
  std::string buffer_;
};

// The warpless sectors are every stride-th of the universe, from the
// stride-th on: spread over the numbers, as a game's lone sectors are.
std::uint32_t warpless_stride(const CaptureParams& params) {
  return params.sectors / params.warpless;
}

bool is_warpless(std::uint32_t sector, const CaptureParams& params) {
  if (params.warpless == 0) return false;
  std::uint32_t stride = warpless_stride(params);
  // The second test drops multiples left over by the rounded division: with 10 sectors and 4
  // warpless the stride is 2, and 10 / 2 = 5 is past 4, so sector 10 keeps its warps.
  return sector % stride == 0 && sector / stride <= params.warpless;
}

// The sector of the `index`th (from 0) of the sectors that are not
// warpless, in ascending order.
std::uint32_t joined_sector(std::uint32_t index, const CaptureParams& params) {
  if (params.warpless == 0) return index + 1;
  std::uint32_t stride = warpless_stride(params);
  // Each block of stride sectors ends in its warpless one, and the sectors past the last block are
  // all joined. With 10 sectors and 3 warpless, stride is 3 and in_blocks 6: index 3 gives 3 + 1 +
  // 1 = 5, index 6 gives 9 + 0 + 1 = 10. A stride of 1 makes in_blocks 0, so the division by
  // stride - 1 is not reached.
  std::uint32_t in_blocks = params.warpless * (stride - 1);
  if (index >= in_blocks) return params.warpless * stride + (index - in_blocks) + 1;
  return index / (stride - 1) * stride + index % (stride - 1) + 1;
}

void write_display(Output& out, Random& random, std::uint32_t sector, const CaptureParams& params) {
  out.colour("1;32");
  out.text("Sector: ");
  out.colour("1;33");
  out.number(sector);
  out.line_end();
  out.colour("35");
  out.text("Port: ");
  out.colour("1;36");
  out.text("Port ");
  out.number(sector);
  out.text(", Class ");
  out.text(pick(random, PORT_CLASSES));
  out.line_end();
  out.colour("32");
  out.text("Planet: ");
  out.colour("1;32");
  out.text("World ");
  out.number(random.below(1000));
  out.text(" (");
  out.text(pick(random, PLANET_KINDS));
  out.text(")");
  out.line_end();
  out.colour("33");
  out.text("Fighters in sector: ");
  out.colour("1;33");
  out.number(1 + random.below(5000));
  out.text(" ");
  out.text(pick(random, OWNERS));
  out.line_end();
  bool warpless = is_warpless(sector, params);
  // A ship list ends at the warp line: a display without one has none.
  if (params.ships != 0 && !warpless) {
    out.colour("1;35");
    out.text("Other Ships:");
    out.line_end();
    for (std::uint32_t i = 0; i < params.ships; ++i) {
      out.text("  ");
      out.colour("36");
      out.text(pick(random, PILOTS));
      out.text(", w/ ");
      out.number(random.below(2000));
      out.text(" ftrs, in ");
      out.text(pick(random, HULLS));
      out.line_end();
    }
  }
  if (!warpless) {
    out.colour("1;32");
    out.text("Warps lead to: ");
    // Started from the seed and the sector, so a sector shown again repeats its warps. With
    // fixed_warps the shared generator is not advanced for them, so later values differ from those
    // of a capture without it.
    Random sector_random(params.seed * 0x9E3779B97F4A7C15u + sector);
    Random& warps = params.fixed_warps ? sector_random : random;
    for (int i = 0; i < 3; ++i) {
      if (i != 0) out.text(", ");
      out.colour("1;33");
      // Drawing an index among the joined sectors keeps warps from leading to warpless ones.
      // Targets are not compared, so a display can name one sector twice, or itself.
      out.number(joined_sector(warps.below(params.sectors - params.warpless), params));
      out.colour("32");
    }
    out.line_end();
  }
  out.line_end();  // the empty line behind a display ends it
}

}  // namespace

void generate_capture(const CaptureParams& params,
                      const std::function<void(std::string_view)>& sink) {
  Random random(params.seed);
  // The order in which the sectors are first shown.
  std::vector<std::uint32_t> first(params.sectors);
  std::iota(first.begin(), first.end(), 1u);
  if (params.order == FirstOrder::descending) {
    std::reverse(first.begin(), first.end());
  } else if (params.order == FirstOrder::random) {
    // Fisher-Yates shuffle: the last open place swaps with any place up to itself. It uses sectors
    // - 1 draws that the other orders do not.
    for (std::size_t i = first.size(); i > 1; --i) {
      std::swap(first[i - 1], first[random.below(static_cast<std::uint32_t>(i))]);
    }
  }
  Output out(sink, params.colour);
  for (std::uint64_t display = 0; display < params.displays; ++display) {
    std::uint32_t sector =
        display < first.size() ? first[display] : 1 + random.below(params.sectors);
    write_display(out, random, sector, params);
  }
  out.flush();
}

std::string capture_text(const CaptureParams& params) {
  std::string text;
  generate_capture(params, [&](std::string_view piece) { text.append(piece); });
  return text;
}
