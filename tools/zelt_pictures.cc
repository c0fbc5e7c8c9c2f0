// zelt_pictures: pictures of zelt's screens taken from real runs, for the
// documentation.
//
//   zelt_pictures [--text] SCENE EXAMPLE_DIR
//
// Each scene is a whole run of the program (command line, driver, pass steps,
// screens) over an in-memory disk holding the bundled example from
// EXAMPLE_DIR, drawn by the real screens on a console wired as zelt's own,
// whose display records the pictures, with a keyboard nobody types on and a
// clock that moves only when the run waits.
// The picture is the 80x25 screen at one moment of the run; it is written to
// standard output as SVG, or as UTF-8 text with --text.  Nothing depends on
// the date or the machine, so the same build always gives the same bytes.
//
// Scenes:
//   main       the main window during a pass: the three names and
//              "Processing NodeDiff" (zelt /Q /C /Z)
//   error      the error box of a pass whose new nodelist already exists
//   help       the help screen (zelt HELP)
//   crc        the CRC checkpoint of a damaged nodediff (zelt /C): both
//              values and the "CRC mismatch" box
//   diskerror  the disk-write-error box (the disk fills up while writing)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/exit_codes.h"
#include "base/messages.h"
#include "base/run.h"
#include "platform/memory.h"
#include "run/command_line.h"
#include "run/driver.h"
#include "run/pass_steps.h"
#include "screen/console.h"
#include "testing/fake_clock.h"
#include "testing/fake_devices.h"
#include "testing/fake_programs.h"
#include "testing/memory_disk.h"
#include "testing/scripted_keyboard.h"
#include "tui/screen_image.h"
#include "tui/screen_picture.h"
#include "tui/speaker.h"

using namespace zelt;  // a program of its own, driving the code of zelt

namespace {

// True when the text `wanted` stands somewhere on the screen.
bool shows(const ScreenImage& image, const std::string& wanted) {
  return screen_text(image).find(wanted) != std::string::npos;
}

struct Scene {
  std::vector<std::string> args;
  std::string status_text;  // picture after this status; empty: at the first key wait
};

std::optional<std::string> read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int usage() {
  std::fprintf(stderr, "usage: zelt_pictures [--text] main|error|help|crc|diskerror EXAMPLE_DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool text = false;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--text") == 0) {
      text = true;
    } else {
      words.push_back(argv[i]);
    }
  }
  if (words.size() != 2) return usage();
  const std::string& which = words[0];
  const std::string& example_dir = words[1];

  std::optional<std::string> nodelist = read_whole(example_dir + "/NODELIST.345");
  std::optional<std::string> nodediff = read_whole(example_dir + "/NODEDIFF.352");
  std::optional<std::string> expected = read_whole(example_dir + "/expected/NODELIST.352");
  if (!nodelist || !nodediff || !expected) {
    std::fprintf(stderr, "zelt_pictures: cannot read the example in %s\n", example_dir.c_str());
    return 1;
  }

  MemoryDisk disk;
  disk.add("NODELIST.345", *nodelist);
  Scene scene;
  if (which == "main") {
    disk.add("NODEDIFF.352", *nodediff);
    scene = {{"/Q", "/C", "/Z"}, kProcessingNodediff};
  } else if (which == "error") {
    // Last week's run already made this week's list.
    disk.add("NODEDIFF.352", *nodediff);
    disk.add("NODELIST.352", *expected);
    scene = {{}, ""};
  } else if (which == "help") {
    scene = {{"HELP"}, ""};
  } else if (which == "crc") {
    // One node line of the nodediff damaged on its way: the list it makes no
    // longer has the CRC its header line claims.
    std::string damaged = *nodediff;
    std::size_t at = damaged.find("Night_Owl_BBS");
    if (at == std::string::npos) {
      std::fprintf(stderr, "zelt_pictures: the example nodediff has changed\n");
      return 1;
    }
    damaged.replace(at, 13, "Night_Owl_BB5");
    disk.add("NODEDIFF.352", damaged);
    scene = {{"/C"}, ""};
  } else if (which == "diskerror") {
    disk.add("NODEDIFF.352", *nodediff);
    disk.write_budget = 400;
    scene = {{}, ""};
  } else {
    return usage();
  }

  FakeClock clock;
  ScriptedKeyboard keys(clock);
  RecordingDisplay display;
  StringOutput out;
  SilentSpeaker speaker;
  FakeProgramRunner programs;  // no scene calls a compiler
  HeapAllocator memory;

  // The run as zelt makes it: the command line first, then the console and
  // the Run record with the options it gave.
  const CommandLine line = parse_command_line(scene.args, disk);
  std::unique_ptr<Console> console =
      Console::over(line.options, clock, ConsoleDevices{display, keys, speaker, out});
  Run run(Platform{disk, clock, programs, memory}, console->screens(), line.options, line.slots);

  // The picture: the screen as it is shown when the status text appears, or
  // at the first key wait (the layer shows its picture before it waits).
  std::optional<ScreenImage> picture;
  display.on_show = [&](const ScreenImage& image) {
    if (!picture && !scene.status_text.empty() && shows(image, scene.status_text)) picture = image;
  };
  keys.on_wait = [&] {
    if (!picture && scene.status_text.empty()) picture = display.last;
  };

  const PassSteps steps;
  try {
    run_zelt(run, line.end, steps);
  } catch (const ProcessEnd&) {
  }

  if (!picture) {
    std::fprintf(stderr, "zelt_pictures: the run of scene %s never reached its picture\n",
                 which.c_str());
    return 1;
  }
  std::string result = text ? screen_text(*picture) : screen_svg(*picture);
  std::fwrite(result.data(), 1, result.size(), stdout);
  return 0;
}
