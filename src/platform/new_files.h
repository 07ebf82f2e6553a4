// The new files that OutputFile is writing, where a signal that ends the
// process finds them to remove them, and the copy in place that such a
// signal waits for (POSIX systems).
//
// The signals taken are every signal whose default action ends the process
// and that can be caught: SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
// SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE, the faults (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT), the others of the system
// (SIGSTKFLT, SIGIO, SIGPWR where it has them) and the real-time signals.
// SIGXFSZ is not among them: begin_process() ignores it.
//
// A slot holds a folder's descriptor and a name in it. The signal handler
// reads the slots and calls only async-signal-safe functions; every other
// function here is for OutputFile, from one thread per slot.
#pragma once

#include <signal.h>

#include <span>

namespace platform {

// The longest name a slot holds, its terminating zero included.
constexpr int NEW_FILE_NAME_SIZE = 32;

// The signals above, as this system numbers them.
std::span<const int> ending_signals();

// Installs, once, the handler of the signals above that removes the new
// files of the slots and then ends the process as the signal does. A signal
// that is ignored, or has a handler of its own, when this is first called
// (a nohup run, a sanitizer's runtime) is left alone. The first call must
// come before the process changes any of their actions: the program calls it
// when it makes its first new file, and changes none of them before.
void remove_new_files_on_signals();

// Blocks the signals above in the calling thread while it lives, so that no
// signal ends the process between a new file's making and its slot.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

// Takes a slot for `name` (shorter than NEW_FILE_NAME_SIZE) in the folder
// `folder`: from now on a signal removes that file. -1 when every slot is
// taken; the file is then not removed by a signal.
int keep_new_file(int folder, const char* name);

// An old file is being rewritten in place: from now until finish_copy(),
// every signal above that is sent to the process waits, a second one too
// (a fault of the copy itself does not: it ends the process at once).
void start_copy();

// Ends the copy: when a signal came during it, removes every new file of
// the slots and ends the process by the first signal that came. Otherwise
// returns.
void finish_copy();

// Frees `slot` (nothing for -1): its file is gone or in place.
void forget_new_file(int slot);

// Frees every slot without touching the files, and forgets a copy: for a
// child process, whose signals must not remove its parent's files.
void forget_all_new_files();

}  // namespace platform
