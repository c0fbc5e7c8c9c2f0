#include "update/full_list.h"

#include <memory>
#include <string>

#include "base/exit_codes.h"
#include "base/messages.h"
#include "crc/verify.h"
#include "platform/dos_text.h"
#include "platform/memory_file.h"
#include "text/path_parts.h"
#include "update/archived_nodediff.h"
#include "update/change_report.h"
#include "update/new_list.h"
#include "update/pass_plan.h"

namespace zelt {

bool install_full_list(Run& run, const PassFiles& files) {
  const std::string name(name_part(files.input_path));
  std::string why;
  const std::shared_ptr<const ByteBuffer> list = read_step_file(run, files, why);
  if (!list) return abandon_step(run, kNodediffError, why, StepEnd::FILE_UNUSABLE);

  // ZELT did not make this list: its CRC is checked always, before anything
  // is written or erased.
  run.screens.show_status(kCheckingFullList);
  MemoryFile reader(list);
  const NodelistCrc crc = nodelist_crc(reader);
  if (!crc.matches()) {
    const std::string crc_failed = full_list_crc(
        name, std::string(name_part(files.new_nodelist_path)), crc.computed, crc.claimed);
    // Another issue of the week whose CRC may hold is tried first.
    if (files.plan && files.plan->pass_over_full_list(files, crc_failed)) return false;
    run.screens.show_crc_values(crc.claimed, crc.computed);
    run.screens.error_box(kCrcMismatch, crc_failed);
    end_process(EXIT_CRC_FAILURE);
  }

  run.screens.show_status(kInstallingFullList);
  std::unique_ptr<NewList> out = NewList::create(run, files.new_nodelist_path);
  if (!out) return false;
  out->write(list->data(), list->size());
  if (!out->commit(!list->empty() && list->back() == kCtrlZ)) return false;
  // Under /R the installed week is compared with last week's list whole;
  // the pass loop keeps it once the list is verified.  Without last week's
  // list (a first install) there is nothing to compare it with.
  report_installed_list(run, files.previous_nodelist_path, files.new_nodelist_path, files.new_day);
  return true;
}

}  // namespace zelt
