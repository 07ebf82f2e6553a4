// Byte-exact comparison of reports with a readable diff on failure, and the
// program run as a process, on POSIX systems and on Windows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

// The tests that drive the program through calls only POSIX systems have
// (fork, forkpty, mkfifo, fopencookie) sit in `#if KORVAXEN_POSIX_TESTS`
// regions of their files, one region per file; the Windows build compiles
// them out and runs its own counterparts instead (doc/windows.md).
#if defined(_WIN32)
#define KORVAXEN_POSIX_TESTS 0
#else
#define KORVAXEN_POSIX_TESTS 1
#endif

// Success when the two are the same bytes; otherwise the first line that
// differs, both versions with control bytes made visible, and the lines
// around it.
::testing::AssertionResult same_bytes(std::string_view expected, std::string_view actual);

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);

// The names in `folder`, sorted: a file that a run left behind shows here.
std::vector<std::string> names_in(const std::string& folder);

// The bytes that `text`, written with line feeds, becomes in a file or on a
// pipe that the program writes: on Windows, whose text mode turns each line
// feed into CR LF, every LF becomes CR LF (a CR before a line feed comes out
// as CR CR LF); elsewhere the same bytes.
std::string as_written(std::string_view text);

// The inverse of as_written: the text that the program's output `written`
// holds. On Windows each CR LF becomes LF again, and a line feed without its
// CR fails the calling test (that output was not written in text mode).
std::string as_text(std::string_view written);

// A fresh empty folder under the system's temporary folder, removed with the
// object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path(std::string_view name) const;

 private:
  std::string root_;
};

struct ProcessResult {
  int status = -1;     // exit status, or -1 when the process did not exit
  std::string output;  // what it wrote on its standard output
  std::string errors;  // what it wrote on its standard error
};

// Runs the program file `program` with `args` (not including the program
// name), its standard input empty, its standard output taken to
// `stdout_path` when given, otherwise captured, and its standard error
// captured apart. The arguments reach the program as given, blanks and
// quotes included.
ProcessResult run_binary(const std::string& program, const std::vector<std::string>& args,
                         const std::string& stdout_path = "");

// run_binary of the korvaxen binary.
ProcessResult run_korvaxen_binary(const std::vector<std::string>& args,
                                  const std::string& stdout_path = "");

#if defined(_WIN32)
// Runs the korvaxen binary with `args` on the console of this process, which
// it shares with it, and returns its exit status (-1 when it did not start).
int run_korvaxen_binary_on_this_console(const std::vector<std::string>& args);
#endif
