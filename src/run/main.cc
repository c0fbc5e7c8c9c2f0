// zelt: applies this week's FidoNet nodediff to last week's nodelist.
#include <memory>
#include <string>
#include <vector>

#include "base/exit_codes.h"
#include "base/run.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/interrupt.h"
#include "platform/memory.h"
#include "platform/programs.h"
#include "platform/tty.h"
#include "run/command_line.h"
#include "run/driver.h"
#include "run/pass_steps.h"
#include "screen/console.h"
#include "update/change_report.h"
#include "update/libarchive_loader.h"
#include "update/report_output.h"

#ifdef ZELT_FAULT_INJECTION
#include <cstdlib>

#include "testing/failing_allocator.h"
#endif

namespace zelt {

#ifdef ZELT_FAULT_INJECTION
namespace {
// Test build only: ZELT_NO_LIBARCHIVE=1 makes libarchive fail to load, as on
// a system without it.
const LibarchiveCalls* missing_libarchive(std::string& why) {
  why = std::string(kLibarchiveSoname) +
        ": cannot open shared object file: No such file or directory";
  return nullptr;
}
}  // namespace
#endif

int run_main(int argc, char** argv) {
  // Before any file is opened: a closed standard output must stay closed to
  // our writes, not become the terminal's or a nodelist's descriptor.
  reserve_standard_descriptors();
  install_interrupt_handlers();
  // libarchive is loaded only when an archive is first read.
  use_system_libarchive();
#ifdef ZELT_FAULT_INJECTION
  if (std::getenv("ZELT_NO_LIBARCHIVE") != nullptr) set_libarchive_source(missing_libarchive);
#endif

  SystemClock clock;
#ifdef ZELT_FAULT_INJECTION
  // Test build only (zelt_fault_injection): ZELT_FAIL_ALLOCATION=n makes the
  // n-th allocation through the run's allocator and every later one fail:
  // the stream buffers, the CRC check's buffer, and the archive path's
  // buffers, tables and listing.
  const char* fail_at = std::getenv("ZELT_FAIL_ALLOCATION");
  FailingAllocator memory(fail_at ? std::atoi(fail_at) : 0);
#else
  HeapAllocator memory;
#endif
  std::unique_ptr<FileSystem> files = make_posix_file_system();
  const CommandLine line =
      parse_command_line(std::vector<std::string>(argv + 1, argv + argc), *files);

  // The console (the terminal, or headless) is opened with the options
  // complete; opening it draws nothing, so an early exit writes nothing.  A
  // compiler gets the terminal in its own mode and gives it back after.
  std::unique_ptr<Console> console = Console::open(line.options, clock);
  PosixProgramHooks hooks;
  hooks.before = [&console] { console->suspend(); };
  hooks.after = [&console] { console->resume(); };
  std::unique_ptr<ProgramRunner> programs = make_posix_program_runner(hooks);

  Run run(Platform{*files, clock, *programs, memory}, console->screens(), line.options, line.slots);
  ChangeReport report;
  if (line.options.report_changes) run.report = &report;
  const PassSteps steps;
  ExitCode code = EXIT_OK;
  try {
    run_zelt(run, line, steps);
  } catch (const ProcessEnd& end) {
    code = end.code;
  }
  // /R: the weeks whose lists are in place, once the terminal is given back
  // (whatever the exit code: a run that ends in a later week still made the
  // earlier ones).
  console.reset();
  if (run.report != nullptr) code = write_report(report.sections(), line.options.report_json, code);
  return code;
}

}  // namespace zelt

int main(int argc, char** argv) { return zelt::run_main(argc, argv); }
