#include "run/pass_steps.h"

#include "base/messages.h"
#include "text/path_parts.h"
#include "update/full_list.h"
#include "update/pass_plan.h"

namespace zelt {

bool make_new_list(Run& run, const PassFiles& files) {
  PassPlan* plan = files.plan.get();
  bool made = false;
  if (files.full_list) {
    made = install_full_list(run, files);
  } else {
    // A nodediff the pass chose by itself that does not belong to its list
    // is passed over: not applied, not erased.
    if (files.check_belongs && plan != nullptr && !plan->step_belongs(run, files)) return false;
    // Without /Q a nodediff made for another list is applied as asked, but
    // a script hears of it.  A step whose first lines were just compared
    // (check_belongs) is known to belong: they are not read again.
    const bool differs = !run.options.quick_crc && !files.check_belongs && plan != nullptr &&
                         plan->known_to_differ(run, files);
    made = apply_nodediff(run, files);
    if (made && differs) {
      run.screens.headless_note(
          kAppliedToAnotherList,
          first_lines_differ(std::string(name_part(files.input_path)),
                             std::string(name_part(files.previous_nodelist_path))));
    }
  }
  if (made && plan != nullptr) plan->step_made(files);
  return made;
}

}  // namespace zelt
