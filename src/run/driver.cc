#include "run/driver.h"

#include <new>
#include <optional>

#include "run/command_line.h"
#include "run/endings.h"
#include "run/exit_codes.h"

void run_passes(Run& run, PassSteps& steps) {
  for (int i = 0; i < run.slots.pass_count; ++i) {
    PassFiles files;
    if (!steps.resolve_pass_files(run, i + 1, files)) continue;
    if (!steps.apply_nodediff(run, files)) continue;
    if (run.options.verify_crc) steps.verify_new_nodelist(run, files);
    if (run.options.erase_old) steps.erase_used_files(run, files);
  }
}

void run_compiler(Run& run, const std::string& file_name, const std::string& status_text,
                  const std::string& not_found_text) {
  run.screens.show_status(status_text);
  std::optional<std::string> path = run.platform.programs.find_program(file_name);
  if (!path) {
    run.screens.alarm_beep();
    run.screens.show_status(not_found_text);
    return;
  }
  run.screens.clear_screen();
  if (!run.platform.programs.run(*path, " /F")) {
    run.screens.screen_shutdown();
    end_process(EXIT_COMPILER_FAILED);
  }
}

void run_zelt(Run& run, const std::vector<std::string>& args, PassSteps& steps) {
  parse_command_line(run, args);
  run.screens.screen_init();
  run.buffers.nodediff_buffer = alloc_or_exit(run, kStreamBufferSize);
  run.buffers.prev_nodelist_buffer = alloc_or_exit(run, kStreamBufferSize);
  run.screens.open_main_window();
  run.run_date = run.platform.clock.local_now();
  try {
    run_passes(run, steps);
  } catch (const std::bad_alloc&) {
    // Memory ran out inside a pass (a line of a nodediff too long to hold):
    // the unfinished nodelist goes with the files, and the run ends as when
    // a buffer cannot be had, instead of dying with the terminal still raw.
    run.screens.error_box("MEMORY ALLOCATION ERROR");
    fatal_exit(run, EXIT_NO_MEMORY);
  }
  if (run.options.call_imnc) run_compiler(run, "IMNC.EXE", "Calling IMNC", "IMNC.EXE Not Found");
  if (run.options.call_fdnc) run_compiler(run, "FDNC.EXE", "Calling FDNC", "FDNC.EXE Not Found");
  run.screens.screen_shutdown();
  end_process(run.options.report_skips && run.pass_skipped ? EXIT_PASS_SKIPPED : EXIT_OK);
}
