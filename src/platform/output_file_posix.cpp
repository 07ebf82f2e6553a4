// OutputFile on POSIX systems: how a report or a map takes the place of the
// file of its name (the rules are in platform.h).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "new_files.h"
#include "platform/platform.h"
#include "posix_io.h"

namespace platform {

namespace {

// As many symbolic links as the kernel follows in one name (MAXSYMLINKS).
constexpr int MAX_LINKS = 40;

// A descriptor, closed with the object unless released.
class Descriptor {
 public:
  explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  int get() const { return descriptor_; }
  bool valid() const { return descriptor_ >= 0; }
  int release() { return std::exchange(descriptor_, -1); }
  void reset(int descriptor = -1) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = descriptor;
  }

 private:
  int descriptor_;
};

// A folder and a name in it.
struct Place {
  std::string folder;
  std::string name;
};

Place split_path(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Where `path` leads through the symbolic links of its last name: the
// folder and the name of a file, or of none yet. Nothing for an empty
// name, a name that ends in a slash, a loop or a chain of more than
// MAX_LINKS links. The folders on the way are the system's to follow.
std::optional<Place> follow_links(std::string path) {
  for (int followed = 0;; ++followed) {
    Place place = split_path(path);
    if (place.name.empty()) return std::nullopt;
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return place;
    if (followed == MAX_LINKS) return std::nullopt;
    std::string link(static_cast<std::size_t>(status.st_size) + 256, '\0');
    ssize_t size = readlink(path.c_str(), link.data(), link.size());
    if (size <= 0 || static_cast<std::size_t>(size) == link.size()) return std::nullopt;
    link.resize(static_cast<std::size_t>(size));
    path = link.starts_with('/') ? link : place.folder + "/" + link;
  }
}

int open_folder(const std::string& folder) {
#if defined(O_PATH)
  // A descriptor that only names the folder: a folder this process may
  // search and write but not list is a place for a report too.
  return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
}

// The file creation mask, read without changing it where the system tells
// it (Linux 4.7 on); elsewhere set and set back, which no other thread of
// this program races with while a file is opened.
mode_t creation_mask() {
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask);
  }
  mode_t mask = umask(022);
  umask(mask);
  return mask;
}

// True when the file of `descriptor` has an extended attribute, an ACL
// (system.posix_acl_access) among them. Systems without them have none.
bool has_extended_attributes(int descriptor) {
#if defined(__linux__)
  return flistxattr(descriptor, nullptr, 0) > 0;
#else
  (void)descriptor;
  return false;
#endif
}

// How making the new file went.
enum class Made { MADE, REFUSED, FAILED };

constexpr std::string_view NEW_FILE_PREFIX = ".korvaxen-";

// Makes the new file, `.korvaxen-` and six letters or digits, in `folder`,
// for this process alone, and takes a signal slot for it. REFUSED when the
// folder refuses new files (EACCES, EPERM, EROFS: writing in place is left);
// FAILED for anything else (no room, no inode, a quota, no descriptor).
Made make_new_file(int folder, std::string& name, int& descriptor, int& slot) {
  static std::atomic<std::uint64_t> counter = 0;
  constexpr std::string_view LETTERS =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  remove_new_files_on_signals();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(getpid()) << 32) ^ (counter++ * 0x9E3779B97F4A7C15u);
    name = NEW_FILE_PREFIX;
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      name += LETTERS[(seed >> 33) % LETTERS.size()];
    }
    // No signal may end the process between the file's making and its
    // slot: it would be left behind.
    sigset_t cleaned;
    sigset_t previous;
    sigemptyset(&cleaned);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&cleaned, signal);
    pthread_sigmask(SIG_BLOCK, &cleaned, &previous);
    descriptor =
        openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    int error = errno;
    if (descriptor >= 0) slot = keep_new_file(folder, name.c_str());
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (descriptor >= 0) return Made::MADE;
    if (error == EEXIST) continue;
    return error == EACCES || error == EPERM || error == EROFS ? Made::REFUSED : Made::FAILED;
  }
  return Made::FAILED;
}

// Gives the new file what the old one was: its owner, its group and its
// permission bits less set-user-ID and set-group-ID. False when the new
// file cannot carry them, or carries an ACL or an extended attribute of
// its own (from the folder's default ACL), which the old file lacked.
bool carry_over(int descriptor, const struct stat& old) {
  if (fchown(descriptor, old.st_uid, old.st_gid) != 0) return false;
  if (fchmod(descriptor, old.st_mode & 01777) != 0) return false;
  struct stat now {};
  if (fstat(descriptor, &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
    return false;  // a file system that takes no owners
  }
  return !has_extended_attributes(descriptor);
}

std::FILE* stream_of(int descriptor, OutputFile::Mode mode) {
  // Text and bytes are the same here.
  (void)mode;
  return fdopen(descriptor, "w");
}

}  // namespace

