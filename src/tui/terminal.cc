#include "tui/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <linux/kd.h>
#endif

#include "platform/interrupt.h"

namespace {

// What the restore needs, prepared before the terminal goes raw, so that a
// signal handler can put the terminal back with write(2), tcsetattr and one
// ioctl (silencing a console tone) only.
enum RestoreState : int { kNothing = 0, kRunning = 1, kSuspended = 2 };
volatile std::sig_atomic_t g_state = kNothing;
int g_fd = -1;
bool g_is_tty = false;
bool g_console_speaker = false;
struct termios g_saved {};
constexpr char kGiveBack[] = "\033[0m\033[?25h\033[2J\033[H";
constexpr char kGiveBackSuspended[] = "\033[0m\033[?25h";

volatile std::sig_atomic_t g_resized = 0;
struct sigaction g_old_winch {};
bool g_winch_installed = false;

void write_raw(const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(g_fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: precomputed data, write(2), tcsetattr and ioctl only.
void restore_terminal_now() {
  int state = g_state;
  if (state == kNothing) return;
  g_state = kNothing;
  int saved_errno = errno;
#if defined(__linux__)
  if (g_console_speaker) ioctl(g_fd, KIOCSOUND, 0);
#endif
  if (state == kRunning) {
    write_raw(kGiveBack, sizeof kGiveBack - 1);
  } else {
    write_raw(kGiveBackSuspended, sizeof kGiveBackSuspended - 1);
  }
  if (g_is_tty) tcsetattr(g_fd, TCSANOW, &g_saved);
  errno = saved_errno;
}

void on_winch(int) { g_resized = 1; }

void register_at_exit_once() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  std::atexit(restore_terminal_now);
}

std::uint64_t now_ms() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
         static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

}  // namespace

void terminal_restore_now() { restore_terminal_now(); }

bool locale_is_utf8() {
  locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return false;
  const char* codeset = nl_langinfo_l(CODESET, user);
  bool utf8 =
      codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  freelocale(user);
  return utf8;
}

std::unique_ptr<Terminal> Terminal::open_controlling() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct termios probe {};
  // Not a terminal we can use, or a background job: drawing there would stop
  // the process (SIGTTOU) or scribble over the shell the user works in.
  if (!isatty(fd) || tcgetattr(fd, &probe) != 0 || tcgetpgrp(fd) != getpgrp()) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<Terminal>(fd, locale_is_utf8());
}

Terminal::Terminal(int fd, bool utf8) : fd_(fd), renderer_(utf8) {
  is_tty_ = isatty(fd_) && tcgetattr(fd_, &saved_) == 0;
  raw_ = saved_;
  raw_.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw_.c_cflag |= CS8;
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  raw_.c_cc[VSUSP] = _POSIX_VDISABLE;  // a stopped job would keep the raw mode
  raw_.c_cc[VQUIT] = _POSIX_VDISABLE;  // SIGQUIT is not caught
}

Terminal::~Terminal() {
  if (active_) end();
  if (fd_ >= 0) close(fd_);
}

void Terminal::begin() {
  if (active_) return;
  g_fd = fd_;
  g_is_tty = is_tty_;
  g_saved = saved_;
#if defined(__linux__)
  char type = 0;
  g_console_speaker = ioctl(fd_, KDGKBTYPE, &type) == 0;
#endif
  register_at_exit_once();
  set_terminal_restore(restore_terminal_now);
  g_state = kRunning;
  if (is_tty_) tcsetattr(fd_, TCSANOW, &raw_);
  if (!g_winch_installed) {
    struct sigaction action {};
    action.sa_handler = on_winch;
    sigemptyset(&action.sa_mask);
    // Restarted: a resize must not fail a file read or write elsewhere in the
    // run.  poll is never restarted, so a key wait still wakes up to redraw.
    action.sa_flags = SA_RESTART;
    g_winch_installed = sigaction(SIGWINCH, &action, &g_old_winch) == 0;
  }
  active_ = true;
  suspended_ = false;
  g_resized = 1;  // read the size now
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
  if (g_resized) handle_resize();
  std::string bytes;
  renderer_.render(image, bytes);
  write_all(bytes);
}

void Terminal::end() {
  if (!active_) return;
  restore_terminal_now();
  set_terminal_restore(nullptr);
  if (g_winch_installed) {
    sigaction(SIGWINCH, &g_old_winch, nullptr);
    g_winch_installed = false;
  }
  active_ = false;
  suspended_ = false;
}

void Terminal::suspend() {
  if (!active_ || suspended_) return;
  write_all("\033[0m");
  renderer_.forget_state();
  if (is_tty_) tcsetattr(fd_, TCSANOW, &saved_);
  g_state = kSuspended;
  suspended_ = true;
}

void Terminal::resume() {
  if (!active_ || !suspended_) return;
  if (is_tty_) tcsetattr(fd_, TCSANOW, &raw_);
  g_state = kRunning;
  suspended_ = false;
  renderer_.forget_state();
  if (g_resized) handle_resize();
}

void Terminal::write_all(const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = write(fd_, p, left);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return;  // the terminal is gone; nothing more to show
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

void Terminal::handle_resize() {
  g_resized = 0;
  struct winsize size {};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    renderer_.set_size(size.ws_row, size.ws_col);
  }
  // A resize may have moved or reflowed what the terminal shows.
  renderer_.invalidate();
}

void Terminal::redraw_if_resized() {
  if (!g_resized || !active_ || suspended_) return;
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
    struct pollfd p {
      fd_, POLLIN, 0
    };
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    if (!(p.revents & POLLIN)) {
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) closed_input_ = true;
      return false;
    }
    ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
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
      struct timespec ts {
        timeout / 1000, (timeout % 1000) * 1000000L
      };
      nanosleep(&ts, nullptr);
      redraw_if_resized();
      continue;
    }
    struct pollfd p {
      fd_, POLLIN, 0
    };
    int ready = poll(&p, 1, timeout);
    if (ready < 0 && errno == EINTR) {
      redraw_if_resized();
      continue;
    }
    if (ready < 0) return -1;
    key = poll_key();
    if (key >= 0) return key;
  }
}

int Terminal::read_key() {
  for (;;) {
    int key = poll_key();
    if (key >= 0) return key;
    if (closed_input_) return -1;
    struct pollfd p {
      fd_, POLLIN, 0
    };
    int ready = poll(&p, 1, -1);
    if (ready < 0 && errno == EINTR) {
      redraw_if_resized();
      continue;
    }
    if (ready < 0) return -1;
  }
}
