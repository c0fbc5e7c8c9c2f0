#include "platform/interrupt.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace zelt {

namespace {

// The handler may run at any moment, so everything it reads lives in fixed
// static storage: a slot's path is copied in before the slot is marked used,
// and a slot is marked free before its path may change.
constexpr int kTempSlots = 32;
char temp_paths[kTempSlots][PATH_MAX];
volatile sig_atomic_t temp_used[kTempSlots];

void (*volatile terminal_restore)() = nullptr;

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kChildSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};
constexpr int kChildSignalCount = sizeof(kChildSignals) / sizeof(kChildSignals[0]);

// The dispositions found at installation, for prepare_child_signals.
bool installed = false;
bool ignored_at_start[kChildSignalCount];

void on_interrupt(int signal_number) {
  for (int slot = 0; slot < kTempSlots; ++slot) {
    if (temp_used[slot]) unlink(temp_paths[slot]);
  }
  void (*restore)() = terminal_restore;
  if (restore != nullptr) restore();

  struct sigaction default_action;
  std::memset(&default_action, 0, sizeof default_action);
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal_number, &default_action, nullptr);
  raise(signal_number);
  // The signal is blocked while its handler runs; unblocking it delivers the
  // raised one now, with its default action: the process ends.
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

void set_disposition(int signal_number, void (*handler)(int)) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // One interruption at a time: the others wait until the first has ended
  // the process.
  for (int blocked : kHandledSignals) sigaddset(&action.sa_mask, blocked);
  sigaction(signal_number, &action, nullptr);
}

bool currently_ignored(int signal_number) {
  struct sigaction current;
  return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void install_interrupt_handlers() {
  for (int i = 0; i < kChildSignalCount; ++i)
    ignored_at_start[i] = currently_ignored(kChildSignals[i]);
  installed = true;
  for (int signal_number : kHandledSignals) {
    if (!currently_ignored(signal_number)) set_disposition(signal_number, on_interrupt);
  }
  set_disposition(SIGPIPE, SIG_IGN);
  set_disposition(SIGXFSZ, SIG_IGN);
}

void set_terminal_restore(void (*restore)()) { terminal_restore = restore; }

int register_temp_file(const char* path) {
  std::size_t length = std::strlen(path);
  if (length >= PATH_MAX) return -1;
  for (int slot = 0; slot < kTempSlots; ++slot) {
    if (temp_used[slot]) continue;
    std::memcpy(temp_paths[slot], path, length + 1);
    // The copy must be complete before a handler can see the slot in use.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temp_used[slot] = 1;
    return slot;
  }
  return -1;
}

void unregister_temp_file(int slot) {
  if (slot >= 0 && slot < kTempSlots) temp_used[slot] = 0;
}

void prepare_child_signals() {
  if (!installed) return;
  for (int i = 0; i < kChildSignalCount; ++i) {
    set_disposition(kChildSignals[i], ignored_at_start[i] ? SIG_IGN : SIG_DFL);
  }
}

}  // namespace zelt
