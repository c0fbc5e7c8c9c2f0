#include "platform/tty.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#if defined(__linux__)
#include <linux/kd.h>
#endif

#include "platform/system_calls.h"

namespace zelt {

namespace {

// Written by the handler and read by ordinary code, hence volatile sig_atomic_t. Several resizes
// before a clear count as one.
volatile std::sig_atomic_t g_resized = 0;
struct sigaction g_old_winch {};
bool g_winch_installed = false;

void on_winch(int) { g_resized = 1; }

}  // namespace

bool locale_is_utf8() {
  locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) return false;
  const char* codeset = nl_langinfo_l(CODESET, user);
  // The codeset string belongs to the locale object, so it is compared before freelocale.
  bool utf8 =
      codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  freelocale(user);
  return utf8;
}

int open_controlling_tty() {
  int fd = retry_interrupted([] { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return -1;
  struct termios probe {};
  // Not a terminal we can use, or a background job: drawing there would stop
  // the process (SIGTTOU) or scribble over the shell the user works in.
  if (!isatty(fd) || retry_interrupted([&] { return tcgetattr(fd, &probe); }) != 0 ||
      tcgetpgrp(fd) != getpgrp()) {
    close_descriptor(fd);
    return -1;
  }
  return fd;
}

void close_tty(int fd) {
  if (fd >= 0) close_descriptor(fd);
}

TtyModes::TtyModes(int fd) : fd_(fd) {
  is_tty_ = isatty(fd_) && retry_interrupted([&] { return tcgetattr(fd_, &saved_); }) == 0;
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

void TtyModes::set_raw() const {
  if (is_tty_) retry_interrupted([this] { return tcsetattr(fd_, TCSANOW, &raw_); });
}

void TtyModes::set_saved() const {
  if (is_tty_) retry_interrupted([this] { return tcsetattr(fd_, TCSANOW, &saved_); });
}

void tty_write_all(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    ssize_t put = write(fd, bytes, n);
    if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (put <= 0) return;  // the terminal is gone; nothing more to show
    bytes += put;
    n -= static_cast<std::size_t>(put);
  }
}

int tty_write_now(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t put = retry_interrupted([&] { return write(fd, bytes, n); });
    if (put < 0) return errno;
    if (put == 0) return EIO;
    bytes += put;
    n -= static_cast<std::size_t>(put);
  }
  return 0;
}

void write_standard_output(char c) { tty_write_now(1, &c, 1); }

int write_standard_output_text(const char* bytes, std::size_t n) {
  return tty_write_now(1, bytes, n);
}

int write_standard_error_text(const char* bytes, std::size_t n) {
  return tty_write_now(2, bytes, n);
}

const char* error_number_text(int error) { return strerror(error); }

void reserve_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int got = retry_interrupted([] { return open("/dev/null", O_RDONLY | O_NOCTTY); });
    // open takes the lowest free number, which is `fd` itself.
    if (got >= 0 && got != fd) {
      retry_interrupted([&] { return dup2(got, fd); });
      close_descriptor(got);
    }
  }
}

bool standard_output_is_terminal() { return isatty(1) == 1; }

TtyInput tty_wait_input(int fd, int timeout_ms) {
  struct pollfd p {
    fd, POLLIN, 0
  };
  int ready = poll(&p, 1, timeout_ms);
  if (ready < 0) return errno == EINTR ? TtyInput::INTERRUPTED : TtyInput::FAILED;
  if (ready == 0) return TtyInput::TIMED_OUT;
  // Tested before the hang-up bits: a terminal that closes with input still queued can report
  // both, and those bytes are read first.
  if (p.revents & POLLIN) return TtyInput::READY;
  return TtyInput::HUNG_UP;  // POLLHUP, POLLERR or POLLNVAL
}

long tty_read(int fd, char* buffer, std::size_t n) {
  return static_cast<long>(retry_interrupted([&] { return read(fd, buffer, n); }));
}

bool tty_size(int fd, int& rows, int& columns) {
  struct winsize size {};
  // On failure rows and columns keep the caller's values; a size of zero counts as unknown.
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
  rows = size.ws_row;
  columns = size.ws_col;
  return true;
}

void tty_pause_ms(int ms) {
  struct timespec ts {
    // 1500 ms becomes 1 s and 500000000 ns, as nanosleep refuses a nanosecond part of a full
    // second or more.
    ms / 1000, (ms % 1000) * 1000000L
  };
  nanosleep(&ts, nullptr);
}

void tty_watch_resizes() {
  // A second installation would save on_winch itself as the old action, and unwatching could no
  // longer restore the earlier one.
  if (g_winch_installed) return;
  struct sigaction action {};
  action.sa_handler = on_winch;
  sigemptyset(&action.sa_mask);
  // Restarted: a resize must not fail a file read or write elsewhere in the
  // run.  poll is never restarted, so a wait for input still wakes up.
  action.sa_flags = SA_RESTART;
  g_winch_installed = sigaction(SIGWINCH, &action, &g_old_winch) == 0;
}

void tty_unwatch_resizes() {
  if (!g_winch_installed) return;
  sigaction(SIGWINCH, &g_old_winch, nullptr);
  g_winch_installed = false;
}

bool tty_resize_pending() { return g_resized != 0; }

void tty_set_resize_pending(bool pending) { g_resized = pending ? 1 : 0; }

bool tty_is_console(int fd) {
#if defined(__linux__)
  // A virtual console answers KDGKBTYPE.
  char type = 0;
  // Only the success of the call counts; the keyboard type it stores is ignored.
  return fd >= 0 && ioctl(fd, KDGKBTYPE, &type) == 0;
#else
  (void)fd;
  return false;
#endif
}

bool tty_tone(int fd, unsigned long divisor) {
#if defined(__linux__)
  return ioctl(fd, KIOCSOUND, divisor) == 0;
#else
  (void)fd;
  (void)divisor;
  return false;
#endif
}

}  // namespace zelt
