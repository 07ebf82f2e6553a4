/*
 * Gives tests a byte comparison with a short line diff, whole-file reads and writes, temporary
 * folders, and programs run to their end as child processes. A run builds the argument list,
 * points the child's standard streams at files, waits for the child, and then reads those files
 * back into a ProcessResult before its scratch folder is removed. Process creation, folder
 * creation and line ending conversion have separate Windows and POSIX forms behind the same
 * declarations. A file that cannot be opened or a program that cannot be started is recorded as a
 * non-fatal test failure, so the calling test goes on.
 */
#include "support/bytes_diff.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "support/store_helpers.h"

#if !defined(_WIN32)
// POSIX leaves this declaration to the program; run_binary passes it on so that the child gets the
// environment of the tests.
extern char** environ;
#endif

namespace {

// The korvaxen binary's path, made absolute when the test program starts,
// while the working folder is still the one it started in: on Windows a name
// without a drive is taken on the drive of the working folder, which a test
// may change.
const std::string KORVAXEN_PROGRAM = std::filesystem::absolute(KORVAXEN_BINARY).string();

}  // namespace

namespace {
// Each piece keeps its line feed, so a last line without one differs from the same line with one:
// "a\n\nb" gives "a\n", "\n" and "b", and empty input gives no lines. The pieces are views into
// `bytes`, which must outlive them.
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
  // When one text is a prefix of the other in whole lines, its side has nothing left to print, so
  // its end is marked instead. Expected "a\nb\n" against actual "a\n" shows "- b\n" and then the
  // end of the actual report.
  if (line >= want.size()) out << "  - (end of expected report)\n";
  if (line >= got.size()) out << "  + (end of actual report)\n";
  return ::testing::AssertionFailure() << out.str();
}

// Binary mode keeps CR LF and other bytes as they are on disk. A file that cannot be opened fails
// the test and reads as an empty string.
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

// The order in which a directory is iterated is unspecified, so the sort is what makes the result
// comparable with a fixed list. Subfolders are listed by name but not entered; a folder that
// cannot be opened throws.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

#if defined(_WIN32)

std::string as_written(std::string_view text) {
  std::string written;
  written.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') written += '\r';
    written += c;
  }
  return written;
}

// Drops a CR only when a line feed comes right after it, so "\r\r\n" becomes "\r\n", which is what
// as_written made it from. A CR elsewhere is kept, and a bare line feed is kept too, after failing
// the test.
std::string as_text(std::string_view written) {
  std::string text;
  text.reserve(written.size());
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n') continue;
    if (written[i] == '\n' && (i == 0 || written[i - 1] != '\r')) {
      ADD_FAILURE() << "a line feed without its CR at byte " << i;
    }
    text += written[i];
  }
  return text;
}

#else

std::string as_written(std::string_view text) { return std::string(text); }
std::string as_text(std::string_view written) { return std::string(written); }

#endif

#if defined(_WIN32)

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  // An empty root_ means that no folder has been made yet, which ends the loop at the first
  // success. A name already taken, or an error, costs one of the 100 attempts.
  for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
    auto candidate = std::filesystem::temp_directory_path() /
                     ("korvaxen-test-" + std::to_string(random() % 1000000000));
    std::error_code error;
    // create_directory is false when the folder was there already: not ours.
    if (std::filesystem::create_directory(candidate, error)) root_ = candidate.string();
  }
  if (root_.empty()) ADD_FAILURE() << "cannot make a temporary folder";
}

#else

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvaxen-test-XXXXXX").string();
  // mkdtemp replaces the X's in place and creates the folder in the same step, so it needs a
  // writable buffer, and root_ can take the name only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
  root_ = pattern;
}

#endif

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TempDir::path(std::string_view name) const { return root_ + "/" + std::string(name); }

#if defined(_WIN32)

