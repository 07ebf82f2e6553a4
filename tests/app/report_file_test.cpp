// How a report file takes the place of the file of its name, run as a
// process on prepared files: replaced by a rename where the rename keeps
// what the file was, written in place otherwise, refused where writing would
// lose or change something; and what a full file system, a signal, a file
// size limit and closed standard descriptors leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/bytes_diff.h"
#include "support/child_program.h"
#include "support/sanitizers.h"

#if KORVAXEN_POSIX_TESTS
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const std::string SAMPLE = std::string(KORVAXEN_TEST_DATA) + "/report_example.cap";
const std::string SAMPLE_REPORT = std::string(KORVAXEN_TEST_DATA) + "/report_example.report";
const std::string OLD = "the old report\n";

bool is_root() { return geteuid() == 0; }

// Identities that no account holds: root's tests take them as bare ids.
constexpr uid_t OTHER_USER = 4343;
constexpr gid_t SHARED_GROUP = 4545;   // one of the user's supplementary groups
constexpr gid_t FOREIGN_GROUP = 4646;  // a group the user is not in

// The user a row runs as: a bare id when the tests run as root, else the
// tests' own user. As a bare id its only supplementary group is
// SHARED_GROUP.
uid_t user_id() { return is_root() ? 4242 : geteuid(); }
gid_t user_group() { return is_root() ? 4242 : getegid(); }

std::string cannot_open(const std::string& name) {
  return "\n\nERROR - Cannot open output file \"" + name + "\"!\n\n";
}
std::string cannot_write(const std::string& name) {
  return "\n\nERROR - Cannot write output file \"" + name + "\"!\n\n";
}

// What a file is, as far as a replacement could change it.
struct FileState {
  bool exists = false;
  ino_t inode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;  // the permission bits with set-ID and sticky
  std::vector<std::pair<std::string, std::string>> attributes;  // names and values
  std::string bytes;
};

FileState state_of(const std::string& path) {
  FileState state;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return state;
  state.exists = true;
  state.inode = status.st_ino;
  state.owner = status.st_uid;
  state.group = status.st_gid;
  state.mode = status.st_mode & 07777;
  char names[4096];
  ssize_t size = listxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[4096];
    ssize_t length = getxattr(path.c_str(), names + at, value, sizeof value);
    state.attributes.emplace_back(
        names + at, std::string(value, static_cast<std::size_t>(std::max<ssize_t>(length, 0))));
  }
  std::sort(state.attributes.begin(), state.attributes.end());
  if (S_ISREG(status.st_mode)) state.bytes = read_file(path);
  return state;
}

