// zelt_screenshot: draws one of zelt's screens in memory and writes it as an
// SVG picture or UTF-8 text, for the documentation.
//
//   zelt_screenshot [--text] [--mono] main|error|status|crc|help|diskerror
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/scripted_keyboard.h"
#include "platform/speaker.h"
#include "platform/text_window.h"
#include "run/run_options.h"
#include "screen/screen_picture.h"
#include "screen/window_screens.h"

namespace {

// Swallows each character it is given, so stdout carries nothing but the finished picture that
// main writes.
class NoOutput : public CharOutput {
 public:
  void put_char(unsigned char) override {}
};

int usage() {
  std::fprintf(stderr,
               "usage: zelt_screenshot [--text] [--mono] main|status|error|crc|help|diskerror\n");
  return 2;
}

}  // namespace

// Options may come before or after the screen name, but a second name ends in usage(). A mistyped
// option such as "--txt" is taken as the name and is turned down only by the last else below.
int main(int argc, char** argv) {
  bool text = false;
  RunOptions options;
  std::string which;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--text") == 0) {
      text = true;
    } else if (std::strcmp(argv[i], "--mono") == 0) {
      options.mono = 1;
    } else if (which.empty()) {
      which = argv[i];
    } else {
      return usage();
    }
  }
  ManualClock clock;
  ScriptedKeyboard keys(clock);
  NullDisplay display;
  NoOutput out;
  SilentSpeaker speaker;
  TextWindowLayer layer(display, keys, clock, out);
  WindowScreens screens(options, layer, speaker, clock);

  // Screens that wait for a key are taken while they wait.
  ScreenImage picture;
  bool taken = false;
  // Must be set before the first screen is drawn. Only the first wait is kept, so a later one
  // can't replace the picture.
  keys.on_wait = [&] {
    if (!taken) picture = layer.image();
    taken = true;
  };
  auto names = [&] {
    std::string previous = "nodelist.345", diff = "nodediff.352", next = "nodelist.352";
    screens.show_pass_names(previous, diff, next);
  };

  // Help is drawn on its own, without the main window and file names the other screens start from.
  if (which == "help") {
    screens.show_help();
  } else {
    screens.screen_init();
    screens.open_main_window();
    names();
    // Empty because the main window with its names is already the whole picture; without this
    // branch "main" would reach usage().
    if (which == "main") {
    } else if (which == "status") {
      screens.show_status("Processing NodeDiff");
    } else if (which == "error") {
      screens.error_box("Error loading NodeDiff, continuing to next pass");
    } else if (which == "crc") {
      screens.show_status("Calculating CRC");
      screens.open_crc_checkpoint();
      // Two different values, 1234 and 5678 in hex, to suit the mismatch box that follows.
      screens.show_crc_values(4660, 22136);
      screens.error_box("CRC mismatch");
    } else if (which == "diskerror") {
      screens.show_status("Processing NodeDiff");
      screens.disk_write_error();
    } else {
      // Also reached when no name was given; nothing has gone to stdout yet.
      return usage();
    }
  }
  // No key was waited for, so the final state of the layer is the picture.
  if (!taken) picture = layer.image();
  std::string result = text ? screen_text(picture) : screen_svg(picture);
  std::fwrite(result.data(), 1, result.size(), stdout);
  return 0;
}
