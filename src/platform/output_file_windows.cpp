// OutputFile on Windows: the rules of platform.h where the system has them
// (doc/windows.md tells what differs). The file is replaced with
// ReplaceFileA, which gives the new file the old one's attributes, ACL and
// creation time, or with MoveFileExA for a new name.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace platform {

namespace {

// The new files being written, which Ctrl-C, Ctrl-Break and the closing of
// the console remove. The console's handler runs on a thread of its own and
// takes the lock, so it waits for a copy in place that holds it.
std::mutex new_files_lock;
std::array<std::string, 8> new_files;

BOOL WINAPI remove_new_files(DWORD event) {
  (void)event;
  std::lock_guard<std::mutex> hold(new_files_lock);
  // Opened with FILE_SHARE_DELETE: gone when the process's handle closes.
  for (const std::string& name : new_files) {
    if (!name.empty()) DeleteFileA(name.c_str());
  }
  return FALSE;  // the next handler, the system's, ends the process
}

int keep_new_file(const std::string& name) {
  static std::once_flag once;
  std::call_once(once, [] { SetConsoleCtrlHandler(remove_new_files, TRUE); });
  std::lock_guard<std::mutex> hold(new_files_lock);
  for (std::size_t slot = 0; slot < new_files.size(); ++slot) {
    if (!new_files[slot].empty()) continue;
    try {
      new_files[slot] = name;
    } catch (const std::bad_alloc&) {
      return -1;  // removed by the object all the same, though not on Ctrl-C
    }
    return static_cast<int>(slot);
  }
  return -1;
}

void forget_new_file(int slot) {
  if (slot < 0) return;
  std::lock_guard<std::mutex> hold(new_files_lock);
  new_files[static_cast<std::size_t>(slot)].clear();
}

// The folder of `path`, ending in its separator, or empty.
std::string folder_of(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\:");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::FILE* stream_of(HANDLE handle, OutputFile::Mode mode) {
  bool text = mode == OutputFile::Mode::TEXT;
  int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle),
                                   _O_WRONLY | (text ? _O_TEXT : _O_BINARY));
  if (descriptor < 0) return nullptr;
  std::FILE* stream = _fdopen(descriptor, text ? "w" : "wb");
  if (stream == nullptr) _close(descriptor);
  return stream;
}

enum class Made { MADE, REFUSED, FAILED };

// Makes `.korvaxen-` and six letters in `folder`, opened for this process
// alone. REFUSED when the folder refuses new files (writing in place is
// left), FAILED otherwise (no room, no handle).
Made make_new_file(const std::string& folder, std::string& name, HANDLE& handle) {
  static std::atomic<unsigned long long> counter = 0;
  constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long long seed = GetTickCount64() ^
                              (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                              (counter++ * 0x9E3779B97F4A7C15ull);
    name = folder + ".korvaxen-";
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      name += LETTERS[(seed >> 33) % (sizeof LETTERS - 1)];
    }
    handle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                         FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) return Made::MADE;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
    return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ? Made::REFUSED
                                                                        : Made::FAILED;
  }
  return Made::FAILED;
}

}  // namespace

std::optional<OutputFile> OutputFile::open(const std::string& path, Mode mode, Flush flush) {
  if (path.empty()) return std::nullopt;
  // Writable first; the system follows links itself. The read-only
  // attribute is looked at too: wine run as root would open such a file.
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return std::nullopt;
  }
  HANDLE old = CreateFileA(path.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool exists = old != INVALID_HANDLE_VALUE;
  if (!exists) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return std::nullopt;
  }
  bool by_rename = !exists;
  if (exists) {
    BY_HANDLE_FILE_INFORMATION information{};
    by_rename = GetFileType(old) == FILE_TYPE_DISK && attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
                GetFileInformationByHandle(old, &information) != 0 &&
                information.nNumberOfLinks == 1;
  }
  if (by_rename) {
    std::string written;
    std::string replaced = path;  // copied now: nothing may fail once the new file exists
    HANDLE handle = INVALID_HANDLE_VALUE;
    Made made = make_new_file(folder_of(path), written, handle);
    if (made == Made::FAILED || (made == Made::REFUSED && !exists)) {
      if (exists) CloseHandle(old);
      return std::nullopt;
    }
    if (made == Made::MADE) {
      if (exists) CloseHandle(old);
      int slot = keep_new_file(written);
      if (std::FILE* stream = stream_of(handle, mode)) {
        return OutputFile(stream, -1, std::move(written), std::move(replaced), slot, exists, flush);
      }
      CloseHandle(handle);
      DeleteFileA(written.c_str());
      forget_new_file(slot);
      return std::nullopt;
    }
  }
  if (!exists) {
    old = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (old == INVALID_HANDLE_VALUE) return std::nullopt;
  } else if (GetFileType(old) == FILE_TYPE_DISK && !SetEndOfFile(old)) {
    CloseHandle(old);
    return std::nullopt;
  }
  std::FILE* stream = stream_of(old, mode);
  if (stream == nullptr) {
    CloseHandle(old);
    return std::nullopt;
  }
  return OutputFile(stream, -1, "", "", -1, exists, flush);
}

OutputFile::~OutputFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  discard();
}

void OutputFile::discard() {
  if (!written_.empty()) {
    DeleteFileA(written_.c_str());
    written_.clear();
  }
  forget_new_file(std::exchange(slot_, -1));
}

bool OutputFile::commit() {
  bool done = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  if (done && !written_.empty() && flush_ == Flush::TO_DISK) done = _commit(_fileno(stream_)) == 0;
  done = std::fclose(std::exchange(stream_, nullptr)) == 0 && done;
  if (written_.empty()) return done;
  if (done) {
    bool replaced = (existed_ && ReplaceFileA(replaced_.c_str(), written_.c_str(), nullptr,
                                              REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ||
                    MoveFileExA(written_.c_str(), replaced_.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (replaced) {
      written_.clear();
    } else {
      done = copy_in_place();
    }
  }
  discard();
  return done;
}

// The old file takes the new one's bytes in place; Ctrl-C waits for it.
bool OutputFile::copy_in_place() {
  std::lock_guard<std::mutex> hold(new_files_lock);
  HANDLE from = CreateFileA(written_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (from == INVALID_HANDLE_VALUE) return false;
  HANDLE to = CreateFileA(replaced_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          existed_ ? OPEN_EXISTING : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool done = to != INVALID_HANDLE_VALUE && SetEndOfFile(to);
  std::array<char, 1 << 16> buffer;
  while (done) {
    DWORD got = 0;
    if (!ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      done = false;
    }
    if (!done || got == 0) break;
    DWORD put = 0;
    done = WriteFile(to, buffer.data(), got, &put, nullptr) && put == got;
  }
  if (done && flush_ == Flush::TO_DISK) done = FlushFileBuffers(to);
  if (to != INVALID_HANDLE_VALUE) done = CloseHandle(to) && done;
  CloseHandle(from);
  return done;
}

bool same_file(const std::string& a, const std::string& b) {
  auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
    HANDLE file =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return identity(a, first) && identity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace platform
