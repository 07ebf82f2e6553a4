// korvaxen-find over a game in four captures under limits of its address
// space: the answer that the game in one capture gives, or Out of memory
// with status 3, never a signal; and once a limit lets it answer, every
// higher one does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bytes_diff.h"
#include "support/child_program.h"
#include "support/sanitizers.h"

#if KORVAXEN_POSIX_TESTS
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 30000 sectors in a chain of warps both ways, every third with a warp on
// to the fifth after it and every seventh one to one of 100 sectors never
// displayed; every tenth shown again later with one warp more.
std::string large_game() {
  std::string capture;
  auto display = [&](int number, bool again) {
    capture += "Sector: " + std::to_string(number) + "\r\nWarps lead to: ";
    if (number > 1) capture += std::to_string(number - 1) + ", ";
    capture += std::to_string(number + 1);
    if (number % 3 == 0) capture += ", " + std::to_string(number + 5);
    if (number % 7 == 0) capture += ", " + std::to_string(40000 + number % 100);
    if (again) capture += ", " + std::to_string(number / 2 + 1);
    capture += "\r\n\r\n";
  };
  for (int number = 1; number <= 30000; ++number) {
    display(number, false);
    if (number % 10 == 0 && number > 40) display(number - 40, true);
  }
  return capture;
}

struct Ended {
  int status = -1;
  std::string output;
  std::string errors;
};

Ended run_find(const std::vector<std::string>& args, rlim_t address_space, const TempDir& dir) {
  std::string errors = dir.path("errors");
  ChildProgram run(KORVAXEN_FIND_BINARY, args, [&] {
    int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (file < 0 || dup2(file, STDERR_FILENO) < 0) _exit(127);
    if (address_space != 0) {
      rlimit limit{address_space, address_space};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
  });
  Ended ended;
  ended.status = run.wait();
  ended.output = run.output();
  ended.errors = read_file(errors);
  return ended;
}

TEST(FindLimitTest, FourCapturesUnderALimitAreOneOrOutOfMemory) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  TempDir dir;
  std::string whole = large_game();
  write_file(dir.path("whole.cap"), whole);
  // Cut in four, each cut where a display begins.
  std::vector<std::string> args;
  std::size_t start = 0;
  for (int part = 1; part <= 4; ++part) {
    std::size_t end = part == 4 ? whole.size() : whole.find("Sector: ", whole.size() * part / 4);
    std::string name = dir.path("part" + std::to_string(part) + ".cap");
    write_file(name, whole.substr(start, end - start));
    args.push_back(name);
    start = end;
  }
  args.insert(args.end(), {"unexplored", "1"});
  Ended one = run_find({dir.path("whole.cap"), "unexplored", "1"}, 0, dir);
  ASSERT_EQ(describe_wait_status(one.status), "exited with 0") << one.errors;
  ASSERT_NE(one.output, "");
  Ended four = run_find(args, 0, dir);
  EXPECT_TRUE(same_bytes(one.output, four.output));

  std::string first_answer;
  for (rlim_t kib = 16000; kib <= 120000; kib += 4000) {
    Ended ended = run_find(args, kib * 1024, dir);
    std::string what = "under " + std::to_string(kib) + " KiB";
    std::string status = describe_wait_status(ended.status);
    if (status == "exited with 0") {
      EXPECT_TRUE(same_bytes(one.output, ended.output)) << what;
      if (first_answer.empty()) first_answer = what;
    } else {
      EXPECT_EQ(status, "exited with 3") << what;
      EXPECT_EQ(ended.errors, "\nOut of memory\n") << what;
      EXPECT_EQ(ended.output, "") << what;
      EXPECT_TRUE(first_answer.empty()) << what << " fails, but " << first_answer << " answered";
    }
  }
  EXPECT_FALSE(first_answer.empty()) << "no answer under any limit";
}

}  // namespace
#endif
