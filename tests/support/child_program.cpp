/*
 * Forks a child, sets up its streams, folder and identity, and replaces it with the program under
 * test. The parent keeps the pid until wait() collects the child, and the destructor kills and
 * collects one that was not waited for. The other functions serve such tests: changing identity,
 * looking at processes through /proc, and wording a wait status.
 */
#include "support/child_program.h"

#if KORVAXEN_POSIX_TESTS
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& args,
                           const std::function<void()>& prepare, const std::string& folder) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string output = scratch_.path("stdout");
  // Empties the stdio buffers first, so that the child does not start with a copy of output the
  // tests have yet to write.
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    int input = open("/dev/null", O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (input < 0 || out < 0 || dup2(input, STDIN_FILENO) < 0 || dup2(out, STDOUT_FILENO) < 0) {
      _exit(127);
    }
    close(input);
    close(out);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
    // Runs after the output file is open and the folder entered, since it may give up the rights
    // or descriptors those steps need.
    if (prepare) prepare();
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid_ < 0) ADD_FAILURE() << "cannot start " << program;
}

ChildProgram::~ChildProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    wait();
  }
}

int ChildProgram::wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      status = -1;
      break;
    }
  }
  // Forgetting the pid makes a second wait() return -1 and keeps the destructor from signalling a
  // process that has since been given the same number.
  pid_ = -1;
  return status;
}

std::string ChildProgram::output() const { return read_file(scratch_.path("stdout")); }

void become(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
  // The user goes last: once root is given up, the process may no longer set its groups.
  if (setgroups(groups.size(), groups.data()) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
    _exit(127);
  }
}

std::string read_proc_file(const std::string& path) {
  std::string text;
  int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return text;
  char buffer[4096];
  for (ssize_t got; (got = read(file, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(file);
  return text;
}

bool has_ended(pid_t pid) {
  std::string stat = read_proc_file("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself contain ')', so the last one is sought;
  // the state letter is two further on. In "42 (a) b) Z 1" that is index 8, then 'Z' at 10.
  std::size_t end = stat.rfind(')');
  if (end == std::string::npos || end + 2 >= stat.size()) return true;
  return stat[end + 2] == 'Z' || stat[end + 2] == 'X';
}

std::string reachable_copy(const std::string& program, const TempDir& dir) {
  std::string folder = dir.path("");
  std::string copy = dir.path(std::filesystem::path(program).filename().string());
  std::error_code error;
  std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing,
                             error);
  // mkdtemp makes the folder with mode 0700, which another user could not enter to reach the copy.
  if (error || chmod(copy.c_str(), 0755) != 0 || chmod(folder.c_str(), 0755) != 0) {
    ADD_FAILURE() << "cannot copy " << program << " to " << copy << ": " << error.message();
  }
  return copy;
}

std::string describe_wait_status(int status) {
  if (status == -1) return "not waited for";
  if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  }
  return "wait status " + std::to_string(status);
}

#endif
