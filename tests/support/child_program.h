// A program run in a child process that the test prepares and controls:
// the identity it runs as, its limits, its closed descriptors, the signal
// that stops it (POSIX systems).
#pragma once

#include "support/bytes_diff.h"

#if KORVAXEN_POSIX_TESTS
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class ChildProgram {
 public:
  // Starts `program` with `args` (not including its name) in a child
  // process: its standard input /dev/null, its standard output a file of
  // the test's, its working folder `folder` when one is given; then
  // `prepare` runs in the child (it may set limits, close descriptors, take
  // another identity), then the program. A child that cannot do any of that
  // ends with status 127 before the program runs.
  ChildProgram(const std::string& program, const std::vector<std::string>& args,
               const std::function<void()>& prepare = {}, const std::string& folder = "");
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;
  // Kills the child if it still runs, and waits for it.
  ~ChildProgram();

  pid_t pid() const { return pid_; }

  // Waits for the child to end and returns its wait status (as waitpid
  // gives it; -1 when it was waited for already).
  int wait();

  // What it wrote on its standard output, once it has ended.
  std::string output() const;

 private:
  TempDir scratch_;
  pid_t pid_ = -1;
};

// Takes the identity `uid`, `gid` with the supplementary groups `groups`
// (only root can); for ChildProgram's `prepare`. Ends the child with
// status 127 when it cannot.
void become(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {});

// What the file `path` of /proc says, or nothing when the process it tells
// of has gone meanwhile (no failure: processes end while they are looked
// at).
std::string read_proc_file(const std::string& path);

// True when the process `pid` has ended (gone, or a zombie not yet waited
// for), as /proc tells it.
bool has_ended(pid_t pid);

// A copy of the program file `program` in `dir` (made 0755, as the copy),
// for a child that takes another identity: the build folder may lie under a
// folder that only its owner can enter (a home folder of mode 0700). Fails
// the calling test when it cannot be made; returns the copy's path.
std::string reachable_copy(const std::string& program, const TempDir& dir);

// "exited with 3", "killed by signal 15 (Terminated)": a wait status, for
// failure messages.
std::string describe_wait_status(int status);

#endif
