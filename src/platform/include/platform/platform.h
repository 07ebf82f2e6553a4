// What the program needs of the operating system, behind one small interface.
//
// Every call that differs between systems lives here, with a body for each
// system in the files of its name: platform_posix.cpp, output_file_posix.cpp,
// new_files_posix.cpp and child_work_posix.cpp on POSIX systems,
// platform_windows.cpp and output_file_windows.cpp on Windows, one file per
// system and concern. The rest of the program includes this header and
// never the system's own.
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
#include <string_view>
#include <utility>

namespace platform {

// A file opened for reading: a regular file, a pipe, a terminal or a device.
class InputFile {
 public:
  // Opens `path` for reading. Nothing when it cannot be opened, or when it is
  // a directory (some systems open one for reading; it holds no capture).
  static std::optional<InputFile> open(const std::string& path);

  // The standard input, through a descriptor of its own, read from where it
  // stands to its end as a pipe is, whatever it is (a file given with `<`
  // may have been read in part already): it has no regular_size(). Nothing
  // when no descriptor can be had.
  static std::optional<InputFile> standard_input();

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

// A file that a report or a map is written to. It is replaced by a new file
// only where a rename keeps what the old file was; otherwise the old file is
// rewritten in place, but only once the whole report is in hand and there is
// room for it. Either way nothing is lost when the writing fails.
//
// - The name: symbolic links are followed, 40 at most. A loop, a longer
//   chain or an empty name cannot be opened, and nothing is created or
//   changed.
// - One of this process's own open descriptors (a name that leads to
//   /proc/self/fd/N: /dev/stdout, /dev/stderr, /dev/fd/N) is written to as
//   it stands, through a copy of the descriptor: no new file, no rename, no
//   emptying. A `>>` log keeps what it held, a pipe gets the report. A
//   descriptor that is closed or not open for writing cannot be opened.
// - Writable first: an existing file that this process may not open for
//   writing (read-only for it, append-only, immutable) cannot be opened, and
//   stays as it was.
// - One decision, before anything is written, from what the old file and
//   its folder are. The file is replaced by a new one when the name does not
//   exist, or names a regular file with one link, with no ACL entry or
//   extended attribute, whose owner and group the new file can carry (the
//   process may change owners, or owns the file and is in its group), in a
//   folder where this process may rename it over the old one (in a sticky
//   folder, only a file this process owns). Otherwise it is rewritten in
//   place: files with other hard links, files of another owner or of a group
//   the new file cannot carry, files with an ACL or extended attributes,
//   another's file in a sticky folder, and files in a folder that refuses
//   new files (the system says EACCES, EPERM or EROFS). Nothing switches
//   afterwards.
// - A new file has a short name of its own in the same folder
//   (.korvaxen-XXXXXX, whatever the length of the name it replaces), made
//   exclusively. For an existing name it is made for this process alone
//   (mode 0600), then given the old file's owner, group and permission bits
//   less set-user-ID and set-group-ID, and an ACL inherited from the folder's
//   default ACL is taken off it. For a new name it is made as a plain create
//   makes it (0666 less the umask, or what the folder's default ACL gives).
//   When the new file cannot be made for a reason other than the folder's
//   refusal (no room, no inode, a quota, no descriptor), or cannot be made
//   exactly right (no memory, a failing fchown or fchmod, an ACL that stays),
//   the name cannot be opened: the new file is removed and the old file is
//   untouched.
// - Written in place, the report first goes whole somewhere else: into a
//   new file made as above in the folder when one can be made, otherwise
//   into one in $TMPDIR (/tmp), otherwise into memory. The old file is
//   touched only at commit(): when its size and the free space of its file
//   system (in whole blocks, without the blocks kept for root) hold the
//   report, and the process's limit of a file's size lets it grow that far,
//   it is emptied and the report copied in. Special files (a
//   terminal, a pipe, a device) are written directly: they hold nothing to
//   lose, and are never emptied.
// - commit() renames the complete new file over the name. A rename that
//   fails (the name is a mount point, say) copies the report into the old
//   file in place instead, by the same rule.
// - Until then the old file stays as it was. The new file is removed when
//   the object ends without a commit, and when a signal that ends the
//   process by default ends it (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
//   SIGUSR2, SIGALRM, SIGPROF, the real-time signals and every other of
//   that kind; not one that was ignored or had a handler when the first new
//   file was made), which then ends as that signal ends it; only SIGKILL can
//   leave it behind. While the report is copied in place, every such signal
//   waits, a second one too: the copy ends, then the process ends by the
//   first.
//
// On Windows the same, where the system has it (doc/windows.md).
class OutputFile {
 public:
  // How the stream writes: in text mode (a report; on Windows each line
  // feed becomes CR LF) or as the bytes given (a picture).
  enum class Mode { TEXT, BINARY };
  // Whether the report is flushed to the disk before it replaces the old
  // file (or once it is copied into it): for a file that cannot be made
  // again (a capture replaced by its own report), not for a report, which
  // can.
  enum class Flush { ORDINARY, TO_DISK };
  // How the file is written, decided when it is opened.
  enum class Way {
    RENAME,  // into a new file that replaces the old one
    STAGED,  // into a new file or memory, then copied into the old file
    DIRECT,  // straight into a special file or an open descriptor
  };

