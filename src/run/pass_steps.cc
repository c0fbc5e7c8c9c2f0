#include "run/pass_steps.h"

#include "run/full_list.h"
#include "update/pass_plan.h"

bool make_new_list(Run& run, const PassFiles& files) {
  bool made = false;
  if (files.full_list) {
    made = install_full_list(run, files);
  } else {
    // A nodediff the pass chose by itself that does not belong to its list
    // is passed over: not applied, not erased.
    if (files.check_belongs && !step_belongs(run, files)) return false;
    made = apply_nodediff(run, files);
  }
  if (made) step_made(files);
  return made;
}
