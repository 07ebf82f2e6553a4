// The process's own setup and its children: closed standard descriptors
// taken by the null device, and work run in a child process that hands its
// bytes back or fails in one of the ways the caller is told.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/bytes_diff.h"
#include "support/sanitizers.h"

#if KORVAXEN_POSIX_TESTS
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace {

// Runs `body` in a forked child and returns its exit status (-1 when it did
// not exit): for what changes the process itself.
int in_child(void (*body)()) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each of the descriptors 0, 1 and 2 that is closed becomes the null device,
// opened the other way round from its use (so that using it fails as it
// would have); an open one is left as it is; the next file opened takes
// none of them;
// SIGXFSZ is ignored.
TEST(BeginProcessTest, ClosedStandardDescriptorsBecomeTheNullDevice) {
  EXPECT_EQ(in_child([] {
              close(STDIN_FILENO);
              close(STDERR_FILENO);
              int kept = fcntl(STDOUT_FILENO, F_GETFL);
              platform::begin_process();
              struct stat null {};
              struct stat status {};
              stat("/dev/null", &null);
              for (int descriptor : {STDIN_FILENO, STDERR_FILENO}) {
                if (fstat(descriptor, &status) != 0 || status.st_rdev != null.st_rdev) _exit(1);
              }
              if ((fcntl(STDIN_FILENO, F_GETFL) & O_ACCMODE) != O_WRONLY) _exit(2);
              if ((fcntl(STDERR_FILENO, F_GETFL) & O_ACCMODE) != O_RDONLY) _exit(3);
              if (fcntl(STDOUT_FILENO, F_GETFL) != kept) _exit(4);
              if (write(STDERR_FILENO, "x", 1) != -1) _exit(5);
              int next = open("/dev/null", O_RDONLY);
              if (next <= STDERR_FILENO) _exit(6);
              struct sigaction action {};
              sigaction(SIGXFSZ, nullptr, &action);
              if (action.sa_handler != SIG_IGN) _exit(7);
            }),
            0);
}

using Outcome = platform::ChildResult::Outcome;

std::string outcome_name(Outcome outcome) {
  switch (outcome) {
    case Outcome::DONE:
      return "done";
    case Outcome::OUT_OF_MEMORY:
      return "out of memory";
    case Outcome::FAILED:
      return "failed";
    case Outcome::DIED:
      return "died";
    case Outcome::NOT_STARTED:
      return "not started";
  }
  return "?";
}

// A signal raised with its default action, past any handler of a
// sanitizer's runtime.
[[noreturn]] void die_by(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
  std::abort();
}

// More bytes than a pipe holds, so that the child writes while the parent reads.
const std::string MANY_BYTES = [] {
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>('a' + i % 26);
  return bytes;
}();

// Runs `work` in a child, handing back what it returns.
platform::ChildResult run_returning(std::string (*work)(std::FILE* messages)) {
  return platform::run_in_child([work](std::FILE* messages, const platform::HandBack& hand_back) {
    std::string bytes = work(messages);
    hand_back(bytes);
  });
}

TEST(RunInChildTest, TheParentGetsTheBytesOrHowTheWorkFailed) {
  struct Case {
    const char* name;
    std::string (*work)(std::FILE* messages);
    Outcome outcome;
    std::string bytes;
    std::string message;
    int signal;
  } cases[] = {
      {"work that succeeds", [](std::FILE*) { return MANY_BYTES; }, Outcome::DONE, MANY_BYTES, "",
       0},
      {"no bytes", [](std::FILE*) { return std::string(); }, Outcome::DONE, "", "", 0},
      {"work that raises",
       [](std::FILE*) -> std::string { throw std::runtime_error("layout failed"); },
       Outcome::FAILED, "", "layout failed", 0},
      {"work whose storage runs out", [](std::FILE*) -> std::string { throw std::bad_alloc(); },
       Outcome::OUT_OF_MEMORY, "", "", 0},
      {"work that exits without a result",
       [](std::FILE*) -> std::string {
         std::fflush(nullptr);
         _exit(1);
       },
       Outcome::FAILED, "", "", 0},
      {"work that aborts", [](std::FILE*) -> std::string { die_by(SIGABRT); }, Outcome::DIED, "",
       "", SIGABRT},
      {"work that crashes", [](std::FILE*) -> std::string { die_by(SIGSEGV); }, Outcome::DIED, "",
       "", SIGSEGV},
  };
  for (const Case& c : cases) {
    platform::ChildResult result = run_returning(c.work);
    EXPECT_EQ(outcome_name(result.outcome), outcome_name(c.outcome)) << c.name;
    EXPECT_TRUE(result.bytes == c.bytes) << c.name << ": " << result.bytes.size() << " bytes";
    EXPECT_EQ(result.message, c.message) << c.name;
    EXPECT_EQ(result.signal, c.signal) << c.name;
  }
}

// The bytes are the work's result only when it ends with them: a work that
// hands them back and then raises has failed, and one that hands nothing
// back gives no bytes.
TEST(RunInChildTest, BytesHandedBackBeforeAFailureAreNoResult) {
  platform::ChildResult failed =
      platform::run_in_child([](std::FILE*, const platform::HandBack& hand_back) {
        hand_back(MANY_BYTES);
        throw std::runtime_error("after the bytes");
      });
  EXPECT_EQ(outcome_name(failed.outcome), outcome_name(Outcome::FAILED));
  EXPECT_EQ(failed.bytes, "");
  platform::ChildResult none = platform::run_in_child([](std::FILE*, const platform::HandBack&) {});
  EXPECT_EQ(outcome_name(none.outcome), outcome_name(Outcome::DONE));
  EXPECT_EQ(none.bytes, "");
}

// Under a limit of the address space, a child that runs out of memory is
// told as such: by std::bad_alloc, and by an abort or a crash, the way
// libraries end when an allocation fails.
TEST(RunInChildTest, UnderAMemoryLimitAChildThatRunsOutOrCrashesIsOutOfMemory) {
  if (SANITIZED) GTEST_SKIP() << "the sanitizers reserve more address space than any limit";
  EXPECT_EQ(in_child([] {
              rlimit limit{std::size_t{512} << 20, std::size_t{512} << 20};
              if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(10);
              std::string (*works[])(std::FILE*) = {
                  [](std::FILE*) -> std::string {
                    std::vector<std::vector<char>> blocks;
                    for (;;) blocks.emplace_back(std::size_t{16} << 20, 'x');
                  },
                  [](std::FILE*) -> std::string { die_by(SIGABRT); },
                  [](std::FILE*) -> std::string { die_by(SIGSEGV); },
                  [](std::FILE*) -> std::string { die_by(SIGBUS); },
                  [](std::FILE*) -> std::string { die_by(SIGILL); },
                  [](std::FILE*) -> std::string { die_by(SIGTRAP); },
              };
              int index = 1;
              for (auto work : works) {
                if (run_returning(work).outcome != Outcome::OUT_OF_MEMORY) _exit(index);
                ++index;
              }
              // A signal sent from outside is still no shortage of memory.
              platform::ChildResult stopped =
                  run_returning([](std::FILE*) -> std::string { die_by(SIGTERM); });
              if (stopped.outcome != Outcome::DIED || stopped.signal != SIGTERM) _exit(9);
            }),
            0);
}

// A parent process may leave SIGCHLD ignored to the programs it starts; the
// system then reaps a child by itself, and its end would be lost. The work's
// end is told all the same, and the caller's setting is its own again after.
TEST(RunInChildTest, WithChildrenIgnoredByTheCallerTheWorksEndIsStillTold) {
  EXPECT_EQ(in_child([] {
              if (std::signal(SIGCHLD, SIG_IGN) == SIG_ERR) _exit(10);
              platform::ChildResult done = run_returning([](std::FILE*) { return MANY_BYTES; });
              if (done.outcome != Outcome::DONE || done.bytes != MANY_BYTES) _exit(1);
              platform::ChildResult died =
                  run_returning([](std::FILE*) -> std::string { die_by(SIGABRT); });
              if (died.outcome != Outcome::DIED || died.signal != SIGABRT) _exit(2);
              struct sigaction now {};
              sigaction(SIGCHLD, nullptr, &now);
              if (now.sa_handler != SIG_IGN) _exit(3);
              // A handler of the caller's with SA_NOCLDWAIT reaps the same way.
              struct sigaction handled {};
              handled.sa_handler = [](int) {};
              handled.sa_flags = SA_NOCLDWAIT;
              if (sigaction(SIGCHLD, &handled, nullptr) != 0) _exit(11);
              done = run_returning([](std::FILE*) { return std::string("drawn"); });
              if (done.outcome != Outcome::DONE || done.bytes != "drawn") _exit(4);
              sigaction(SIGCHLD, nullptr, &now);
              if ((now.sa_flags & SA_NOCLDWAIT) == 0 || now.sa_handler != handled.sa_handler) {
                _exit(5);
              }
            }),
            0);
}

// Under a limit of descriptors the child holds none but the pipe to this
// process and, when one is left for it, the stream of messages: the work has
// every other that the limit allows (a map is drawn with a single one).
TEST(RunInChildTest, UnderADescriptorLimitTheWorkHasEveryDescriptorLeft) {
  EXPECT_EQ(in_child([] {
              // Only 0 to 2 are open, so that the limit says how many are free.
              for (int descriptor = 3; descriptor < 1024; ++descriptor) close(descriptor);
              struct Case {
                rlim_t limit;
                std::string seen;
              } cases[] = {
                  // The pipe takes the two above 2, and the child frees one.
                  {5, "1 descriptor, no messages"},
                  {6, "1 descriptor, messages"},
                  {7, "2 descriptors, messages"},
              };
              int index = 1;
              for (const Case& c : cases) {
                rlimit limit{};
                getrlimit(RLIMIT_NOFILE, &limit);
                limit.rlim_cur = c.limit;
                if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(10);
                platform::ChildResult result = run_returning([](std::FILE* messages) {
                  std::vector<int> opened;
                  for (int d; (d = open("/dev/null", O_RDONLY)) >= 0;) opened.push_back(d);
                  for (int d : opened) close(d);
                  return std::to_string(opened.size()) +
                         (opened.size() == 1 ? " descriptor, " : " descriptors, ") +
                         (messages != nullptr ? "messages" : "no messages");
                });
                if (result.outcome != Outcome::DONE || result.bytes != c.seen) _exit(index);
                ++index;
              }
            }),
            0);
}

#if defined(__linux__)
// A child left behind when its parent is killed (SIGKILL, so that nothing of
// the parent's runs) is killed too, rather than drawing on alone. The work
// blocks on a pipe of the test's; if it were left alive, the end of that
// pipe would let it end by its own exit, not by SIGKILL.
TEST(RunInChildTest, TheChildIsKilledWhenItsParentIs) {
  // The orphan comes to this process, to be waited for.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int hold[2];
  int told[2];
  ASSERT_EQ(pipe(hold), 0);
  ASSERT_EQ(pipe(told), 0);
  std::fflush(nullptr);
  pid_t parent = fork();
  if (parent == 0) {
    close(hold[1]);
    close(told[0]);
    static int blocked_on;
    static int tell;
    blocked_on = hold[0];
    tell = told[1];
    platform::run_in_child([](std::FILE*, const platform::HandBack&) {
      pid_t self = getpid();
      if (write(tell, &self, sizeof self) != sizeof self) _exit(20);
      char byte;
      while (read(blocked_on, &byte, 1) < 0 && errno == EINTR) {
      }
    });
    _exit(0);
  }
  close(hold[0]);
  close(told[1]);
  pid_t child = 0;
  ASSERT_EQ(read(told[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  close(told[0]);
  kill(parent, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(parent, &status, 0), parent);
  // The parent is gone, and its end has signalled the child: the pipe's end
  // now comes too late for it.
  close(hold[1]);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << "the child ended with status " << status;
}
#endif

// Uses a megabyte of the calling thread's stack, a page at a time from the
// top down, as a deep recursion does: on a smaller stack it meets the guard
// page below it.
void use_a_megabyte_of_stack() {
  volatile char room[1 << 20];
  for (std::size_t at = sizeof room; at > 0; at -= 4096) room[at - 1] = 1;
}

#if defined(__GLIBC__)
// Under a small limit of the stack (ulimit -s 64), the work runs on a thread
// of 8 MiB, and a thread that it starts without a stack size of its own, as
// the libraries under a map's drawing start theirs, gets as much. The C
// library gave such threads the stack that the limit allowed when the
// process began; a process begun under the limit is made here by setting
// that default and the limit alike.
TEST(RunInChildTest, UnderASmallStackLimitTheWorkAndItsThreadsHaveTheUsualStack) {
  EXPECT_EQ(in_child([] {
              constexpr std::size_t SMALL = 64 * 1024;
              pthread_attr_t attributes;
              if (pthread_getattr_default_np(&attributes) != 0 ||
                  pthread_attr_setstacksize(&attributes, SMALL) != 0 ||
                  pthread_setattr_default_np(&attributes) != 0) {
                _exit(10);
              }
              pthread_attr_destroy(&attributes);
              rlimit limit{SMALL, SMALL};
              if (setrlimit(RLIMIT_STACK, &limit) != 0) _exit(11);
              platform::ChildResult result = run_returning([](std::FILE*) {
                use_a_megabyte_of_stack();
                std::thread library_thread(use_a_megabyte_of_stack);
                library_thread.join();
                return std::string("drawn");
              });
              if (result.outcome == Outcome::DIED) _exit(result.signal == SIGSEGV ? 1 : 2);
              if (result.outcome != Outcome::DONE || result.bytes != "drawn") _exit(3);
            }),
            0);
}
#endif

// What a library prints on the standard error of its own accord goes
// nowhere; what the work writes to its `messages` stream is the process's
// standard error, here a file. What the caller had printed but not yet
// written out is written once, not again by the child.
TEST(RunInChildTest, OnlyTheWorksOwnMessagesReachTheStandardError) {
  TempDir dir;
  static std::string errors;
  static std::string output;
  errors = dir.path("errors");
  output = dir.path("output");
  EXPECT_EQ(in_child([] {
              int file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
              if (file < 0 || dup2(file, STDERR_FILENO) < 0) _exit(10);
              close(file);
              if (std::freopen(output.c_str(), "w", stdout) == nullptr) _exit(12);
              std::fputs("the caller's words\n", stdout);
              platform::ChildResult result = run_returning([](std::FILE* messages) {
                std::fputs("a library's own words\n", stderr);
                std::fflush(stderr);
                if (messages != nullptr) std::fputs("the work's progress\n", messages);
                return std::string("done");
              });
              if (result.outcome != Outcome::DONE) _exit(11);
              // This process's standard error is the same as before.
              std::fputs("after\n", stderr);
              std::fflush(nullptr);
            }),
            0);
  EXPECT_EQ(read_file(errors), "the work's progress\nafter\n");
  EXPECT_EQ(read_file(output), "the caller's words\n");
}

}  // namespace
#endif
