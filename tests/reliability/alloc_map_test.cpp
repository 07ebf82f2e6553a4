// korvaxen-map with each allocation of its own process failing in turn,
// the C library's own among them (the drawing child's are its own): the run ends with the whole map
// or with its message and status 3, and an old map of the name, plain or with another hard link
// (written in place), is as it was, in every format.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_run.h"
#include "cli/companion_main.h"
#include "map/map_command.h"
#include "reliability/alloc_hook.h"
#include "support/bytes_diff.h"
#include "support/sanitizers.h"

namespace {

const std::string SAMPLE = std::string(KORVAXEN_EXAMPLES) + "/sample.cap";
const std::string OLD_MAP = "old map";

constexpr int RAISED = 99;

// korvaxen-map's main on `args` in a child process whose `nth` allocation
// fails (and every later one, `for_good`), its standard error the file
// `messages`: its status, or -1 when it did not exit.
int run_map_child(const std::vector<std::string>& args, std::size_t nth, bool for_good,
                  const std::string& messages) {
  std::vector<const char*> argv{"korvaxen-map"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    alarm(60);  // a hang ends the child
    if (std::freopen(messages.c_str(), "w", stderr) == nullptr) _exit(RAISED);
    alloc_hook::include_c_library(true);
    if (for_good) {
      alloc_hook::fail_from(nth);
    } else {
      alloc_hook::fail_nth(nth);
    }
    // What main() runs. Raised out of it, an exception would run this
    // test's own code on in the child.
    try {
      _exit(companion_main(static_cast<int>(argv.size()), const_cast<char**>(argv.data()),
                           map_command));
    } catch (...) {
      _exit(RAISED);
    }
  }
  int raw = 0;
  if (pid < 0 || waitpid(pid, &raw, 0) != pid || !WIFEXITED(raw)) return -1;
  return WEXITSTATUS(raw);
}

// A map's bytes without what differs from run to run: the date in a PDF.
std::string comparable(std::string bytes) {
  const std::string date = "/CreationDate (D:";
  std::size_t at = bytes.find(date);
  if (at != std::string::npos) bytes.erase(at, bytes.find(')', at) - at);
  return bytes;
}

TEST(MapAllocationFailureTest, AnOldMapOfEveryFormatIsKeptWhateverAllocationFails) {
  std::vector<const char*> formats = {"dot", "svg", "png", "pdf", "html"};
  // Under ThreadSanitizer the drawing child of this process cannot run
  // Graphviz's threads; the sanitizers leave the C library's allocations
  // uncounted in any case.
  if (SANITIZED) formats = {"dot"};
  for (const char* format : formats) {
    for (bool linked : {false, true}) {
      SCOPED_TRACE(std::string(format) + (linked ? ", hard-linked" : ""));
      TempDir dir;
      TempDir scratch;
      std::string messages = scratch.path("messages");
      std::string map = dir.path(std::string("map.") + format);
      std::vector<std::string> args = {"--around", "88", SAMPLE, map};
      std::vector<std::string> names = {std::filesystem::path(map).filename()};
      if (linked) names.insert(names.begin(), "link");
      auto prepare = [&] {
        std::filesystem::remove(dir.path("link"));
        write_file(map, OLD_MAP);
        if (linked) std::filesystem::create_hard_link(map, dir.path("link"));
      };
      prepare();
      std::vector<const char*> argv{"korvaxen-map"};
      for (const std::string& arg : args) argv.push_back(arg.c_str());
      std::fflush(nullptr);
      alloc_hook::include_c_library(true);
      alloc_hook::fail_nth(0);
      int status = map_command(argv).status;
      std::size_t total = alloc_hook::count();
      alloc_hook::include_c_library(false);
      ASSERT_EQ(status, 0);
      std::string reference = comparable(read_file(map));
      for (bool for_good : {false, true}) {
        for (std::size_t nth = 1; nth <= total + 1; ++nth) {
          std::string at = "allocation " + std::to_string(nth) + (for_good ? " on" : "");
          prepare();
          int status = run_map_child(args, nth, for_good, messages);
          std::string after = read_file(map);
          if (status == 0) {
            EXPECT_TRUE(comparable(after) == reference) << at << ": " << after.size() << " bytes";
          } else {
            EXPECT_EQ(status, 3) << at;
            std::string said = read_file(messages);
            EXPECT_TRUE(said == "\nOut of memory\n" ||
                        said.find("ERROR - Cannot ") != std::string::npos)
                << at << ": " << said;
            EXPECT_TRUE(after == OLD_MAP) << at << ": the old map is " << after.size() << " bytes";
          }
          EXPECT_EQ(names_in(dir.path("")), names) << at << ": a file was left behind";
        }
      }
    }
  }
}

}  // namespace
