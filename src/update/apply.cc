#include "update/apply.h"

#include <memory>

#include "base/exit_codes.h"
#include "base/messages.h"
#include "platform/text_reader.h"
#include "update/archived_nodediff.h"
#include "update/command_loop.h"
#include "update/first_line.h"
#include "update/line_writer.h"
#include "update/new_list.h"
#include "update/pass_plan.h"

namespace zelt {

namespace {

// Room for the lines of a real nodelist that cannot be handed over from a
// read buffer as they are (those that cross its end), so that the line
// buffer grows at most once or twice in a pass.
constexpr std::size_t kLineReserve = 512;

// A read of `path` through `file` failed: abandons the step with `message`
// and the detail "NODEDIFF.352: read error", and the reason when the file
// gave one.  A read that fails is a failing system call (Run::call_failed).
bool abandon_read_failed(Run& run, const char* message, const std::string& path,
                         const FileHandle& file) {
  const std::string why = file.last_failure();
  return abandon_step(run, message,
                      why.empty() ? path + kReadError : path + kReadError + ": " + why,
                      StepEnd::CALL_FAILED);
}

// The quick check: the first lines of the two inputs, read whole, must be
// the same by the first-line rule (update/first_line.h).  Returns false when
// an input could not be read (the pass is abandoned); ends the run when the
// lines differ.
bool quick_check(Run& run, const PassFiles& files, TextReader& nodediff, FileHandle& nodediff_file,
                 TextReader& previous, FileHandle& previous_file) {
  run.screens.show_status(kPerformingQuickCrc);
  FirstLine nodediff_first;
  FirstLine previous_first;
  next_line(nodediff, nodediff_first, std::string::npos);
  next_line(previous, previous_first, std::string::npos);
  if (nodediff.failed() || !nodediff.rewind()) {
    return abandon_read_failed(run, kNodediffError, files.input_path, nodediff_file);
  }
  if (previous.failed() || !previous.rewind()) {
    return abandon_read_failed(run, kPreviousError, files.previous_nodelist_path, previous_file);
  }
  if (!same_first_line(nodediff_first, previous_first)) {
    run.screens.error_box(kQuickCrcFailure,
                          first_lines_differ(files.input_path, files.previous_nodelist_path));
    end_process(EXIT_CRC_FAILURE);
  }
  return true;
}

}  // namespace

bool apply_nodediff(Run& run, const PassFiles& files) {
  FileSystem& fs = run.platform.files;
  // An archived nodediff is read from its member, unpacked into memory (or
  // kept there by the pass's plan): nothing is written beside the archive.
  // Both inputs are only read, so they are opened read-only: a read-only
  // file, directory or mount is used.
  std::unique_ptr<FileHandle> nodediff_file =
      files.input_archived ? unpack_nodediff(run, files) : fs.open_for_reading(files.input_path);
  if (!nodediff_file) {
    if (files.input_archived) {
      return abandon_step(run, kNodediffError, files.input_path, StepEnd::FILE_UNUSABLE);
    }
    return abandon_refused(run, kNodediffError, files.input_path);
  }
  std::unique_ptr<FileHandle> previous_file = fs.open_for_reading(files.previous_nodelist_path);
  if (!previous_file) return abandon_refused(run, kPreviousError, files.previous_nodelist_path);
  std::unique_ptr<NewList> new_list = NewList::create(run, files.new_nodelist_path);
  if (!new_list) return false;

  TextReader nodediff(*nodediff_file);
  TextReader previous(*previous_file);
  if (run.options.quick_crc &&
      !quick_check(run, files, nodediff, *nodediff_file, previous, *previous_file)) {
    return false;
  }

  nodediff.set_buffer(run.buffers.nodediff_buffer, kStreamBufferSize);
  previous.set_buffer(run.buffers.prev_nodelist_buffer, kStreamBufferSize);
  run.screens.show_status(kProcessingNodediff);

  std::string line;
  line.reserve(kLineReserve);
  // Under /R the week's changes are recorded beside the writes; the week is
  // kept once its list is in place (the pass loop ends it).
  ListChanges* changes = nullptr;
  if (run.report != nullptr) {
    changes = &run.report->begin_week(files.new_nodelist_path, files.new_day);
  }
  LineWriter out(new_list->file(), run.buffers.new_nodelist_buffer, kOutputBufferSize);
  const LoopEnd end = run_command_loop(nodediff, previous, out, line, nullptr, changes);
  if (end == LoopEnd::WRITE_FAILED) new_list->write_failed();
  if (end == LoopEnd::NODEDIFF_READ_FAILED) {
    return abandon_read_failed(run, kNodediffError, files.input_path, *nodediff_file);
  }
  if (end == LoopEnd::PREVIOUS_READ_FAILED) {
    return abandon_read_failed(run, kPreviousError, files.previous_nodelist_path, *previous_file);
  }
  // The text streams stop at a Ctrl-Z, so the lines written never end in
  // one: /Z adds it.
  return new_list->commit();
}

void erase_used_files(Run& run, const PassFiles& files) {
  run.screens.show_status(kErasingOldFiles);
  FileSystem& fs = run.platform.files;
  for (const std::string& path : {files.previous_nodelist_path, files.input_path}) {
    // A file already gone leaves nothing to tell; one that stays is told.
    if (!fs.remove(path) && !fs.last_remove_failure().empty()) {
      run.screens.error_box(kOldFileKept, path + ": " + fs.last_remove_failure());
    }
  }
  if (files.plan) files.plan->step_erased(files);
}

}  // namespace zelt
