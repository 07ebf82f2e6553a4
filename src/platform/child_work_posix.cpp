// run_in_child on POSIX systems: the work in a forked child, its bytes back
// through a pipe.
//
// The child writes one byte that tells the outcome and the number of bytes
// that follow (eight bytes, as this machine holds a std::uint64_t), then
// those bytes: 'D' and the work's bytes, 'M' (it raised std::bad_alloc) and
// none, or 'F' and the message of what it raised. It ends with _exit(0)
// once all of that is written; any other end is told by its wait status.
// Knowing the size first, the parent takes the room for the bytes once,
// rather than growing it while a picture of hundreds of megabytes comes.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>

#include "new_files.h"
#include "platform/platform.h"
#include "posix_io.h"

namespace platform {

namespace {

// A stream on the standard error for the work's own messages, and the
// null device on descriptor 2 for the rest. The stream is null when no
// descriptor is left for it: the null device comes first, and with no
// descriptor to spare at all it takes the place of the standard error's.
std::FILE* keep_messages_apart() {
  int messages = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0 && messages >= 0) {
    ::close(messages);
    messages = -1;
    null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  }
  if (null < 0) {
    // The lowest free descriptor is the one just closed.
    ::close(STDERR_FILENO);
    null = ::open("/dev/null", O_WRONLY);
    if (null >= 0 && null != STDERR_FILENO) ::close(null);
  } else {
    dup2(null, STDERR_FILENO);
    ::close(null);
  }
  if (messages < 0) return nullptr;
  std::FILE* stream = fdopen(messages, "w");
  if (stream == nullptr) ::close(messages);
  return stream;
}

// The outcome's byte and the size of the bytes after it.
constexpr std::size_t HEADER_SIZE = 1 + sizeof(std::uint64_t);

// The least stack of the work: what a process of this system commonly has.
constexpr rlim_t CHILD_STACK_BYTES = rlim_t{8} << 20;

// Gives every thread started from now on without a stack size of its own a
// stack of `bytes`. The C library gives such a thread the stack that the
// process's limit allowed when the process began: 64 KiB under `ulimit -s
// 64`, on which a library under the work (the fonts' configuration is read
// by a recursive parser on a thread that the text layout starts) runs out.
void give_new_threads_stacks_of(std::size_t bytes) {
#if defined(__GLIBC__)
  pthread_attr_t attributes;
  if (pthread_getattr_default_np(&attributes) != 0) return;
  if (pthread_attr_setstacksize(&attributes, bytes) == 0) pthread_setattr_default_np(&attributes);
  pthread_attr_destroy(&attributes);
#else
  (void)bytes;
#endif
}

// Writes the outcome's byte, the size of `bytes` and `bytes` to the parent.
bool send(int to_parent, char outcome, std::string_view bytes) {
  char header[HEADER_SIZE];
  header[0] = outcome;
  std::uint64_t size = bytes.size();
  std::memcpy(header + 1, &size, sizeof size);
  return write_all(to_parent, header, sizeof header) &&
         write_all(to_parent, bytes.data(), bytes.size());
}

[[noreturn]] void run_child(const ChildWork& work, int to_parent, pid_t parent) {
  // The parent's new files are its own to remove.
  forget_all_new_files();
#if defined(__linux__)
  // A child left alone when its parent ends goes too.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
#else
  (void)parent;
#endif
  std::FILE* messages = keep_messages_apart();
  char outcome = 'D';
  std::string message;
  bool handed = false;
  bool sent = true;
  HandBack hand_back = [&](std::string_view bytes) {
    handed = true;
    sent = send(to_parent, 'D', bytes);
  };
  auto run = [&] {
    try {
      work(messages, hand_back);
    } catch (const std::bad_alloc&) {
      outcome = 'M';
    } catch (const std::exception& failure) {
      outcome = 'F';
      try {
        message = failure.what();
      } catch (const std::bad_alloc&) {
        message.clear();
      }
    } catch (...) {
      outcome = 'F';
    }
  };
  // Under a small limit of the process's stack (ulimit -s) the work runs on
  // a thread with a stack of its own, when a thread can be had. Only then:
  // a thread counts against a limit of the user's processes (ulimit -u),
  // and the libraries want threads of their own. Those threads get as much.
  rlimit stack{};
  bool small = getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur < CHILD_STACK_BYTES;
  std::optional<Thread> thread;
  if (small) {
    give_new_threads_stacks_of(CHILD_STACK_BYTES);
    thread = Thread::start(CHILD_STACK_BYTES, run);
  }
  if (!thread) run();
  thread.reset();
  // Bytes handed back by a work that then failed are not its result: the
  // parent, told nothing more, takes the end for a failure.
  if (handed && outcome != 'D') _exit(1);
  if (!handed) sent = send(to_parent, outcome, outcome == 'F' ? message : std::string_view());
  // What the work printed goes out; the parent's streams were flushed
  // before the fork, and its atexit work is its own: _exit.
  std::fflush(nullptr);
  _exit(sent && ::close(to_parent) == 0 ? 0 : 1);
}

// Waits for `child` to end and returns its wait status.
int wait_for(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Keeps SIGCHLD at its default action while it lives, and gives the caller's
// back afterwards. Ignored (a setting that a parent process leaves to the
// programs it starts), or with SA_NOCLDWAIT, the system reaps a child by
// itself and waitpid() fails without its exit status: every work would seem
// to have failed.
class ChildStatusKept {
 public:
  ChildStatusKept() {
    if (sigaction(SIGCHLD, nullptr, &previous_) != 0) return;
    bool ignored = (previous_.sa_flags & SA_SIGINFO) == 0 && previous_.sa_handler == SIG_IGN;
    if (!ignored && (previous_.sa_flags & SA_NOCLDWAIT) == 0) return;
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    changed_ = sigaction(SIGCHLD, &plain, nullptr) == 0;
  }
  ChildStatusKept(const ChildStatusKept&) = delete;
  ChildStatusKept& operator=(const ChildStatusKept&) = delete;
  ~ChildStatusKept() {
    if (changed_) sigaction(SIGCHLD, &previous_, nullptr);
  }

 private:
  struct sigaction previous_ {};
  bool changed_ = false;
};

bool died_short_of_memory(int signal) {
  return signal == SIGABRT || signal == SIGSEGV || signal == SIGBUS || signal == SIGILL ||
         signal == SIGTRAP;
}

}  // namespace

ChildResult run_in_child(const ChildWork& work) {
  ChildResult result;
  // On the heap: the stack may be small (ulimit -s 64).
  constexpr std::size_t BUFFER_SIZE = 1 << 16;
  std::unique_ptr<char[]> buffer;
  try {
    buffer = std::make_unique_for_overwrite<char[]>(BUFFER_SIZE);
  } catch (const std::bad_alloc&) {
    return result;
  }
  int ends[2];
  if (pipe(ends) != 0) return result;
  for (int end : ends) fcntl(end, F_SETFD, FD_CLOEXEC);
  ChildStatusKept keep_status;
  std::fflush(nullptr);
  pid_t parent = getpid();
  pid_t child = fork();
  if (child == 0) {
    ::close(ends[0]);
    run_child(work, ends[1], parent);
  }
  ::close(ends[1]);
  if (child < 0) {
    ::close(ends[0]);
    return result;
  }
  char header[HEADER_SIZE];
  bool headed = read_all(ends[0], header, sizeof header) == sizeof header;
  std::uint64_t size = 0;
  if (headed) std::memcpy(&size, header + 1, sizeof size);
  std::string received;
  bool fits = true;
  try {
    received.reserve(size);
  } catch (const std::exception&) {  // std::bad_alloc, or std::length_error
    fits = false;
  }
  for (;;) {
    ssize_t got = ::read(ends[0], buffer.get(), BUFFER_SIZE);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (!fits) continue;  // read on, so that the child can end
    try {
      received.append(buffer.get(), static_cast<std::size_t>(got));
    } catch (const std::bad_alloc&) {
      fits = false;
      received = std::string();
    }
  }
  ::close(ends[0]);
  int status = wait_for(child);

  bool handed_back = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0 && headed &&
                     (!fits || received.size() == size);
  if (handed_back) {
    char outcome = header[0];
    if (!fits || outcome == 'M') {
      result.outcome = ChildResult::Outcome::OUT_OF_MEMORY;
    } else if (outcome == 'F') {
      result.outcome = ChildResult::Outcome::FAILED;
      result.message = std::move(received);
    } else {
      result.outcome = ChildResult::Outcome::DONE;
      result.bytes = std::move(received);
    }
    return result;
  }
  if (!fits) {
    result.outcome = ChildResult::Outcome::OUT_OF_MEMORY;
    return result;
  }
  bool signalled = status != -1 && WIFSIGNALED(status);
  int signal = signalled ? WTERMSIG(status) : 0;
  if (memory_is_limited() && (!signalled || died_short_of_memory(signal))) {
    result.outcome = ChildResult::Outcome::OUT_OF_MEMORY;
  } else if (signalled) {
    result.outcome = ChildResult::Outcome::DIED;
    result.signal = signal;
  } else {
    result.outcome = ChildResult::Outcome::FAILED;
  }
  return result;
}

}  // namespace platform
