#include "new_files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

enum SlotState : int { FREE, TAKEN, ARMED, COPYING };

struct Slot {
  std::atomic<int> state{FREE};
  int folder = -1;
  char name[NEW_FILE_NAME_SIZE] = {};
};

// A process writes one or two files at a time; a few more slots cost
// nothing.
constexpr int SLOTS = 8;
Slot slots[SLOTS];
// A signal that came during a copy in place, to end the process after it.
std::atomic<int> deferred_signal{0};

constexpr int CLEANED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

static_assert(std::atomic<int>::is_always_lock_free, "read by a signal handler");

extern "C" void remove_and_end(int signal) {
  int saved = errno;
  bool copying = false;
  for (Slot& slot : slots) {
    int state = slot.state.load();
    if (state == ARMED) unlinkat(slot.folder, slot.name, 0);
    copying = copying || state == COPYING;
  }
  if (copying) {
    // The old file is being rewritten from the new one: ending now would
    // leave it cut. SA_RESETHAND has made the next such signal end the
    // process at once.
    deferred_signal.store(signal);
    errno = saved;
    return;
  }
  // SA_RESETHAND gave the signal its default action again, and SA_NODEFER
  // lets it through now: the process ends as the signal ends it.
  raise(signal);
  errno = saved;
}

}  // namespace

void remove_new_files_on_signals() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal : CLEANED_SIGNALS) {
      struct sigaction old {};
      if (sigaction(signal, nullptr, &old) != 0) continue;
      // Ignored (nohup, a background job) or handled by someone else: theirs.
      if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = remove_and_end;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND | SA_NODEFER;
      sigaction(signal, &action, nullptr);
    }
  });
}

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

void start_copy(int slot) {
  if (slot >= 0) slots[slot].state.store(COPYING);
}

void finish_copy(int slot) {
  if (slot < 0) return;
  slots[slot].state.store(ARMED);
  int signal = deferred_signal.exchange(0);
  if (signal == 0) return;
  unlinkat(slots[slot].folder, slots[slot].name, 0);
  raise(signal);  // its default action since the handler ran
}

void forget_new_file(int slot) {
  if (slot >= 0) slots[slot].state.store(FREE);
}

void forget_all_new_files() {
  for (Slot& slot : slots) slot.state.store(FREE);
}

}  // namespace platform