  // Opens `path` to write to, by the rules above. Nothing when it cannot be
  // opened; nothing is created or changed then. Raises std::bad_alloc when
  // it runs short of memory before any file is made.
  static std::optional<OutputFile> open(const std::string& path, Mode mode = Mode::TEXT,
                                        Flush flush = Flush::ORDINARY);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Without a commit: closes the file, and removes a new one; the old file
  // stays as it was.
  ~OutputFile();

  // The stream to write to, in the mode it was opened in.
  std::FILE* stream() const { return stream_; }

  Way way() const { return way_; }
  // True when the old file is written in place (no new file replaces it).
  bool in_place() const { return way_ != Way::RENAME; }

  // Ends the writing: flushes and closes the stream and puts the report in
  // place of the old file (by the rename, or by the copy in place). False
  // when any of that fails (a write, the flush, the close, too little room
  // for a copy in place, the copy itself); a new file is then removed and
  // the old one stays as it was, unless the copy into it failed midway.
  bool commit();

  struct Memory;  // the report held in memory, in the platform's file

 private:
  OutputFile() = default;
  bool copy_in_place(int from);
  void discard();

  std::FILE* stream_ = nullptr;
  Way way_ = Way::DIRECT;
  std::intptr_t folder_ = -1;       // the new file's folder (a descriptor on POSIX systems)
  std::string written_;             // the new file's name in it; empty: none
  std::string replaced_;            // the name a new file is renamed to, in the same folder
  std::intptr_t old_ = -1;          // the old file, open for writing in place; -1: none
  std::unique_ptr<Memory> memory_;  // the report, when memory holds it
  int slot_ = -1;                   // where a signal finds the new file; -1: nowhere
  Flush flush_ = Flush::ORDINARY;
};

// True when `a` and `b` name the same existing file (on POSIX systems the
// same device and inode, through symbolic links): a capture named as its
// own report, for instance.
bool same_file(const std::string& a, const std::string& b);

// Readies the process for its files; call it first thing in main(). Opens
// the null device on each of the descriptors 0, 1 and 2 that is closed, so
// that no file the program opens takes its place (standard input write-only,
// the standard output and error read-only, so that using them fails as it
// would have), and ignores SIGXFSZ, so that a file that outgrows the
// process's file size limit fails as a write. On Windows it does the same
// for the C runtime's descriptors 0 to 2; there is no SIGXFSZ.
void begin_process();

// What a piece of work run in a child process gave back.
struct ChildResult {
  enum class Outcome {
    DONE,           // `bytes` holds what the work returned
    OUT_OF_MEMORY,  // it ran out of memory, as far as can be told
    FAILED,         // it raised; `message` is what() of what it raised
    DIED,           // it ended by `signal`
    NOT_STARTED,    // no child process could be made (no process, pipe or memory)
  };
  Outcome outcome = Outcome::NOT_STARTED;
  std::string bytes;
  std::string message;
  int signal = 0;
};

// Runs `work` in a child process (fork) and returns the bytes it handed
// back, through a pipe, or how it failed; this process never ends with it,
// whatever it does (a library that aborts or crashes when memory, threads,
// stack or descriptors run short). The work hands its bytes back by calling
// `hand_back` once, as its last act, with bytes it still owns: they go to
// this process from where they lie, with no copy in the child (a picture of
// hundreds of megabytes would otherwise be held twice). A work that returns
// without calling it hands back no bytes; one that raises after calling it
// has failed. While the work runs, the child's standard error is the null
// device, so that what libraries print there of their own accord is not
// seen; `work` is given `messages`, a stream on this process's standard
// error, for what the user is meant to read (null when the child could not
// have one, for want of descriptors or memory). Under a limit of the
// process's stack below the usual 8 MiB the work runs on a thread with a
// stack of that size, when one can be started, so that such a limit does
// not end it. OUT_OF_MEMORY when the work raised std::bad_alloc, or when
// this process runs under a limit of its address space or data
// (memory_is_limited()) and the child died by SIGABRT, SIGSEGV, SIGBUS,
// SIGILL or SIGTRAP or exited without handing back a result; without such a
// limit those are DIED with the signal and FAILED with an empty message.
// The child is killed when this process ends (on Linux). The work runs in a
// copy of this process with only the calling thread, so it may not need a
// lock that another thread could hold (the C library's heap and streams are
// safe). On Windows the work runs in this process, with `messages` the
// standard error, and the bytes handed back are copied: DONE, OUT_OF_MEMORY
// or FAILED. Bytes handed back that do not fit in this process are
// OUT_OF_MEMORY too.
using HandBack = std::function<void(std::string_view bytes)>;
using ChildWork = std::function<void(std::FILE* messages, const HandBack& hand_back)>;
ChildResult run_in_child(const ChildWork& work);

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
