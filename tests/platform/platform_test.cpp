#include "platform/platform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <thread>
#include <vector>

namespace {

void spin_until_set(const std::atomic<bool>& flag) {
  while (!flag.load()) std::this_thread::yield();
}

// The work runs, and the thread's end waits for it: what the work wrote is
// there to read once the object is gone, also for threads whose objects
// were moved (into a growing vector, and by assignment).
TEST(ThreadTest, RunsItsWorkAndItsEndWaitsForIt) {
  constexpr int THREADS = 8;
  std::atomic<bool> go{false};
  std::vector<int> done(THREADS + 1, 0);  // plain ints: only the joins order them
  {
    std::vector<platform::Thread> threads;
    // Declared after the threads, so that it ends before them: an assertion
    // that leaves early cannot leave them waiting for ever.
    struct Release {
      std::atomic<bool>& go;
      ~Release() { go = true; }
    } release{go};
    for (int t = 0; t < THREADS; ++t) {
      std::optional<platform::Thread> thread = platform::Thread::start(1 << 20, [&, t] {
        spin_until_set(go);
        // Still busy when the objects end: only a join lets the test see
        // what comes next.
        for (int i = 0; i < 2000; ++i) std::this_thread::yield();
        done[t] = t + 1;
      });
      ASSERT_TRUE(thread.has_value()) << t;
      threads.push_back(std::move(*thread));
    }
    std::optional<platform::Thread> last =
        platform::Thread::start(1 << 20, [&] { done[THREADS] = THREADS + 1; });
    ASSERT_TRUE(last.has_value());
    go = true;
    // Assigning over a thread waits for it first.
    threads.front() = std::move(*last);
    EXPECT_EQ(done[0], 1);
  }
  for (int t = 0; t <= THREADS; ++t) EXPECT_EQ(done[t], t + 1) << t;
}

// Too small a stack is raised to the least the system takes, and the work
// runs on it.
TEST(ThreadTest, ATinyStackStillRuns) {
  for (std::size_t stack_bytes : {std::size_t{0}, std::size_t{1}, std::size_t{4096}}) {
    int sum = 0;
    {
      std::optional<platform::Thread> thread = platform::Thread::start(stack_bytes, [&] {
        volatile char room[2048];  // some of the stack in use
        for (std::size_t i = 0; i < sizeof room; ++i) room[i] = static_cast<char>(i);
        for (std::size_t i = 0; i < sizeof room; ++i) sum += room[i] & 1;
      });
      ASSERT_TRUE(thread.has_value()) << stack_bytes;
    }
    EXPECT_EQ(sum, 1024) << stack_bytes;
  }
}

}  // namespace

#if defined(__linux__)
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The cores a process may use are its affinity's: allowed one core, it is
// told one, whatever the machine has.
TEST(CoresTest, UsableCoresAreTheAffinitys) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    int cpu = sched_getcpu();
    CPU_SET(cpu >= 0 ? cpu : 0, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(2);
    _exit(platform::usable_cores() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_GE(platform::usable_cores(), 1u);
}

}  // namespace
#endif
