// korvaxen-map under what a player's system may do to it: limits of its
// address space, stack, descriptors and processes, a closed standard error,
// a stop in the middle of a layout. Whatever happens, the run ends with a
// complete map or the map's message and status 3, never by a signal; an old
// map of the name is left as it was, and no other file is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/bytes_diff.h"
#include "support/child_program.h"
#include "support/sanitizers.h"

#if KORVAXEN_POSIX_TESTS
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "map_captures.h"
#include "map_style.h"

namespace {

const std::string SAMPLE = std::string(KORVAXEN_EXAMPLES) + "/sample.cap";
const std::string OLD_MAP = "old map";

// What a map's folder and a run of the map there are made of.
struct Scene {
  std::vector<std::string> options;  // before the capture
  std::string capture;
  std::string format;  // the map's ending
};

struct Ended {
  int status = -1;  // the wait status
  std::string errors;
};

// Runs korvaxen-map on `scene` writing `map`, its standard error a file of
// the test's, after `limit` (run in the child, before the program).
Ended run_map(const Scene& scene, const std::string& map, const std::function<void()>& limit,
              const TempDir& scratch, const std::string& program = KORVAXEN_MAP_BINARY) {
  std::vector<std::string> args = scene.options;
  args.push_back(scene.capture);
  args.push_back(map);
  std::string errors = scratch.path("errors");
  ChildProgram run(program, args, [&] {
    int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file < 0 || dup2(file, STDERR_FILENO) < 0) _exit(127);
    // What the test's runner left open would count against a limit of
    // descriptors: the program starts with the standard three alone, as
    // from a shell.
    for (int descriptor = STDERR_FILENO + 1; descriptor < 1024; ++descriptor) close(descriptor);
    if (limit) limit();
  });
  Ended ended;
  ended.status = run.wait();
  ended.errors = read_file(errors);
  return ended;
}

// The lines of a run's standard error that are not progress lines.
std::string without_progress(const std::string& errors) {
  std::string rest;
  std::size_t at = 0;
  while (at < errors.size()) {
    std::size_t end = errors.find('\n', at);
    end = end == std::string::npos ? errors.size() : end + 1;
    std::string line = errors.substr(at, end - at);
    if (!line.starts_with("korvaxen-map: ")) rest += line;
    at = end;
  }
  return rest;
}

// A map's bytes with what differs from run to run left out: the date in a
// PDF.
std::string comparable(std::string bytes) {
  const std::string date = "/CreationDate (D:";
  std::size_t at = bytes.find(date);
  if (at != std::string::npos) {
    std::size_t end = bytes.find(')', at);
    bytes.replace(at, end == std::string::npos ? 0 : end - at, date);
  }
  return bytes;
}

// Checks that a run that writes `map` in `folder` (and nothing else there)
// over an old map ended
// with the whole map (`reference`) and status 0, or with the old map as it
// was and one of the map's messages, status 3; never by a signal, and with
// nothing else in the folder. Returns whether the map was written.
bool expect_map_or_message(const Ended& ended, const std::string& folder, const std::string& map,
                           const std::string& reference, const std::string& what) {
  EXPECT_TRUE(WIFEXITED(ended.status)) << what << ": " << describe_wait_status(ended.status);
  EXPECT_EQ(names_in(folder),
            std::vector<std::string>{std::filesystem::path(map).filename().string()})
      << what;
  std::string written = read_file(map);
  if (WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0) {
    EXPECT_TRUE(comparable(written) == comparable(reference))
        << what << ": " << written.size() << " bytes, expected " << reference.size();
    EXPECT_EQ(without_progress(ended.errors), "") << what;
    return true;
  }
  EXPECT_EQ(describe_wait_status(ended.status), "exited with 3") << what;
  EXPECT_TRUE(written == OLD_MAP) << what << ": the old map is now " << written.size() << " bytes";
  std::string message = without_progress(ended.errors);
  const std::string allowed[] = {
      "\nOut of memory\n",
      "\n\nERROR - Cannot draw map \"" + map + "\"!\n\n",
      "\n\nERROR - Cannot lay out map \"" + map + "\"!\n\n",
      "\n\nERROR - Cannot open output file \"" + map + "\"!\n\n",
  };
  EXPECT_NE(std::find(std::begin(allowed), std::end(allowed), message), std::end(allowed))
      << what << ": " << message;
  return false;
}

// The map of `scene` with no limit.
std::string reference_map(const Scene& scene) {
  TempDir dir;
  std::string map = dir.path("map." + scene.format);
  Ended ended = run_map(scene, map, {}, dir);
  EXPECT_EQ(describe_wait_status(ended.status), "exited with 0") << ended.errors;
  return read_file(map);
}

std::function<void()> limit_of(int resource, rlim_t value) {
  return [resource, value] {
    rlimit limit{value, value};
    if (setrlimit(resource, &limit) != 0) _exit(127);
  };
}

