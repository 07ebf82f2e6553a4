// OutputFile on POSIX systems: how a report or a map takes the place of the
// file of its name (the rules are in platform.h).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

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

// A folder and a name in it, or one of the process's own descriptors.
struct Place {
  std::string folder;
  std::string name;
  int descriptor = -1;  // the descriptor the name stands for; -1: a file's name
};

Place split_path(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// True when `folder` is this process's own folder of descriptors, by
// whatever name (/proc/self/fd, /proc/PID/fd, /dev/fd, a link to one).
bool is_own_descriptor_folder(const std::string& folder) {
  struct stat status {};
  if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  for (const char* own : {"/proc/self/fd", "/proc/thread-self/fd"}) {
    struct stat standard {};
    if (stat(own, &standard) == 0 && standard.st_dev == status.st_dev &&
        standard.st_ino == status.st_ino) {
      return true;
    }
  }
  return false;
}

// The number that `name` is, or -1 when it is not one.
int descriptor_number(const std::string& name) {
  if (name.empty() || name.size() > 9) return -1;
  int number = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

// Where `path` leads through the symbolic links of its last name: the
// folder and the name of a file, or of none yet, or one of the process's
// own descriptors. Nothing for an empty name, a name that ends in a slash,
// a loop or a chain of more than MAX_LINKS links. The folders on the way
// are the system's to follow.
std::optional<Place> follow_links(std::string path) {
  for (int followed = 0;; ++followed) {
    Place place = split_path(path);
    if (place.name.empty()) return std::nullopt;
    // Such a name is a link to what the descriptor is open on (a file, or
    // "pipe:[...]"); writing there by name would replace or empty it.
    int number = descriptor_number(place.name);
    if (number >= 0 && is_own_descriptor_folder(place.folder)) {
      place.descriptor = number;
      return place;
    }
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

// True when a new file made by this process can be given the owner and the
// group of `old`: the process may change owners, or owns the file and is in
// its group.
bool can_carry_owner(const struct stat& old) {
  uid_t user = geteuid();
  if (user == 0) return true;
  if (old.st_uid != user) return false;
  if (old.st_gid == getegid()) return true;
  int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  count = getgroups(count, groups.data());
  return count > 0 &&
         std::find(groups.begin(), groups.begin() + count, old.st_gid) != groups.begin() + count;
}

// True when a new file in `folder` can take the place of the regular file
// `old` (`status`) and be what it was.
bool replaceable(int folder, int old, const struct stat& status) {
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || has_extended_attributes(old) ||
      !can_carry_owner(status)) {
    return false;
  }
  struct stat folder_status {};
  return fstat(folder, &folder_status) == 0 &&
         ((folder_status.st_mode & S_ISVTX) == 0 || status.st_uid == geteuid());
}

// How making a new file went.
enum class Made { MADE, REFUSED, FAILED };

constexpr std::string_view NEW_FILE_PREFIX = ".korvaxen-";

// Makes a new file, `.korvaxen-` and six letters or digits, in `folder`
// with `mode` (less the umask), exclusively, and takes a signal slot for it:
// `name`, `descriptor` and `slot`. REFUSED when the folder refuses new files
// (EACCES, EPERM, EROFS); FAILED for anything else (no room, no inode, a
// quota, no descriptor). Raises std::bad_alloc before any file is made.
Made make_new_file(int folder, mode_t mode, std::string& name, int& descriptor, int& slot) {
  static std::atomic<std::uint64_t> counter = 0;
  constexpr std::string_view LETTERS =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  remove_new_files_on_signals();
  name.reserve(NEW_FILE_PREFIX.size() + 6);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t seed =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<std::uint64_t>(getpid()) << 32) ^ (counter++ * 0x9E3779B97F4A7C15u);
    name = NEW_FILE_PREFIX;
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      name += LETTERS[(seed >> 33) % LETTERS.size()];
    }
    int error = 0;
    {
      // No signal may end the process between the file's making and its
      // slot: it would be left behind.
      HeldSignals hold;
      descriptor =
          openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      error = errno;
      if (descriptor >= 0) slot = keep_new_file(folder, name.c_str());
    }
    if (descriptor >= 0) return Made::MADE;
    if (error == EEXIST) continue;
    return error == EACCES || error == EPERM || error == EROFS ? Made::REFUSED : Made::FAILED;
  }
  return Made::FAILED;
}

