// The signals that end a run, met while an old file is rewritten in place:
// each waits for the copy's end, the terminal's hangup and the end of the
// processor time too (the kernel sends those with codes of its own), unless
// it is a fault that the processor raised, which would come again at once.
#include "support/bytes_diff.h"

#if KORVAXEN_POSIX_TESTS
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "new_files.h"
#include "support/child_program.h"
#include "support/sanitizers.h"

namespace {

// Sends this process `signal` with the code `code`, as the kernel or the
// processor would (a process may give itself any code).
bool send_self(int signal, int code) {
  siginfo_t info{};
  info.si_signo = signal;
  info.si_code = code;
  info.si_pid = getpid();
  info.si_uid = getuid();
  return syscall(SYS_rt_sigqueueinfo, getpid(), signal, &info) == 0;
}

TEST(NewFilesTest, DuringACopyOnlyAFaultOfTheProcessorEndsTheRunAtOnce) {
  struct Case {
    const char* name;
    int signal;
    int code;
    bool held;
  };
  const Case cases[] = {
      {"SIGTERM from kill", SIGTERM, SI_USER, true},
      {"SIGSEGV from kill", SIGSEGV, SI_USER, true},
      {"SIGILL from sigqueue", SIGILL, SI_QUEUE, true},
      {"the terminal's hangup", SIGHUP, SI_KERNEL, true},
      {"the processor time's limit", SIGXCPU, SI_KERNEL, true},
      {"a timer", SIGALRM, SI_KERNEL, true},
      {"a bad address", SIGSEGV, SEGV_MAPERR, false},
      {"a bus error", SIGBUS, BUS_ADRERR, false},
      {"a division by zero", SIGFPE, FPE_INTDIV, false},
      {"an illegal instruction", SIGILL, ILL_ILLOPC, false},
      {"a breakpoint", SIGTRAP, TRAP_BRKPT, false},
      {"a refused system call", SIGSYS, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The sanitizers' runtimes take these faults for their own reports.
    if (SANITIZED && (c.signal == SIGSEGV || c.signal == SIGBUS || c.signal == SIGFPE)) continue;
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      close(said[0]);
      rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      platform::remove_new_files_on_signals();
      platform::start_copy();
      if (!send_self(c.signal, c.code)) _exit(10);
      // Only a signal that waits lets the copy go on to here.
      if (write(said[1], "copied", 6) != 6) _exit(11);
      platform::finish_copy();
      _exit(0);
    }
    close(said[1]);
    char words[16] = {};
    ssize_t got = read(said[0], words, sizeof words);
    close(said[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(std::string(words, got > 0 ? static_cast<std::size_t>(got) : 0),
              c.held ? "copied" : "");
    EXPECT_EQ(describe_wait_status(status), describe_wait_status(c.signal));
  }
}

}  // namespace
#endif
