// The records of one run, passed explicitly to every operation that needs
// them: the parsed command line, the stream buffers, the start-up clock
// reading, and the services through which the run reaches the system.
#pragma once

#include "base/list_changes.h"
#include "base/run_options.h"
#include "base/screens.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/memory.h"
#include "platform/programs.h"

namespace zelt {

// The services of the system, each behind an interface so tests can pass fakes.
struct Platform {
  FileSystem& files;
  Clock& clock;
  ProgramRunner& programs;
  Allocator& memory;
};

struct Run {
  // A run with the options and pass table its command line gave.
  Run(Platform platform_in, Screens& screens_in, const RunOptions& options_in = {},
      const PassSlotTable& slots_in = {})
      : options(options_in), slots(slots_in), platform(platform_in), screens(screens_in) {}

  RunOptions options;
  PassSlotTable slots;
  StreamBuffers buffers;
  LocalTime run_date;  // read once, after the main window is open
  // Set when a pass was skipped because one of its files could not be
  // opened or created (not when its new list already existed); under /E
  // the run then ends with EXIT_PASS_SKIPPED.
  bool pass_skipped = false;
  // Set when a pass ended because a system call failed (an I/O error, not a
  // missing file or a permission): the run then ends with EXIT_PASS_SKIPPED
  // whether or not /E is given, since a failing call is never a success.
  bool call_failed = false;
  // Under /R the report that every week's made or installed list adds its
  // section to; null without /R, and then nothing is recorded.
  RunReport* report = nullptr;
  Platform platform;
  Screens& screens;
};

}  // namespace zelt
