// The real terminal: the screen picture drawn on the controlling terminal
// (/dev/tty, so it shows even when standard output is redirected) and the
// keys read from it without echo.
//
// While the screen is up (begin to end) the terminal is in raw mode without
// echo; Ctrl-C still interrupts, Ctrl-Z and Ctrl-\ are plain keys.  The
// terminal is given back (its own mode, cursor shown, default colours, an
// empty screen with the cursor at the top-left) by end(), by the destructor,
// at exit and on SIGINT, SIGTERM and SIGHUP (through set_terminal_restore).
// A resize (SIGWINCH) redraws everything.
#pragma once

#include <memory>
#include <string>

#include "platform/tty.h"
#include "tui/keyboard.h"
#include "tui/screen_image.h"
#include "tui/terminal_renderer.h"

namespace zelt {

// Gives an active terminal back at once (its mode, cursor shown, default
// colours, an empty screen; only cursor and colours while another program
// runs).  Async-signal-safe: this is what the interrupt handlers and exit
// call.  Does nothing when no terminal is taken over.
void terminal_restore_now();

class Terminal : public Display, public Keyboard {
 public:
  // Opens the controlling terminal.  nullptr when there is none (cron, CI,
  // setsid) or when the process runs in the background of its terminal: the
  // run is then headless.  Nothing is written and no mode is changed yet.
  static std::unique_ptr<Terminal> open_controlling();

  // A terminal on the open descriptor `fd`, which it closes at the end.
  // `utf8` chooses UTF-8 glyphs over ASCII stand-ins.  `fd` need not be a
  // terminal (tests use a socket): modes are then left alone.
  Terminal(int fd, bool utf8);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Raw mode, restore handlers registered, the screen cleared.
  void begin() override;
  // Draws what changed since the last picture.
  void show(const ScreenImage& image) override;
  // Gives the terminal back on an empty screen in its default colours.
  void end() override;

  // Before another program runs on the terminal: the terminal's own mode and
  // default colours come back; the cursor stays as the screen left it.
  void suspend();
  // After it: raw mode again; later pictures are drawn over what it left.
  void resume();

  int poll_key() override;
  int wait_key(std::uint32_t ms) override;
  int read_key() override;

  int fd() const { return fd_; }
  bool active() const { return active_; }

 private:
  bool read_available();
  int take_key();
  void write_all(const std::string& bytes);
  void handle_resize();
  void redraw_if_resized();

  int fd_;
  TtyModes modes_;
  TerminalRenderer renderer_;
  ScreenImage last_;
  bool have_last_ = false;
  bool active_ = false;
  bool suspended_ = false;
  bool closed_input_ = false;  // the terminal hung up: no more keys
  std::string pending_;        // bytes read but not yet taken as keys
};

}  // namespace zelt
