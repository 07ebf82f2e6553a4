// OutputFile on Windows: the rules of platform.h where the system has them
// (doc/windows.md tells what differs). The file is replaced with
// ReplaceFileA, which gives the new file the old one's attributes, ACL and
// creation time, or with MoveFileExA for a new name.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <atomic>
#include <cstdint>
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

// The folder for a report that its own folder refuses, ending in its
// separator, or empty.
std::string temporary_folder() {
  char folder[MAX_PATH + 1];
  DWORD size = GetTempPathA(sizeof folder, folder);
  return size > 0 && size < sizeof folder ? std::string(folder, size) : std::string();
}

// True when the old file (emptied first) and the free space of its disk
// hold `bytes`, in whole clusters.
bool room_for(const std::string& path, HANDLE old, std::uint64_t bytes) {
  std::string folder = folder_of(path);
  if (folder.empty()) folder = ".\\";
  ULARGE_INTEGER available{};
  DWORD sectors = 0;
  DWORD sector_bytes = 0;
  DWORD free_clusters = 0;
  DWORD clusters = 0;
  LARGE_INTEGER held{};
  if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr) ||
      !GetFileSizeEx(old, &held)) {
    return false;
  }
  std::uint64_t cluster = 4096;
  if (GetDiskFreeSpaceA(folder.c_str(), &sectors, &sector_bytes, &free_clusters, &clusters)) {
    cluster = static_cast<std::uint64_t>(sectors) * sector_bytes;
  }
  if (cluster == 0) cluster = 4096;
  auto whole = [cluster](std::uint64_t size) { return (size + cluster - 1) / cluster * cluster; };
  return whole(static_cast<std::uint64_t>(held.QuadPart)) + available.QuadPart >= whole(bytes);
}

}  // namespace

struct OutputFile::Memory {};

OutputFile::OutputFile(OutputFile&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      way_(other.way_),
      folder_(std::exchange(other.folder_, -1)),
      written_(std::exchange(other.written_, {})),
      replaced_(std::exchange(other.replaced_, {})),
      old_(std::exchange(other.old_, -1)),
      memory_(std::move(other.memory_)),
      slot_(std::exchange(other.slot_, -1)),
      flush_(other.flush_) {}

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
  OutputFile file;
  file.flush_ = flush;
  if (exists) file.old_ = reinterpret_cast<std::intptr_t>(old);
  if (exists && GetFileType(old) != FILE_TYPE_DISK) {
    // A device (nul, a console): written directly.
    file.stream_ = stream_of(old, mode);
    if (file.stream_ == nullptr) return std::nullopt;
    file.old_ = -1;  // the stream owns the handle now
    return file;
  }
  bool by_rename = !exists;
  if (exists) {
    BY_HANDLE_FILE_INFORMATION information{};
    by_rename = attributes != INVALID_FILE_ATTRIBUTES &&
                (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
                GetFileInformationByHandle(old, &information) != 0 &&
                information.nNumberOfLinks == 1;
  }
  // The one decision; nothing below goes back on it.
  std::string written;
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool refused = false;
  file.replaced_ = path;  // copied now: nothing may fail once the new file exists
  if (by_rename) {
    Made made = make_new_file(folder_of(path), written, handle);
    if (made == Made::FAILED || (made == Made::REFUSED && !exists)) return std::nullopt;
    if (made == Made::MADE) file.way_ = Way::RENAME;
    refused = made == Made::REFUSED;
  }
  if (!by_rename || refused) {
    // In place: the whole report goes into a new file first, in the folder
    // or in the temporary folder.
    file.way_ = Way::STAGED;
    if (refused || make_new_file(folder_of(path), written, handle) != Made::MADE) {
      std::string temporary = temporary_folder();
      if (temporary.empty() || make_new_file(temporary, written, handle) != Made::MADE) {
        return std::nullopt;
      }
    }
  }
  file.written_ = std::move(written);
  file.slot_ = keep_new_file(file.written_);
  file.stream_ = stream_of(handle, mode);
  if (file.stream_ == nullptr) {
    CloseHandle(handle);
    return std::nullopt;
  }
  return file;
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
  if (old_ != -1) CloseHandle(reinterpret_cast<HANDLE>(std::exchange(old_, -1)));
}

bool OutputFile::commit() {
  bool done = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  if (done && way_ == Way::RENAME && flush_ == Flush::TO_DISK) {
    done = _commit(_fileno(stream_)) == 0;
  }
  done = std::fclose(std::exchange(stream_, nullptr)) == 0 && done;
  if (way_ == Way::DIRECT) return done;
  if (done && way_ == Way::RENAME) {
    // The old file's handle would keep it from being replaced.
    bool existed = old_ != -1;
    if (existed) {
      CloseHandle(reinterpret_cast<HANDLE>(std::exchange(old_, -1)));
    }
    bool replaced = (existed && ReplaceFileA(replaced_.c_str(), written_.c_str(), nullptr,
                                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ||
                    MoveFileExA(written_.c_str(), replaced_.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (replaced) {
      written_.clear();
    } else if (existed) {
      HANDLE old = CreateFileA(replaced_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (old != INVALID_HANDLE_VALUE) old_ = reinterpret_cast<std::intptr_t>(old);
      done = old_ != -1 && copy_in_place(-1);
    } else {
      done = false;
    }
  } else if (done) {
    done = copy_in_place(-1);
  }
  discard();
  return done;
}

// The old file takes the new one's bytes in place, when there is room for
// them; Ctrl-C waits for it. (`from` is unused: the new file is read by its
// name.)
bool OutputFile::copy_in_place(int from) {
  (void)from;
  HANDLE to = reinterpret_cast<HANDLE>(old_);
  std::lock_guard<std::mutex> hold(new_files_lock);
  HANDLE source = CreateFileA(written_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (source == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool done = GetFileSizeEx(source, &size) &&
              room_for(replaced_, to, static_cast<std::uint64_t>(size.QuadPart));
  LARGE_INTEGER start{};
  done = done && SetFilePointerEx(to, start, nullptr, FILE_BEGIN) && SetEndOfFile(to);
  std::array<char, 1 << 13> buffer;
  while (done) {
    DWORD got = 0;
    if (!ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      done = false;
    }
    if (!done || got == 0) break;
    DWORD put = 0;
    done = WriteFile(to, buffer.data(), got, &put, nullptr) && put == got;
  }
  if (done && flush_ == Flush::TO_DISK) done = FlushFileBuffers(to);
  CloseHandle(source);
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
