// ChunkSource: where the pipeline reads a capture's bytes from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/platform.h"

class ChunkSource {
 public:
  // The size of the data, when the source knows it: then any part can be
  // read, again too, from several threads at once (a regular file, bytes in
  // memory). A source that does not know it (a pipe, a terminal) gives each
  // byte once, in order.
  virtual std::optional<std::uint64_t> size() const = 0;

  // Reads up to `to.size()` bytes of the data from `offset` on into `to` and
  // returns how many: as many as the data holds there, fewer only at its end.
  // Nothing when reading fails. A source without a size is asked for each
  // part once, in order, each right behind the one before.
  virtual std::optional<std::size_t> read(std::uint64_t offset, std::span<char> to) = 0;

 protected:
  ~ChunkSource() = default;
};

// An open file: a regular file by positioned reads, up to the size it had
// when it was opened; a pipe, a terminal or a device from start to end.
class FileChunkSource final : public ChunkSource {
 public:
  explicit FileChunkSource(platform::InputFile& file) : file_(file) {}
  std::optional<std::uint64_t> size() const override;
  std::optional<std::size_t> read(std::uint64_t offset, std::span<char> to) override;

 private:
  platform::InputFile& file_;
};

// Bytes in memory, which the caller keeps alive and unchanged.
class MemoryChunkSource final : public ChunkSource {
 public:
  explicit MemoryChunkSource(std::string_view bytes) : bytes_(bytes) {}
  std::optional<std::uint64_t> size() const override { return bytes_.size(); }
  std::optional<std::size_t> read(std::uint64_t offset, std::span<char> to) override;

 private:
  std::string_view bytes_;
};
