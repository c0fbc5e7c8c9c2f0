#include "update/resolve.h"

#include <string>

#include "base/exit_codes.h"
#include "base/messages.h"
#include "text/path_parts.h"
#include "update/new_list.h"
#include "update/pass_plan.h"
#include "update/path_text.h"

namespace zelt {

namespace {

// A path that no longer fits a path field is refused, never cut: a cut name
// would silently point at another file.
bool too_long(const std::string& path) { return path.size() > kMaxPathChars; }

bool new_list_exists(Run& run, const PassFiles& files) {
  if (files.plan) return files.plan->holds(files.new_nodelist_path);
  return run.platform.files.exists(files.new_nodelist_path);
}

// What a step that the plan decided cannot run counts for: a skip that /E
// reports (skip_counts), through a failing system call (skip_call_failed).
StepEnd planned_end(const PassFiles& files) {
  if (files.skip_call_failed) return StepEnd::CALL_FAILED;
  return files.skip_counts ? StepEnd::FILE_UNUSABLE : StepEnd::NOT_COUNTED;
}

// The checks before a step's files are opened, each with its box.
bool step_can_run(Run& run, const PassFiles& files) {
  // A path too long for its field is a file that cannot be opened or
  // created: /E reports the pass.  A list already there is not such a case.
  if (too_long(files.new_nodelist_path)) {
    return abandon_step(run, kCreateError, files.new_nodelist_path + kLongerThanField,
                        StepEnd::FILE_UNUSABLE);
  }
  if (!files.skip_message.empty()) {
    return abandon_step(run, files.skip_message.c_str(), files.skip_detail, planned_end(files));
  }
  if (new_list_exists(run, files)) {
    return abandon_step(run, kAlreadyExists,
                        std::string(name_part(files.new_nodelist_path)) + kAlreadyThere,
                        StepEnd::NOT_COUNTED);
  }
  if (too_long(files.previous_nodelist_path)) {
    return abandon_step(run, kPreviousError, files.previous_nodelist_path + kLongerThanField,
                        StepEnd::FILE_UNUSABLE);
  }
  if (too_long(files.input_path)) {
    return abandon_step(run, kNodediffError, files.input_path + kLongerThanField,
                        StepEnd::FILE_UNUSABLE);
  }
  return true;
}

// Shows the step's three names (upper-cased as shown, the paths unchanged).
void show_step_names(Run& run, const PassFiles& files) {
  run.screens.show_pass_names(files.previous_nodelist_path, files.input_path,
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

}  // namespace zelt
