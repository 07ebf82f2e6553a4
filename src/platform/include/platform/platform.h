// What the program needs of the operating system, behind one small interface.
//
// Every call that differs between systems lives here, with one body per
// system: platform_posix.cpp and platform_windows.cpp. The rest of the
// program includes this header and never the system's own.
//
// Unless a comment says otherwise, a function here may be called from any
// thread, and an object from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace platform {

// A file opened for reading: a regular file, a pipe, a terminal or a device.
class InputFile {
 public:
  // Opens `path` for reading. Nothing when it cannot be opened, or when it is
  // a directory (some systems open one for reading; it holds no capture).
  static std::optional<InputFile> open(const std::string& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // The size of a regular file when it was opened; nothing for a pipe, a
  // terminal or a device, which can only be read from the start to the end.
  std::optional<std::uint64_t> regular_size() const { return regular_size_; }

  // Reads up to `to.size()` bytes from `offset` on and returns how many it
  // read: fewer only at the end of the file. Nothing when reading fails.
  // Safe to call from several threads at once (regular files only).
  std::optional<std::size_t> read_at(std::uint64_t offset, std::span<char> to) const;

  // Reads the next bytes, up to `to.size()`, as a pipe gives them: 0 at the
  // end of the data. Nothing when reading fails.
  std::optional<std::size_t> read(std::span<char> to);

 private:
  InputFile(std::intptr_t handle, std::optional<std::uint64_t> regular_size)
      : handle_(handle), regular_size_(regular_size) {}

  std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE on Windows
  std::optional<std::uint64_t> regular_size_;
};

// A file that a report is written to, which replaces the file of its name
// only once it is complete.
//
// A regular file is written under a new name in its folder, with the old
// file's permission bits, and renamed over the name by commit(): until then
// the old file (a capture named as its own report, say) stays untouched, and
// when anything fails the new file is removed. A name that is a symbolic
// link keeps the link and replaces the file it leads to. Written in place, as
// a plain open for writing does: a special file (a terminal, a pipe, a device
// such as /dev/full), a regular file with other hard links (a rename would
// part it from its other names), a file this process may not write, and any
// file in a folder where no new file can be made.
class OutputFile {
 public:
  // How the stream writes: in text mode (a report; on Windows each line
  // feed becomes CR LF) or as the bytes given (a picture).
  enum class Mode { TEXT, BINARY };

  // Opens `path` to write to. Nothing when it can be opened neither way.
  static std::optional<OutputFile> open(const std::string& path, Mode mode = Mode::TEXT);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Without a commit: closes the file, and removes it when it was new.
  ~OutputFile();

  // The stream to write to, in the mode it was opened in.
  std::FILE* stream() const { return stream_; }

  // Ends the writing: flushes and closes the stream and, when the file was
  // written under a new name, renames it over the name it replaces. False
  // when any of that fails; a new file is then removed and the old one stays
  // as it was.
  bool commit();

 private:
  OutputFile(std::FILE* stream, std::string written, std::string replaced)
      : stream_(stream), written_(std::move(written)), replaced_(std::move(replaced)) {}

  std::FILE* stream_ = nullptr;
  std::string written_;   // the new file's name; empty when written in place
  std::string replaced_;  // the name it is renamed to
};

// The number of cores this process may run on (its affinity mask, where the
// system has one); at least 1.
std::size_t usable_cores();

// Asks the system to back `bytes` bytes at `memory` with large pages where it
// can; a hint that may be ignored.
void advise_huge_pages(void* memory, std::size_t bytes);

// A thread with a stack of a given size, joined when the object ends.
class Thread {
 public:
  // Starts `work` on a new thread whose stack holds `stack_bytes`. Nothing,
  // and `work` never runs, when no thread or stack can be had.
  static std::optional<Thread> start(std::size_t stack_bytes, std::function<void()> work);

  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  // Waits for the thread to end.
  ~Thread();

  struct State;  // the system's own, in the platform's file

 private:
  explicit Thread(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// True when the process runs under a limit of its address space or its data
// (as `ulimit -v` sets): then storage can run out before the machine's does.
bool memory_is_limited();

// Makes the heap behave the same in every run, whatever ran before: every
// thread allocates from one heap (where the system would give each thread a
// heap of its own, reserved whole and never given back), and large blocks
// are always taken from the system and given back to it whole. A process
// under an address-space limit then needs the same room for the same work.
// Call it before starting threads that allocate.
void settle_heap();

// Gives the heap's free memory back to the system, where it can.
void release_free_memory();

// True when the standard output is a terminal (a console window on Windows).
bool stdout_is_terminal();

// True when text written to the standard output is shown as UTF-8: on POSIX
// systems, the character set of the user's locale; on Windows, the console's
// output code page 65001.
bool stdout_takes_utf8();

}  // namespace platform
