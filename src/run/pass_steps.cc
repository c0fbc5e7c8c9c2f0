#include "run/pass_steps.h"

#include "crc/verify.h"
#include "update/apply.h"
#include "update/resolve.h"
#include "update/weeks.h"

bool RealPassSteps::resolve_pass_files(Run& run, int slot, PassFiles& files) {
  return ::resolve_pass_files(run, slot, files);
}

bool RealPassSteps::apply_nodediff(Run& run, const PassFiles& files) {
  return ::apply_nodediff(run, files);
}

void RealPassSteps::verify_new_nodelist(Run& run, const PassFiles& files) {
  ::verify_new_nodelist(run, files.new_nodelist_path);
}

void RealPassSteps::erase_used_files(Run& run, const PassFiles& files) {
  ::erase_used_files(run, files);
}

bool RealPassSteps::following_week(Run& run, PassFiles& files) {
  return ::following_week(run, files);
}

bool RealPassSteps::begin_step(Run& run, const PassFiles& files) {
  return ::begin_step(run, files);
}
