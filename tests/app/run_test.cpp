// The program run as a real process: command line, exit statuses, messages,
// names, the capture's bytes, and the tree's glyphs on a terminal or console.
#include "app/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "report/report_writer.h"
#include "store/sector_store.h"
#include "support/bytes_diff.h"
#include "support/capture_helpers.h"
#include "support/store_helpers.h"

#if KORVAXEN_POSIX_TESTS
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// Absolute, with its drive on Windows, so that it still names the file after
// a test changes the working folder.
const std::string SAMPLE =
    std::filesystem::absolute(std::string(KORVAXEN_TEST_DATA) + "/report_example.cap").string();
const std::string SAMPLE_REPORT = std::string(KORVAXEN_TEST_DATA) + "/report_example.report";

std::string usage_text() {
  std::string text;
  for (std::string_view line : USAGE_LINES) text += std::string(line) + "\n";
  return text;
}

// The report that the rules give for `capture`, read in this process.
std::string report_of(std::string_view capture) { return render_report(store_from(capture)); }

TEST(UsageTest, FixedLinesAreAsThePlayersKnowThem) {
  EXPECT_EQ(USAGE_LINES[2].substr(0, 22), "        KORVAXEN v1.0 ");
  EXPECT_EQ(USAGE_LINES[3].substr(0, 8), "        ");
  EXPECT_EQ(USAGE_LINES[4].substr(0, 8), "        ");
  std::string fixed;
  for (std::size_t i = 5; i < USAGE_LINES.size(); ++i) fixed += std::string(USAGE_LINES[i]) + "\n";
  EXPECT_EQ(fixed,
            "\n\n        Usage:\n\n"
            "             KORVAXEN <input_file> [<output_file>]\n\n"
            "        where:\n\n"
            "           <input_file> is the file captured contents of a VOXTAN game which\n"
            "           is scanned by KORVAXEN for \"Sector:\" text areas and stored in a\n"
            "           internal linked list node format. This internalized data is output\n"
            "           to <output_file> in list and tree formats.\n\n"
            "           <output_file> is the file the KORVAXEN's output goes to. The\n"
            "           default is CON (the screen device).\n\n\n");
  EXPECT_EQ(USAGE_LINES[0], "");
  EXPECT_EQ(USAGE_LINES[1], "");
}

TEST(CommandLineTest, NoArgumentsPrintTheUsageAndTouchNothing) {
  TempDir dir;
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path(""));
  ProcessResult result = run_korvaxen_binary({});
  std::filesystem::current_path(previous);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(same_bytes(as_written(usage_text()), result.output));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path("")));
}

TEST(CommandLineTest, ReportGoesToTheNamedFileOrTheConsole) {
  TempDir dir;
  std::string expected = as_written(read_file(SAMPLE_REPORT));

  ProcessResult named = run_korvaxen_binary({SAMPLE, dir.path("out.txt"), dir.path("ignored")});
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.output, "");
  EXPECT_TRUE(same_bytes(expected, read_file(dir.path("out.txt"))));
  EXPECT_FALSE(std::filesystem::exists(dir.path("ignored")));

  // "con" in any letter case is the standard output, also where the system
  // has a console device of that name.
  for (const char* console : {"CON", "con", "Con"}) {
    ProcessResult result = run_korvaxen_binary({SAMPLE, console});
    EXPECT_EQ(result.status, 0) << console;
    EXPECT_TRUE(same_bytes(expected, result.output)) << console;
  }
  EXPECT_EQ(names_in(dir.path("")), std::vector<std::string>{"out.txt"});
}

TEST(CommandLineTest, TheSameFileAsInputAndOutputIsReplacedByTheReport) {
  TempDir dir;
  std::string path = dir.path("game.cap");
  write_file(path, read_file(SAMPLE));
  EXPECT_EQ(run_korvaxen_binary({path, path}).status, 0);
  EXPECT_TRUE(same_bytes(as_written(read_file(SAMPLE_REPORT)), read_file(path)));
}

// A capture whose report is several times the report writer's buffer, so a
// write fails while the report is being written, not only when it is closed.
std::string long_report_capture() {
  std::string capture;
  for (int number = 1; number <= 30000; ++number) {
    capture +=
        "Sector: " + std::to_string(number) + "\r\nPort: Long Exchange, Class 1 (BBB)\r\n\r\n";
  }
  return capture;
}