// A small map that neato lays out, and a large one that sfdp places, in
// `format`.
// The captures are in `data`, which a test may open to another user: the
// sample's own folder may lie under a home folder of mode 0700.
std::vector<Scene> scenes(const TempDir& data, const std::string& format) {
  write_file(data.path("sample.cap"), read_file(SAMPLE));
  write_file(data.path("ring.cap"), ring_capture(static_cast<int>(LARGE_MAP_SECTORS) + 100));
  for (const char* name : {"sample.cap", "ring.cap"}) chmod(data.path(name).c_str(), 0644);
  return {{{"--around", "88"}, data.path("sample.cap"), format},
          {{}, data.path("ring.cap"), format}};
}

std::string name_of(const Scene& scene) {
  std::string name = scene.capture.substr(scene.capture.rfind('/') + 1) + " as " + scene.format;
  for (const std::string& option : scene.options) name += " " + option;
  return name;
}

// Each limit of the address space from one under which the program can
// barely start (below 8500 KiB the loader cannot map the debug build's
// libraries and the page's files built into it) to one that every map fits
// in: the map or "Out of memory", and once a limit lets a map be written,
// every higher one does.
void sweep_address_space(const std::string& format) {
  TempDir data;
  for (const Scene& scene : scenes(data, format)) {
    std::string reference = reference_map(scene);
    std::string first_written;
    for (rlim_t kib = 9000; kib <= 321000; kib += 12000) {
      TempDir dir;
      std::string map = dir.path("map." + scene.format);
      write_file(map, OLD_MAP);
      TempDir scratch;
      Ended ended = run_map(scene, map, limit_of(RLIMIT_AS, kib * 1024), scratch);
      std::string what = name_of(scene) + " under " + std::to_string(kib) + " KiB";
      bool written = expect_map_or_message(ended, dir.path(""), map, reference, what);
      if (written && first_written.empty()) first_written = what;
      EXPECT_TRUE(written || first_written.empty())
          << what << " fails, but " << first_written << " was written";
    }
    EXPECT_FALSE(first_written.empty()) << name_of(scene) << ": not written under any limit";
  }
}

TEST(MapLimitTest, UnderAnyLimitOfTheAddressSpaceAnSvgMapOrOutOfMemory) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  sweep_address_space("svg");
}

TEST(MapLimitTest, UnderAnyLimitOfTheAddressSpaceAPngMapOrOutOfMemory) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  sweep_address_space("png");
}

TEST(MapLimitTest, UnderAnyLimitOfTheAddressSpaceAPdfMapOrOutOfMemory) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  sweep_address_space("pdf");
}

TEST(MapLimitTest, UnderAnyLimitOfTheAddressSpaceAPageOrOutOfMemory) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  sweep_address_space("html");
}

TEST(MapLimitTest, UnderAnyLimitOfTheAddressSpaceADotMapOrOutOfMemory) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  sweep_address_space("dot");
}

// A stack of 64 KiB: the map, drawn on a thread with a stack of its own,
// whose libraries' threads get stacks as large. A few descriptors, a few
// processes (as a user id of no account when this test runs as root, since
// root's processes are not counted): the map or its message, and once a
// limit lets the map be written, every higher one does.
TEST(MapLimitTest, UnderLimitsOfStackDescriptorsAndProcessesTheMapOrItsMessage) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizers' runtimes need stack and descriptors of their own";
  TempDir data;
  struct Limit {
    std::string name;
    int resource;
    rlim_t value;
    bool drawn = false;  // the map, never its message
  };
  std::vector<Limit> limits = {{"a stack of 64 KiB", RLIMIT_STACK, 64 * 1024, true}};
  for (rlim_t n = 4; n <= 8; ++n) {
    limits.push_back({std::to_string(n) + " descriptors", RLIMIT_NOFILE, n});
  }
  for (rlim_t n = 1; n <= 3; ++n) {
    limits.push_back({std::to_string(n) + " processes", RLIMIT_NPROC, n});
  }
  bool root = geteuid() == 0;
  // The other user may not reach the build folder.
  TempDir bin;
  std::string reachable = root ? reachable_copy(KORVAXEN_MAP_BINARY, bin) : KORVAXEN_MAP_BINARY;
  for (const char* format : {"svg", "png", "html", "dot"}) {
    for (const Scene& scene : scenes(data, format)) {
      std::string reference = reference_map(scene);
      std::string first_written;
      int resource = -1;
      for (const Limit& limit : limits) {
        if (limit.resource != resource) first_written.clear();
        resource = limit.resource;
        TempDir dir;
        std::string map = dir.path("map." + scene.format);
        write_file(map, OLD_MAP);
        TempDir scratch;
        std::function<void()> prepare = limit_of(limit.resource, limit.value);
        std::string program = KORVAXEN_MAP_BINARY;
        if (limit.resource == RLIMIT_NPROC && root) {
          program = reachable;
          // The other user writes the map and its messages.
          chmod(dir.path("").c_str(), 0777);
          chmod(map.c_str(), 0666);
          chmod(scratch.path("").c_str(), 0777);
          chmod(data.path("").c_str(), 0755);
          prepare = [limit = limit_of(limit.resource, limit.value)] {
            // A user id of no account.
            become(65534, 65534);
            limit();
          };
        }
        Ended ended = run_map(scene, map, prepare, scratch, program);
        std::string what = name_of(scene) + " under " + limit.name;
        bool written = expect_map_or_message(ended, dir.path(""), map, reference, what);
        EXPECT_TRUE(written || !limit.drawn) << what << " is not drawn";
        if (written && first_written.empty()) first_written = what;
        EXPECT_TRUE(written || first_written.empty())
            << what << " fails, but " << first_written << " was written";
      }
    }
  }
}

