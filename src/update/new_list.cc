#include "update/new_list.h"

#include <algorithm>
#include <utility>

#include "base/exit_codes.h"
#include "base/messages.h"
#include "platform/dos_text.h"

namespace zelt {

namespace {

// The most bytes handed to one write of the file.
constexpr std::size_t kWriteChunk = 256 * 1024;

// "path: why", or the path alone when there is no reason.
std::string with_reason(const std::string& path, const std::string& why) {
  return why.empty() ? path : path + ": " + why;
}

// What a step that ends because a file was refused for the reason `why`
// counts for.
StepEnd step_end_for(const std::string& why) {
  return is_call_failure(why) ? StepEnd::CALL_FAILED : StepEnd::FILE_UNUSABLE;
}

}  // namespace

bool abandon_step(Run& run, const char* message, const std::string& detail, StepEnd end) {
  if (end != StepEnd::NOT_COUNTED) run.pass_skipped = true;
  if (end == StepEnd::CALL_FAILED) run.call_failed = true;
  run.screens.error_box(message, detail);
  run.platform.files.close_all();
  return false;
}

bool abandon_refused(Run& run, const char* message, const std::string& path) {
  const std::string why = run.platform.files.last_open_failure();
  return abandon_step(run, message, with_reason(path, why), step_end_for(why));
}

void end_on_write_error(Run& run, const std::string& path, const std::string& why) {
  run.screens.disk_write_error(with_reason(path, why));
  end_process(EXIT_WRITE_ERROR);
}

NewList::NewList(Run& run, std::string path, std::unique_ptr<NewFile> file)
    : run_(run), path_(std::move(path)), file_(std::move(file)) {}

std::unique_ptr<NewList> NewList::create(Run& run, const std::string& path) {
  std::unique_ptr<NewFile> file = run.platform.files.create_new(path);
  if (!file) {
    abandon_refused(run, kCreateError, path);
    return nullptr;
  }
  return std::unique_ptr<NewList>(new NewList(run, path, std::move(file)));
}

void NewList::write(const std::uint8_t* data, std::size_t n) {
  for (std::size_t at = 0; at < n; at += kWriteChunk) {
    const std::size_t piece = std::min(kWriteChunk, n - at);
    if (file_->write(data + at, piece) != static_cast<long>(piece)) write_failed();
  }
}

void NewList::write_failed() { end_on_write_error(run_, path_, file_->last_failure()); }

bool NewList::commit(bool ends_in_ctrl_z) {
  if (run_.options.ctrl_z && !ends_in_ctrl_z) file_->write_optional(&kCtrlZ, 1);
  const NewFile::Commit commit = file_->commit();
  if (commit == NewFile::Commit::FAILED) write_failed();
  if (commit == NewFile::Commit::NAME_TAKEN) {
    return abandon_step(run_, kAlreadyExists, path_ + kAppearedWhileWritten, StepEnd::NOT_COUNTED);
  }
  run_.platform.files.close_all();
  return true;
}

}  // namespace zelt