// /dev/full and /proc/self/mem are files of Linux, which the Windows build
// reaches too when it runs under wine.
TEST(CommandLineTest, FailuresPrintOneMessageAndExitWithThree) {
  TempDir dir;
  std::string folder = dir.path("folder");
  std::filesystem::create_directory(folder);
  std::string long_capture = dir.path("long.cap");
  write_file(long_capture, long_report_capture());
  auto cannot_open = [](const std::string& name) {
    return "\n\nError - Cannot open file \"" + name + "\"!\n\n";
  };
  auto cannot_open_output = [](const std::string& name) {
    return "\n\nERROR - Cannot open output file \"" + name + "\"!\n\n";
  };
  auto cannot_write = [](const std::string& name) {
    return "\n\nERROR - Cannot write output file \"" + name + "\"!\n\n";
  };
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"missing input", {dir.path("none.cap"), dir.path("out")}, cannot_open(dir.path("none.cap"))},
      {"an option is a file name", {"-h"}, cannot_open("-h")},
      // No wildcard is expanded, by a shell or by the C runtime.
      {"a wildcard is a file name",
       {dir.path("*.cap"), dir.path("out")},
       cannot_open(dir.path("*.cap"))},
      {"a folder as input", {folder, dir.path("out")}, cannot_open(folder)},
      {"a folder as output", {SAMPLE, folder}, cannot_open_output(folder)},
      {"output in a missing folder",
       {SAMPLE, dir.path("no/out")},
       cannot_open_output(dir.path("no/out"))},
      {"an input that opens but cannot be read",
       {"/proc/self/mem"},
       "\n\nError - Cannot read file \"/proc/self/mem\"!\n\n"},
      {"output on a full device", {SAMPLE, "/dev/full"}, cannot_write("/dev/full")},
      {"a long output on a full device", {long_capture, "/dev/full"}, cannot_write("/dev/full")},
  };
  for (const Case& c : cases) {
    ProcessResult result = run_korvaxen_binary(c.args);
    EXPECT_EQ(result.status, 3) << c.name;
    EXPECT_TRUE(same_bytes(as_written(c.message), result.output)) << c.name;
  }
  // No failure leaves a report behind.
  EXPECT_EQ(names_in(dir.path("")), (std::vector<std::string>{"folder", "long.cap"}));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// A report, and the usage text, that a full console cannot take: status 3.
TEST(CommandLineTest, AFullConsoleIsAWriteFailure) {
  EXPECT_EQ(run_korvaxen_binary({SAMPLE}, "/dev/full").status, 3);
  EXPECT_EQ(run_korvaxen_binary({}, "/dev/full").status, 3) << "the usage text";
}

// Names are bytes to the program: blanks survive the command line, a byte
// outside ASCII (an accented letter of the system's code page on Windows)
// reaches the file system and the message, and a long name is held whole.
TEST(CommandLineTest, NamesAreTakenAsTheyAreTyped) {
  TempDir dir;
  std::string expected = as_written(read_file(SAMPLE_REPORT));
  struct Case {
    const char* name;
    std::string capture;
    std::string report;
    std::string missing;
  } cases[] = {
      {"blanks", "my game.cap", "my report.txt", "no such game.cap"},
      {"a byte outside ASCII", "caf\xE9.cap", "caf\xE9.report", "nocaf\xE9.cap"},
      {"a long name", "in.cap", std::string(200, 'r'), std::string(200, 'm')},
  };
  for (const Case& c : cases) {
    write_file(dir.path(c.capture), read_file(SAMPLE));
    ProcessResult result = run_korvaxen_binary({dir.path(c.capture), dir.path(c.report)});
    EXPECT_EQ(result.status, 0) << c.name;
    EXPECT_TRUE(same_bytes(expected, read_file(dir.path(c.report)))) << c.name;
    ProcessResult missing = run_korvaxen_binary({dir.path(c.missing)});
    EXPECT_EQ(missing.status, 3) << c.name;
    EXPECT_TRUE(
        same_bytes(as_written("\n\nError - Cannot open file \"" + dir.path(c.missing) + "\"!\n\n"),
                   missing.output))
        << c.name;
  }
}

// Line ends of every kind, a NUL in a text, a line longer than the reader's
// pieces, and the text behind a 0x1A, which ends the data.
std::string odd_bytes_capture() {
  std::string capture = "Sector: 5\r\nPort: Lone\rCR Exchange\r\nPlanet: Crcrlf\r\r\n";
  capture += "Fighters in sector: 10 (Nul";
  capture += '\0';
  capture += "hidden)\r\nWarps lead to: 6, 7\n\r\nSector: 6\r\nPort: ";
  capture.append(600, 'x');
  capture += "\r\nWarps lead to: 5\r\n\r\nSector: 7\r\nPlanet: Cut short\x1A\r\n";
  capture += "Sector: 9\r\nPort: Behind the end mark\r\n";
  return capture;
}

