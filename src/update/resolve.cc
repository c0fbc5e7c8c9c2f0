#include "update/resolve.h"

#include <optional>
#include <vector>

#include "base/endings.h"
#include "base/messages.h"
#include "update/archived_nodediff.h"
#include "update/path_text.h"
#include "update/weeks.h"

namespace {

constexpr const char* kNoNodediffFile = "ERROR Finding NodeDiff";
constexpr const char* kNoValidNodediff = "Unable to locate a valid NodeDiff!";

[[noreturn]] void no_nodediff(Run& run, const char* message) {
  run.screens.error_box(message);
  fatal_exit(run, EXIT_NO_NODEDIFF);
}

// A path that no longer fits a path field is refused, never cut: a cut name
// would silently point at another file.
bool too_long(const std::string& path) { return path.size() > kMaxPathChars; }

// The checks before a step's files are opened, each with its box: a name that
// outgrew its field, or a new list that already exists.
bool step_can_run(Run& run, const PassFiles& files) {
  // A path too long for its field is a file that cannot be opened or
  // created: /E reports the pass.  A list already there is not such a case.
  if (too_long(files.new_nodelist_path)) {
    run.pass_skipped = true;
    run.screens.error_box(kCreateError);
    return false;
  }
  if (run.platform.files.exists(files.new_nodelist_path)) {
    run.screens.error_box(kAlreadyExists);
    return false;
  }
  if (too_long(files.previous_nodelist_path)) {
    run.pass_skipped = true;
    run.screens.error_box(kPreviousError);
    return false;
  }
  if (too_long(files.nodediff_path)) {
    run.pass_skipped = true;
    run.screens.error_box(kNodediffError);
    return false;
  }
  return true;
}

// Shows the step's three names; the copies shown are upper-cased.
void show_step_names(Run& run, const PassFiles& files) {
  std::string shown_previous = files.previous_nodelist_path;
  std::string shown_nodediff = files.nodediff_path;
  std::string shown_new = files.new_nodelist_path;
  run.screens.show_pass_names(shown_previous, shown_nodediff, shown_new);
}

}  // namespace

int find_new_day(Run& run, const std::string& pattern, std::string* entry, bool* archived) {
  // A pattern too long for a field cannot name a nodediff.
  if (too_long(pattern)) no_nodediff(run, kNoNodediffFile);
  std::vector<std::string> names = run.platform.files.find_files(pattern);
  if (names.empty()) no_nodediff(run, kNoNodediffFile);
  std::optional<int> new_day;
  for (const std::string& name : names) {
    std::optional<int> day = day_from_entry(name);
    if (!day) continue;
    new_day = day;
    if (entry != nullptr) *entry = name;
  }
  if (archived != nullptr) *archived = false;
  if (new_day) return *new_day;
  // No plain nodediff: the matches named like an archive are read and
  // recognised from their first bytes, and the last usable one wins.
  for (const std::string& name : names) {
    if (!archive_extension(name)) continue;
    const std::string path =
        nodediff_base_for_entry(pattern, name) + name.substr(name.rfind('.') + 1);
    std::optional<int> day = archived_nodediff_day(run, path);
    if (!day) continue;
    new_day = day;
    if (entry != nullptr) *entry = name;
    if (archived != nullptr) *archived = true;
  }
  if (!new_day) no_nodediff(run, kNoValidNodediff);
  return *new_day;
}

bool resolve_pass_files(Run& run, int slot, PassFiles& files) {
  run.screens.activate_main_window();
  const std::size_t index = static_cast<std::size_t>(slot - 1);
  const std::string previous_prefix = resolve_nodelist_field(run.slots.input_nodelist[index]);
  const std::string new_prefix = resolve_nodelist_field(run.slots.output_nodelist[index]);
  const NodediffField nodediff = resolve_nodediff_field(run.slots.input_nodediff[index]);

  std::string entry;
  bool archived = false;
  const int new_day = find_new_day(run, nodediff.pattern, &entry, &archived);
  const int previous_day = previous_day_of(new_day, run.run_date.year);
  files.new_day = static_cast<std::int16_t>(new_day);
  files.previous_day = static_cast<std::int16_t>(previous_day);
  files.previous_nodelist_path = previous_prefix + day_text(previous_day);
  files.new_nodelist_path = new_prefix + day_text(new_day);
  const std::string base =
      nodediff.base_from_entry ? nodediff_base_for_entry(nodediff.pattern, entry) : nodediff.base;
  // An archive keeps its own extension: it is the file shown, and the one
  // /K erases.
  files.nodediff_path = base + (archived ? entry.substr(entry.rfind('.') + 1) : day_text(new_day));
  files.nodediff_archived = archived;

  if (!step_can_run(run, files)) return false;
  // Missed weeks: without last week's list the pass starts from the newest
  // earlier list that the nodediffs in between lead from.  A list that is
  // there but cannot be opened is left to fail as it always did.
  if (!run.platform.files.exists(files.previous_nodelist_path)) find_chain_start(run, files);
  show_step_names(run, files);
  return true;
}

bool begin_step(Run& run, const PassFiles& files) {
  run.screens.activate_main_window();
  if (!step_can_run(run, files)) return false;
  show_step_names(run, files);
  return true;
}
