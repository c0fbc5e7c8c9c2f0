#include "run/pass_steps.h"

#include "crc/verify.h"
#include "run/full_list.h"
#include "update/apply.h"
#include "update/pass_plan.h"
#include "update/resolve.h"
#include "update/weeks.h"

bool RealPassSteps::resolve_pass_files(Run& run, int slot, PassFiles& files) {
  return ::resolve_pass_files(run, slot, files);
}

bool RealPassSteps::apply_nodediff(Run& run, const PassFiles& files) {
  bool made = false;
  if (files.full_list) {
    made = install_full_list(run, files);
  } else {
    // A nodediff the pass chose by itself that does not belong to its list
    // is passed over: not applied, not erased.
    if (files.check_belongs && !step_belongs(run, files)) return false;
    made = ::apply_nodediff(run, files);
  }
  if (made) step_made(files);
  return made;
}

void RealPassSteps::verify_new_nodelist(Run& run, const PassFiles& files) {
  ::verify_new_nodelist(run, files.new_nodelist_path);
}

void RealPassSteps::erase_used_files(Run& run, const PassFiles& files) {
  ::erase_used_files(run, files);
  step_erased(files);
}

bool RealPassSteps::following_week(Run& run, PassFiles& files) {
  return ::following_week(run, files);
}

bool RealPassSteps::begin_step(Run& run, const PassFiles& files) {
  return ::begin_step(run, files);
}
