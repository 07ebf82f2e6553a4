#include "platform/platform.h"

#include <fcntl.h>
#include <langinfo.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string_view>
#include <thread>
#include <utility>

namespace platform {

std::optional<InputFile> InputFile::open(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(descriptor);
    return std::nullopt;
  }
  std::optional<std::uint64_t> size;
  if (S_ISREG(status.st_mode)) size = static_cast<std::uint64_t>(status.st_size);
  return InputFile(descriptor, size);
}

std::optional<InputFile> InputFile::standard_input() {
  int descriptor = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) return std::nullopt;
  return InputFile(descriptor, std::nullopt);
}

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), regular_size_(other.regular_size_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
    regular_size_ = other.regular_size_;
  }
  return *this;
}

InputFile::~InputFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::optional<std::size_t> InputFile::read_at(std::uint64_t offset, std::span<char> to) const {
  std::size_t done = 0;
  while (done < to.size()) {
    ssize_t got = pread(static_cast<int>(handle_), to.data() + done, to.size() - done,
                        static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::optional<std::size_t> InputFile::read(std::span<char> to) {
  for (;;) {
    ssize_t got = ::read(static_cast<int>(handle_), to.data(), to.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::nullopt;
  }
}

std::size_t usable_cores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
#endif
  unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

void advise_huge_pages(void* memory, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  madvise(memory, bytes, MADV_HUGEPAGE);  // a hint: a refusal changes nothing
#else
  (void)memory;
  (void)bytes;
#endif
}

struct Thread::State {
  pthread_t thread{};
  std::function<void()> work;
};

namespace {

void* run_thread(void* state) {
  static_cast<Thread::State*>(state)->work();
  return nullptr;
}

void join(Thread::State& state) { pthread_join(state.thread, nullptr); }

}  // namespace

std::optional<Thread> Thread::start(std::size_t stack_bytes, std::function<void()> work) {
  std::unique_ptr<State> state;
  try {
    state = std::make_unique<State>();
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  state->work = std::move(work);
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return std::nullopt;
  // A stack below the system's minimum is refused; the minimum serves then.
  // The system makes the stack, with its guard page and room for the
  // thread's own storage (which a sanitizer's runtime makes large), and
  // keeps it for the next thread once this one ends.
  stack_bytes = std::max(stack_bytes, static_cast<std::size_t>(PTHREAD_STACK_MIN));
  bool started = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                 pthread_create(&state->thread, &attributes, run_thread, state.get()) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return std::nullopt;
  return Thread(std::move(state));
}

Thread::Thread(std::unique_ptr<State> state) : state_(std::move(state)) {}
Thread::Thread(Thread&& other) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    if (state_) join(*state_);
    state_ = std::move(other.state_);
  }
  return *this;
}

Thread::~Thread() {
  if (state_) join(*state_);
}

bool memory_is_limited() {
  for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    struct rlimit limit {};
    if (getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return true;
  }
  return false;
}

void settle_heap() {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);
  // Fixed, the threshold no longer rises after a large block is freed, which
  // would take later large blocks from the heap's own room.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void release_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void begin_process() {
  for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The other way round from the descriptor's use: a program that reads a
    // closed standard input or writes a closed standard output still fails,
    // as it would have, and nothing it opens later can take the number.
    int null = ::open("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (null >= 0 && null != descriptor) {
      dup2(null, descriptor);
      ::close(null);
    }
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) == 1; }

bool stdout_takes_utf8() {
  auto is_utf8 = [](std::string_view codeset) {
    std::string lower(codeset);
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower == "utf-8" || lower == "utf8";
  };
  // The program otherwise runs in the "C" locale; the user's locale is taken
  // only to learn its character set.
  if (std::setlocale(LC_ALL, "") != nullptr) return is_utf8(nl_langinfo(CODESET));
  // A locale that is named but not installed (common over ssh and in
  // containers) still tells what the terminal shows: the character set part
  // of its name, language_TERRITORY.CHARSET@modifier, of the variable that
  // the C library would have taken.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string_view name = value;
    std::size_t dot = name.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view codeset = name.substr(dot + 1);
    return is_utf8(codeset.substr(0, codeset.find('@')));
  }
  return false;
}

}  // namespace platform
