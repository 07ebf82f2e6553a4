// png_border: how much of a PNG picture is blank border beyond what is drawn.
//
//   png_border PICTURE.png
//
// Prints one line: the picture's size, its drawn box (the smallest box that
// holds all but one in a thousand of the pixels that are not the colour of
// its top left corner, so that a few specks far out do not make a picture's
// box: a quarter of that thousandth may lie beyond each side), the box of
// every such pixel, and the share of the picture's area outside the drawn
// box. Exit status 0, or 1 with a message when the file cannot be read as a
// PNG picture.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct Box {
  std::size_t left;
  std::size_t top;
  std::size_t right;   // past the last column
  std::size_t bottom;  // past the last row
};

// The first index from either end at which the counts so far pass `spare`:
// the drawn part of one direction.
void trim(const std::vector<std::uint64_t>& counts, std::uint64_t spare, std::size_t& first,
          std::size_t& past) {
  std::uint64_t seen = 0;
  first = 0;
  while (first < counts.size() && (seen += counts[first]) <= spare) ++first;
  seen = 0;
  past = counts.size();
  while (past > first && (seen += counts[past - 1]) <= spare) --past;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: png_border PICTURE.png\n", stderr);
    return 2;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
    std::fprintf(stderr, "png_border: %s: %s\n", argv[1], image.message);
    return 1;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint32_t> pixels(std::size_t{image.width} * image.height);
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "png_border: %s: %s\n", argv[1], image.message);
    return 1;
  }
  const std::size_t width = image.width;
  const std::size_t height = image.height;
  const std::uint32_t background = pixels[0];
  std::vector<std::uint64_t> columns(width, 0);
  std::vector<std::uint64_t> rows(height, 0);
  std::uint64_t drawn = 0;
  Box every{width, height, 0, 0};
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) {
      if (pixels[y * width + x] == background) continue;
      ++columns[x];
      ++rows[y];
      ++drawn;
      if (x < every.left) every.left = x;
      if (y < every.top) every.top = y;
      if (x + 1 > every.right) every.right = x + 1;
      if (y + 1 > every.bottom) every.bottom = y + 1;
    }
  }
  if (drawn == 0) {
    std::printf("%zu x %zu pixels, nothing drawn\n", width, height);
    return 0;
  }
  Box box{};
  trim(columns, drawn / 4000, box.left, box.right);
  trim(rows, drawn / 4000, box.top, box.bottom);
  double area = static_cast<double>(width) * static_cast<double>(height);
  double held =
      static_cast<double>(box.right - box.left) * static_cast<double>(box.bottom - box.top);
  std::printf(
      "%zu x %zu pixels; drawn box %zu x %zu at %zu, %zu (every drawn pixel: %zu x %zu at %zu, "
      "%zu); blank border %.1f%% of the picture\n",
      width, height, box.right - box.left, box.bottom - box.top, box.left, box.top,
      every.right - every.left, every.bottom - every.top, every.left, every.top,
      100 * (1 - held / area));
  return 0;
}
