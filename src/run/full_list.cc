#include "run/full_list.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/exit_codes.h"
#include "base/messages.h"
#include "crc/verify.h"
#include "platform/dos_text.h"
#include "platform/memory_file.h"
#include "update/apply.h"
#include "update/archived_nodediff.h"
#include "update/change_report.h"
#include "update/directory_listing.h"
#include "update/pass_plan.h"

namespace {

constexpr std::size_t kWriteChunk = 256 * 1024;

// `counts` decides whether /E will notice: true for a list that cannot be read or created, false
// when the name is already taken.
bool abandon(Run& run, const char* message, const std::string& detail, bool counts) {
  if (counts) run.pass_skipped = true;
  run.screens.error_box(message, detail);
  run.platform.files.close_all();
  return false;
}

}  // namespace

bool install_full_list(Run& run, const PassFiles& files) {
  const std::string name = DirectoryListing::name_of(files.nodediff_path);
  std::string why;
  std::shared_ptr<const ByteBuffer> list;
  if (files.nodediff_archived) {
    list = unpack_member(run, files, &why);
  } else {
    std::shared_ptr<ByteBuffer> bytes;
    try {
      bytes = std::allocate_shared<ByteBuffer>(
          std::pmr::polymorphic_allocator<ByteBuffer>(run_memory(run)));
    } catch (const std::bad_alloc&) {
      end_out_of_memory(run, name + ": no memory to read it whole");
    }
    if (read_whole_file(run, files.nodediff_path, *bytes)) list = bytes;
    why = name + kUnreadableOrTooBig;
  }
  if (!list) return abandon(run, kNodediffError, why, true);

  // ZELT did not make this list: its CRC is checked always, before anything
  // is written or erased.
  run.screens.show_status(kCheckingFullList);
  MemoryFile reader(list);
  const NodelistCrc crc = nodelist_crc(reader);
  if (!crc.matches()) {
    // Another issue of the week whose CRC may hold is tried first.
    if (files.plan &&
        files.plan->pass_over_full_list(
            files, full_list_crc(name, DirectoryListing::name_of(files.new_nodelist_path),
                                 crc.computed, crc.claimed))) {
      return false;
    }
    run.screens.show_crc_values(crc.claimed, crc.computed);
    run.screens.error_box(kCrcMismatch,
                          full_list_crc(name, DirectoryListing::name_of(files.new_nodelist_path),
                                        crc.computed, crc.claimed));
    end_process(EXIT_CRC_FAILURE);
  }

  run.screens.show_status(kInstallingFullList);
  std::unique_ptr<NewFile> out = run.platform.files.create_new(files.new_nodelist_path);
  if (!out) {
    const std::string refusal = run.platform.files.last_open_failure();
    return abandon(run, kCreateError,
                   files.new_nodelist_path + ": " + (refusal.empty() ? kCannotBeCreated : refusal),
                   true);
  }
  for (std::size_t at = 0; at < list->size(); at += kWriteChunk) {
    const std::size_t n = std::min(kWriteChunk, list->size() - at);
    if (out->write(list->data() + at, n) != static_cast<long>(n)) {
      end_on_write_error(run, files.new_nodelist_path, out->last_failure());
    }
  }
  if (run.options.ctrl_z && (list->empty() || list->back() != kCtrlZ)) {
    out->write_optional(&kCtrlZ, 1);
  }
  const NewFile::Commit commit = out->commit();
  if (commit == NewFile::Commit::FAILED) {
    end_on_write_error(run, files.new_nodelist_path, out->last_failure());
  }
  if (commit == NewFile::Commit::NAME_TAKEN) {
    return abandon(run, kAlreadyExists,
                   DirectoryListing::name_of(files.new_nodelist_path) + kAppearedMeanwhile, false);
  }
  run.platform.files.close_all();
  // Under /R the installed week is compared with last week's list whole;
  // the pass loop keeps it once the list is verified.  Without last week's
  // list (a first install) there is nothing to compare it with.
  report_installed_list(run, files.previous_nodelist_path, files.new_nodelist_path, files.new_day);
  return true;
}