// The reader translates the capture's line ends itself, from the file's own
// bytes: the program's report is the one of the same bytes read in this
// process, whatever the system's text mode would have made of them.
TEST(CommandLineTest, TheCaptureIsReadAsItsBytes) {
  struct Case {
    const char* name;
    std::string capture;
  } cases[] = {
      {"CR alone, CR CR LF, NUL, a long line, a 0x1A", odd_bytes_capture()},
      {"no line end at the end", "Sector: 3\r\nWarps lead to: 4\r\n\r\nSector: 4\r\nPort: Last"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    write_file(dir.path("in.cap"), c.capture);
    ProcessResult result = run_korvaxen_binary({dir.path("in.cap"), dir.path("out.report")});
    EXPECT_EQ(result.status, 0) << c.name;
    EXPECT_TRUE(same_bytes(as_written(report_of(c.capture)), read_file(dir.path("out.report"))))
        << c.name;
  }
}

// A file over 4 GiB (sparse where the file system can) is opened and read
// like any: its first byte, 0x1A, ends the data, so the report is empty.
TEST(CommandLineTest, ACaptureOver4GiBOpensLikeAny) {
  TempDir dir;
  std::string large = dir.path("large.cap");
  write_file(large, "\x1A");
  std::filesystem::resize_file(large, std::uintmax_t{5} << 30);
  ProcessResult result = run_korvaxen_binary({large, dir.path("out.report")});
  std::filesystem::remove(large);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(same_bytes(as_written(report_of("")), read_file(dir.path("out.report"))));
}

}  // namespace

#if KORVAXEN_POSIX_TESTS
namespace {

// A console that refuses the first write it is given and takes every later
// one: what it receives is what a player sees after the failure.
struct RefusingConsole {
  bool refused = false;
  std::string received;
};

// A pipe whose reader has gone ends the run by SIGPIPE, as it ends cat and
// grep; where the signal is ignored, the failed write ends the run with
// status 3, as any failed write does.
TEST(CommandLineTest, APipeWithoutAReaderEndsTheRunAsItEndsCat) {
  for (bool ignored : {false, true}) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      std::signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
      if (dup2(ends[1], STDOUT_FILENO) < 0) _exit(125);
      execl(KORVAXEN_BINARY, KORVAXEN_BINARY, SAMPLE.c_str(), static_cast<char*>(nullptr));
      _exit(126);
    }
    close(ends[1]);
    int raw = 0;
    ASSERT_EQ(waitpid(pid, &raw, 0), pid);
    if (ignored) {
      EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 3) << "raw status " << raw;
    } else {
      EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGPIPE) << "raw status " << raw;
    }
  }
}

TEST(CommandLineTest, AConsoleThatFailsAWriteGetsTheWriteMessageInsteadOfTheReport) {
  TempDir dir;
  std::string long_capture = dir.path("long.cap");
  write_file(long_capture, long_report_capture());
  for (const std::string& capture : {SAMPLE, long_capture}) {
    RefusingConsole console;
    cookie_io_functions_t io{};
    io.write = [](void* cookie, const char* bytes, std::size_t size) -> ssize_t {
      auto* console = static_cast<RefusingConsole*>(cookie);
      if (!console->refused) {
        console->refused = true;
        return 0;  // a cookie's way to fail a write
      }
      console->received.append(bytes, size);
      return static_cast<ssize_t>(size);
    };
    std::FILE* previous = stdout;
    stdout = fopencookie(&console, "w", io);
    ASSERT_NE(stdout, nullptr);
    int status = run_korvaxen(std::vector<const char*>{"korvaxen", capture.c_str()});
    std::fclose(stdout);
    stdout = previous;
    EXPECT_EQ(status, 3) << capture;
    EXPECT_EQ(console.received, "\n\nERROR - Cannot write output file \"con\"!\n\n") << capture;
  }
}

// The locale variables of a run: a value, or nullptr for a variable that is
// not set at all.
struct Locale {
  const char* lc_all;
  const char* lc_ctype;
  const char* lang;
  const char* lc_messages = nullptr;
};

