// gen_capture: writes a synthetic capture of sector displays (see
// capture_gen.h for what it holds).
//
//   gen_capture [--seed N] [--sectors N] [--displays N] [--ships N]
//               [--order ascending|descending|random] [--warps random|fixed]
//               [--colour on|off] [--warpless N] [--out FILE]
//
// Without --out the capture goes to the standard output.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "capture_gen.h"

namespace {

[[noreturn]] void usage() {
  std::fputs(
      "usage: gen_capture [--seed N] [--sectors N] [--displays N] [--ships N]\n"
      "                   [--order ascending|descending|random] [--warps random|fixed]\n"
      "                   [--colour on|off] [--warpless N] [--out FILE]\n",
      stderr);
  std::exit(2);
}

// Accepts only a plain decimal number that fills the whole argument: an empty value, a sign, a
// trailing letter as in 12x or a number past 64 bits ends the program through usage.
std::uint64_t parse_number(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) usage();
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  CaptureParams params;
  std::string out = "-";
  for (int i = 1; i < argc; ++i) {
    std::string_view name = argv[i];
    if (i + 1 >= argc) usage();
    std::string_view value = argv[++i];
    if (name == "--seed") {
      params.seed = parse_number(value);
    } else if (name == "--sectors") {
      std::uint64_t sectors = parse_number(value);
      // Checked at full width, because the cast would turn 4294967297 into 1.
      if (sectors < 1 || sectors > 65535) usage();
      params.sectors = static_cast<std::uint32_t>(sectors);
    } else if (name == "--displays") {
      params.displays = parse_number(value);
    } else if (name == "--ships") {
      params.ships = static_cast<std::uint32_t>(parse_number(value));
    } else if (name == "--order") {
      if (value == "ascending") {
        params.order = FirstOrder::ascending;
      } else if (value == "descending") {
        params.order = FirstOrder::descending;
      } else if (value == "random") {
        params.order = FirstOrder::random;
      } else {
        usage();
      }
    } else if (name == "--warps") {
      if (value == "fixed") {
        params.fixed_warps = true;
      } else if (value != "random") {
        usage();
      }
    } else if (name == "--colour") {
      if (value == "on") {
        params.colour = true;
      } else if (value != "off") {
        usage();
      }
    } else if (name == "--warpless") {
      params.warpless = static_cast<std::uint32_t>(parse_number(value));
    } else if (name == "--out") {
      out = value;
    } else {
      usage();
    }
  }

  // Waits until the loop is done, so that --sectors and --warpless may come in either order. With
  // 10 sectors at most 5 can be warpless, which leaves targets to draw from: write_display takes a
  // remainder by sectors - warpless, which must not be zero.
  if (params.warpless > params.sectors / 2) usage();
  // Binary mode keeps a platform that translates line ends from altering the CR LF in the text.
  std::FILE* file = out == "-" ? stdout : std::fopen(out.c_str(), "wb");
  if (file == nullptr) {
    std::perror(out.c_str());
    return 1;
  }
  bool failed = false;
  generate_capture(params, [&](std::string_view piece) {
    // The sink cannot stop generate_capture, so after a short write the remaining pieces are still
    // made but dropped.
    if (!failed && std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) failed = true;
  });
  // Bytes may still wait in the stdio buffer, so a full disk can show up only here or at the
  // close.
  if (std::fflush(file) != 0) failed = true;
  if (file != stdout && std::fclose(file) != 0) failed = true;
  if (failed) {
    std::perror(out.c_str());
    return 1;
  }
  return 0;
}
