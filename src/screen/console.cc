#include "screen/console.h"

#include <exception>
#include <utility>

#include "platform/tty.h"
#include "screen/window_screens.h"
#include "tui/terminal.h"

namespace zelt {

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

// The devices of the controlling terminal, or the headless stand-ins.
struct TerminalDevices {
  TerminalDevices(Clock& clock, std::unique_ptr<Terminal> tty)
      : terminal(std::move(tty)),
        headless_keyboard(clock),
        console_speaker(terminal ? terminal->fd() : -1) {}

  ConsoleDevices devices() {
    if (terminal) {
      return {*terminal, *terminal,  console_speaker, stdout_out, !standard_output_is_terminal(),
              false,     &stderr_out};
    }
    return {null_display, headless_keyboard, silent_speaker, stdout_out, true, true, &stderr_out};
  }

  std::unique_ptr<Terminal> terminal;
  NullDisplay null_display;
  HeadlessKeyboard headless_keyboard;
  SilentSpeaker silent_speaker;
  ConsoleSpeaker console_speaker;
  StdoutCharOutput stdout_out;
  StderrCharOutput stderr_out;
};

}  // namespace

// The one wiring of a console: the layer over the devices, the program's
// screens over the layer.
struct Console::Parts {
  Parts(const RunOptions& options, Clock& clock, ConsoleDevices devices,
        std::unique_ptr<TerminalDevices> own)
      : own_devices(std::move(own)),
        layer(devices.display, devices.keyboard, clock, devices.out),
        screens(options, layer, devices.speaker, clock,
                ScreensOutput{devices.plain_help, devices.headless, devices.errors}) {}

  std::unique_ptr<TerminalDevices> own_devices;  // null over given devices
  TextWindowLayer layer;
  WindowScreens screens;

  Terminal* terminal() const { return own_devices ? own_devices->terminal.get() : nullptr; }
};

std::unique_ptr<Console> Console::open(const RunOptions& options, Clock& clock) {
  auto own = std::make_unique<TerminalDevices>(clock, Terminal::open_controlling());
  if (own->terminal) {
    g_terminal_for_terminate = own->terminal.get();
    if (g_previous_terminate == nullptr) {
      g_previous_terminate = std::set_terminate(terminate_with_terminal_back);
    }
  }
  ConsoleDevices devices = own->devices();
  return std::unique_ptr<Console>(
      new Console(std::make_unique<Parts>(options, clock, devices, std::move(own))));
}

std::unique_ptr<Console> Console::over(const RunOptions& options, Clock& clock,
                                       ConsoleDevices devices) {
  return std::unique_ptr<Console>(
      new Console(std::make_unique<Parts>(options, clock, devices, nullptr)));
}

Console::Console(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

Console::~Console() {
  Terminal* terminal = parts_->terminal();
  if (terminal != nullptr && g_terminal_for_terminate == terminal) {
    g_terminal_for_terminate = nullptr;
  }
  // The terminal's destructor gives it back when the screens are still up.
}

Screens& Console::screens() { return parts_->screens; }

void Console::suspend() {
  if (Terminal* terminal = parts_->terminal()) {
    parts_->layer.flush();
    terminal->suspend();
  }
}

void Console::resume() {
  if (Terminal* terminal = parts_->terminal()) terminal->resume();
}

bool Console::headless() const { return parts_->terminal() == nullptr; }

}  // namespace zelt
