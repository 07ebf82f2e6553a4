#include "new_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

enum SlotState : int { FREE, TAKEN, ARMED };

struct Slot {
  std::atomic<int> state{FREE};
  int folder = -1;
  char name[NEW_FILE_NAME_SIZE] = {};
};

// A process writes one or two files at a time; a few more slots cost
// nothing.
constexpr int SLOTS = 8;
Slot slots[SLOTS];
// Whether an old file is being rewritten in place, and the first signal
// that came meanwhile.
std::atomic<bool> copying{false};
std::atomic<int> held_signal{0};

static_assert(std::atomic<int>::is_always_lock_free, "read by a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "read by a signal handler");

// The signals of the system whose default action ends the process, SIGKILL,
// SIGSTOP and SIGXFSZ aside.
constexpr int FIXED_SIGNALS[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGIO)
    SIGIO,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGEMT)
    SIGEMT,
#endif
#if defined(SIGLOST) && (!defined(SIGPWR) || SIGLOST != SIGPWR)
    SIGLOST,
#endif
};

// The faults that the processor raises: returned from, they come again, so
// they never wait for a copy.
bool is_fault(int signal, const siginfo_t* info) {
  bool fault_signal = signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE ||
                      signal == SIGILL || signal == SIGTRAP || signal == SIGSYS;
  // A positive code is the kernel's own; kill(), sigqueue() and raise() give
  // SI_USER, SI_QUEUE and SI_TKILL, which are not above zero.
  return fault_signal && info != nullptr && info->si_code > 0;
}

void remove_armed_files() {
  for (Slot& slot : slots) {
    if (slot.state.load() == ARMED) unlinkat(slot.folder, slot.name, 0);
  }
}

// Ends the process by `signal` as its default action does.
void end_by(int signal) {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // The signal may be blocked here (in the handler, or held by a copy): let
  // it through now, once it is its default again.
  raise(signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

extern "C" void remove_and_end(int signal, siginfo_t* info, void* context) {
  (void)context;
  int saved = errno;
  if (copying.load() && !is_fault(signal, info)) {
    // The old file is being rewritten from the new report: ending now would
    // leave it cut. The first signal ends the process after the copy.
    int none = 0;
    held_signal.compare_exchange_strong(none, signal);
    errno = saved;
    return;
  }
  remove_armed_files();
  end_by(signal);
  errno = saved;
}

sigset_t ending_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : ending_signals()) sigaddset(&set, signal);
  return set;
}

}  // namespace

std::span<const int> ending_signals() {
  // SIGRTMIN is the C library's to say at run time (it keeps some for its
  // threads).
  static const auto signals = [] {
    struct List {
      std::array<int, 128> numbers{};
      std::size_t size = 0;
    } list;
    for (int signal : FIXED_SIGNALS) list.numbers[list.size++] = signal;
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal = SIGRTMIN; signal <= SIGRTMAX && list.size < list.numbers.size(); ++signal) {
      list.numbers[list.size++] = signal;
    }
#endif
    return list;
  }();
  return {signals.numbers.data(), signals.size};
}

void remove_new_files_on_signals() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = remove_and_end;
    // While the handler runs, no other of them interrupts it; an
    // interrupted read or write goes on.
    action.sa_mask = ending_set();
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    for (int signal : ending_signals()) {
      struct sigaction old {};
      if (sigaction(signal, nullptr, &old) != 0) continue;
      // Ignored (nohup, a background job) or handled by someone else: theirs.
      if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
      sigaction(signal, &action, nullptr);
    }
  });
}

HeldSignals::HeldSignals() {
  sigset_t set = ending_set();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

HeldSignals::~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

int keep_new_file(int folder, const char* name) {
  if (std::strlen(name) >= NEW_FILE_NAME_SIZE) return -1;
  for (int index = 0; index < SLOTS; ++index) {
    Slot& slot = slots[index];
    int free = FREE;
    if (!slot.state.compare_exchange_strong(free, TAKEN)) continue;
    slot.folder = folder;
    std::strcpy(slot.name, name);
    slot.state.store(ARMED);
    return index;
  }
  return -1;
}

void start_copy() { copying.store(true); }

void finish_copy() {
  // Held, so that no signal ends the process between the copy's end and
  // the look at what came during it.
  HeldSignals hold;
  copying.store(false);
  int signal = held_signal.exchange(0);
  if (signal == 0) return;
  remove_armed_files();
  end_by(signal);
}

void forget_new_file(int slot) {
  if (slot >= 0) slots[slot].state.store(FREE);
}

void forget_all_new_files() {
  for (Slot& slot : slots) slot.state.store(FREE);
  copying.store(false);
  held_signal.store(0);
}

}  // namespace platform
