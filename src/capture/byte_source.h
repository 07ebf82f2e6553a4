// ByteSource: a capture that can be read at any offset, so that several
// threads can parse parts of it at once, each through a stream of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

class ByteSource {
 public:
  // The size of the capture when the scan began.
  virtual std::uint64_t size() const = 0;

  // Copies up to `to.size()` bytes from `offset` on into `to` and returns how
  // many it copied: fewer only at the end of the data, 0 from there on.
  // Raises CaptureError with the "Cannot read file" message when the file
  // cannot be read. Safe to call from several threads at once.
  virtual std::size_t read_at(std::uint64_t offset, std::span<char> to) const = 0;

 protected:
  ~ByteSource() = default;
};

// A capture in memory, which the caller keeps alive and unchanged.
class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t read_at(std::uint64_t offset, std::span<char> to) const override;

 private:
  std::string_view bytes_;
};

// A regular file, read by positioned reads of its descriptor, which the caller
// keeps open. `path` names it in messages.
class FileSource final : public ByteSource {
 public:
  FileSource(int descriptor, std::uint64_t size, std::string path)
      : descriptor_(descriptor), size_(size), path_(std::move(path)) {}
  std::uint64_t size() const override { return size_; }
  std::size_t read_at(std::uint64_t offset, std::span<char> to) const override;

 private:
  int descriptor_;
  std::uint64_t size_;
  std::string path_;
};
