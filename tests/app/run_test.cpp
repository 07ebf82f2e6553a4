// The program run as a real process: command line, exit statuses, messages.
#include "app/run.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bytes_diff.h"
#include "support/store_helpers.h"

namespace {

const std::string SAMPLE = std::string(KORVAXEN_TEST_DATA) + "/report_example.cap";

std::string usage_text() {
  std::string text;
  for (std::string_view line : USAGE_LINES) text += std::string(line) + "\n";
  return text;
}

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
  EXPECT_EQ(result.output, usage_text());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path("")));
}

TEST(CommandLineTest, ReportGoesToTheNamedFileOrTheConsole) {
  TempDir dir;
  std::string expected = read_file(std::string(KORVAXEN_TEST_DATA) + "/report_example.report");

  ProcessResult named = run_korvaxen_binary({SAMPLE, dir.path("out.txt"), dir.path("ignored")});
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.output, "");
  EXPECT_TRUE(same_bytes(expected, read_file(dir.path("out.txt"))));
  EXPECT_FALSE(std::filesystem::exists(dir.path("ignored")));

  for (const char* console : {"CON", "con", "Con"}) {
    ProcessResult result = run_korvaxen_binary({SAMPLE, console});
    EXPECT_EQ(result.status, 0) << console;
    EXPECT_TRUE(same_bytes(expected, result.output)) << console;
  }
}

TEST(CommandLineTest, TheSameFileAsInputAndOutputIsReplacedByTheReport) {
  TempDir dir;
  std::string path = dir.path("game.cap");
  write_file(path, read_file(SAMPLE));
  EXPECT_EQ(run_korvaxen_binary({path, path}).status, 0);
  EXPECT_TRUE(same_bytes(read_file(std::string(KORVAXEN_TEST_DATA) + "/report_example.report"),
                         read_file(path)));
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

TEST(CommandLineTest, FailuresPrintOneMessageAndExitWithThree) {
  TempDir dir;
  std::string folder = dir.path("");
  std::string long_capture = dir.path("long.cap");
  write_file(long_capture, long_report_capture());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"missing input",
       {dir.path("none.cap"), dir.path("out")},
       "\n\nError - Cannot open file \"" + dir.path("none.cap") + "\"!\n\n"},
      {"an option is a file name", {"-h"}, "\n\nError - Cannot open file \"-h\"!\n\n"},
      {"a folder as input",
       {folder, dir.path("out")},
       "\n\nError - Cannot open file \"" + folder + "\"!\n\n"},
      {"output in a missing folder",
       {SAMPLE, dir.path("no/out")},
       "\n\nERROR - Cannot open output file \"" + dir.path("no/out") + "\"!\n\n"},
      {"output on a full device",
       {SAMPLE, "/dev/full"},
       "\n\nERROR - Cannot write output file \"/dev/full\"!\n\n"},
      {"a long output on a full device",
       {long_capture, "/dev/full"},
       "\n\nERROR - Cannot write output file \"/dev/full\"!\n\n"},
  };
  for (const Case& c : cases) {
    ProcessResult result = run_korvaxen_binary(c.args);
    EXPECT_EQ(result.status, 3) << c.name;
    EXPECT_EQ(result.output, c.message) << c.name;
  }
  // An input error leaves no report behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path("out")));
}

TEST(CommandLineTest, AFullConsoleIsAWriteFailure) {
  ProcessResult result = run_korvaxen_binary({SAMPLE}, "/dev/full");
  EXPECT_EQ(result.status, 3);
}

// A console that refuses the first write it is given and takes every later
// one: what it receives is what a player sees after the failure.
struct RefusingConsole {
  bool refused = false;
  std::string received;
};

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

TEST(CommandLineTest, AnUnreadableCaptureIsAReadFailure) {
  // Reading a directory fails after it was opened on this system; /proc/self/mem
  // opens but cannot be read from offset 0.
  ProcessResult result = run_korvaxen_binary({"/proc/self/mem"});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.output, "\n\nError - Cannot read file \"/proc/self/mem\"!\n\n");
}

TEST(CommandLineTest, ALongOutputNameIsHeldWhole) {
  TempDir dir;
  std::string name(200, 'r');
  ProcessResult result = run_korvaxen_binary({SAMPLE, dir.path(name)});
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir.path(name)));
}

// Runs the program on a pseudo-terminal with the given locale and returns
// what the terminal received.
std::string run_on_terminal(const char* locale) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    setenv("LC_ALL", locale, 1);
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

TEST(TerminalTest, AUtf8TerminalGetsBoxCharacters) {
  // The terminal turns each line feed into CR LF.
  std::string tree = run_on_terminal("C.UTF-8");
  EXPECT_NE(tree.find("001\u2510\r\n   \u251C002\u2510\r\n   \u2502   \u2514001L\r\n   \u2514007?"),
            std::string::npos)
      << visible(tree);
}

TEST(TerminalTest, OtherTerminalsAndPipesGetTheReportBytes) {
  std::string tree = run_on_terminal("C");
  EXPECT_NE(tree.find("001\xBF\r\n   \xC3"
                      "002\xBF\r\n"),
            std::string::npos)
      << visible(tree);
  ProcessResult piped = run_korvaxen_binary({SAMPLE});
  EXPECT_NE(piped.output.find("001\xBF\n   \xC3"
                              "002\xBF\n"),
            std::string::npos);
}

}  // namespace