// The map's file is never the standard error, even when the program starts
// with that closed: the progress lines of a large map go nowhere, and the
// SVG is the same as with the standard error open.
TEST(MapLimitTest, WithTheStandardErrorClosedTheSvgIsWhole) {
  if (SANITIZED) GTEST_SKIP() << "a layout of 10000 sectors takes minutes under the sanitizers";
  TempDir data;
  write_file(data.path("ring.cap"), ring_capture(10000));
  Scene scene{{}, data.path("ring.cap"), "svg"};
  TempDir dir;
  std::string map = dir.path("map.svg");
  Ended open = run_map(scene, map, {}, dir);
  ASSERT_EQ(describe_wait_status(open.status), "exited with 0");
  std::string reference = read_file(map);
  std::filesystem::remove(map);
  ChildProgram closed(KORVAXEN_MAP_BINARY, {scene.capture, map}, [] { close(STDERR_FILENO); });
  EXPECT_EQ(describe_wait_status(closed.wait()), "exited with 0");
  std::string svg = read_file(map);
  EXPECT_TRUE(svg == reference) << svg.size() << " bytes, expected " << reference.size();
  EXPECT_EQ(svg.find("korvaxen-map:"), std::string::npos);
}

// The process ids of the children of `pid`, as /proc tells them.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code error;
  for (auto it = std::filesystem::directory_iterator("/proc", error);
       it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = read_proc_file(it->path().string() + "/stat");
    std::size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;
    // After the name: the state, then the parent's id.
    if (std::atol(stat.c_str() + end + 4) == pid) {
      children.push_back(static_cast<pid_t>(std::atol(name.c_str())));
    }
  }
  return children;
}

// SIGINT while a large map, a picture or a page, is laid out: the process
// ends by it, an old map is as it was, a hard-linked one too (which the map
// would be written into in place), and nothing else is left in the folder.
// The moment comes from
// the run: once the drawing child exists, it is stopped (so that it is
// surely mid-work whatever the machine's speed), the parent is signalled,
// and the child is let go.
TEST(MapLimitTest, AMapStoppedDuringItsLayoutLeavesTheOldMap) {
  TempDir data;
  write_file(data.path("ring.cap"), ring_capture(10000));
  for (auto [linked, ending] : {std::pair{false, "svg"}, std::pair{true, "svg"},
                                std::pair{false, "html"}, std::pair{true, "html"}}) {
    for (int round = 0; round < 3; ++round) {
      TempDir dir;
      std::string map = dir.path(std::string("map.") + ending);
      write_file(map, OLD_MAP);
      if (linked) std::filesystem::create_hard_link(map, dir.path(std::string("link.") + ending));
      ChildProgram run(KORVAXEN_MAP_BINARY, {data.path("ring.cap"), map},
                       [] { std::signal(SIGINT, SIG_DFL); });
      std::vector<pid_t> drawing;
      // Until it exists, or the run has ended without one.
      for (long look = 0; drawing.empty() && look < 100000 && !has_ended(run.pid()); ++look) {
        drawing = children_of(run.pid());
        if (drawing.empty()) usleep(50);
      }
      ASSERT_EQ(drawing.size(), 1u) << "no drawing child";
      kill(drawing[0], SIGSTOP);
      ASSERT_EQ(kill(run.pid(), SIGINT), 0);
      std::string what = std::string(ending) + (linked ? ", hard-linked" : "") + ", round " +
                         std::to_string(round);
      int status = run.wait();
      kill(drawing[0], SIGCONT);  // it ends with its parent in any case
      EXPECT_EQ(describe_wait_status(status),
                describe_wait_status(SIGINT))  // killed by SIGINT
          << what;
      EXPECT_EQ(read_file(map), OLD_MAP) << what;
      std::vector<std::string> names = {std::string("map.") + ending};
      if (linked) names.insert(names.begin(), std::string("link.") + ending);
      EXPECT_EQ(names_in(dir.path("")), names) << what;
    }
  }
}

}  // namespace
#endif
