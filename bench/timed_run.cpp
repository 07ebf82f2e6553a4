// timed_run: runs a command and prints its wall time and peak resident memory
// as "SECONDS KILOBYTES" on one line of the standard error.
//
//   timed_run [--stdout FILE] COMMAND [ARGUMENTS...]
//
// The wall time comes from a steady clock in nanoseconds (GNU time's
// hundredths of a second are too coarse for `wc -l` on a fast disk cache),
// the peak from the child's own resource usage as wait4() reports it, so the
// benchmarks need no other tool. With --stdout the command's standard output
// goes to FILE, created or emptied. Exits with the command's status.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

int main(int argc, char** argv) {
  int first = 1;
  const char* output = nullptr;
  if (argc > 2 && std::string_view(argv[1]) == "--stdout") {
    output = argv[2];
    first = 3;
  }
  if (first >= argc) {
    std::fputs("usage: timed_run [--stdout FILE] COMMAND [ARGUMENTS...]\n", stderr);
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return 2;
  }
  if (child == 0) {
    if (output != nullptr) {
      int fd = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) {
        std::perror(output);
        _exit(127);
      }
      close(fd);
    }
    execvp(argv[first], argv + first);
    std::perror(argv[first]);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(child, &status, 0, &usage) < 0) {
    std::perror("wait4");
    return 2;
  }
  std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  std::fprintf(stderr, "%.6f %ld\n", wall.count(), usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
