#include "platform/platform.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <thread>
#include <utility>

namespace platform {

namespace {
HANDLE os_handle(std::intptr_t descriptor) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(static_cast<int>(descriptor)));
}
}  // namespace

std::optional<InputFile> InputFile::open(const std::string& path) {
  // Names are taken in the ANSI code page, as the C library's own open does.
  int descriptor = _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (descriptor < 0) return std::nullopt;
  struct _stat64 status {};
  if (_fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFDIR) != 0) {
    _close(descriptor);
    return std::nullopt;
  }
  std::optional<std::uint64_t> size;
  if ((status.st_mode & _S_IFREG) != 0) size = static_cast<std::uint64_t>(status.st_size);
  return InputFile(descriptor, size);
}

std::optional<InputFile> InputFile::standard_input() {
  int descriptor = _dup(0);
  if (descriptor < 0) return std::nullopt;
  // The copy reads bytes as they are, whatever mode the original has: the
  // capture reader turns CR LF into a line feed itself.
  _setmode(descriptor, _O_BINARY);
  return InputFile(descriptor, std::nullopt);
}

InputFile::InputFile(InputFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), regular_size_(other.regular_size_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) _close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
    regular_size_ = other.regular_size_;
  }
  return *this;
}

InputFile::~InputFile() {
  if (handle_ >= 0) _close(static_cast<int>(handle_));
}

std::optional<std::size_t> InputFile::read_at(std::uint64_t offset, std::span<char> to) const {
  std::size_t done = 0;
  while (done < to.size()) {
    // A read with an offset of its own leaves other threads' reads alone.
    std::uint64_t at = offset + done;
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    auto want = static_cast<DWORD>(std::min<std::size_t>(to.size() - done, 1u << 30));
    if (!ReadFile(os_handle(handle_), to.data() + done, want, &got, &place)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return std::nullopt;
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::optional<std::size_t> InputFile::read(std::span<char> to) {
  auto want = static_cast<unsigned>(std::min<std::size_t>(to.size(), 1u << 30));
  int got = _read(static_cast<int>(handle_), to.data(), want);
  if (got < 0) return std::nullopt;
  return static_cast<std::size_t>(got);
}

std::size_t usable_cores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    std::size_t count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

void advise_huge_pages(void*, std::size_t) {
  // Large pages on Windows need a privilege that a player's account lacks.
}

struct Thread::State {
  HANDLE thread = nullptr;
  std::function<void()> work;
};

namespace {
unsigned __stdcall run_thread(void* state) {
  static_cast<Thread::State*>(state)->work();
  return 0;
}
}  // namespace

std::optional<Thread> Thread::start(std::size_t stack_bytes, std::function<void()> work) {
  std::unique_ptr<State> state;
  try {
    state = std::make_unique<State>();
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  state->work = std::move(work);
  std::uintptr_t thread = _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), run_thread,
                                         state.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == 0) return std::nullopt;
  state->thread = reinterpret_cast<HANDLE>(thread);
  return Thread(std::move(state));
}

Thread::Thread(std::unique_ptr<State> state) : state_(std::move(state)) {}
Thread::Thread(Thread&& other) noexcept = default;

namespace {
void join(HANDLE thread) {
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}
}  // namespace

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    if (state_) join(state_->thread);
    state_ = std::move(other.state_);
  }
  return *this;
}

Thread::~Thread() {
  if (state_) join(state_->thread);
}

bool memory_is_limited() {
  // A job object's limit is not looked for: storage is taken to run out
  // only with the machine's.
  return false;
}

void settle_heap() {
  // The C library's heap on Windows is one for all threads already.
}

void release_free_memory() {}

void begin_process() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (_get_osfhandle(descriptor) != -1 && _get_osfhandle(descriptor) != -2) continue;
    // The other way round from the descriptor's use, as on POSIX systems:
    // using a closed standard stream still fails.
    int null = _open("NUL", descriptor == 0 ? _O_WRONLY : _O_RDONLY);
    if (null >= 0 && null != descriptor) {
      _dup2(null, descriptor);
      _close(null);
    }
  }
}

ChildResult run_in_child(const ChildWork& work) {
  // Windows has no fork: the work runs here, and what it raises is told.
  ChildResult result;
  try {
    work(stderr, [&](std::string_view bytes) { result.bytes.assign(bytes); });
    result.outcome = ChildResult::Outcome::DONE;
  } catch (const std::bad_alloc&) {
    result.outcome = ChildResult::Outcome::OUT_OF_MEMORY;
  } catch (const std::exception& failure) {
    result.outcome = ChildResult::Outcome::FAILED;
    result.message = failure.what();
  }
  return result;
}

bool stdout_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool stdout_takes_utf8() { return GetConsoleOutputCP() == CP_UTF8; }

}  // namespace platform
