// A report file replaces the file of its name only once it is complete: the
// cases of a name (new, existing, a symbolic link, a hard link, a device, a
// name as long as the system allows), and what is left when the writing
// fails or is abandoned. tests/app/report_file_test.cpp runs the whole rule,
// as root and as another user, through the program.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bytes_diff.h"

namespace {

namespace fs = std::filesystem;

// Writes `bytes` to `path` through an OutputFile and commits it.
bool write_and_commit(const std::string& path, std::string_view bytes) {
  std::optional<platform::OutputFile> file = platform::OutputFile::open(path);
  if (!file) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), file->stream());
  return file->commit();
}

}  // namespace

#if defined(_WIN32)
#include <windows.h>

namespace {

// Windows: a new name and an existing file are replaced (ReplaceFileA), a
// file with another hard link is written in place, a read-only file is not
// opened and stays as it was, and an abandoned report leaves the old file
// and no new one.
TEST(OutputFileTest, WindowsReplacesOnlyWhatARenameKeeps) {
  TempDir dir;
  ASSERT_TRUE(write_and_commit(dir.path("new.txt"), "report\n"));
  EXPECT_EQ(read_file(dir.path("new.txt")), "report\r\n");
  ASSERT_TRUE(write_and_commit(dir.path("new.txt"), "again\n"));
  EXPECT_EQ(read_file(dir.path("new.txt")), "again\r\n");

  write_file(dir.path("one.txt"), "old");
  ASSERT_TRUE(CreateHardLinkA(dir.path("two.txt").c_str(), dir.path("one.txt").c_str(), nullptr));
  {
    std::optional<platform::OutputFile> file = platform::OutputFile::open(dir.path("one.txt"));
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(file->in_place());
    std::fputs("linked\n", file->stream());
    EXPECT_TRUE(file->commit());
  }
  EXPECT_EQ(read_file(dir.path("two.txt")), "linked\r\n");

  write_file(dir.path("kept.txt"), "old");
  ASSERT_TRUE(SetFileAttributesA(dir.path("kept.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(platform::OutputFile::open(dir.path("kept.txt")).has_value());
  EXPECT_EQ(read_file(dir.path("kept.txt")), "old");
  SetFileAttributesA(dir.path("kept.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  {
    std::optional<platform::OutputFile> file = platform::OutputFile::open(dir.path("kept.txt"));
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(file->in_place());
    std::fputs("half a rep", file->stream());
  }
  EXPECT_EQ(read_file(dir.path("kept.txt")), "old");
  EXPECT_FALSE(platform::OutputFile::open("").has_value());
  EXPECT_EQ(names_in(dir.path("")),
            (std::vector<std::string>{"kept.txt", "new.txt", "one.txt", "two.txt"}));
}

}  // namespace
#endif

// Modes, links, devices and a limit on a file's size are the cases of POSIX
// systems.
#if KORVAXEN_POSIX_TESTS
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "support/child_program.h"

namespace {

namespace fs = std::filesystem;

unsigned mode_of(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

TEST(OutputFileTest, TheReportTakesThePlaceOfItsNameKeepingWhatTheNameWas) {
  struct Case {
    const char* name;
    // Sets up the folder and returns the name to write to.
    std::string (*prepare)(const TempDir&);
    std::vector<std::string> report;  // the files that hold the report afterwards
    std::vector<std::string> names;   // every name in the folder afterwards
    unsigned mode;                    // of the first report file; 0: not checked
  };
  const Case cases[] = {
      {"a new file",
       [](const TempDir& d) { return d.path("new.txt"); },
       {"new.txt"},
       {"new.txt"},
       0},
      {"an existing file keeps its permission bits",
       [](const TempDir& d) {
         write_file(d.path("old.txt"), "old");
         chmod(d.path("old.txt").c_str(), 0640);
         return d.path("old.txt");
       },
       {"old.txt"},
       {"old.txt"},
       0640},
      {"a symbolic link stays, the file it leads to is replaced",
       [](const TempDir& d) {
         write_file(d.path("target.txt"), "old");
         fs::create_symlink("target.txt", d.path("link.txt"));
         return d.path("link.txt");
       },
       {"target.txt"},
       {"link.txt", "target.txt"},
       0},
      {"a file with another hard link is written in place, for both names",
       [](const TempDir& d) {
         write_file(d.path("one.txt"), "old");
         fs::create_hard_link(d.path("one.txt"), d.path("two.txt"));
         return d.path("one.txt");
       },
       {"one.txt", "two.txt"},
       {"one.txt", "two.txt"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    std::string path = c.prepare(folder);
    ASSERT_TRUE(write_and_commit(path, "report\n"));
    for (const std::string& name : c.report) {
      EXPECT_EQ(read_file(folder.path(name)), "report\n") << name;
    }
    if (c.mode != 0) {
      EXPECT_EQ(mode_of(folder.path(c.report[0])), c.mode);
    }
    EXPECT_EQ(names_in(folder.path("")), c.names) << "a file was left behind or lost";
    if (fs::is_symlink(path)) {
      EXPECT_EQ(fs::read_symlink(path), "target.txt");
    }
  }
}

// A special file is written in place; a name as long as the system allows
// is replaced all the same, since the new file beside it has a short name of
// its own, made for this process alone.
TEST(OutputFileTest, ASpecialFileIsWrittenInPlaceAndALongNameReplaced) {
  std::optional<platform::OutputFile> device = platform::OutputFile::open("/dev/null");
  ASSERT_TRUE(device.has_value());
  EXPECT_TRUE(device->in_place());
  EXPECT_TRUE(device->commit());

  TempDir dir;
  std::string longest(NAME_MAX, 'n');
  write_file(dir.path(longest), "old");
  chmod(dir.path(longest).c_str(), 0640);
  {
    std::optional<platform::OutputFile> file = platform::OutputFile::open(dir.path(longest));
    ASSERT_TRUE(file.has_value());
    EXPECT_FALSE(file->in_place());
    std::vector<std::string> names = names_in(dir.path(""));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].size(), 16u) << names[0];
    EXPECT_EQ(names[0].substr(0, 10), ".korvaxen-");
    EXPECT_EQ(mode_of(dir.path(names[0])), 0640u) << "wider than the file it replaces";
    std::fputs("report\n", file->stream());
    ASSERT_TRUE(file->commit());
  }
  EXPECT_EQ(read_file(dir.path(longest)), "report\n");
  EXPECT_EQ(names_in(dir.path("")), std::vector<std::string>{longest});
  // A file in a missing folder can be opened neither way.
  EXPECT_FALSE(platform::OutputFile::open(dir.path("no/such/folder/report.txt")).has_value());
}

// An OutputFile given up without a commit (a report that failed) leaves the
// old file as it was and no new file.
TEST(OutputFileTest, AFailedReportLeavesTheOldFileAndNoNewOne) {
  TempDir dir;
  write_file(dir.path("report.txt"), "old report\n");
  {
    std::optional<platform::OutputFile> file = platform::OutputFile::open(dir.path("report.txt"));
    ASSERT_TRUE(file.has_value());
    std::fputs("half a rep", file->stream());
  }
  EXPECT_EQ(read_file(dir.path("report.txt")), "old report\n");
  EXPECT_EQ(names_in(dir.path("")), std::vector<std::string>{"report.txt"});
}

// A file system that fills up: writes beyond a file size limit fail, as on a
// full disk. The commit fails, the old report stays whole, no new file stays.
TEST(OutputFileTest, AWriteThatFailsOnAFullDiskLeavesTheOldReportWhole) {
  TempDir dir;
  std::string old(100000, 'o');
  write_file(dir.path("report.txt"), old);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{50000, 50000};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::optional<platform::OutputFile> file = platform::OutputFile::open(dir.path("report.txt"));
    if (!file) _exit(2);
    std::string report(200000, 'r');
    std::fwrite(report.data(), 1, report.size(), file->stream());
    _exit(file->commit() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the commit of a cut file succeeded";
  EXPECT_EQ(read_file(dir.path("report.txt")), old);
  EXPECT_EQ(names_in(dir.path("")), std::vector<std::string>{"report.txt"});
}

// Where a report written in place is held until it is whole: a new file in
// its folder, a file in $TMPDIR when the folder takes none, memory when
// neither can be had. Until the commit the old file is untouched and the
// report is nowhere else; afterwards the old file (by both its names) holds
// it and nothing is left. The child that writes stops itself between its
// last write and the commit, for the test to look.
TEST(OutputFileTest, AReportWrittenInPlaceIsHeldWholeBeforeTheOldFileIsTouched) {
  struct Case {
    const char* name;
    bool folder_read_only;
    bool temporary_exists;
    const char* held_in;  // "folder", "temporary" or "memory"
    // As a capture replaced by its own report is: flushed to the disk once
    // it is copied in, which a report held in memory is too.
    platform::OutputFile::Flush flush = platform::OutputFile::Flush::ORDINARY;
  };
  const Case cases[] = {
      {"a new file in the folder", false, true, "folder"},
      {"a file in TMPDIR, the folder taking none", true, true, "temporary"},
      {"memory, no file to be had", true, false, "memory"},
      {"a new file in the folder, flushed to the disk", false, true, "folder",
       platform::OutputFile::Flush::TO_DISK},
      {"memory, no file to be had, flushed to the disk", true, false, "memory",
       platform::OutputFile::Flush::TO_DISK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string folder = dir.path("folder");
    std::string temporary = dir.path("temporary");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(temporary.c_str(), 0777), 0);
    chmod(folder.c_str(), 0777);
    chmod(temporary.c_str(), 0777);
    chmod(dir.path("").c_str(), 0755);
    std::string path = folder + "/one.txt";
    write_file(path, "old");
    chmod(path.c_str(), 0666);
    fs::create_hard_link(path, folder + "/two.txt");
    if (c.folder_read_only) chmod(folder.c_str(), 0555);
    std::string tmpdir = c.temporary_exists ? temporary : dir.path("missing");
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      // Root writes in any folder: the test takes a user's identity.
      if (geteuid() == 0) become(4242, 4242);
      setenv("TMPDIR", tmpdir.c_str(), 1);
      std::optional<platform::OutputFile> file =
          platform::OutputFile::open(path, platform::OutputFile::Mode::TEXT, c.flush);
      if (!file || file->way() != platform::OutputFile::Way::STAGED) _exit(2);
      std::fputs("report\n", file->stream());
      std::fflush(file->stream());
      raise(SIGSTOP);
      _exit(file->commit() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << describe_wait_status(status);
    EXPECT_EQ(read_file(path), "old");
    std::string held = std::string(c.held_in);
    std::vector<std::string> in_folder = names_in(folder);
    std::vector<std::string> in_temporary = names_in(temporary);
    EXPECT_EQ(in_folder.size(), held == "folder" ? 3u : 2u);
    EXPECT_EQ(in_temporary.size(), held == "temporary" ? 1u : 0u);
    for (const std::string& name : held == "folder" ? in_folder : in_temporary) {
      if (name.starts_with(".korvaxen-")) {
        std::string staged = (held == "folder" ? folder : temporary) + "/" + name;
        EXPECT_EQ(read_file(staged), "report\n");
        EXPECT_EQ(mode_of(staged), 0600u) << "the report is this process's alone until copied";
      }
    }
    kill(pid, SIGCONT);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(describe_wait_status(status), "exited with 0");
    EXPECT_EQ(read_file(folder + "/two.txt"), "report\n");
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_TRUE(names_in(temporary).empty());
    chmod(folder.c_str(), 0755);
  }
}

// A report held in memory (its folder takes no new file, $TMPDIR is
// missing) that a limit of a file's size would cut while it is copied in:
// the commit fails before the old file is touched.
TEST(OutputFileTest, AReportInMemoryOverTheFileSizeLimitLeavesTheOldFileWhole) {
  TempDir dir;
  std::string folder = dir.path("folder");
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  chmod(folder.c_str(), 0777);
  chmod(dir.path("").c_str(), 0755);
  std::string path = folder + "/one.txt";
  write_file(path, "old");
  chmod(path.c_str(), 0666);
  fs::create_hard_link(path, folder + "/two.txt");
  chmod(folder.c_str(), 0555);
  std::string missing = dir.path("missing");
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0) become(4242, 4242);
    setenv("TMPDIR", missing.c_str(), 1);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::optional<platform::OutputFile> file = platform::OutputFile::open(path);
    if (!file || file->way() != platform::OutputFile::Way::STAGED) _exit(2);
    std::string report(5000, 'r');
    std::fwrite(report.data(), 1, report.size(), file->stream());
    _exit(file->commit() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(describe_wait_status(status), "exited with 1") << "the commit of a cut file succeeded";
  EXPECT_EQ(read_file(path), "old");
  chmod(folder.c_str(), 0755);
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"one.txt", "two.txt"}));
}

// Once a copy in place is done, a signal that ends a process ends it again
// at once.
TEST(OutputFileTest, AfterACopyInPlaceASignalEndsTheProcessAgain) {
  TempDir dir;
  write_file(dir.path("one.txt"), "old");
  fs::create_hard_link(dir.path("one.txt"), dir.path("two.txt"));
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    std::signal(SIGTERM, SIG_DFL);
    std::optional<platform::OutputFile> file = platform::OutputFile::open(dir.path("one.txt"));
    if (!file || file->way() != platform::OutputFile::Way::STAGED) _exit(2);
    std::fputs("report\n", file->stream());
    if (!file->commit()) _exit(1);
    raise(SIGTERM);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(describe_wait_status(status), describe_wait_status(SIGTERM));
  EXPECT_EQ(read_file(dir.path("two.txt")), "report\n");
}

}  // namespace
#endif
