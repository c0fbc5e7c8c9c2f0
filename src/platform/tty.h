// The terminal device as the operating system offers it: opening the
// controlling terminal, its modes, bytes written to it and read from it, its
// size and its resizes, the Linux console's tone generator, the user's
// character set, and the byte written to standard output (the bell).  The terminal layer
// (tui/terminal.h) draws and reads keys through these; the functions marked async-signal-safe may
// run in a signal handler.
#pragma once

#include <termios.h>

#include <cstddef>

namespace zelt {

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8; the global
// locale of the process is not changed.
bool locale_is_utf8();

// Opens the controlling terminal (/dev/tty) and returns its descriptor, or -1
// when there is none (cron, CI, setsid) or when the process runs in the
// background of its terminal.  Nothing is written and no mode is changed.
int open_controlling_tty();

// Closes a descriptor from open_controlling_tty.
void close_tty(int fd);

// A terminal's modes: as they were found, and raw -- no echo, no line
// editing, no output processing; Ctrl-C still interrupts, while Ctrl-Z and
// the quit key are plain keys (a stopped job would keep the raw mode, SIGQUIT
// is not caught).  A descriptor that is no terminal has no modes to change.
class TtyModes {
 public:
  TtyModes() = default;  // no terminal
  explicit TtyModes(int fd);

  bool is_tty() const { return is_tty_; }
  // Puts the terminal into raw mode.  Async-signal-safe.
  void set_raw() const;
  // Gives the terminal back the modes it was found in.  Async-signal-safe.
  void set_saved() const;

 private:
  int fd_ = -1;
  bool is_tty_ = false;
  struct termios saved_ {};
  struct termios raw_ {};
};

// Writes all `n` bytes, retrying interrupted and busy writes; stops silently
// when the terminal is gone.
void tty_write_all(int fd, const char* bytes, std::size_t n);

// Writes the `n` bytes, retrying interrupted writes only.  Async-signal-safe.
// Returns 0 when every byte went out, else the error number of the write
// that failed (ENOSPC, EBADF, EPIPE ...; EIO for a write that took nothing).
int tty_write_now(int fd, const char* bytes, std::size_t n);

// Writes one byte to the process's standard output (descriptor 1),
// unbuffered, retrying an interrupted write.
void write_standard_output(char c);

// Writes the `n` bytes to standard output, retrying interrupted writes; 0
// when all of them went out, else the error number (see tty_write_now).
int write_standard_output_text(const char* bytes, std::size_t n);

// The same for standard error (descriptor 2).
int write_standard_error_text(const char* bytes, std::size_t n);

// The system's words for the error number `error` ("No space left on
// device").
const char* error_number_text(int error);

// Makes sure descriptors 0, 1 and 2 are open, before anything else opens a
// file: a closed one gets /dev/null opened for reading only, so that a write
// to a closed standard output fails (EBADF) instead of landing in whatever
// file would otherwise take its number.
void reserve_standard_descriptors();

// True when standard output (descriptor 1) is a terminal.
bool standard_output_is_terminal();

// What waiting for input found.
enum class TtyInput {
  READY,        // bytes can be read
  HUNG_UP,      // the terminal hung up or failed: no more bytes will come
  TIMED_OUT,    // nothing came in time
  INTERRUPTED,  // a signal arrived first
  FAILED,       // the wait itself failed
};

// Waits at most `timeout_ms` milliseconds (0: not at all, negative: as long
// as it takes) for input on `fd`.
TtyInput tty_wait_input(int fd, int timeout_ms);

// Reads what is there, at most `n` bytes: the count, 0 at the end of input,
// -1 on an error.  Interrupted reads are retried.
long tty_read(int fd, char* buffer, std::size_t n);

// The terminal's size; false when it cannot be told.
bool tty_size(int fd, int& rows, int& columns);

// Sleeps about `ms` milliseconds; a signal may end the sleep early.
void tty_pause_ms(int ms);

// Resizes (SIGWINCH): watching starts a flag that every resize sets; the
// handler restarts interrupted calls, so a resize never fails a file read or
// write elsewhere, while a wait for input still wakes up.
void tty_watch_resizes();
void tty_unwatch_resizes();
// True once the terminal was resized since the flag was last cleared.
bool tty_resize_pending();
void tty_set_resize_pending(bool pending);

// True when `fd` is a Linux virtual console, whose speaker plays tones.
bool tty_is_console(int fd);
// Starts the console's tone with the timer `divisor` (1193180 / Hz), or
// stops it with 0; false when the console refuses.  Async-signal-safe.
bool tty_tone(int fd, unsigned long divisor);

}  // namespace zelt
