#include "tui/terminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/interrupt.h"
#include "platform/tty.h"

namespace zelt {

namespace {

// What the restore needs, prepared before the terminal goes raw, so that a
// signal handler can put the terminal back with async-signal-safe calls
// only: a write, the saved modes, and silencing a console tone.
enum RestoreState : int { kNothing = 0, kRunning = 1, kSuspended = 2 };
volatile std::sig_atomic_t g_state = kNothing;
int g_fd = -1;
TtyModes g_modes;
bool g_console_speaker = false;
constexpr char kGiveBack[] = "\033[0m\033[?25h\033[2J\033[H";
constexpr char kGiveBackSuspended[] = "\033[0m\033[?25h";

// Async-signal-safe: precomputed data and async-signal-safe calls only.
void restore_terminal_now() {
  int state = g_state;
  if (state == kNothing) return;
  g_state = kNothing;
  int saved_errno = errno;
  if (g_console_speaker) tty_tone(g_fd, 0);
  if (state == kRunning) {
    tty_write_now(g_fd, kGiveBack, sizeof kGiveBack - 1);
  } else {
    tty_write_now(g_fd, kGiveBackSuspended, sizeof kGiveBackSuspended - 1);
  }
  g_modes.set_saved();
  errno = saved_errno;
}

void register_at_exit_once() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  std::atexit(restore_terminal_now);
}

std::uint64_t now_ms() { return SystemClock().monotonic_ms(); }

}  // namespace

void terminal_restore_now() { restore_terminal_now(); }

std::unique_ptr<Terminal> Terminal::open_controlling() {
  int fd = open_controlling_tty();
  if (fd < 0) return nullptr;
  return std::make_unique<Terminal>(fd, locale_is_utf8());
}

Terminal::Terminal(int fd, bool utf8) : fd_(fd), modes_(fd), renderer_(utf8) {}

Terminal::~Terminal() {
  if (active_) end();
  close_tty(fd_);
}

void Terminal::begin() {
  if (active_) return;
  g_fd = fd_;
  g_modes = modes_;
  g_console_speaker = tty_is_console(fd_);
  register_at_exit_once();
  set_terminal_restore(restore_terminal_now);
  g_state = kRunning;
  modes_.set_raw();
  tty_watch_resizes();  // a key wait wakes up to redraw
  active_ = true;
  suspended_ = false;
  tty_set_resize_pending(true);  // read the size now
  renderer_.invalidate();
  handle_resize();
  // Clear at once: the screen is up even before the first picture.
  std::string bytes;
  ScreenImage blank;
  blank.cursor_visible = have_last_ ? last_.cursor_visible : true;
  renderer_.render(have_last_ ? last_ : blank, bytes);
  write_all(bytes);
}

void Terminal::show(const ScreenImage& image) {
  last_ = image;
  have_last_ = true;
  if (!active_ || suspended_) return;
  if (tty_resize_pending()) handle_resize();
  std::string bytes;
  renderer_.render(image, bytes);
  write_all(bytes);
}

void Terminal::end() {
  if (!active_) return;
  restore_terminal_now();
  set_terminal_restore(nullptr);
  tty_unwatch_resizes();
  active_ = false;
  suspended_ = false;
}

void Terminal::suspend() {
  if (!active_ || suspended_) return;
  write_all("\033[0m");
  renderer_.forget_state();
  modes_.set_saved();
  g_state = kSuspended;
  suspended_ = true;
}

void Terminal::resume() {
  if (!active_ || !suspended_) return;
  modes_.set_raw();
  g_state = kRunning;
  suspended_ = false;
  renderer_.forget_state();
  if (tty_resize_pending()) handle_resize();
}

void Terminal::write_all(const std::string& bytes) {
  tty_write_all(fd_, bytes.data(), bytes.size());
}

void Terminal::handle_resize() {
  tty_set_resize_pending(false);
  int rows = 0, columns = 0;
  if (tty_size(fd_, rows, columns)) renderer_.set_size(rows, columns);
  // A resize may have moved or reflowed what the terminal shows.
  renderer_.invalidate();
}

void Terminal::redraw_if_resized() {
  if (!tty_resize_pending() || !active_ || suspended_) return;
  handle_resize();
  if (have_last_) {
    std::string bytes;
    renderer_.render(last_, bytes);
    write_all(bytes);
  }
}

bool Terminal::read_available() {
  char buffer[256];
  for (;;) {
    TtyInput input = tty_wait_input(fd_, 0);
    if (input == TtyInput::INTERRUPTED) continue;
    if (input == TtyInput::HUNG_UP) closed_input_ = true;
    if (input != TtyInput::READY) return false;
    long n = tty_read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
      closed_input_ = true;
      return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
}

// One key from the bytes read: a plain byte, or a whole escape sequence of a
// function or cursor key (ESC [ ... final, ESC O x), which counts as ESC.
int Terminal::take_key() {
  if (pending_.empty()) return -1;
  unsigned char first = static_cast<unsigned char>(pending_[0]);
  std::size_t used = 1;
  if (first == 27 && pending_.size() >= 2) {
    char kind = pending_[1];
    if (kind == '[') {
      used = 2;
      while (used < pending_.size()) {
        unsigned char c = static_cast<unsigned char>(pending_[used++]);
        if (c >= 0x40 && c <= 0x7E) break;
      }
    } else if (kind == 'O' && pending_.size() >= 3) {
      used = 3;
    }
  }
  pending_.erase(0, used);
  return first;
}

int Terminal::poll_key() {
  if (pending_.empty()) read_available();
  return take_key();
}

int Terminal::wait_key(std::uint32_t ms) {
  int key = poll_key();
  if (key >= 0) return key;
  std::uint64_t deadline = now_ms() + ms;
  for (;;) {
    std::uint64_t now = now_ms();
    if (now >= deadline) return -1;
    int timeout = static_cast<int>(deadline - now);
    if (closed_input_) {
      tty_pause_ms(timeout);
      redraw_if_resized();
      continue;
    }
    TtyInput input = tty_wait_input(fd_, timeout);
    if (input == TtyInput::INTERRUPTED) {
      redraw_if_resized();
      continue;
    }
    if (input == TtyInput::FAILED) return -1;
    key = poll_key();
    if (key >= 0) return key;
  }
}

int Terminal::read_key() {
  for (;;) {
    int key = poll_key();
    if (key >= 0) return key;
    if (closed_input_) return -1;
    TtyInput input = tty_wait_input(fd_, -1);
    if (input == TtyInput::INTERRUPTED) {
      redraw_if_resized();
      continue;
    }
    if (input == TtyInput::FAILED) return -1;
  }
}

}  // namespace zelt