// Every name under `folder`, with a slash after a folder's, sorted.
std::vector<std::string> listing(std::string folder) {
  if (folder.ends_with('/')) folder.pop_back();
  std::vector<std::string> names;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::string name = it->path().string().substr(folder.size() + 1);
    if (it->is_directory(error) && !it->is_symlink(error)) name += '/';
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void make_file(const std::string& path, uid_t owner, gid_t group, mode_t mode,
               const std::string& bytes = OLD) {
  write_file(path, bytes);
  ASSERT_EQ(chown(path.c_str(), owner, group), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Sets or clears a file's attribute flag (FS_APPEND_FL, FS_IMMUTABLE_FL), as
// chattr does. False where the file system has no such flags.
bool set_flag(const std::string& path, int flag, bool on) {
  int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (descriptor < 0) return false;
  int flags = 0;
  bool done = ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | flag : flags & ~flag;
  done = done && ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
  close(descriptor);
  return done;
}

// An ACL that gives OTHER_USER read and write, in the kernel's format of
// system.posix_acl_access: version 2, then (tag, permissions, id) entries.
std::string acl_for_other_user() {
  std::string acl;
  auto put = [&acl](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  put(2, 4);
  const std::uint32_t NONE = 0xFFFFFFFF;
  const std::uint32_t entries[][3] = {
      {0x01, 6, NONE}, {0x02, 6, OTHER_USER}, {0x04, 4, NONE}, {0x10, 6, NONE}, {0x20, 0, NONE}};
  for (const auto& entry : entries) {
    put(entry[0], 2);
    put(entry[1], 2);
    put(entry[2], 4);
  }
  return acl;
}

// What a row of the table expects.
enum class Outcome {
  REPLACED,    // a new file took the name: status 0, the report, another inode
  IN_PLACE,    // the old file holds the report: status 0, the same inode
  NOT_OPENED,  // "Cannot open output file", status 3, nothing changed
};

// A row's folder: `folder` is where the report goes, in `root`, which the
// row's runner may reach.
struct Prepared {
  std::string root;
  std::string folder;
  std::string name;      // the report's name on the command line
  std::string examined;  // the file that holds the report afterwards
  std::function<void()> undo;
};

struct Row {
  const char* title;
  bool as_root;  // run as root (otherwise as the user)
  // Why the row cannot run here, or nothing.
  std::function<std::optional<std::string>()> cannot_run;
  // Fills the prepared folder and sets the names; may skip by GTEST_SKIP.
  std::function<void(Prepared&)> prepare;
  Outcome outcome;
};

std::optional<std::string> needs_root() {
  if (is_root()) return std::nullopt;
  return "needs root: another identity, files of other users or groups, flags or a mount";
}

std::optional<std::string> always() { return std::nullopt; }

// The file `name` in the row's folder, which the row writes to.
void owned_file(Prepared& p, const std::string& name, uid_t owner, gid_t group, mode_t mode) {
  make_file(p.folder + "/" + name, owner, group, mode);
  p.name = p.examined = p.folder + "/" + name;
}

void user_file(Prepared& p, const std::string& name, mode_t mode) {
  owned_file(p, name, user_id(), user_group(), mode);
}

// A folder owned by `owner` with `mode`, set after `fill` made its files.
void shape_folder(const Prepared& p, uid_t owner, gid_t group, mode_t mode) {
  ASSERT_EQ(chown(p.folder.c_str(), owner, group), 0);
  ASSERT_EQ(chmod(p.folder.c_str(), mode), 0);
}

void flagged_file(Prepared& p, int flag) {
  user_file(p, "flagged.report", 0644);
  if (!set_flag(p.examined, flag, true)) {
    GTEST_SKIP() << "the file system of " << p.folder << " takes no attribute flags";
  }
  std::string path = p.examined;
  p.undo = [path, flag] { set_flag(path, flag, false); };
}

// Gives the row's folder a default ACL (OTHER_USER may read and write what
// is made in it), which a file made there inherits.
void default_acl(Prepared& p) {
  std::string acl = acl_for_other_user();
  if (setxattr(p.folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "the file system of " << p.folder << " takes no ACL";
  }
}

void link_chain(Prepared& p, int links) {
  make_file(p.folder + "/target.report", user_id(), user_group(), 0644);
  std::string next = "target.report";
  for (int i = links; i >= 1; --i) {
    std::string link = "l" + std::to_string(i);
    fs::create_symlink(next, p.folder + "/" + link);
    next = link;
  }
  p.name = p.folder + "/l1";
  p.examined = p.folder + "/target.report";
}

const Row ROWS[] = {
    {"a new name", false, always,
     [](Prepared& p) { p.name = p.examined = p.folder + "/new.report"; }, Outcome::REPLACED},
    {"an own file of mode 0640", false, always,
     [](Prepared& p) { user_file(p, "own.report", 0640); }, Outcome::REPLACED},
    {"an own file with set-user-ID and set-group-ID, 6755", false, always,
     [](Prepared& p) { user_file(p, "setid.report", 06755); }, Outcome::REPLACED},
    {"root over a user's 0640 file", true, needs_root,
     [](Prepared& p) { user_file(p, "users.report", 0640); }, Outcome::REPLACED},
    {"root over a user's 4777 file", true, needs_root,
     [](Prepared& p) { user_file(p, "setuid.report", 04777); }, Outcome::REPLACED},
    {"a user over another user's 0666 file in a shared folder", false, needs_root,
     [](Prepared& p) {
       owned_file(p, "others.report", OTHER_USER, OTHER_USER, 0666);
       shape_folder(p, 0, 0, 0777);
     },
     Outcome::IN_PLACE},
    {"an own file of a group the user is not in", false, needs_root,
     [](Prepared& p) { owned_file(p, "foreign.report", user_id(), FOREIGN_GROUP, 0664); },
     Outcome::IN_PLACE},
    {"an own file of one of the user's other groups", false, needs_root,
     [](Prepared& p) { owned_file(p, "shared.report", user_id(), SHARED_GROUP, 0660); },
     Outcome::REPLACED},
    {"a file with another hard link", false, always,
     [](Prepared& p) {
       user_file(p, "one.report", 0644);
       fs::create_hard_link(p.examined, p.folder + "/two.report");
     },
     Outcome::IN_PLACE},
    {"a file with an ACL entry", false, always,
     [](Prepared& p) {
       user_file(p, "acl.report", 0600);
       std::string acl = acl_for_other_user();
       if (setxattr(p.examined.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) !=
           0) {
         GTEST_SKIP() << "the file system of " << p.folder << " takes no ACL";
       }
     },
     Outcome::IN_PLACE},
    {"a folder with a default ACL, an own file", false, always,
     [](Prepared& p) {
       user_file(p, "own.report", 0640);
       default_acl(p);
     },
     Outcome::REPLACED},
    {"a folder with a default ACL, a new name", false, always,
     [](Prepared& p) {
       p.name = p.examined = p.folder + "/new.report";
       default_acl(p);
     },
     Outcome::REPLACED},
    {"a file with an extended attribute", false, always,
     [](Prepared& p) {
       user_file(p, "xattr.report", 0644);
       if (setxattr(p.examined.c_str(), "user.korvaxen", "kept", 4, 0) != 0) {
         GTEST_SKIP() << "the file system of " << p.folder << " takes no user attributes";
       }
     },
     Outcome::IN_PLACE},
    {"a sticky folder, another user's file", false, needs_root,
     [](Prepared& p) {
       owned_file(p, "others.report", OTHER_USER, OTHER_USER, 0666);
       shape_folder(p, 0, 0, 01777);
     },
     Outcome::IN_PLACE},
    {"a sticky folder, the user's own file", false, always,
     [](Prepared& p) {
       user_file(p, "own.report", 0644);
       shape_folder(p, is_root() ? 0 : user_id(), user_group(), 01777);
     },
     Outcome::REPLACED},
    {"root in a sticky folder over a user's file", true, needs_root,
     [](Prepared& p) {
       user_file(p, "users.report", 0644);
       shape_folder(p, 0, 0, 01777);
     },
     Outcome::IN_PLACE},
    {"a read-only folder, a writable file", false, always,
     [](Prepared& p) {
       user_file(p, "kept.report", 0644);
       shape_folder(p, user_id(), user_group(), 0555);
     },
     Outcome::IN_PLACE},
    {"an immutable folder (EPERM), a writable file", false, needs_root,
     [](Prepared& p) {
       user_file(p, "kept.report", 0644);
       if (!set_flag(p.folder, FS_IMMUTABLE_FL, true)) {
         GTEST_SKIP() << "the file system of " << p.folder << " takes no attribute flags";
       }
       std::string folder = p.folder;
       p.undo = [folder] { set_flag(folder, FS_IMMUTABLE_FL, false); };
     },
     Outcome::IN_PLACE},
    {"a read-only folder, a new name", false, always,
     [](Prepared& p) {
       p.name = p.examined = p.folder + "/new.report";
       shape_folder(p, user_id(), user_group(), 0555);
     },
     Outcome::NOT_OPENED},
    {"a read-only file", false, always, [](Prepared& p) { user_file(p, "ro.report", 0444); },
     Outcome::NOT_OPENED},
    {"an append-only file", false, needs_root, [](Prepared& p) { flagged_file(p, FS_APPEND_FL); },
     Outcome::NOT_OPENED},
    {"an immutable file", false, needs_root, [](Prepared& p) { flagged_file(p, FS_IMMUTABLE_FL); },
     Outcome::NOT_OPENED},
    {"a chain of 40 symbolic links", false, always, [](Prepared& p) { link_chain(p, 40); },
     Outcome::REPLACED},
    {"a chain of 41 symbolic links", false, always, [](Prepared& p) { link_chain(p, 41); },
     Outcome::NOT_OPENED},
    {"a loop of three symbolic links", false, always,
     [](Prepared& p) {
       fs::create_symlink("b", p.folder + "/a");
       fs::create_symlink("c", p.folder + "/b");
       fs::create_symlink("a", p.folder + "/c");
       p.name = p.examined = p.folder + "/b";
     },
     Outcome::NOT_OPENED},
    {"a dangling symbolic link", false, always,
     [](Prepared& p) {
       fs::create_symlink("target.report", p.folder + "/link.report");
       p.name = p.folder + "/link.report";
       p.examined = p.folder + "/target.report";
     },
     Outcome::REPLACED},
    {"a name of NAME_MAX bytes", false, always,
     [](Prepared& p) { user_file(p, std::string(NAME_MAX, 'n'), 0644); }, Outcome::REPLACED},
    {"a name of NAME_MAX + 1 bytes", false, always,
     [](Prepared& p) { p.name = p.examined = p.folder + "/" + std::string(NAME_MAX + 1, 'n'); },
     Outcome::NOT_OPENED},
    {"a path of 4,000 bytes", false, always,
     [](Prepared& p) {
       std::string deep = p.folder;
       while (deep.size() + 1 + NAME_MAX < 4000) {
         deep += "/" + std::string(200, 'd');
         ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
         ASSERT_EQ(chown(deep.c_str(), user_id(), user_group()), 0);
       }
       std::string name(4000 - deep.size() - 1, 'f');
       make_file(deep + "/" + name, user_id(), user_group(), 0644);
       p.name = p.examined = deep + "/" + name;
     },
     Outcome::REPLACED},
    {"an empty name", false, always,
     [](Prepared& p) {
       p.name = "";
       p.examined = p.folder;
     },
     Outcome::NOT_OPENED},
    {"a file with a file mounted on it", true, needs_root,
     [](Prepared& p) {
       user_file(p, "mounted.report", 0644);
       write_file(p.root + "/mounted-over", OLD);
       if (mount((p.root + "/mounted-over").c_str(), p.examined.c_str(), nullptr, MS_BIND,
                 nullptr) != 0) {
         GTEST_SKIP() << "this system lets no file be mounted on another";
       }
       std::string path = p.examined;
       p.undo = [path] { umount(path.c_str()); };
       // What is written in place lands in the file mounted there.
       p.examined = p.root + "/mounted-over";
     },
     Outcome::IN_PLACE},
};

// What a plain create of `path` (mode 0666, umask 022) by `as_user` gives:
// the mode and the attributes that a new name must end with.
FileState plain_create(const std::string& path, bool as_user) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    umask(022);
    if (as_user) become(user_id(), user_group(), {SHARED_GROUP});
    int made = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    _exit(made >= 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(describe_wait_status(status), "exited with 0") << "cannot create " << path;
  FileState state = state_of(path);
  unlink(path.c_str());
  return state;
}

// A failing row shows its title, not its bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.title; }

class ReportFileRuleTest : public ::testing::TestWithParam<Row> {};

// Each row: a prepared file, the run (the capture and that report name, as
// root or as the user), and the outcome: replaced (the report under another
// inode, with the old file's owner, group and mode less set-ID, its ACL and
// attributes none), written in place (the same inode, owner, group, mode,
// ACL and attributes) or not opened (the message, status 3, the file as it
// was); the folder's listing is unchanged apart from a file created.
TEST_P(ReportFileRuleTest, TheRenameHappensOnlyWhereItKeepsWhatTheFileWas) {
  const Row& row = GetParam();
  if (std::optional<std::string> reason = row.cannot_run()) GTEST_SKIP() << *reason;
  TempDir dir;
  Prepared p;
  p.root = dir.path("");
  p.root.pop_back();
  p.folder = p.root + "/folder";
  ASSERT_EQ(chmod(p.root.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(p.folder.c_str(), 0755), 0);
  ASSERT_EQ(chown(p.folder.c_str(), user_id(), user_group()), 0);
  std::string capture = p.root + "/game.cap";
  write_file(capture, read_file(SAMPLE));
  ASSERT_EQ(chmod(capture.c_str(), 0644), 0);
  row.prepare(p);
  if (IsSkipped() || HasFatalFailure()) {
    if (p.undo) p.undo();
    return;
  }

  FileState before = state_of(p.examined);
  std::vector<std::string> names_before = listing(p.folder);
  bool as_user = !row.as_root && is_root();
  // The user may not reach the build folder.
  TempDir bin;
  std::string program = as_user ? reachable_copy(KORVAXEN_BINARY, bin) : KORVAXEN_BINARY;
  ChildProgram run(
      program, {capture, p.name},
      [as_user] {
        umask(022);
        if (as_user) become(user_id(), user_group(), {SHARED_GROUP});
      },
      p.folder);
  int status = run.wait();
  FileState after = state_of(p.examined);
  std::vector<std::string> names_after = listing(p.folder);
  FileState plain;
  if (!before.exists && row.outcome == Outcome::REPLACED) {
    plain = plain_create(p.folder + "/plain.reference", as_user);
  }
  if (p.undo) p.undo();
  chmod(p.folder.c_str(), 0755);  // for the folder's removal

  std::string report = read_file(SAMPLE_REPORT);
  switch (row.outcome) {
    case Outcome::REPLACED:
      EXPECT_EQ(describe_wait_status(status), "exited with 0") << run.output();
      EXPECT_TRUE(same_bytes(report, after.bytes));
      if (before.exists) {
        EXPECT_NE(after.inode, before.inode) << "written in place";
        EXPECT_EQ(after.owner, before.owner);
        EXPECT_EQ(after.group, before.group);
        EXPECT_EQ(after.mode, before.mode & 01777) << std::oct << after.mode;
        EXPECT_TRUE(after.attributes.empty());
      } else {
        // What the folder gives any new file: the umask, or its default ACL.
        EXPECT_EQ(after.owner, as_user ? user_id() : geteuid());
        EXPECT_EQ(after.mode, plain.mode) << std::oct << after.mode;
        EXPECT_EQ(after.attributes, plain.attributes);
      }
      break;
    case Outcome::IN_PLACE:
      EXPECT_EQ(describe_wait_status(status), "exited with 0") << run.output();
      EXPECT_TRUE(same_bytes(report, after.bytes));
      EXPECT_EQ(after.inode, before.inode) << "replaced";
      EXPECT_EQ(after.owner, before.owner);
      EXPECT_EQ(after.group, before.group);
      EXPECT_EQ(after.mode, before.mode) << std::oct << after.mode;
      EXPECT_EQ(after.attributes, before.attributes);
      break;
    case Outcome::NOT_OPENED:
      EXPECT_EQ(describe_wait_status(status), "exited with 3");
      EXPECT_TRUE(same_bytes(cannot_open(p.name), run.output()));
      EXPECT_EQ(after.exists, before.exists);
      EXPECT_EQ(after.inode, before.inode);
      EXPECT_EQ(after.mode, before.mode);
      EXPECT_TRUE(same_bytes(before.bytes, after.bytes));
      break;
  }
  // Nothing else appears or goes: a created file is the one name more.
  if (!before.exists && row.outcome == Outcome::REPLACED) {
    names_before.push_back(p.examined.substr(p.folder.size() + 1));
    std::sort(names_before.begin(), names_before.end());
  }
  EXPECT_EQ(names_after, names_before);
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
  std::string name;
  for (const char* c = info.param.title; *c != '\0'; ++c) {
    bool plain = std::isalnum(static_cast<unsigned char>(*c)) != 0;
    if (plain) {
      name += *c;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, ReportFileRuleTest, ::testing::ValuesIn(ROWS), row_name);

// A capture of `sectors` displays whose report is long: the warp tree of a
// ring of sectors, each warping to the next, runs `sectors` deep, and its
// lines grow with the depth.
std::string ring_capture(int sectors) {
  std::string capture;
  for (int number = 1; number <= sectors; ++number) {
    capture += "Sector: " + std::to_string(number) +
               "\r\nPort: Long Exchange, Class 1 (BBB)\r\nWarps lead to: " +
               std::to_string(number % sectors + 1) + "\r\n\r\n";
  }
  return capture;
}

// A file system without a free inode: no new file can be made, so the
// capture named as its own report (also under a name of NAME_MAX bytes) is
// not opened at all and stays untouched. One with an inode but too little
// room: the report fails as a write, and the capture stays untouched; the
// same in a folder with a default ACL, whose new file inherits an ACL that
// the capture lacks (it is taken off, and the report still goes nowhere but
// the new file), and for a capture with another hard link (rewritten in
// place, so held first in a new file, which runs out of room).
TEST(ReportFileTest, AFullFileSystemLeavesTheCaptureNamedAsItsOwnReportUntouched) {
  if (!is_root()) GTEST_SKIP() << "mounting a file system needs root";
  TempDir dir;
  std::string capture_bytes = ring_capture(1000).substr(0, 40000);
  struct Case {
    const char* options;
    std::vector<std::string> names;
    std::string (*message)(const std::string&);
    bool default_acl = false;
    bool hard_linked = false;  // so written in place, held first in a new file beside it
  } cases[] = {
      // The root folder and the two captures take the three inodes.
      {"size=1m,nr_inodes=3", {"game.cap", std::string(NAME_MAX, 'g')}, cannot_open},
      // The capture takes 40,000 bytes of 64 KiB; its report would take 200,000.
      {"size=64k,nr_inodes=8", {"game.cap"}, cannot_write},
      {"size=64k,nr_inodes=8", {"game.cap"}, cannot_write, true},
      {"size=64k,nr_inodes=8", {"game.cap"}, cannot_write, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options) + (c.default_acl ? ", a default ACL" : "") +
                 (c.hard_linked ? ", hard-linked" : ""));
    std::string mounted = dir.path("mounted");
    ASSERT_EQ(mkdir(mounted.c_str(), 0755), 0);
    if (mount("tmpfs", mounted.c_str(), "tmpfs", 0, c.options) != 0) {
      GTEST_SKIP() << "this system lets no tmpfs be mounted";
    }
    for (const std::string& name : c.names) write_file(mounted + "/" + name, capture_bytes);
    if (c.hard_linked) fs::create_hard_link(mounted + "/game.cap", mounted + "/link.cap");
    if (c.default_acl) {
      std::string acl = acl_for_other_user();
      if (setxattr(mounted.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0) {
        umount(mounted.c_str());
        GTEST_SKIP() << "this system's tmpfs takes no ACL";
      }
    }
    std::vector<std::string> names_before = listing(mounted);
    for (const std::string& name : c.names) {
      std::string path = mounted + "/" + name;
      FileState before = state_of(path);
      ProcessResult result = run_korvaxen_binary({path, path});
      EXPECT_EQ(result.status, 3);
      EXPECT_TRUE(same_bytes(c.message(path), result.output));
      FileState after = state_of(path);
      EXPECT_TRUE(same_bytes(capture_bytes, after.bytes));
      EXPECT_EQ(after.inode, before.inode);
      EXPECT_EQ(after.attributes, before.attributes);
    }
    EXPECT_EQ(listing(mounted), names_before);
    EXPECT_EQ(umount(mounted.c_str()), 0);
    ASSERT_EQ(rmdir(mounted.c_str()), 0);
  }
}

// A capture that is a file mounted from a small tmpfs (as a container's
// volume is), named as its own report: the report is written whole beside
// it, the rename fails (EBUSY), and the copy in place would not fit in the
// tmpfs: "Cannot write output file", the capture untouched, nothing left.
TEST(ReportFileTest, ABindMountedCaptureOnAFullFileSystemIsNotCut) {
  if (!is_root()) GTEST_SKIP() << "mounting a file system needs root";
  TempDir dir;
  std::string capture_bytes = ring_capture(1000).substr(0, 40000);
  std::string small = dir.path("small");
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k,nr_inodes=8") != 0) {
    GTEST_SKIP() << "this system lets no tmpfs be mounted";
  }
  write_file(small + "/volume.cap", capture_bytes);
  std::string folder = dir.path("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string path = folder + "/game.cap";
  write_file(path, "");
  bool bound = mount((small + "/volume.cap").c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
  ProcessResult result;
  if (bound) result = run_korvaxen_binary({path, path});
  std::string after = read_file(small + "/volume.cap");
  std::vector<std::string> names = listing(folder);
  if (bound) umount(path.c_str());
  umount(small.c_str());
  if (!bound) GTEST_SKIP() << "this system lets no file be mounted on another";
  EXPECT_EQ(result.status, 3);
  EXPECT_TRUE(same_bytes(cannot_write(path), result.output));
  EXPECT_TRUE(same_bytes(capture_bytes, after));
  EXPECT_EQ(names, std::vector<std::string>{"game.cap"});
}

// A name that leads to one of the run's own descriptors is written to that
// descriptor as it stands: a standard output appended to (`>>log`) keeps
// what the log held, by every such name; a pipe gets the whole report.
TEST(ReportFileTest, ANameOfAnOpenDescriptorWritesToItAsItStands) {
  std::string report = read_file(SAMPLE_REPORT);
  TempDir dir;
  std::string log = dir.path("log.txt");
  const char* names[] = {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/dev/stderr"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    write_file(log, "what the log held\n");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      int appended = open(log.c_str(), O_WRONLY | O_APPEND);
      int target = std::string(name) == "/dev/stderr" ? STDERR_FILENO : STDOUT_FILENO;
      if (appended < 0 || dup2(appended, target) < 0) _exit(125);
      execl(KORVAXEN_BINARY, KORVAXEN_BINARY, SAMPLE.c_str(), name, static_cast<char*>(nullptr));
      _exit(126);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(describe_wait_status(status), "exited with 0");
    EXPECT_TRUE(same_bytes("what the log held\n" + report, read_file(log)));
    EXPECT_EQ(listing(dir.path("")), std::vector<std::string>{"log.txt"});
  }

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (dup2(ends[1], STDOUT_FILENO) < 0) _exit(125);
    close(ends[0]);
    execl(KORVAXEN_BINARY, KORVAXEN_BINARY, SAMPLE.c_str(), "/dev/stdout",
          static_cast<char*>(nullptr));
    _exit(126);
  }
  close(ends[1]);
  std::string piped;
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
    piped.append(buffer, static_cast<std::size_t>(got));
  }
  close(ends[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(describe_wait_status(status), "exited with 0");
  EXPECT_TRUE(same_bytes(report, piped));
  // A descriptor that is closed, or open for reading only, is no place for
  // a report.
  // (4294967297 is 1 more than what 32 bits hold.)
  for (const char* name : {"/dev/fd/9", "/dev/stdin", "/dev/fd/4294967297"}) {
    ProcessResult result = run_korvaxen_binary({SAMPLE, name});
    EXPECT_EQ(result.status, 3) << name;
    EXPECT_TRUE(same_bytes(cannot_open(name), result.output)) << name;
  }
}

// The signals that a run must end by, as a test sends them.
std::vector<int> ending_signals() {
  std::vector<int> signals = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,  SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE, SIGABRT, SIGRTMIN, SIGRTMAX};
  // The sanitizers' runtimes take the faults for their own reports.
  if (!SANITIZED) signals.insert(signals.end(), {SIGSEGV, SIGBUS});
  return signals;
}

// Every signal at its default action, whatever the process that started
// the tests ignores (a background job ignores SIGINT and SIGQUIT), no core
// file, and `ignored` ignored, as nohup ignores SIGHUP.
void default_signals(int ignored = 0) {
  for (int signal = 1; signal < NSIG; ++signal) std::signal(signal, SIG_DFL);
  if (ignored != 0) std::signal(ignored, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

// Waits until `ready` holds: what the run `pid` does, looked at again and
// again, never a time. False as soon as the run has ended without it (and,
// for a run that hangs, after a minute's worth of looks at the least).
bool wait_for(pid_t pid, const std::function<bool()>& ready) {
  for (long look = 0; look < 1000000; ++look) {
    if (ready()) return true;
    if (has_ended(pid)) return ready();
    usleep(50);
  }
  return false;
}

// The state letters of every thread of `pid` (R, S, T, Z...), as /proc
// tells them; empty once it has gone.
std::string thread_states(pid_t pid) {
  std::string states;
  std::error_code error;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  // Threads end while they are looked at: no step may raise.
  for (auto task = fs::directory_iterator(tasks, error); task != fs::directory_iterator();
       task.increment(error)) {
    std::string stat = read_proc_file(task->path().string() + "/stat");
    std::size_t end = stat.rfind(')');
    if (end != std::string::npos && end + 2 < stat.size()) states += stat[end + 2];
  }
  return states;
}

// Stops `pid` with SIGSTOP and waits until every thread of it is stopped.
// False when it ended first.
bool stop(pid_t pid) {
  if (kill(pid, SIGSTOP) != 0) return false;
  std::string states;
  wait_for(pid, [&] {
    states = thread_states(pid);
    return states.find_first_not_of("tT") == std::string::npos ||
           states.find_first_of("ZX") != std::string::npos;
  });
  return !states.empty() && states.find_first_not_of("tT") == std::string::npos;
}

// True while `signal` is pending for the process `pid` (sent, not yet
// taken), as /proc tells it.
bool pending(pid_t pid, int signal) {
  std::string status = read_proc_file("/proc/" + std::to_string(pid) + "/status");
  for (const char* field : {"\nShdPnd:", "\nSigPnd:"}) {
    std::size_t at = status.find(field);
    if (at == std::string::npos) continue;
    unsigned long long mask = std::strtoull(status.c_str() + at + std::strlen(field), nullptr, 16);
    if ((mask >> (signal - 1)) & 1) return true;
  }
  return false;
}

// The `.korvaxen-` files in `folder`.
std::vector<std::string> new_files_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& name : listing(folder)) {
    if (name.starts_with(".korvaxen-")) names.push_back(name);
  }
  return names;
}

std::uintmax_t size_of(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<std::uintmax_t>(status.st_size) : 0;
}

// A capture whose report (some 60 MB) takes a while to write, and the size
// of that report.
struct LongReport {
  std::string capture = ring_capture(40000);
  std::uintmax_t report_size = 0;
  LongReport() {
    TempDir dir;
    write_file(dir.path("reference.cap"), capture);
    EXPECT_EQ(run_korvaxen_binary({dir.path("reference.cap"), dir.path("reference.cap")}).status,
              0);
    report_size = size_of(dir.path("reference.cap"));
  }
};

const LongReport& long_report() {
  static const LongReport report;
  return report;
}

// Every signal that ends a run by default, sent while the report replaces
// the capture (the run stopped once its new file exists, then let go): the
// run ends by that signal, the capture is whole and nothing else is left.
// The same with SIGHUP ignored when the run began, as under nohup: the run
// completes.
TEST(ReportFileTest, EverySignalThatEndsARunLeavesTheOldFileWholeAndNothingElse) {
  const LongReport& report = long_report();
  TempDir dir;
  std::string folder = dir.path("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string path = folder + "/game.cap";
  std::vector<int> signals = ending_signals();
  signals.push_back(0);  // SIGHUP, ignored
  for (int signal : signals) {
    int sent = signal == 0 ? SIGHUP : signal;
    SCOPED_TRACE(std::string(strsignal(sent)) + (signal == 0 ? ", ignored at start" : ""));
    write_file(path, report.capture);
    ChildProgram run(KORVAXEN_BINARY, {path, path},
                     [signal] { default_signals(signal == 0 ? SIGHUP : 0); });
    ASSERT_TRUE(wait_for(run.pid(), [&] { return !new_files_in(folder).empty(); }))
        << "no new file";
    // Stopped with its new file there: the report is not in place yet. (A
    // run that ended before the stop came completed.)
    bool during = stop(run.pid()) && !new_files_in(folder).empty();
    kill(run.pid(), sent);
    kill(run.pid(), SIGCONT);
    int status = run.wait();
    std::string after = read_file(path);
    if (signal == 0 || !during) {
      EXPECT_EQ(describe_wait_status(status), "exited with 0");
      EXPECT_EQ(after.size(), report.report_size) << "not the complete report";
    } else {
      EXPECT_EQ(describe_wait_status(status), describe_wait_status(sent));
      EXPECT_TRUE(after == report.capture) << "not the capture: " << after.size() << " bytes";
    }
    EXPECT_EQ(listing(folder), std::vector<std::string>{"game.cap"});
  }
}

// A capture with another hard link, named as its own report, is rewritten
// in place: the report is written whole into a new file first, then copied
// in. Two signals during the copy (the second once the first has been
// taken) wait for it: the capture holds the whole report, nothing else is
// left, and the run ends by the signal. So do two of a fault's signals that
// a process sends (only the processor's own faults cannot wait). (A copy
// that ended before the second signal ends the run by it all the same.)
TEST(ReportFileTest, TwoSignalsDuringACopyInPlaceWaitForTheWholeReport) {
  const LongReport& report = long_report();
  TempDir dir;
  std::string folder = dir.path("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  std::string path = folder + "/game.cap";
  std::vector<int> signals = {SIGTERM};
  // The sanitizers' runtimes take the faults for their own reports.
  if (!SANITIZED) signals.push_back(SIGSEGV);
  for (int signal : signals) {
    SCOPED_TRACE(strsignal(signal));
    int mid_copy = 0;
    for (int round = 0; round < 5 && mid_copy == 0; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      write_file(path, report.capture);
      std::filesystem::create_hard_link(path, folder + "/link.cap");
      ChildProgram run(KORVAXEN_BINARY, {path, path}, [] { default_signals(); });
      // The copy has begun when the capture is emptied or changes size.
      std::uintmax_t before = report.capture.size();
      ASSERT_TRUE(wait_for(run.pid(), [&] { return size_of(path) != before; }))
          << "the capture never changed";
      // A run that ends before a stop comes has copied the whole report.
      bool stopped = stop(run.pid());
      if (stopped) {
        kill(run.pid(), signal);
        kill(run.pid(), SIGCONT);
        // The first is taken before the second is sent.
        ASSERT_TRUE(wait_for(run.pid(), [&] { return !pending(run.pid(), signal); }));
        if (stop(run.pid())) {
          if (size_of(path) < report.report_size && !new_files_in(folder).empty()) ++mid_copy;
          kill(run.pid(), signal);
          kill(run.pid(), SIGCONT);
        }
      }
      EXPECT_EQ(describe_wait_status(run.wait()), describe_wait_status(stopped ? signal : 0));
      EXPECT_EQ(size_of(path), report.report_size) << "not the whole report";
      EXPECT_EQ(read_file(path), read_file(folder + "/link.cap"));
      EXPECT_EQ(listing(folder), (std::vector<std::string>{"game.cap", "link.cap"}));
      std::filesystem::remove(folder + "/link.cap");
    }
    EXPECT_GT(mid_copy, 0) << "no second signal came during a copy";
  }
}

// Under a file size limit the report fails as a write does (SIGXFSZ is
// ignored): the message, status 3, the old report whole, no new file left.
TEST(ReportFileTest, AReportOverTheFileSizeLimitFailsAsAWrite) {
  TempDir dir;
  std::string capture = dir.path("game.cap");
  write_file(capture, ring_capture(3000));
  std::string report = dir.path("game.report");
  write_file(report, OLD);
  ChildProgram run(KORVAXEN_BINARY, {capture, report}, [] {
    default_signals();
    rlimit limit{100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  int status = run.wait();
  EXPECT_EQ(describe_wait_status(status), "exited with 3");
  EXPECT_TRUE(same_bytes(cannot_write(report), run.output()));
  EXPECT_EQ(read_file(report), OLD);
  EXPECT_EQ(listing(dir.path("")), (std::vector<std::string>{"game.cap", "game.report"}));
}

// Descriptors 0, 1 and 2 closed when the run starts: the report still goes
// to its own file, and a report to the closed standard output fails as a
// write to it fails.
TEST(ReportFileTest, ClosedStandardDescriptorsAreNotTakenByTheReport) {
  std::string expected = read_file(SAMPLE_REPORT);
  const std::vector<int> closed_sets[] = {{0}, {1}, {2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closed_sets) {
    SCOPED_TRACE("closed: " + std::to_string(closed.size()) + " from " + std::to_string(closed[0]));
    TempDir dir;
    ChildProgram run(KORVAXEN_BINARY, {SAMPLE, dir.path("out.report")}, [&closed] {
      for (int descriptor : closed) close(descriptor);
    });
    EXPECT_EQ(describe_wait_status(run.wait()), "exited with 0");
    EXPECT_TRUE(same_bytes(expected, read_file(dir.path("out.report"))));
    EXPECT_EQ(listing(dir.path("")), std::vector<std::string>{"out.report"});
  }
  ChildProgram console(KORVAXEN_BINARY, {SAMPLE}, [] { close(STDOUT_FILENO); });
  EXPECT_EQ(describe_wait_status(console.wait()), "exited with 3");
}

}  // namespace
#endif
