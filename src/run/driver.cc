#include "run/driver.h"

#include <new>
#include <optional>

#include "base/endings.h"
#include "base/exit_codes.h"
#include "base/messages.h"

namespace {

// The most weekly steps one pass takes: the missed weeks of a year and this
// week's.  It also bounds a directory whose nodediffs go round the year.
constexpr int kMaxStepsPerPass = 53;

// One pass: its first step, then as long as a step's new list is in place
// and the following week's nodediff is there, that week's step.  Each step
// is applied, verified and erased as a pass of its own.
void run_pass(Run& run, PassSteps& steps, int slot) {
  PassFiles files;
  bool go = steps.resolve_pass_files(run, slot, files);
  for (int step = 1;; ++step) {
    if (go && steps.apply_nodediff(run, files)) {
      if (run.options.verify_crc) steps.verify_new_nodelist(run, files);
      if (run.report != nullptr) run.report->end_week();  // the week's list is in place
      if (run.options.erase_old) steps.erase_used_files(run, files);
    }
    if (step == kMaxStepsPerPass || !steps.following_week(run, files)) return;
    go = steps.begin_step(run, files);
  }
}

}  // namespace

void run_passes(Run& run, PassSteps& steps) {
  for (int i = 0; i < run.slots.pass_count; ++i) run_pass(run, steps, i + 1);
}

void run_compiler(Run& run, const std::string& file_name, const std::string& status_text,
                  const std::string& not_found_text) {
  run.screens.show_status(status_text);
  std::optional<std::string> path = run.platform.programs.find_program(file_name);
  if (!path) {
    run.screens.alarm_status(not_found_text, kNotOnPath);
    return;
  }
  run.screens.clear_screen();
  if (!run.platform.programs.run(*path, " /F")) {
    run.screens.screen_shutdown();
    end_process(EXIT_COMPILER_FAILED);
  }
}

void run_zelt(Run& run, CommandLineEnd end, PassSteps& steps) {
  if (end == CommandLineEnd::NO_DISK_SPACE) end_process(EXIT_NO_DISK_SPACE);
  // Help or version text that could not be written is not a success: the
  // reader of a script's output would find nothing and no sign of why.
  if (end == CommandLineEnd::SHOW_HELP) {
    const bool written = run.screens.show_help();
    run.screens.screen_shutdown();
    end_process(written ? EXIT_OK : EXIT_OUTPUT_LOST);
  }
  if (end == CommandLineEnd::SHOW_VERSION) {
    // Draws nothing: no screen to give back.
    end_process(run.screens.show_version() ? EXIT_OK : EXIT_OUTPUT_LOST);
  }
  run.screens.screen_init();
  run.buffers.nodediff_buffer = alloc_or_exit(run, kStreamBufferSize);
  run.buffers.prev_nodelist_buffer = alloc_or_exit(run, kStreamBufferSize);
  run.buffers.new_nodelist_buffer = alloc_or_exit(run, kOutputBufferSize);
  run.screens.open_main_window();
  run.run_date = run.platform.clock.local_now();
  try {
    run_passes(run, steps);
  } catch (const std::bad_alloc&) {
    // Memory ran out inside a pass (a line of a nodediff too long to hold):
    // the unfinished nodelist goes with the files, and the run ends as when
    // a buffer cannot be had, instead of dying with the terminal still raw.
    run.screens.error_box(kMemoryAllocationError, kMemoryRanOut);
    fatal_exit(run, EXIT_NO_MEMORY);
  }
  if (run.options.call_imnc) run_compiler(run, "IMNC.EXE", kCallingImnc, kImncNotFound);
  if (run.options.call_fdnc) run_compiler(run, "FDNC.EXE", kCallingFdnc, kFdncNotFound);
  run.screens.screen_shutdown();
  end_process(run.options.report_skips && run.pass_skipped ? EXIT_PASS_SKIPPED : EXIT_OK);
}
