#include "run/driver.h"

#include <cstddef>
#include <new>
#include <optional>

#include "base/exit_codes.h"
#include "base/messages.h"
#include "check/check_files.h"
#include "update/pass_plan.h"
#include "update/path_text.h"

namespace zelt {

namespace {

// Allocates `size` bytes for a stream buffer or ends the run: error box
// "MEMORY ALLOCATION ERROR", EXIT_NO_MEMORY.
char* alloc_or_exit(Run& run, std::size_t size) {
  char* block = run.platform.memory.allocate(size, false);
  if (block != nullptr) return block;
  run.screens.error_box(kMemoryAllocationError, no_stream_buffer(size));
  end_process(EXIT_NO_MEMORY);
}

// One pass: its first step, then as long as a step's new list is in place
// and the following week's nodediff is there, that week's step.  Each step
// is applied, verified and erased as a pass of its own.
//
// Memory that runs out inside a step (a line of a nodediff too long to hold)
// ends the run as when a buffer cannot be had, its line naming the list the
// step was making; the unfinished list goes with the files.
void run_pass(Run& run, const PassSteps& steps, int slot) {
  PassFiles files;
  try {
    bool go = steps.begin_pass(run, slot, files);
    for (int step = 1;; ++step) {
      if (go && steps.make_new_list(run, files)) {
        if (run.options.verify_crc) steps.verify_new_nodelist(run, files.new_nodelist_path);
        if (run.report != nullptr) run.report->end_week();  // the week's list is in place
        if (run.options.erase_old) steps.erase_used_files(run, files);
      }
      // A pass takes at most kMaxStepsPerPass steps, whatever its steps say.
      if (step == kMaxStepsPerPass || !steps.next_step(run, files)) return;
      go = steps.begin_step(run, files);
    }
  } catch (const std::bad_alloc&) {
    // Before the pass knows its files, the files it was reading are those
    // its nodediff field names.
    const std::string detail =
        files.new_nodelist_path.empty()
            ? memory_ran_out_reading(
                  resolve_nodediff_field(run.slots.input_nodediff[slot - 1]).pattern)
            : memory_ran_out_making(files.new_nodelist_path, files.input_path);
    run.screens.error_box(kMemoryAllocationError, detail);
    end_process(EXIT_NO_MEMORY);
  }
}

// The run once its screen is up: the buffers, the main window, the clock,
// the passes and the compilers.  Returns the code of a run that went to its
// end; an early ending leaves through end_process.
ExitCode run_on_screen(Run& run, const PassSteps& steps) {
  run.buffers.nodediff_buffer = alloc_or_exit(run, kStreamBufferSize);
  run.buffers.prev_nodelist_buffer = alloc_or_exit(run, kStreamBufferSize);
  run.buffers.new_nodelist_buffer = alloc_or_exit(run, kOutputBufferSize);
  run.screens.open_main_window();
  run.run_date = run.platform.clock.local_now();
  try {
    run_passes(run, steps);
  } catch (const std::bad_alloc&) {
    // Memory ran out outside a pass's steps: the run ends as when a buffer
    // cannot be had, instead of dying with the terminal still raw.
    run.screens.error_box(kMemoryAllocationError, kMemoryRanOut);
    end_process(EXIT_NO_MEMORY);
  }
  if (run.options.call_imnc) run_compiler(run, "IMNC.EXE", kCallingImnc, kImncNotFound);
  if (run.options.call_fdnc) run_compiler(run, "FDNC.EXE", kCallingFdnc, kFdncNotFound);
  // A pass that ended because a system call failed is never a success, /E
  // or not.
  if (run.call_failed) return EXIT_PASS_SKIPPED;
  return run.options.report_skips && run.pass_skipped ? EXIT_PASS_SKIPPED : EXIT_OK;
}

}  // namespace

void release_stream_buffers(Run& run) {
  run.platform.memory.release(run.buffers.nodediff_buffer);
  run.platform.memory.release(run.buffers.prev_nodelist_buffer);
  run.platform.memory.release(run.buffers.new_nodelist_buffer);
  run.buffers.nodediff_buffer = nullptr;
  run.buffers.prev_nodelist_buffer = nullptr;
  run.buffers.new_nodelist_buffer = nullptr;
}

void run_passes(Run& run, const PassSteps& steps) {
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
    run.screens.error_box(
        kCompilerNotStarted,
        compiler_not_started(file_name, run.platform.programs.last_run_failure()));
    end_process(EXIT_COMPILER_FAILED);
  }
}

void run_zelt(Run& run, CommandLineEnd end, const PassSteps& steps) {
  if (end == CommandLineEnd::NO_DISK_SPACE) {
    // The ending names its reason like every other: a box on a terminal, a
    // line without one.  Nothing else has begun, nothing is to be closed.
    run.screens.screen_init();
    run.screens.error_box(kNotEnoughDiskSpace,
                          free_space_found(run.platform.files.free_bytes() / 1024));
    run.screens.screen_shutdown();
    end_process(EXIT_NO_DISK_SPACE);
  }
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
  ExitCode code = EXIT_OK;
  try {
    code = run_on_screen(run, steps);
  } catch (const ProcessEnd& ending) {
    code = ending.code;
  }
  // The one ending of a run whose screen is up, at its end or early: every
  // file closed (an unfinished new nodelist goes with its file), the
  // buffers released, the screen given back whatever windows it holds.
  run.platform.files.close_all();
  release_stream_buffers(run);
  run.screens.screen_shutdown();
  end_process(code);
}

void run_zelt(Run& run, const CommandLine& line, const PassSteps& steps) {
  if (line.end != CommandLineEnd::CHECK_LISTS) run_zelt(run, line.end, steps);
  StandardError err;
  if (line.check.files.empty()) {
    const std::string told = error_line_text(kListNotChecked, kCheckNamesNoFile);
    err.write(told.data(), told.size());
    end_process(EXIT_NOT_CHECKED);
  }
  StandardOutput out;
  end_process(
      check_lists(run.platform.files, run.platform.memory.resource(), line.check, out, err));
}

}  // namespace zelt
