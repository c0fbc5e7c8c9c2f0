// The steps of one pass as the pass loop calls them.  Each entry of
// PassSteps is the step itself, the function of the nodelist update or of
// the CRC check, so that a step has one way to be called; a test of the
// loop puts functions of its own in their place.
#pragma once

#include <functional>
#include <string>

#include "base/pass_files.h"
#include "base/run.h"
#include "crc/verify.h"
#include "update/apply.h"
#include "update/pass_plan.h"
#include "update/resolve.h"

namespace zelt {

// Makes the step's new list: installs the full list (update/full_list.h) or
// applies the nodediff (update/apply.h); a nodediff the pass chose by itself
// that does not belong to its list is passed over, not applied.  True when
// the new list is in place, and the pass's plan then counts it as made.
// May end the run.
bool make_new_list(Run& run, const PassFiles& files);

struct PassSteps {
  // Plans the pass and begins its first step; false when that step is
  // skipped.  May end the run.
  std::function<bool(Run&, int slot, PassFiles&)> begin_pass = zelt::begin_pass;
  // Writes the new nodelist; false when the step ended early.  May end the run.
  std::function<bool(Run&, const PassFiles&)> make_new_list = zelt::make_new_list;
  // Verifies the new nodelist's CRC; returns on a match.  May end the run.
  std::function<void(Run&, const std::string& path)> verify_new_nodelist =
      zelt::verify_new_nodelist;
  // Deletes the previous nodelist and the nodediff.
  std::function<void(Run&, const PassFiles&)> erase_used_files = zelt::erase_used_files;
  // Moves `files` on to the next step of its pass's plan
  // (PassPlan::next_step); false when there is none or `files` has no plan.
  std::function<bool(Run&, PassFiles&)> next_step = [](Run&, PassFiles& files) {
    return files.plan != nullptr && files.plan->next_step(files);
  };
  // Begins such a later step: false when it is skipped (after its box).
  std::function<bool(Run&, const PassFiles&)> begin_step = zelt::begin_step;
};

}  // namespace zelt