// Gives the new file what the old one was: its owner, its group and its
// permission bits less set-user-ID and set-group-ID, and takes off an ACL
// that it inherited from the folder's default ACL (the old file has none).
// False when any of that fails or does not hold afterwards.
bool carry_over(int descriptor, const struct stat& old) {
  if (fchown(descriptor, old.st_uid, old.st_gid) != 0) return false;
#if defined(__linux__)
  if (fremovexattr(descriptor, "system.posix_acl_access") != 0 && errno != ENODATA &&
      errno != ENOTSUP) {
    return false;
  }
#endif
  mode_t mode = old.st_mode & 01777;
  if (fchmod(descriptor, mode) != 0) return false;
  struct stat now {};
  return fstat(descriptor, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
         (now.st_mode & 07777) == mode && !has_extended_attributes(descriptor);
}

std::FILE* stream_of(int descriptor, OutputFile::Mode mode) {
  // Text and bytes are the same here.
  (void)mode;
  return fdopen(descriptor, "w");
}

// The folder for a report that its own folder refuses.
std::string temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// True when the file of `old` (emptied first) and the free space of its
// file system hold `bytes`, in whole blocks, counting only the blocks that
// any user may take (not those kept for root), and the process's limit of
// a file's size (ulimit -f) lets it grow that far.
bool room_for(int old, std::uint64_t bytes) {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      bytes > limit.rlim_cur) {
    return false;
  }
  struct stat status {};
  struct statvfs room {};
  if (fstat(old, &status) != 0 || fstatvfs(old, &room) != 0) return false;
  std::uint64_t block = room.f_frsize != 0 ? room.f_frsize : room.f_bsize;
  if (block == 0) return false;
  std::uint64_t held = static_cast<std::uint64_t>(status.st_blocks) * 512;
  std::uint64_t free = static_cast<std::uint64_t>(room.f_bavail) * block;
  std::uint64_t needed = (bytes + block - 1) / block * block;
  return held + free >= needed;
}

}  // namespace

