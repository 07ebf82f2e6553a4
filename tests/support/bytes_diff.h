// Byte-exact comparison of reports with a readable diff on failure.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

// Success when the two are the same bytes; otherwise the first line that
// differs, both versions with control bytes made visible, and the lines
// around it.
::testing::AssertionResult same_bytes(std::string_view expected, std::string_view actual);

std::string read_file(const std::string& path);
void write_file(const std::string& path, std::string_view bytes);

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
};

// Runs the korvaxen binary with `args` (not including the program name),
// its standard output taken to `stdout_path` when given, otherwise captured.
ProcessResult run_korvaxen_binary(const std::vector<std::string>& args,
                                  const std::string& stdout_path = "");
