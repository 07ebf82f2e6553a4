#include "support/bytes_diff.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/store_helpers.h"

extern char** environ;

namespace {
std::vector<std::string_view> split_lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::size_t take = end == std::string_view::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(0, take));
    bytes.remove_prefix(take);
  }
  return lines;
}
}  // namespace

::testing::AssertionResult same_bytes(std::string_view expected, std::string_view actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  auto want = split_lines(expected);
  auto got = split_lines(actual);
  std::size_t line = 0;
  while (line < want.size() && line < got.size() && want[line] == got[line]) ++line;
  std::ostringstream out;
  out << "reports differ (expected " << expected.size() << " bytes, got " << actual.size()
      << ") first at line " << line + 1 << ":\n";
  std::size_t from = line >= 3 ? line - 3 : 0;
  for (std::size_t i = from; i < line; ++i) out << "    " << visible(want[i]) << '\n';
  for (std::size_t i = line; i < std::min(want.size(), line + 3); ++i) {
    out << "  - " << visible(want[i]) << '\n';
  }
  for (std::size_t i = line; i < std::min(got.size(), line + 3); ++i) {
    out << "  + " << visible(got[i]) << '\n';
  }
  if (line >= want.size()) out << "  - (end of expected report)\n";
  if (line >= got.size()) out << "  + (end of actual report)\n";
  return ::testing::AssertionFailure() << out.str();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvaxen-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
  root_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TempDir::path(std::string_view name) const { return root_ + "/" + std::string(name); }

ProcessResult run_korvaxen_binary(const std::vector<std::string>& args,
                                  const std::string& stdout_path) {
  TempDir scratch;
  std::string output_path = stdout_path.empty() ? scratch.path("stdout") : stdout_path;
  std::vector<std::string> words = {KORVAXEN_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ProcessResult result;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  } else {
    ADD_FAILURE() << "cannot start " << argv[0];
  }
  posix_spawn_file_actions_destroy(&actions);
  if (stdout_path.empty()) result.output = read_file(output_path);
  return result;
}