// Runs the program on a pseudo-terminal with the given locale variables and
// returns what the terminal received.
std::string run_on_terminal(const Locale& locale) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    const std::pair<const char*, const char*> variables[] = {{"LC_ALL", locale.lc_all},
                                                             {"LC_CTYPE", locale.lc_ctype},
                                                             {"LANG", locale.lang},
                                                             {"LC_MESSAGES", locale.lc_messages}};
    for (const auto& [name, value] : variables) {
      if (value == nullptr) {
        unsetenv(name);
      } else {
        setenv(name, value, 1);
      }
    }
    execl(KORVAXEN_BINARY, KORVAXEN_BINARY, SAMPLE.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string received;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return received;
}

// The terminal turns each line feed into CR LF.
const std::string UTF8_TREE = "001\u2510\r\n   \u251C002\u2510\r\n   \u2502   \u2514001L\r\n";
const std::string CP437_TREE =
    "001\xBF\r\n   \xC3"
    "002\xBF\r\n   \xB3   \xC0"
    "001L\r\n";

TEST(TerminalTest, AUtf8TerminalGetsBoxCharacters) {
  std::string tree = run_on_terminal({"C.UTF-8", nullptr, nullptr});
  EXPECT_NE(tree.find(UTF8_TREE + "   \u2514007?"), std::string::npos) << visible(tree);
}

TEST(TerminalTest, OtherTerminalsAndPipesGetTheReportBytes) {
  std::string tree = run_on_terminal({"C", nullptr, nullptr});
  EXPECT_NE(tree.find(CP437_TREE), std::string::npos) << visible(tree);
  ProcessResult piped = run_korvaxen_binary({SAMPLE});
  EXPECT_NE(piped.output.find("001\xBF\n   \xC3"
                              "002\xBF\n"),
            std::string::npos);
}

// A locale can be named without being installed (only C.UTF-8 is, over ssh
// and in containers): the character set part of the name that the C library
// would have taken, the first of LC_ALL, LC_CTYPE and LANG that is set and
// not empty, still tells whether the terminal shows UTF-8. No xx_YY locale
// is installed anywhere.
TEST(TerminalTest, ALocaleNamedButNotInstalledIsTakenByItsCharacterSet) {
  struct Case {
    Locale locale;
    bool utf8;
  } cases[] = {
      {{nullptr, nullptr, "en_US.UTF-8"}, true},
      {{nullptr, nullptr, "de_DE.utf8"}, true},
      {{nullptr, nullptr, "xx_YY.Utf-8@euro"}, true},
      {{nullptr, nullptr, "xx_YY.UTF8"}, true},
      {{nullptr, nullptr, "C"}, false},
      {{nullptr, nullptr, "POSIX"}, false},
      {{nullptr, nullptr, "en_US.ISO-8859-1"}, false},
      {{nullptr, nullptr, "xx_YY"}, false},
      {{nullptr, nullptr, "xx_YY.UTF-16"}, false},
      {{nullptr, nullptr, ""}, false},
      {{nullptr, nullptr, nullptr}, false},
      // The first that is set and not empty decides.
      {{"", "", "xx_YY.UTF-8"}, true},
      {{nullptr, "xx_YY.UTF-8", "C"}, true},
      {{nullptr, "xx_YY.ISO-8859-1", "xx_YY.UTF-8"}, false},
      {{"xx_YY.ISO-8859-1", "xx_YY.UTF-8", "xx_YY.UTF-8"}, false},
      {{"xx_YY.UTF-8", "xx_YY.ISO-8859-1", "C"}, true},
      // An installed locale is taken as the C library gives it.
      {{"C", nullptr, "xx_YY.UTF-8"}, false},
      // Another category's locale, not installed, says nothing of the
      // character set: that is the C locale's.
      {{nullptr, nullptr, nullptr, "xx_YY.UTF-8"}, false},
  };
  for (const Case& c : cases) {
    auto shown = [](const char* value) {
      if (value == nullptr) return std::string("unset");
      // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on "\"" + string.
      std::string quoted = "\"";
      quoted += value;
      quoted += '"';
      return quoted;
    };
    std::string name = "LC_ALL=" + shown(c.locale.lc_all) +
                       " LC_CTYPE=" + shown(c.locale.lc_ctype) + " LANG=" + shown(c.locale.lang) +
                       " LC_MESSAGES=" + shown(c.locale.lc_messages);
    std::string tree = run_on_terminal(c.locale);
    EXPECT_EQ(tree.find(UTF8_TREE) != std::string::npos, c.utf8) << name << "\n" << visible(tree);
    EXPECT_EQ(tree.find(CP437_TREE) != std::string::npos, !c.utf8) << name << "\n" << visible(tree);
  }
}

}  // namespace
#endif

