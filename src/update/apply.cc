#include "update/apply.h"

#include <memory>

#include "base/exit_codes.h"
#include "base/messages.h"
#include "platform/dos_names.h"
#include "platform/dos_text.h"
#include "platform/text_reader.h"
#include "update/archived_nodediff.h"
#include "update/command_loop.h"
#include "update/line_writer.h"
#include "update/pass_plan.h"

namespace {

// Room for the lines of a real nodelist that cannot be handed over from a
// read buffer as they are (those that cross its end), so that the line
// buffer grows at most once or twice in a pass.
constexpr std::size_t kLineReserve = 512;

// Ends the pass without a new nodelist: the box, then every file closed (the
// uncommitted new file is removed with it).  `file_unusable`: one of the
// pass's files could not be opened, created or read, which /E reports; a new
// list that appeared meanwhile is not such a case.
bool abandon_pass(Run& run, const char* message, bool file_unusable = true,
                  const std::string& detail = {}) {
  if (file_unusable) run.pass_skipped = true;
  run.screens.error_box(message, detail);
  run.platform.files.close_all();
  return false;
}

// The detail of a read of `path` through `file` that failed: "NODEDIFF.352:
// read error", and the reason when the file gave one.  A read that fails is
// a failing system call: the run is told (Run::call_failed).
std::string read_failed(Run& run, const std::string& path, const FileHandle& file) {
  run.call_failed = true;
  const std::string why = file.last_failure();
  return why.empty() ? path + kReadError : path + kReadError + ": " + why;
}

// The quick check: the first lines of the two inputs, each with its line
// feed, must agree.  Returns false when an input could not be read (the pass
// is abandoned); ends the run when the lines differ.
bool quick_check(Run& run, const PassFiles& files, TextReader& nodediff, FileHandle& nodediff_file,
                 TextReader& previous, FileHandle& previous_file) {
  run.screens.show_status(kPerformingQuickCrc);
  // An input without any line differs from one whose first line is empty,
  // and a first line that ends the file without a line feed differs from the
  // same text with one.
  std::string nodediff_first;
  std::string previous_first;
  const bool nodediff_has_line = nodediff.read_line(nodediff_first);
  const bool nodediff_line_feed = nodediff.line_had_line_feed();
  const bool previous_has_line = previous.read_line(previous_first);
  const bool previous_line_feed = previous.line_had_line_feed();
  if (nodediff.failed() || !nodediff.rewind()) {
    return abandon_pass(run, kNodediffError, true,
                        read_failed(run, files.nodediff_path, nodediff_file));
  }
  if (previous.failed() || !previous.rewind()) {
    return abandon_pass(run, kPreviousError, true,
                        read_failed(run, files.previous_nodelist_path, previous_file));
  }
  if (nodediff_has_line != previous_has_line || nodediff_line_feed != previous_line_feed ||
      !names_equal_case_blind(nodediff_first, previous_first)) {
    run.screens.error_box(kQuickCrcFailure,
                          first_lines_differ(files.nodediff_path, files.previous_nodelist_path));
    end_process(EXIT_CRC_FAILURE);
  }
  return true;
}

}  // namespace

void end_on_write_error(Run& run, const std::string& path, const std::string& why) {
  run.screens.disk_write_error(why.empty() ? path : path + ": " + why);
  end_process(EXIT_WRITE_ERROR);
}

bool apply_nodediff(Run& run, const PassFiles& files) {
  FileSystem& fs = run.platform.files;
  // An archived nodediff is read from its member, unpacked into a scratch
  // file that goes with the pass's other files on every ending.
  // Both inputs are only read, so they are opened read-only: a read-only
  // file, directory or mount is used.
  std::unique_ptr<FileHandle> nodediff_file = files.nodediff_archived
                                                  ? unpack_nodediff(run, files)
                                                  : fs.open_for_reading(files.nodediff_path);
  // The detail of an open that failed: the file and why, "NODELIST.345: read-only".
  // An open that fails for another reason than the file's absence, kind or
  // permissions is a failing system call: the run is told.
  auto refused = [&fs, &run](const std::string& path) {
    const std::string why = fs.last_open_failure();
    if (is_call_failure(why)) run.call_failed = true;
    return why.empty() ? path : path + ": " + why;
  };
  if (!nodediff_file) {
    return abandon_pass(
        run, kNodediffError, true,
        files.nodediff_archived ? files.nodediff_path : refused(files.nodediff_path));
  }
  std::unique_ptr<FileHandle> previous_file = fs.open_for_reading(files.previous_nodelist_path);
  if (!previous_file) {
    return abandon_pass(run, kPreviousError, true, refused(files.previous_nodelist_path));
  }
  std::unique_ptr<NewFile> new_file = fs.create_new(files.new_nodelist_path);
  if (!new_file) return abandon_pass(run, kCreateError, true, refused(files.new_nodelist_path));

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
  LineWriter out(*new_file, run.buffers.new_nodelist_buffer, kOutputBufferSize);
  const LoopEnd end = run_command_loop(nodediff, previous, out, line, nullptr, changes);
  if (end == LoopEnd::WRITE_FAILED) {
    end_on_write_error(run, files.new_nodelist_path, new_file->last_failure());
  }
  if (end == LoopEnd::NODEDIFF_READ_FAILED) {
    return abandon_pass(run, kNodediffError, true,
                        read_failed(run, files.nodediff_path, *nodediff_file));
  }
  if (end == LoopEnd::PREVIOUS_READ_FAILED) {
    return abandon_pass(run, kPreviousError, true,
                        read_failed(run, files.previous_nodelist_path, *previous_file));
  }

  // The Ctrl-Z is not checked: a list whose only missing byte is its final
  // Ctrl-Z is complete and correct (its CRC leaves that byte out).  A real
  // I/O failure still shows when the file is flushed at commit.
  if (run.options.ctrl_z) new_file->write_optional(&kCtrlZ, 1);

  const NewFile::Commit commit = new_file->commit();
  if (commit == NewFile::Commit::FAILED) {
    end_on_write_error(run, files.new_nodelist_path, new_file->last_failure());
  }
  if (commit == NewFile::Commit::NAME_TAKEN) {
    return abandon_pass(run, kAlreadyExists, false,
                        files.new_nodelist_path + kAppearedWhileWritten);
  }
  fs.close_all();
  return true;
}

void erase_used_files(Run& run, const PassFiles& files) {
  run.screens.show_status(kErasingOldFiles);
  FileSystem& fs = run.platform.files;
  for (const std::string& path : {files.previous_nodelist_path, files.nodediff_path}) {
    // A file already gone leaves nothing to tell; one that stays is told.
    if (!fs.remove(path) && !fs.last_remove_failure().empty()) {
      run.screens.error_box(kOldFileKept, path + ": " + fs.last_remove_failure());
    }
  }
  if (files.plan) files.plan->step_erased(files);
}
