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

namespace {

// The folder of `path` and its last name.
std::pair<std::string, std::string> split_path(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\:");
  if (slash == std::string::npos) return {".", path};
  return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Whether the existing file `path` may be replaced by a renamed new one: a
// plain writable file on a disk, with no other hard link.
bool replaceable(const std::string& path, DWORD attributes) {
  constexpr DWORD KEPT = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE;
  if ((attributes & KEPT) != 0) return false;
  HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  bool plain = GetFileType(file) == FILE_TYPE_DISK &&
               GetFileInformationByHandle(file, &information) != 0 &&
               information.nNumberOfLinks == 1;
  CloseHandle(file);
  return plain;
}

}  // namespace

std::optional<OutputFile> OutputFile::open(const std::string& path, Mode mode) {
  const bool text = mode == Mode::TEXT;
  DWORD attributes = GetFileAttributesA(path.c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists || replaceable(path, attributes)) {
    auto [folder, name] = split_path(path);
    std::string replaced = path;
    static std::atomic<unsigned> counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string written = (folder == "." ? std::string() : folder) + "." + name + ".new-" +
                            std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++);
      int descriptor =
          _open(written.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | (text ? _O_TEXT : _O_BINARY),
                _S_IREAD | _S_IWRITE);
      if (descriptor < 0) {
        if (errno == EEXIST) continue;
        break;  // no new file here: written in place
      }
      // Moved, not copied: nothing may fail between the file's making and
      // the object that removes it when the report fails.
      if (std::FILE* stream = _fdopen(descriptor, text ? "w" : "wb")) {
        return OutputFile(stream, std::move(written), std::move(replaced));
      }
      _close(descriptor);
      _unlink(written.c_str());
      break;
    }
  }
  std::FILE* stream = std::fopen(path.c_str(), text ? "w" : "wb");
  if (stream == nullptr) return std::nullopt;
  return OutputFile(stream, "", "");
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      written_(std::move(other.written_)),
      replaced_(std::move(other.replaced_)) {
  other.written_.clear();
}

OutputFile::~OutputFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!written_.empty()) _unlink(written_.c_str());
}

bool OutputFile::commit() {
  bool done = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  done = std::fclose(std::exchange(stream_, nullptr)) == 0 && done;
  if (written_.empty()) return done;
  std::string written = std::exchange(written_, {});
  if (done && MoveFileExA(written.c_str(), replaced_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return true;
  }
  _unlink(written.c_str());
  return false;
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

bool stdout_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

bool stdout_takes_utf8() { return GetConsoleOutputCP() == CP_UTF8; }

}  // namespace platform
