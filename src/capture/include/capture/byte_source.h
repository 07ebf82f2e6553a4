// ByteSource: where the capture reader takes a capture's bytes from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"

class ByteSource {
 public:
  // `name` is the capture's name as its messages give it.
  explicit ByteSource(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  // The size of the data, when the source knows it: then any part can be
  // read, again too, and from several threads at once (a regular file, bytes
  // in memory). A source that does not know it (a pipe, a terminal) gives
  // each byte once, in order.
  virtual std::optional<std::uint64_t> size() const = 0;

  // Reads bytes of the data from `offset` on into `to` and returns how many.
  // A source with a size fills `to` unless the data ends first. A source
  // without one gives what it has at hand, at least one byte unless the data
  // has ended, and must be asked for each part once, in order: `offset` is
  // where the last read ended. 0 at the end of the data; nothing when
  // reading fails.
  virtual std::optional<std::size_t> read(std::uint64_t offset, std::span<char> to) = 0;

 protected:
  ~ByteSource() = default;
  ByteSource(const ByteSource&) = default;
  ByteSource& operator=(const ByteSource&) = default;

 private:
  std::string name_;
};

// An open file: a regular file by positioned reads, up to the size it had
// when it was opened; a pipe, a terminal or a device from start to end.
class FileSource final : public ByteSource {
 public:
  FileSource(platform::InputFile file, std::string name)
      : ByteSource(std::move(name)), file_(std::move(file)) {}
  std::optional<std::uint64_t> size() const override;
  std::optional<std::size_t> read(std::uint64_t offset, std::span<char> to) override;

 private:
  platform::InputFile file_;
};

// Bytes in memory, which the caller keeps alive and unchanged.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::string name = "")
      : ByteSource(std::move(name)), bytes_(bytes) {}
  std::optional<std::uint64_t> size() const override { return bytes_.size(); }
  std::optional<std::size_t> read(std::uint64_t offset, std::span<char> to) override;

 private:
  std::string_view bytes_;
};
