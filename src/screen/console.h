// The console of a run: the controlling terminal (or nothing, headless), its
// keyboard and speaker, the text-window layer and the program's screens.
//
// Opening it draws nothing and leaves the terminal as it is; the terminal goes
// raw when the screens are set up (screen_init, show_help) and is given back
// at screen_shutdown, in the destructor, at exit and on SIGINT, SIGTERM and
// SIGHUP.  Without a controlling terminal nothing is drawn and no escape
// sequence is written; a timed key wait lasts its whole time, an untimed one
// returns at once.
#pragma once

#include <memory>

#include "base/run_options.h"
#include "base/screens.h"
#include "platform/clock.h"

class Console {
 public:
  // `options` and `clock` must outlive the console; `options` may still be
  // filled in after this (the screens read `silent` and `mono` when needed).
  static std::unique_ptr<Console> open(const RunOptions& options, Clock& clock);
  ~Console();

  Screens& screens();
  // Before an external program: the terminal's own mode and default colours
  // come back, the cursor as the screens left it.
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
