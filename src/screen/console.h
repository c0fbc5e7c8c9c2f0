// The console of a run: where its screens draw, which keys they read, what
// sounds -- the text-window layer and the program's screens wired to a
// display, a keyboard, a speaker and standard output.
//
// Console::open takes the controlling terminal (or nothing, headless).
// Opening it draws nothing and leaves the terminal as it is; the terminal
// goes raw when the screens are set up (screen_init, show_help) and is given
// back at screen_shutdown, in the destructor, at exit and on SIGINT, SIGTERM
// and SIGHUP.  Without a controlling terminal nothing is drawn and no escape
// sequence is written, no box waits and no siren sounds: each message a box
// would show is a line on standard error.  The help is written to standard
// output as plain lines when there is no terminal or standard output is not
// one (zelt HELP | less).
#pragma once

#include <memory>

#include "base/run_options.h"
#include "base/screens.h"
#include "platform/clock.h"
#include "tui/keyboard.h"
#include "tui/screen_image.h"
#include "tui/speaker.h"
#include "tui/text_window.h"

namespace zelt {

// The devices a console is made of; each must outlive the console.
struct ConsoleDevices {
  Display& display;    // shows the screen's picture
  Keyboard& keyboard;  // the keys the screens wait for
  Speaker& speaker;    // the disk-error siren
  CharOutput& out;     // the process's standard output (the bell)
  // The help goes to `out` as plain lines instead of being drawn.
  bool plain_help = false;
  // Nothing can be seen or typed: see ScreensOutput::headless.
  bool headless = false;
  // Standard error (see ScreensOutput::errors); null: nowhere.
  CharOutput* errors = nullptr;
};

class Console {
 public:
  // The console of the controlling terminal, or a headless one when there is
  // none.  `clock` must outlive the console.
  static std::unique_ptr<Console> open(const RunOptions& options, Clock& clock);
  // A console over the given devices (the picture tool draws into a picture
  // this way).  Wired exactly as open wires the terminal's.
  static std::unique_ptr<Console> over(const RunOptions& options, Clock& clock,
                                       ConsoleDevices devices);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Screens& screens();
  // Before an external program: the terminal's own mode and default colours
  // come back, the cursor as the screens left it.  Nothing without a terminal.
  void suspend();
  // After it: raw mode again.
  void resume();
  // True when there is no terminal to draw on.
  bool headless() const;

  struct Parts;

 private:
  explicit Console(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace zelt