std::optional<OutputFile> OutputFile::open(const std::string& path, Mode mode, Flush flush) {
  std::optional<Place> place = follow_links(path);
  if (!place) return std::nullopt;
  Descriptor folder(open_folder(place->folder));
  if (!folder.valid()) return std::nullopt;
  const char* name = place->name.c_str();

  // Writable first: the old file is opened for writing, not yet emptied.
  // O_NOFOLLOW: the links were followed above; a link that appeared since
  // is not followed again.
  Descriptor old(openat(folder.get(), name, O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  bool exists = old.valid();
  if (!exists && errno != ENOENT) return std::nullopt;
  struct stat status {};
  if (exists && fstat(old.get(), &status) != 0) return std::nullopt;

  bool by_rename = !exists;
  if (exists && S_ISREG(status.st_mode) && status.st_nlink == 1 &&
      !has_extended_attributes(old.get())) {
    struct stat folder_status {};
    by_rename = fstat(folder.get(), &folder_status) == 0 &&
                ((folder_status.st_mode & S_ISVTX) == 0 || status.st_uid == geteuid());
  }
  if (by_rename) {
    std::string written;
    int descriptor = -1;
    int slot = -1;
    Made made = make_new_file(folder.get(), written, descriptor, slot);
    if (made == Made::FAILED) return std::nullopt;
    if (made == Made::MADE) {
      bool carried = exists ? carry_over(descriptor, status)
                            : fchmod(descriptor, 0666 & ~creation_mask()) == 0;
      std::FILE* stream = carried ? stream_of(descriptor, mode) : nullptr;
      if (stream != nullptr) {
        // Moved, not copied: nothing may fail between the new file and the
        // object that removes it.
        return OutputFile(stream, folder.release(), std::move(written), std::move(place->name),
                          slot, exists, flush);
      }
      ::close(descriptor);
      unlinkat(folder.get(), written.c_str(), 0);
      forget_new_file(slot);
      // A new name that fails here failed for want of room: nothing else
      // could write it either.
      if (!exists) return std::nullopt;
    }
    // Refused, or the new file cannot be what the old one was: in place.
  }

  if (!exists) {
    old.reset(openat(folder.get(), name,
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
    if (!old.valid()) return std::nullopt;
  } else if (S_ISREG(status.st_mode) && ftruncate(old.get(), 0) != 0) {
    return std::nullopt;
  }
  std::FILE* stream = stream_of(old.get(), mode);
  if (stream == nullptr) return std::nullopt;
  old.release();
  return OutputFile(stream, -1, "", "", -1, exists, flush);
}

OutputFile::~OutputFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  discard();
}

void OutputFile::discard() {
  if (!written_.empty()) {
    unlinkat(static_cast<int>(folder_), written_.c_str(), 0);
    written_.clear();
  }
  forget_new_file(std::exchange(slot_, -1));
  if (folder_ >= 0) ::close(static_cast<int>(std::exchange(folder_, -1)));
}

bool OutputFile::commit() {
  bool done = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  if (done && !written_.empty() && flush_ == Flush::TO_DISK) {
    done = fsync(fileno(stream_)) == 0;
  }
  done = std::fclose(std::exchange(stream_, nullptr)) == 0 && done;
  if (written_.empty()) return done;
  if (done) {
    int folder = static_cast<int>(folder_);
    if (renameat(folder, written_.c_str(), folder, replaced_.c_str()) == 0) {
      written_.clear();
    } else {
      done = copy_in_place();
    }
  }
  discard();
  return done;
}

// The rename failed (the name is a mount point, or the folder cannot grow):
// the old file takes the new one's bytes in place. A signal that comes
// meanwhile waits: ending now would leave the old file cut.
bool OutputFile::copy_in_place() {
  int folder = static_cast<int>(folder_);
  start_copy(slot_);
  Descriptor from(openat(folder, written_.c_str(), O_RDONLY | O_CLOEXEC));
  int flags = O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | (existed_ ? 0 : O_CREAT);
  Descriptor to(from.valid() ? openat(folder, replaced_.c_str(), flags, 0666) : -1);
  bool done = to.valid() && ftruncate(to.get(), 0) == 0;
  // Small: a process may run under a stack limit of a few pages.
  std::array<char, 8192> buffer;
  while (done) {
    ssize_t got = ::read(from.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      done = got == 0;
      break;
    }
    done = write_all(to.get(), buffer.data(), static_cast<std::size_t>(got));
  }
  if (done && flush_ == Flush::TO_DISK) done = fsync(to.get()) == 0;
  if (to.valid()) done = ::close(to.release()) == 0 && done;
  finish_copy(slot_);
  return done;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace platform
