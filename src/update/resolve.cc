#include "update/resolve.h"

#include <string>

#include "base/exit_codes.h"
#include "base/messages.h"
#include "update/directory_listing.h"
#include "update/pass_plan.h"
#include "update/path_text.h"

namespace {

// A path that no longer fits a path field is refused, never cut: a cut name
// would silently point at another file.
bool too_long(const std::string& path) { return path.size() > kMaxPathChars; }

// Ends the step with a box before anything is opened; `counts`: a skip that
// /E reports.
bool skip(Run& run, const char* message, const std::string& detail, bool counts) {
  if (counts) run.pass_skipped = true;
  run.screens.error_box(message, detail);
  return false;
}

bool new_list_exists(Run& run, const PassFiles& files) {
  if (files.plan) return files.plan->holds(files.new_nodelist_path);
  return run.platform.files.exists(files.new_nodelist_path);
}

std::string name_of(const std::string& path) { return DirectoryListing::name_of(path); }

// The checks before a step's files are opened, each with its box.
bool step_can_run(Run& run, const PassFiles& files) {
  // A path too long for its field is a file that cannot be opened or
  // created: /E reports the pass.  A list already there is not such a case.
  if (too_long(files.new_nodelist_path)) {
    return skip(run, kCreateError, files.new_nodelist_path + kLongerThanField, true);
  }
  if (!files.skip_message.empty()) {
    if (files.skip_call_failed) run.call_failed = true;
    return skip(run, files.skip_message.c_str(), files.skip_detail, files.skip_counts);
  }
  if (new_list_exists(run, files)) {
    return skip(run, kAlreadyExists, name_of(files.new_nodelist_path) + kAlreadyThere, false);
  }
  if (too_long(files.previous_nodelist_path)) {
    return skip(run, kPreviousError, files.previous_nodelist_path + kLongerThanField, true);
  }
  if (too_long(files.nodediff_path)) {
    return skip(run, kNodediffError, files.nodediff_path + kLongerThanField, true);
  }
  return true;
}

// Shows the step's three names (upper-cased as shown, the paths unchanged).
void show_step_names(Run& run, const PassFiles& files) {
  run.screens.show_pass_names(files.previous_nodelist_path, files.nodediff_path,
                              files.new_nodelist_path);
}

}  // namespace

bool begin_pass(Run& run, int slot, PassFiles& files) {
  run.screens.activate_main_window();
  const std::shared_ptr<PassPlan> plan = PassPlan::for_slot(run, slot);
  if (!plan->next_step(files)) {
    // Not reached: a plan always has a step.  Should it not, the pass ends
    // as without a nodediff rather than with an undefined one.
    run.screens.error_box(kNoValidNodediff, kNoStepToTake);
    end_process(EXIT_NO_NODEDIFF);
  }
  show_step_names(run, files);
  return step_can_run(run, files);
}

bool begin_step(Run& run, const PassFiles& files) {
  run.screens.activate_main_window();
  show_step_names(run, files);
  return step_can_run(run, files);
}