#if defined(_WIN32)
namespace {

// Other device names are Windows' own: "nul" takes the report and throws it
// away (on Linux it is an ordinary name).
TEST(WindowsNamesTest, NulIsTheNullDevice) {
  TempDir dir;
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path(""));
  ProcessResult result = run_korvaxen_binary({SAMPLE, "nul"});
  std::filesystem::current_path(previous);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path("")));
}

// A tree of three sectors, its first line "001" and a glyph.
const std::string TREE_CAPTURE =
    "Sector: 1\r\nWarps lead to: 2, 3\r\n\r\nSector: 2\r\nWarps lead to: 1\r\n\r\nSector: 3\r\n";

// What the console shows from its first row to the cursor, after the screen
// was cleared and the cursor put at the top.
class ConsoleScreen {
 public:
  explicit ConsoleScreen(HANDLE console) : console_(console) {}

  void clear() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console_, &info);
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterW(console_, L' ', cells, COORD{0, 0}, &done);
    SetConsoleCursorPosition(console_, COORD{0, 0});
  }

  std::vector<std::wstring> rows() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(console_, &info);
    std::vector<std::wstring> rows;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
      std::wstring text(static_cast<std::size_t>(info.dwSize.X), L' ');
      DWORD got = 0;
      ReadConsoleOutputCharacterW(console_, text.data(), static_cast<DWORD>(text.size()),
                                  COORD{0, row}, &got);
      text.resize(got);
      rows.push_back(text);
    }
    return rows;
  }

 private:
  HANDLE console_;
};

// The tree glyphs on a console follow its output code page: code page 437
// gets the report's own bytes, 65001 gets UTF-8 (also through the name
// "con"). A console shows the tree's first line either as the characters of
// the code page (Windows) or, under wine, as one character per byte of that
// value; either shows which bytes the program chose. A redirected standard
// output and a file get the report's own bytes whatever the code page.
//
// Needs a console: under wine, run through scripts/windows/wine-run.sh
// --terminal (CTest does), which gives wine a pseudo-terminal.
TEST(ConsoleTest, TheConsoleCodePageChoosesTheGlyphs) {
  HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) GTEST_SKIP() << "the standard output is no console";
  TempDir dir;
  std::string capture = dir.path("tree.cap");
  write_file(capture, TREE_CAPTURE);
  std::string report = report_of(TREE_CAPTURE);
  ASSERT_NE(report.find("\n001\xBF\n"), std::string::npos) << visible(report);

  const std::wstring cp437_boxes = L"001\u2510", cp437_bytes = L"001\u00BF";
  const std::wstring utf8_bytes = L"001\x00E2\x0094\x0090";
  struct Case {
    UINT code_page;
    std::vector<std::string> args;
    std::wstring as_bytes;
  } cases[] = {
      {437, {capture}, cp437_bytes},
      {65001, {capture}, utf8_bytes},
      {65001, {capture, "CON"}, utf8_bytes},
      {65001, {capture, "con"}, utf8_bytes},
  };
  UINT previous = GetConsoleOutputCP();
  ConsoleScreen screen(console);
  for (const Case& c : cases) {
    std::string name = "code page " + std::to_string(c.code_page) + ", " +
                       std::to_string(c.args.size()) + " argument(s)";
    ASSERT_TRUE(SetConsoleOutputCP(c.code_page)) << name;
    screen.clear();
    EXPECT_EQ(run_korvaxen_binary_on_this_console(c.args), 0) << name;
    bool found = false;
    for (const std::wstring& row : screen.rows()) {
      found = found || row.starts_with(cp437_boxes) || row.starts_with(c.as_bytes);
    }
    EXPECT_TRUE(found) << name;
  }
  ASSERT_TRUE(SetConsoleOutputCP(65001));
  ProcessResult redirected = run_korvaxen_binary({capture});
  EXPECT_EQ(redirected.status, 0);
  EXPECT_TRUE(same_bytes(as_written(report), redirected.output));
  ProcessResult to_file = run_korvaxen_binary({capture, dir.path("file.report")});
  EXPECT_EQ(to_file.status, 0);
  EXPECT_TRUE(same_bytes(as_written(report), read_file(dir.path("file.report"))));
  SetConsoleOutputCP(previous);
  screen.clear();
}

}  // namespace
#endif
