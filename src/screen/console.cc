#include "screen/console.h"

#include <exception>

#include "screen/window_screens.h"
#include "tui/keyboard.h"
#include "tui/speaker.h"
#include "tui/terminal.h"
#include "tui/text_window.h"

namespace {

// An uncaught exception must not leave the terminal raw: the terminal is
// given back (through the same async-signal-safe path) before aborting.
std::terminate_handler g_previous_terminate = nullptr;
Terminal* g_terminal_for_terminate = nullptr;

void terminate_with_terminal_back() {
  if (g_terminal_for_terminate != nullptr) g_terminal_for_terminate->end();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

}  // namespace

struct Console::Parts {
  Parts(const RunOptions& options, Clock& clock, std::unique_ptr<Terminal> tty)
      : terminal(std::move(tty)),
        headless_keyboard(clock),
        console_speaker(terminal ? terminal->fd() : -1),
        layer(terminal ? static_cast<Display&>(*terminal) : null_display,
              terminal ? static_cast<Keyboard&>(*terminal) : headless_keyboard, clock, stdout_out),
        screens(options, layer, terminal ? static_cast<Speaker&>(console_speaker) : silent_speaker,
                clock) {}

  std::unique_ptr<Terminal> terminal;
  NullDisplay null_display;
  HeadlessKeyboard headless_keyboard;
  SilentSpeaker silent_speaker;
  ConsoleSpeaker console_speaker;
  StdoutCharOutput stdout_out;
  TextWindowLayer layer;
  WindowScreens screens;
};

std::unique_ptr<Console> Console::open(const RunOptions& options, Clock& clock) {
  auto parts = std::make_unique<Parts>(options, clock, Terminal::open_controlling());
  if (parts->terminal) {
    g_terminal_for_terminate = parts->terminal.get();
    if (g_previous_terminate == nullptr) {
      g_previous_terminate = std::set_terminate(terminate_with_terminal_back);
    }
  }
  return std::unique_ptr<Console>(new Console(std::move(parts)));
}

Console::Console(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

Console::~Console() {
  if (g_terminal_for_terminate == parts_->terminal.get()) g_terminal_for_terminate = nullptr;
  // The terminal's destructor gives it back when the screens are still up.
}

Screens& Console::screens() { return parts_->screens; }

void Console::suspend() {
  if (parts_->terminal) {
    parts_->layer.tw_flush();
    parts_->terminal->suspend();
  }
}

void Console::resume() {
  if (parts_->terminal) parts_->terminal->resume();
}

bool Console::headless() const { return parts_->terminal == nullptr; }