struct OutputFile::Memory {
  char* bytes = nullptr;  // open_memstream's, freed with free()
  std::size_t size = 0;
  ~Memory() { std::free(bytes); }
};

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
  std::optional<Place> place = follow_links(path);
  if (!place) return std::nullopt;
  OutputFile file;
  file.flush_ = flush;
  if (place->descriptor >= 0) {
    // As the descriptor stands: its offset, its O_APPEND, its pipe.
    Descriptor copy(fcntl(place->descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    int flags = copy.valid() ? fcntl(copy.get(), F_GETFL) : -1;
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return std::nullopt;
    file.stream_ = stream_of(copy.get(), mode);
    if (file.stream_ == nullptr) return std::nullopt;
    copy.release();
    return file;
  }
  Descriptor folder(open_folder(place->folder));
  if (!folder.valid()) return std::nullopt;

  // Writable first: the old file is opened for writing, not emptied.
  // O_NOFOLLOW: the links were followed above; a link that appeared since
  // is not followed again.
  Descriptor old(
      openat(folder.get(), place->name.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  bool exists = old.valid();
  if (!exists && errno != ENOENT) return std::nullopt;
  struct stat status {};
  if (exists && fstat(old.get(), &status) != 0) return std::nullopt;
  if (exists && !S_ISREG(status.st_mode)) {
    file.stream_ = stream_of(old.get(), mode);
    if (file.stream_ == nullptr) return std::nullopt;
    old.release();
    return file;
  }

  // The one decision; nothing below goes back on it.
  bool refused = false;
  std::string name;
  int descriptor = -1;
  if (!exists || replaceable(folder.get(), old.get(), status)) {
    Made made = make_new_file(folder.get(), exists ? 0600 : 0666, name, descriptor, file.slot_);
    if (made == Made::MADE) {
      // From here the object removes the new file, whatever fails.
      file.way_ = Way::RENAME;
      file.folder_ = folder.release();
      file.written_ = std::move(name);
      file.replaced_ = std::move(place->name);
      file.old_ = old.release();
      bool right = !exists || carry_over(descriptor, status);
      file.stream_ = right ? stream_of(descriptor, mode) : nullptr;
      if (file.stream_ == nullptr) {
        ::close(descriptor);
        return std::nullopt;
      }
      return file;
    }
    // A new name that the folder refuses cannot be written anywhere.
    if (made == Made::FAILED || !exists) return std::nullopt;
    refused = true;
  }

  // In place: the whole report goes somewhere else first.
  file.way_ = Way::STAGED;
  if (!refused && make_new_file(folder.get(), 0600, name, descriptor, file.slot_) == Made::MADE) {
    file.folder_ = folder.release();
    file.written_ = std::move(name);
  } else {
    Descriptor temporary(open_folder(temporary_folder()));
    if (temporary.valid() &&
        make_new_file(temporary.get(), 0600, name, descriptor, file.slot_) == Made::MADE) {
      file.folder_ = temporary.release();
      file.written_ = std::move(name);
    }
  }
  file.old_ = old.release();
  if (descriptor >= 0) {
    file.stream_ = stream_of(descriptor, mode);
    if (file.stream_ == nullptr) ::close(descriptor);
  } else {
    file.memory_ = std::make_unique<Memory>();
    file.stream_ = open_memstream(&file.memory_->bytes, &file.memory_->size);
  }
  if (file.stream_ == nullptr) return std::nullopt;
  return file;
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
  if (old_ >= 0) ::close(static_cast<int>(std::exchange(old_, -1)));
  memory_.reset();
}

bool OutputFile::commit() {
  bool done = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  if (done && way_ == Way::RENAME && flush_ == Flush::TO_DISK) {
    done = fsync(fileno(stream_)) == 0;
  }
  // The new file stays open for a copy in place.
  bool from_file = way_ != Way::DIRECT && !memory_;
  Descriptor from(from_file ? fcntl(fileno(stream_), F_DUPFD_CLOEXEC, STDERR_FILENO + 1) : -1);
  done = std::fclose(std::exchange(stream_, nullptr)) == 0 && done;
  switch (way_) {
    case Way::DIRECT:
      return done;
    case Way::RENAME:
      if (done) {
        int folder = static_cast<int>(folder_);
        if (renameat(folder, written_.c_str(), folder, replaced_.c_str()) == 0) {
          written_.clear();
        } else {
          // The name is a mount point, say: the old file takes the report
          // in place, by the same rule as any other.
          done = old_ >= 0 && from.valid() && copy_in_place(from.get());
        }
      }
      break;
    case Way::STAGED:
      done = done && (memory_ || from.valid()) && copy_in_place(from.get());
      break;
  }
  discard();
  return done;
}

// Empties the old file and copies the whole report into it, from the
// descriptor `from` (-1: from memory), only when there is room for it. A
// signal that comes meanwhile waits: ending now would leave the old file
// cut.
bool OutputFile::copy_in_place(int from) {
  int to = static_cast<int>(old_);
  std::uint64_t size = 0;
  if (from >= 0) {
    struct stat status {};
    if (fstat(from, &status) != 0) return false;
    size = static_cast<std::uint64_t>(status.st_size);
  } else {
    size = memory_->size;
  }
  if (!room_for(to, size)) return false;
  start_copy();
  bool done = ftruncate(to, 0) == 0 && lseek(to, 0, SEEK_SET) == 0;
  if (from < 0) {
    done = done && write_all(to, memory_->bytes, memory_->size);
  } else {
    // Small: a process may run under a stack limit of a few pages.
    std::array<char, 8192> buffer;
    for (off_t at = 0; done;) {
      ssize_t got = pread(from, buffer.data(), buffer.size(), at);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        done = got == 0 && static_cast<std::uint64_t>(at) == size;
        break;
      }
      done = write_all(to, buffer.data(), static_cast<std::size_t>(got));
      at += got;
    }
  }
  if (done && flush_ == Flush::TO_DISK) done = fsync(to) == 0;
  finish_copy();
  return done;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace platform