namespace {

// `word` quoted so that the C runtime's command line parser gives it back
// as it is: backslashes are doubled only before a quote.
std::string quoted(const std::string& word) {
  // A word without blanks or quotes needs no quoting, even with backslashes in it. An empty word
  // must become "" or it would vanish from the command line.
  if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) return word;
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows how to write them. Before a quote,
    // n of them become 2n + 1, the last one escaping the quote: one backslash and a quote come out
    // as three backslashes and a quote. Before other characters they stay n.
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes stand before the closing quote, so they are doubled; otherwise the last
  // one would escape that quote and the word would run on into the next.
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

// Starts `program` with `args` and the given standard handles (all null:
// those of this process's console) and returns its exit status.
int run_program(const std::string& program, const std::vector<std::string>& args, HANDLE input,
                HANDLE output, HANDLE errors) {
  std::string command_line = quoted(program);
  for (const std::string& arg : args) {
    command_line += ' ';
    command_line += quoted(arg);
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  // The output handle alone decides whether the streams are redirected, so callers pass either all
  // three handles or none. The same flag turns on handle inheritance, without which the child
  // could not use them.
  bool redirected = output != nullptr;
  if (redirected) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = errors;
  }
  PROCESS_INFORMATION process{};
  // With no separate program name, Windows takes the program from the first word of the command
  // line, so a path with blanks depends on quoted().
  if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, redirected, 0, nullptr,
                      nullptr, &startup, &process)) {
    ADD_FAILURE() << "cannot start " << command_line;
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  // The exit code is read through the process handle, so this comes after the wait and before the
  // handles are closed.
  DWORD code = 0;
  int status = GetExitCodeProcess(process.hProcess, &code) ? static_cast<int>(code) : -1;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

}  // namespace

ProcessResult run_binary(const std::string& program, const std::vector<std::string>& args,
                         const std::string& stdout_path) {
  TempDir scratch;
  std::string output_path = stdout_path.empty() ? scratch.path("stdout") : stdout_path;
  std::string errors_path = scratch.path("stderr");
  // TRUE marks the handles opened with this as inheritable; run_program's child could not use them
  // as its standard streams otherwise.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, nullptr);
  auto create = [&](const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE output = create(output_path);
  HANDLE errors = create(errors_path);
  ProcessResult result;
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
      errors == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot open the standard streams for " << output_path;
  } else {
    result.status = run_program(program, args, input, output, errors);
  }
  // The handles are closed on the failure path too, and before `scratch` is destroyed: they were
  // opened without delete sharing, so an open one would keep its file from being removed.
  for (HANDLE handle : {input, output, errors}) {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  if (stdout_path.empty()) result.output = read_file(output_path);
  result.errors = read_file(errors_path);
  return result;
}

int run_korvaxen_binary_on_this_console(const std::vector<std::string>& args) {
  return run_program(KORVAXEN_PROGRAM, args, nullptr, nullptr, nullptr);
}

#else

ProcessResult run_binary(const std::string& program, const std::vector<std::string>& args,
                         const std::string& stdout_path) {
  TempDir scratch;
  std::string output_path = stdout_path.empty() ? scratch.path("stdout") : stdout_path;
  std::string errors_path = scratch.path("stderr");
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of `words`, so `words` must be complete before this loop and stay
  // unchanged until the program has started.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ProcessResult result;
  // posix_spawn returns an error number instead of setting errno, and does not search PATH, so
  // argv[0] must be a usable path.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int wait_status = 0;
    waitpid(pid, &wait_status, 0);
    // A child ended by a signal has no exit status, so the result keeps its initial -1.
    if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  } else {
    ADD_FAILURE() << "cannot start " << argv[0];
  }
  posix_spawn_file_actions_destroy(&actions);
  // Output sent to the caller's own file is not read back, so result.output stays empty in that
  // case.
  if (stdout_path.empty()) result.output = read_file(output_path);
  result.errors = read_file(errors_path);
  return result;
}

#endif

ProcessResult run_korvaxen_binary(const std::vector<std::string>& args,
                                  const std::string& stdout_path) {
  return run_binary(KORVAXEN_PROGRAM, args, stdout_path);
}
