#include "update/pass_plan.h"

#include <algorithm>
#include <utility>

#include "archive/archive.h"
#include "archive/detect.h"
#include "base/exit_codes.h"
#include "base/messages.h"
#include "platform/dos_names.h"
#include "platform/memory_file.h"
#include "platform/text_reader.h"
#include "text/ascii.h"
#include "text/path_parts.h"
#include "update/archived_nodediff.h"
#include "update/command_loop.h"
#include "update/path_text.h"

namespace zelt {

namespace {

constexpr std::size_t kSniffBytes = 16;
// How long after its header's date a list may be republished unchanged
// under a later week's name and still be dated by that header: eight weeks,
// the longest a network that publishes only when something changed has been
// seen to wait.
constexpr int kRepublishedDays = 56;

using Kind = Candidate::Kind;

[[noreturn]] void no_nodediff(Run& run, const char* message, const std::string& detail) {
  run.screens.error_box(message, detail);
  end_process(EXIT_NO_NODEDIFF);
}

bool has_wild_card(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

// The first line that a nodediff's commands write, read on from behind its
// first line: the first line an A command adds, or the first line of the
// list it applies to (`first`, when the nodediff belongs) when a C copies it
// before anything is dropped.  None when the commands write nothing, or
// copy a later line of the list first.
std::optional<FirstLine> first_line_written(TextReader& reader, const FirstLine& first) {
  FirstLine line;
  bool dropped = false;
  while (next_line(reader, line)) {
    const std::string& text = line.text;
    if (text.empty() || (text[0] != 'A' && text[0] != 'C' && text[0] != 'D')) continue;
    if (parse_count(text) <= 0) continue;
    if (text[0] == 'D') {
      dropped = true;
    } else if (text[0] == 'C') {
      if (dropped) return std::nullopt;
      return first;
    } else {
      FirstLine added;
      if (!next_line(reader, added)) return std::nullopt;
      return added;
    }
  }
  return std::nullopt;
}

// Reads the candidate's first line and what list it gives.  False when the
// file could not be read.
bool read_lines(FileHandle& file, Candidate& c) {
  TextReader reader(file);
  next_line(reader, c.first);
  if (reader.failed()) return false;
  if (c.kind == Kind::NODEDIFF) {
    c.makes = first_line_written(reader, c.first);
    if (reader.failed()) return false;
  } else {
    c.makes = c.first;
  }
  return true;
}

// Places the candidate's week at day `day` of the year its lines name,
// else by the run's date.  A nodediff makes the week whose header it writes
// and starts from the one its first line names; a list is the week its name
// gives, at or after its header's date (a list republished unchanged under
// a later week's name keeps its old header).  A header whose day is not the
// name's (a list or nodediff copied under another day's name) says nothing
// but its year.
void place(const FoundFiles& plan, Candidate& c, int day) {
  const std::string& line = c.first.text;
  const std::optional<int> named_year = c.first.has_line ? header_year(line) : std::nullopt;
  const bool has_year = named_year.has_value();
  const int year = named_year.value_or(plan.run_year);
  const std::optional<WeekKey> named = c.first.has_line ? header_week(line) : std::nullopt;
  c.dated = false;
  c.from.reset();
  if (day > kMostDaysInYear) {
    c.week = {year, day};
    c.dated = has_year;
    return;
  }
  const WeekKey by_clock = place_day(day, plan.run_year, plan.today);
  if (c.kind == Kind::NODEDIFF) {
    const std::optional<WeekKey> writes =
        c.makes && c.makes->has_line ? header_week(c.makes->text) : std::nullopt;
    if (writes && writes->day == day) {
      c.week = *writes;
      c.dated = true;
    } else if (writes) {
      // Copied under another day's name: the year of its first line, as a
      // header that names no day gives it.
      c.week = has_year ? WeekKey{year + (day < 7 ? 1 : 0), day} : by_clock;
      c.dated = has_year;
      return;
    } else if (named) {
      c.week = {named->year + (day <= named->day ? 1 : 0), day};
      c.dated = true;
    } else if (has_year) {
      // A header with a year but no day number: the list before a day of
      // the first week lies in the year before.
      c.week = {year + (day <= 7 ? 1 : 0), day};
      c.dated = true;
    } else {
      c.week = by_clock;
    }
    // The start its first line names, when it lies within the span of the
    // weeks a pass catches up: its date, or for a header that names no
    // year its day number, the latest such day before the nodediff's own.
    std::optional<WeekKey> start = named;
    const int first_day = c.first.has_line ? header_day(line).value_or(0) : 0;
    const int written_day =
        c.makes && c.makes->has_line ? header_day(c.makes->text).value_or(0) : 0;
    if (!start && !has_year && first_day != 0 && (written_day == 0 || written_day == day)) {
      WeekKey earlier{c.week.year, first_day};
      if (!(earlier < c.week)) earlier = {c.week.year - 1, first_day};
      if (earlier.day <= days_in_year(earlier.year)) start = earlier;
    }
    if (start && (c.dated || !has_year)) {
      const int span = days_between(*start, c.week);
      if (span >= 1 && span <= 7 * (kMaxMissedWeeks + 1)) c.from = start;
    }
    return;
  }
  if (named) {
    const WeekKey same{named->year, day};
    const WeekKey next{named->year + 1, day};
    if (day <= days_in_year(named->year) && days_between(*named, same) >= 0 &&
        days_between(*named, same) <= kRepublishedDays) {
      c.week = same;
      c.dated = true;
    } else if (days_between(*named, next) <= kRepublishedDays) {
      c.week = next;
      c.dated = true;
    } else {
      // Copied under another day's name: its header's year.
      c.week = {named->year, day};
      c.dated = true;
    }
  } else if (has_year) {
    c.week = {year, day};
    c.dated = true;
  } else {
    c.week = by_clock;
  }
}

// The first bytes of a file name an archive.
bool archive_by_bytes(Run& run, const std::string& path) {
  std::unique_ptr<FileHandle> file = run.platform.files.open_for_reading(path);
  if (!file) return false;
  std::uint8_t head[kSniffBytes];
  const long got = file->read(head, sizeof head);
  if (got <= 0) return false;
  return detect_archive_format({head, static_cast<std::size_t>(got)}) != ArchiveFormat::NONE;
}

// Keeps `c` among the candidates: usable, or refused with its reason.
// Returns true when it is usable.
bool keep(FoundFiles& plan, Candidate c, std::string reason = {}) {
  c.reason = std::move(reason);
  const bool usable = c.reason.empty();
  plan.candidates.push_back(std::move(c));
  return usable;
}

// A plain nodediff named with a letter and the last two digits of the day
// it makes (tqwnet.d02), its bytes read whole: placed by the header it
// writes when that header's day ends in those digits.
bool read_letter_named(const FoundFiles& plan, Candidate& c, const ByteBuffer& bytes,
                       const std::string& extension) {
  auto copy = std::make_shared<ByteBuffer>(bytes);
  MemoryFile file(copy);
  Candidate plain = c;
  plain.archived = false;
  plain.has_week = true;
  if (!read_lines(file, plain)) return false;
  const std::optional<int> made =
      plain.makes && plain.makes->has_line ? header_day(plain.makes->text) : std::nullopt;
  if (!made || *made % 100 != std::stoi(extension.substr(1))) return false;
  place(plan, plain, *made);
  c = plain;
  return true;
}

// Reads the archive `c.path` once: the member of the name `stem` + "." and
// three digits ending in the archive's two; on success the candidate's week
// and first line come from the member, which the plan keeps when it can.
// An archive that cannot be read or used is kept with its reason, weekless;
// a file that is no archive at all is only noted among the unusable.
bool read_archive(Run& run, FoundFiles& plan, Candidate c, const std::string& stem) {
  const std::string name(name_part(c.path));
  c.has_week = false;
  const std::string extension = name.substr(name.rfind('.') + 1);
  // Without the library the archive cannot be read at all: said at once
  // (read_archive_member shows the box), where a damaged archive is only
  // passed over.
  const MemberRead archive = read_archive_member(run, c.path, stem, extension);
  c.modified = archive.modified;
  const ArchiveError& error = archive.found.error;
  if (error.code == ArchiveErrorCode::NOT_AN_ARCHIVE && c.kind == Kind::NODEDIFF &&
      read_letter_named(plan, c, archive.archive, extension)) {
    return keep(plan, c);
  }
  if (error.code == ArchiveErrorCode::NOT_AN_ARCHIVE) {
    const std::string reason = name + ": " + error.message;
    if (std::find(plan.unusable.begin(), plan.unusable.end(), reason) == plan.unusable.end()) {
      plan.unusable.push_back(reason);
    }
    return false;
  }
  const std::shared_ptr<const ByteBuffer>& member = archive.member;
  if (!member) return keep(plan, c, archive.why);
  MemoryFile file(member);
  c.has_week = true;
  const bool read = read_lines(file, c);
  place(plan, c, archive.found.day);
  if (!read) return keep(plan, c, name + kReadError);
  if (plan.kept_member_bytes + member->size() <= kMaxKeptMemberBytes) {
    plan.kept_member_bytes += member->size();
    c.member = member;
  }
  return keep(plan, c);
}

// Reads a plain file's lines.  The empty text when it could be read,
// otherwise the reason.
std::string read_plain(Run& run, Candidate& c) {
  const std::string name(name_part(c.path));
  std::unique_ptr<FileHandle> file = run.platform.files.open_for_reading(c.path);
  if (!file) {
    const std::string why = run.platform.files.last_open_failure();
    c.call_failed = is_call_failure(why);
    return name + ": " + (why.empty() ? kCannotBeOpened : why);
  }
  c.modified = file->modified();
  if (!read_lines(*file, c)) {
    c.call_failed = true;
    const std::string why = file->last_failure();
    return name + kReadError + (why.empty() ? "" : ": " + why);
  }
  return {};
}

// A file named `stem` + "." + `extension` in `directory`, as a candidate of
// `kind`: a three-digit day (an archive by its bytes above 366), an archive
// named with one character and two digits, or a plain nodediff named so,
// placed by the header it writes.  False when it gives no usable week.
bool add_candidate(Run& run, FoundFiles& plan, Kind kind, const std::string& path,
                   const std::string& stem, const std::string& extension) {
  Candidate c;
  c.kind = kind;
  c.path = path;
  std::optional<int> day = three_digits(extension);
  const bool archive_named = extension.size() == 3 && !is_digit(extension[0]) &&
                             is_digit(extension[1]) && is_digit(extension[2]);
  if (day && *day > kMostDaysInYear && archive_by_bytes(run, path)) day.reset();
  // A list has a day of the year; a plain nodediff above 366 is still
  // taken by its number.
  if (day && *day > kMostDaysInYear && kind != Kind::NODEDIFF) return false;
  if (day) {
    const std::string why = read_plain(run, c);
    place(plan, c, *day);
    return keep(plan, c, why);
  }
  if (archive_named || three_digits(extension)) {
    c.archived = true;
    if (kind == Kind::LIST) c.kind = Kind::FULL_LIST;
    c.first = {};
    c.makes.reset();
    return read_archive(run, plan, c, stem);
  }
  return false;
}

// The name of a list file in `name`: `own` (a prefix's name part) followed
// by three digits (a list), or, for `own` ending in a dot, by one character
// and two digits (an archived full list).  Gives the extension as
// add_candidate takes it.
bool list_name(const std::string& own, const std::string& name, std::string& stem,
               std::string& extension) {
  // Most files of a busy directory fail here, before any copy.
  if (own.empty() || name.size() != own.size() + 3) return false;
  if (!names_equal_case_blind(std::string_view(name).substr(0, own.size()), own)) return false;
  const std::string_view rest = std::string_view(name).substr(own.size());
  const bool dotted = own.back() == '.';
  if (!three_digits(rest) && !(dotted && is_digit(rest[1]) && is_digit(rest[2]))) return false;
  stem = dotted ? own.substr(0, own.size() - 1) : own;
  extension = rest;
  return true;
}

void gather_nodediffs(Run& run, FoundFiles& plan, const std::string& pattern, bool& any_match) {
  const std::string directory = DirectoryListing::directory_of(pattern);
  const std::string wanted(name_part(pattern));
  // A named nodediff also brings the other weeks of its name, for the
  // catch-up back to it: every name the field matches, matches `also`.
  std::string also;
  if (plan.named) also = wanted.substr(0, wanted.rfind('.')) + ".*";
  for (const std::string& name :
       plan.listing.matching_files(directory + (plan.named ? also : wanted))) {
    const bool is_named = dos_name_matches(wanted, name);
    if (is_named) any_match = true;
    const DotSplit parts = split_at_last_dot(name);
    if (!parts.has_dot) continue;
    const std::string extension(parts.extension);
    // Named as the field resolves it: the base and the entry's extension
    // (for a field with a dot, the entry itself).
    const std::string path =
        plan.diff_base_from_entry ? directory + name : plan.diff_base + extension;
    const bool added =
        add_candidate(run, plan, Kind::NODEDIFF, path, std::string(parts.stem), extension);
    if (added && plan.named && is_named) plan.named_week = plan.candidates.back().week;
    if (!added && plan.named && is_named) plan.named = false;
  }
}

// The lists of the /I name in its directory and the new list's, and the full
// lists of the /I name there and beside the nodediffs.
void gather_lists(Run& run, FoundFiles& plan, const std::string& pattern) {
  const std::string list_dir = DirectoryListing::directory_of(plan.list_prefix);
  const std::string new_dir = DirectoryListing::directory_of(plan.new_prefix);
  const std::string diff_dir = DirectoryListing::directory_of(pattern);
  std::vector<std::string> seen;
  // Each directory's files are taken once, though the three often share one.
  std::vector<std::pair<std::string, std::vector<std::string>>> taken;
  auto files_in = [&](const std::string& directory) -> const std::vector<std::string>& {
    for (const auto& [dir, names] : taken) {
      if (names_equal_case_blind(dir, directory)) return names;
    }
    taken.emplace_back(directory, plan.listing.ordinary_files(directory));
    return taken.back().second;
  };
  auto scan = [&](const std::string& directory, const std::string& prefix, Kind kind) {
    const std::string own(name_part(prefix));
    for (const std::string& name : files_in(directory)) {
      std::string stem, extension;
      if (!list_name(own, name, stem, extension)) continue;
      const std::string path = directory + name;
      // A directory scanned twice (the /I and /O names share it) gives the
      // same names; two names that differ only in case are two files.
      bool known = false;
      for (const std::string& s : seen) {
        known = known || (name_part(s) == name &&
                          names_equal_case_blind(DirectoryListing::directory_of(s), directory));
      }
      // A file the nodediff pattern took (tqwnet.d02) is not a list too.
      for (const Candidate& c : plan.candidates) known = known || c.path == path;
      if (known) continue;
      seen.push_back(path);
      add_candidate(run, plan, kind, path, stem, extension);
    }
  };
  scan(list_dir, plan.list_prefix, Kind::LIST);
  scan(new_dir, plan.new_prefix, Kind::LIST);
  // Beside the nodediffs a plain list of the /I name is a full list to
  // install, not a list to build on.
  scan(diff_dir, list_dir + std::string(name_part(plan.list_prefix)), Kind::FULL_LIST);
  for (Candidate& c : plan.candidates) {
    if (c.kind == Kind::LIST && !c.archived &&
        !names_equal_case_blind(DirectoryListing::directory_of(c.path), list_dir) &&
        !names_equal_case_blind(DirectoryListing::directory_of(c.path), new_dir)) {
      c.kind = Kind::FULL_LIST;
    }
  }
}

bool live(const Candidate& c) { return c.reason.empty() && !c.gone; }

// A file serves for `week` when it is of that week; one whose year is not
// known from its lines, by its day alone (the walk back may place the turn
// of a year otherwise than the run's date does).
bool of_week(const Candidate& c, WeekKey week) {
  return c.has_week && (c.week == week || (!c.dated && c.week.day == week.day));
}

// The week before `week` by the calendar: seven days earlier; for a
// nodediff, the week its first line names when the pass has a file of that
// week (otherwise a nodediff made for another list than last week's meets
// last week's list, and its check, as a sysop's own nodediff does).  A day
// number beyond any year's (a plain NODEDIFF.752) counts back by its number.
WeekKey week_before(const FoundFiles& plan, WeekKey week, const Candidate* nodediff = nullptr) {
  if (nodediff != nullptr && nodediff->from) {
    for (const Candidate& c : plan.candidates) {
      if (live(c) && of_week(c, *nodediff->from)) return *nodediff->from;
    }
  }
  if (week.day > kMostDaysInYear) return {week.year, week.day - 7};
  return days_before(week, 7);
}

// True when a file of the nodediff's start week is known to give the very
// first line that the nodediff names: it belongs to a list there or to be
// made there.
bool fits(const FoundFiles& plan, const Candidate& nodediff, WeekKey start) {
  for (const Candidate& c : plan.candidates) {
    if (live(c) && of_week(c, start) && c.makes && comparable(*c.makes, nodediff.first) &&
        same_first_line(*c.makes, nodediff.first)) {
      return true;
    }
  }
  return false;
}

// True when `a` is chosen over `b`, two files of one week: plain before
// archived, then the newer, then by name; the same choice whatever the
// listing order.
bool chosen_over(const Candidate& a, const Candidate& b) {
  if (a.archived != b.archived) return !a.archived;
  if (a.modified != b.modified) return a.modified > b.modified;
  return a.path < b.path;
}

// The week's nodediffs: those known to belong to a file of the week they
// start from first, then the ones of exactly that week, then as
// chosen_over orders two files of one week: the same choice whatever the
// listing order.
std::vector<const Candidate*> nodediffs_of(const FoundFiles& plan, WeekKey week) {
  std::vector<const Candidate*> found;
  for (const Candidate& c : plan.candidates) {
    if (c.kind == Kind::NODEDIFF && live(c) && of_week(c, week)) found.push_back(&c);
  }
  auto fits_start = [&](const Candidate* c) { return fits(plan, *c, week_before(plan, week, c)); };
  std::sort(found.begin(), found.end(), [&](const Candidate* a, const Candidate* b) {
    const bool a_fits = fits_start(a), b_fits = fits_start(b);
    if (a_fits != b_fits) return a_fits;
    const bool a_exact = a->week == week, b_exact = b->week == week;
    if (a_exact != b_exact) return a_exact;
    return chosen_over(*a, *b);
  });
  return found;
}

// The week's full list (one whose CRC failed was passed over).
const Candidate* full_list_of(const FoundFiles& plan, WeekKey week) {
  const Candidate* best = nullptr;
  for (const Candidate& c : plan.candidates) {
    if (c.kind != Kind::FULL_LIST || !live(c) || !of_week(c, week)) continue;
    if (best == nullptr || chosen_over(c, *best)) best = &c;
  }
  return best;
}

// The pass's record of the list at `path`, when it has one.
const Candidate* list_record(const FoundFiles& plan, const std::string& path) {
  for (const Candidate& c : plan.candidates) {
    if (c.kind == Kind::LIST && !c.gone && names_equal_case_blind(c.path, path)) return &c;
  }
  return nullptr;
}

// A list of the week on disk, named as resolved: the /I name's first, then
// the new list's.  When the week is known by its date (`dated`), a list
// whose header names another date is another week's, whatever its number.
// A name too long for a path field is given as it is, for the step to
// refuse.
std::optional<std::string> list_at(FoundFiles& plan, WeekKey week, bool dated) {
  // An /I name too long for its field is never replaced by the /O name:
  // the step names it and says why.
  if ((plan.list_prefix + day_text(week.day)).size() > kMaxPathChars) {
    return plan.list_prefix + day_text(week.day);
  }
  for (const std::string& prefix : {plan.list_prefix, plan.new_prefix}) {
    const std::string path = prefix + day_text(week.day);
    if (!plan.listing.exists(path)) continue;
    const Candidate* record = list_record(plan, path);
    if (dated && record != nullptr && record->dated && record->week != week) continue;
    return path;
  }
  return std::nullopt;
}

// The newest list there older than `week` (of any week when none is
// given): the one a new list of `week` replaces.
const Candidate* newest_list_before(FoundFiles& plan, std::optional<WeekKey> week) {
  const Candidate* newest = nullptr;
  for (const Candidate& c : plan.candidates) {
    if (c.kind != Kind::LIST || !live(c) || !c.has_week || (week && !(c.week < *week))) continue;
    if (!plan.listing.exists(c.path)) continue;
    if (newest == nullptr || newest->week < c.week) newest = &c;
  }
  return newest;
}

// The newest list there: the week below which the pass never goes.
std::optional<WeekKey> newest_list(const FoundFiles& plan) {
  std::optional<WeekKey> newest;
  for (const Candidate& c : plan.candidates) {
    if (c.kind == Kind::LIST && live(c) && c.has_week && (!newest || *newest < c.week)) {
      newest = c.week;
    }
  }
  return newest;
}

std::string shown_name(FoundFiles& plan, const std::string& path) {
  return std::string(name_part(plan.listing.find(path).value_or(path)));
}

// The list names and days of a step that makes `week`'s list from the list
// of `previous`; its input is for the caller to set.
PassFiles step_names(const FoundFiles& plan, WeekKey week, WeekKey previous) {
  PassFiles f;
  f.previous_nodelist_path = plan.list_prefix + day_text(previous.day);
  f.new_nodelist_path = plan.new_prefix + day_text(week.day);
  f.new_day = static_cast<std::int16_t>(week.day);
  f.previous_day = static_cast<std::int16_t>(previous.day);
  f.new_year = week.year;
  return f;
}

// The names of a step for `week` before it is known how it is made: its
// list is built on the list of the week before, with the week's first
// nodediff, else its full list, else the nodediff of the week's name.
PassFiles week_step(FoundFiles& plan, WeekKey week) {
  const std::vector<const Candidate*> diffs = nodediffs_of(plan, week);
  const Candidate* nodediff = diffs.empty() ? nullptr : diffs.front();
  PassFiles f = step_names(plan, week, week_before(plan, week, nodediff));
  f.input_path = plan.diff_base + day_text(week.day);
  if (const Candidate* input = nodediff != nullptr ? nodediff : full_list_of(plan, week)) {
    f.input_path = input->path;
    f.input_archived = input->archived;
  }
  return f;
}

// How the week's list is reached, as steps; or the week where the way back
// ends without a list to start from.
struct Chain {
  bool reached = false;
  std::vector<PassFiles> steps;
  WeekKey gap;
  // Why the week cannot be made though the way to it is there: its name is
  // taken by another year's list.
  std::string blocked;
};

// Installs the full list as the list of `week`, replacing the newest list
// older than it (which /K erases), whatever the distance.
PassFiles install_step(FoundFiles& plan, const Candidate& full, WeekKey week) {
  PassFiles f = step_names(plan, week, days_before(week, 7));
  if (const Candidate* replaced = newest_list_before(plan, week)) {
    f.previous_nodelist_path = replaced->path;
    f.previous_day = static_cast<std::int16_t>(replaced->week.day);
  }
  f.full_list = true;
  f.input_path = full.path;
  f.input_archived = full.archived;
  return f;
}

// True when the list at `path` is known to have another first line than
// the nodediff names.
bool known_not_to_belong(const FoundFiles& plan, const Candidate& nodediff,
                         const std::string& path) {
  const Candidate* record = list_record(plan, path);
  return record != nullptr && record->makes && comparable(*record->makes, nodediff.first) &&
         !same_first_line(*record->makes, nodediff.first);
}

// The week's list when its name is taken already: by another year's list
// (the week cannot be made, as a list is never written over, and it is not
// done either), or by the week's own, which reaches it with no step.  None
// when no list has the name.  `dated`: the week's date is known from its
// file's lines.
std::optional<Chain> list_already_there(FoundFiles& plan, WeekKey target, bool dated) {
  const std::string target_list = plan.new_prefix + day_text(target.day);
  if (!plan.listing.exists(target_list)) return std::nullopt;
  Chain chain;
  const Candidate* record = list_record(plan, target_list);
  if (dated && record != nullptr && record->dated && record->week != target) {
    chain.blocked = shown_name(plan, target_list) + list_of_year(record->week.year, kThisWeeks);
    chain.gap = target;
    return chain;
  }
  chain.reached = true;
  return chain;
}

// The step that says the week's list is there already.
PassFiles already_there_step(FoundFiles& plan, WeekKey target) {
  PassFiles f = week_step(plan, target);
  f.skip_message = kAlreadyExists;
  f.skip_detail = shown_name(plan, plan.new_prefix + day_text(target.day)) + kAlreadyThere;
  return f;
}

// One week on the way back, and the nodediff that makes it.
struct WeekBack {
  WeekKey week;
  const Candidate* nodediff;
};

// Where the way back from a week ends: at a list to start from, at a full
// list to install, or at a week without either (`gap`).
struct WayBack {
  std::vector<WeekBack> weeks;  // the weeks passed, newest first
  std::optional<std::string> start;
  std::optional<PassFiles> install;
  WeekKey gap;

  bool reached() const { return start || install; }
};

// Walks back from `target` week by week, at most kMaxMissedWeeks weeks, to
// the newest list there or full list from which every later week has its
// nodediff.  `dated`: the target's date is known from its file's lines.
WayBack walk_back(FoundFiles& plan, WeekKey target, bool dated) {
  WayBack way;
  WeekKey week = target;
  for (int i = 0; i <= kMaxMissedWeeks; ++i) {
    if (i > 0) {
      way.start = list_at(plan, week, dated);
      if (way.start) return way;
    }
    const std::vector<const Candidate*> diffs = nodediffs_of(plan, week);
    const Candidate* full = full_list_of(plan, week);
    // At the newest week a plain list of the /I name (when the new list has
    // another name) is its full list too.
    std::optional<Candidate> own;
    if (i == 0 && full == nullptr) {
      if (auto list = plan.listing.find(plan.list_prefix + day_text(week.day), true)) {
        own = Candidate();
        own->path = *list;
        full = &*own;
      }
    }
    if (full != nullptr) {
      // Last week's list and this week's nodediff that belongs to it: the
      // nodediff, as always.  One known to belong elsewhere never wins over
      // the week's full list.
      bool classic = false;
      if (i == 0 && !diffs.empty()) {
        const Candidate& d = *diffs.front();
        const std::optional<std::string> last =
            list_at(plan, week_before(plan, week, &d), dated || d.from.has_value());
        classic = last && !known_not_to_belong(plan, d, *last);
      }
      if (!classic) {
        way.install = install_step(plan, *full, week);
        return way;
      }
    }
    if (diffs.empty()) {
      way.gap = week;
      return way;
    }
    way.weeks.push_back({week, diffs.front()});
    dated = dated || diffs.front()->from.has_value();
    week = week_before(plan, week, diffs.front());
  }
  way.gap = week;
  return way;
}

// True when the way is the sysop's own step: from last week's list with the
// week's only nodediff.  Every other step the pass chose by itself.
bool sysops_own_step(const FoundFiles& plan, const WayBack& way) {
  return !way.install && way.weeks.size() == 1 &&
         nodediffs_of(plan, way.weeks.front().week).size() == 1;
}

// The steps along a way that reached its start, oldest first: the full
// list installed, then each week's list made from the one before.
// `check_belongs`: each nodediff is applied only when it belongs.
Chain steps_along(FoundFiles& plan, const WayBack& way, bool check_belongs) {
  Chain chain;
  if (!way.reached()) {
    chain.gap = way.gap;
    return chain;
  }
  chain.reached = true;
  std::string previous;
  if (way.install) {
    chain.steps.push_back(*way.install);
    previous = way.install->new_nodelist_path;
  } else {
    previous = *way.start;
  }
  for (auto it = way.weeks.rbegin(); it != way.weeks.rend(); ++it) {
    PassFiles f = step_names(plan, it->week, week_before(plan, it->week, it->nodediff));
    f.previous_nodelist_path = previous;
    f.input_path = it->nodediff->path;
    f.input_archived = it->nodediff->archived;
    f.check_belongs = check_belongs;
    previous = f.new_nodelist_path;
    chain.steps.push_back(f);
  }
  return chain;
}

// How the pass's newest week `target` is reached; a list of it already
// there is said in a step of its own unless this pass made it.  `dated`:
// the target's date is known from its file's lines.
Chain chain_to_newest(FoundFiles& plan, const std::set<WeekKey>& made, WeekKey target, bool dated) {
  if (std::optional<Chain> there = list_already_there(plan, target, dated)) {
    if (there->reached && made.count(target) == 0) {
      there->steps.push_back(already_there_step(plan, target));
    }
    return *there;
  }
  const WayBack way = walk_back(plan, target, dated);
  return steps_along(plan, way, !sysops_own_step(plan, way));
}

// How a week below the one the pass could not reach is reached: its list
// being there needs no step, and every step to it is one the pass chose.
Chain chain_below_gap(FoundFiles& plan, WeekKey target, bool dated) {
  if (std::optional<Chain> there = list_already_there(plan, target, dated)) return *there;
  return steps_along(plan, walk_back(plan, target, dated), true);
}

// The reasons of the files passed over, those that match but give nothing
// first.
std::string joined_reasons(const FoundFiles& plan) {
  std::string text;
  for (const std::string& reason : plan.unusable) text += kReasonSeparator + reason;
  for (const Candidate& c : plan.candidates) {
    if (!c.reason.empty()) text += kReasonSeparator + c.reason;
  }
  return text;
}

// The files on the way to `target` that the pass cannot use either: every
// usable nodediff or full list newer than the week it ends with (the newest
// list there, or the week `below` makes) and older than `target`, which no
// step of `below` uses; "; NODEDIFF.003, NODEDIFF.010: not reached either",
// or empty.
std::string not_reached_either(const FoundFiles& plan, WeekKey target,
                               const std::vector<PassFiles>& below, const PassFiles& failed) {
  std::optional<WeekKey> end = newest_list(plan);
  for (const PassFiles& f : below) {
    const WeekKey made{f.new_year, f.new_day};
    if (!end || *end < made) end = made;
  }
  std::vector<const Candidate*> left;
  for (const Candidate& c : plan.candidates) {
    if (c.kind == Kind::LIST || !live(c) || !c.has_week || !(c.week < target)) continue;
    if (end && !(*end < c.week)) continue;
    if (c.path == failed.input_path) continue;
    bool used = false;
    for (const PassFiles& f : below) used = used || f.input_path == c.path;
    if (!used) left.push_back(&c);
  }
  if (left.empty()) return {};
  std::sort(left.begin(), left.end(), [](const Candidate* a, const Candidate* b) {
    return a->week != b->week ? a->week < b->week : a->path < b->path;
  });
  std::string names;
  for (const Candidate* c : left) {
    names += (names.empty() ? "" : ", ") + std::string(name_part(c->path));
  }
  return kReasonSeparator + names + kNotReachedEither;
}

// The step that names what the pass leaves unused though it is newer than
// `end`, the week the pass ends with (or every such file when `end` is
// none): a nodediff or full list that does not belong, cannot be read, or
// an archive that cannot be used.  None when there is no such file.
std::optional<PassFiles> unused_step(FoundFiles& plan, std::optional<WeekKey> end) {
  std::string detail;
  const Candidate* first = nullptr;
  bool call_failed = false;
  for (const Candidate& c : plan.candidates) {
    if (c.reason.empty() || c.kind == Kind::LIST) continue;
    if (end && c.has_week && c.week <= *end) continue;
    detail += (first == nullptr ? "" : kReasonSeparator) + c.reason;
    if (first == nullptr) first = &c;
    call_failed = call_failed || c.call_failed;
  }
  if (first == nullptr) return std::nullopt;
  const WeekKey week = first->has_week ? first->week : end.value_or(WeekKey{plan.run_year, 1});
  PassFiles f = step_names(plan, week, end && *end < week ? *end : week_before(plan, week, first));
  // A file of no known week follows the newest list there.
  const std::optional<WeekKey> bound = first->has_week ? std::optional(week) : std::nullopt;
  if (const Candidate* list = newest_list_before(plan, bound)) {
    f.previous_nodelist_path = list->path;
  }
  if (!first->has_week) f.new_nodelist_path = f.previous_nodelist_path;
  f.input_path = first->path;
  f.input_archived = first->archived;
  f.skip_message = kNodediffError;
  f.skip_detail = detail;
  f.skip_counts = true;
  f.skip_call_failed = call_failed;
  return f;
}

}  // namespace

std::optional<int> header_year(const std::string& line) {
  for (std::size_t i = 0; i < line.size();) {
    if (!is_digit(line[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && is_digit(line[end])) ++end;
    if (end - i == 4) {
      const int year = std::stoi(line.substr(i, 4));
      if (year >= 1980 && year <= 2099) return year;
    }
    i = end;
  }
  return std::nullopt;
}

std::optional<int> header_day(const std::string& line) {
  const std::size_t colon = line.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::size_t end = colon;
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  std::size_t begin = end;
  while (begin > 0 && is_digit(line[begin - 1])) --begin;
  if (begin == end || end - begin > 3) return std::nullopt;
  const int day = std::stoi(line.substr(begin, end - begin));
  if (day < 1 || day > kMostDaysInYear) return std::nullopt;
  return day;
}

std::optional<WeekKey> header_week(const std::string& line) {
  const std::optional<int> year = header_year(line);
  const std::optional<int> day = header_day(line);
  if (!year || !day || *day > days_in_year(*year)) return std::nullopt;
  return WeekKey{*year, *day};
}

WeekKey place_day(int day, int run_year, int today) {
  if (day > kMostDaysInYear) return {run_year, day};
  const int horizon = today + kDaysAhead;
  const int length = days_in_year(run_year);
  if (horizon > length && day <= horizon - length) return {run_year + 1, day};
  if (day <= horizon) return {run_year, day};
  return {run_year - 1, day};
}

namespace {

// Reads the directories of slot `slot`'s fields into `plan`: the names
// resolved and every file that matches.  Ends the run as PassPlan::for_slot
// says when none can be used.
void find_files(Run& run, int slot, FoundFiles& plan) {
  const std::size_t index = static_cast<std::size_t>(slot - 1);
  plan.list_prefix = resolve_nodelist_field(run.slots.input_nodelist[index]);
  plan.new_prefix = resolve_nodelist_field(run.slots.output_nodelist[index]);
  const NodediffField field = resolve_nodediff_field(run.slots.input_nodediff[index]);
  plan.run_year = run.run_date.year;
  plan.today = day_of_year(run.run_date.year, run.run_date.month, run.run_date.day);
  const std::string& pattern = field.pattern;
  if (pattern.size() > kMaxPathChars) {
    no_nodediff(run, kNoNodediffFile, pattern + kLongerThanField);
  }
  const std::string wanted(name_part(pattern));
  plan.named = field.base_from_entry && !has_wild_card(wanted);
  plan.diff_base_from_entry = field.base_from_entry;
  plan.diff_base = field.base_from_entry ? DirectoryListing::directory_of(pattern) +
                                               wanted.substr(0, wanted.rfind('.') + 1)
                                         : field.base;

  plan.list_dir_failure =
      run.platform.files.directory_failure(DirectoryListing::directory_of(plan.list_prefix));
  bool any_match = false;
  gather_nodediffs(run, plan, pattern, any_match);
  gather_lists(run, plan, pattern);
  bool any_nodediff = false, any_full_list = false;
  for (const Candidate& c : plan.candidates) {
    if (!live(c)) continue;
    any_nodediff = any_nodediff || c.kind == Kind::NODEDIFF;
    any_full_list = any_full_list || c.kind == Kind::FULL_LIST;
  }
  bool any_refused = false;
  for (const Candidate& c : plan.candidates) any_refused = any_refused || !c.reason.empty();
  if (!any_match && !any_full_list && !any_refused) {
    // A directory that cannot be read is not an empty one.
    const std::string directory = DirectoryListing::directory_of(pattern);
    const std::string failure = run.platform.files.directory_failure(directory);
    if (!failure.empty()) {
      no_nodediff(run, kNoNodediffFile, (directory.empty() ? "." : directory) + ": " + failure);
    }
    no_nodediff(run, kNoNodediffFile, wanted + kNoFileMatches);
  }
  if (!any_nodediff && !any_full_list) {
    const std::string reasons = joined_reasons(plan);
    no_nodediff(run, kNoValidNodediff, wanted + kNoDayNumberOrArchive + reasons);
  }
}

// The pass's newest week, and whether its date is known from its file's
// lines.
struct Target {
  WeekKey week;
  bool dated = false;
};

// The newest week that a usable file for which `wanted` holds gives, dated
// as the first such file of it is; none when there is no such file.
template <typename Wanted>
std::optional<Target> newest_usable(const FoundFiles& plan, Wanted wanted) {
  std::optional<Target> newest;
  for (const Candidate& c : plan.candidates) {
    if (live(c) && c.has_week && wanted(c) && (!newest || c.week > newest->week)) {
      newest = Target{c.week, c.dated};
    }
  }
  return newest;
}

// The week the pass makes last: the named nodediff's, or the newest that a
// file usable still gives.  None when no file gives one.
std::optional<Target> newest_target(const FoundFiles& plan) {
  if (plan.named) {
    Target target{plan.named_week};
    for (const Candidate& c : plan.candidates) {
      if (c.kind == Kind::NODEDIFF && c.has_week && c.week == target.week) {
        target.dated = target.dated || c.dated;
      }
    }
    return target;
  }
  return newest_usable(plan, [](const Candidate&) { return true; });
}

// The steps when the newest week is reached: the chain's, then the step
// that names what newer the pass cannot use.
std::vector<PassFiles> steps_reaching(FoundFiles& plan, Chain chain, WeekKey target) {
  std::optional<PassFiles> unused = unused_step(plan, target);
  // A list already there is not what the pass has to say when a newer
  // file could not be used.
  const bool only_there = chain.steps.size() == 1 && chain.steps[0].skip_message == kAlreadyExists;
  if (unused && only_there) chain.steps.clear();
  std::vector<PassFiles> steps = chain.steps;
  if (unused) steps.push_back(*unused);
  return steps;
}

// The steps of the newest week that can be reached below `gap`, the week
// where the way back to the newest ended, and newer than `floor`, the
// newest list there; none when no such week can be reached.
std::vector<PassFiles> steps_below(FoundFiles& plan, const std::set<WeekKey>& made, WeekKey gap,
                                   std::optional<WeekKey> floor) {
  for (int tries = 0; tries <= kMaxMissedWeeks; ++tries) {
    const std::optional<Target> newest = newest_usable(plan, [&](const Candidate& c) {
      return c.kind != Kind::LIST && c.week < gap && (!floor || *floor < c.week);
    });
    if (!newest || made.count(newest->week) != 0) break;
    Chain lower = chain_below_gap(plan, newest->week, newest->dated);
    if (lower.reached) return lower.steps;
    gap = lower.gap;
  }
  return {};
}

// Why the newest week cannot be made, as the detail of `failed`, its step:
// the file of the week first, then the list that is missing (or the other
// year's list that holds its name), the files not reached either and
// those passed over.
void say_why_unreached(FoundFiles& plan, const Chain& chain, WeekKey target,
                       const std::string& missing, const std::vector<PassFiles>& below,
                       PassFiles& failed) {
  const std::string previous_path = failed.previous_nodelist_path;
  failed.skip_message = chain.blocked.empty() ? kPreviousError : kCreateError;
  failed.skip_counts = true;
  // The file of the week that cannot be made is named first.
  std::string named_file;
  for (const Candidate& c : plan.candidates) {
    if (c.kind != Kind::LIST && c.path == failed.input_path) {
      named_file = std::string(name_part(c.path)) + ": ";
    }
  }
  // A path too long for its field cannot name the list: said as such.  A
  // list of that name whose header names another date is not last week's.
  const Candidate* record = list_record(plan, previous_path);
  std::string why = kNoEarlierList;
  const std::string list_dir = DirectoryListing::directory_of(previous_path);
  if (record != nullptr && record->dated && plan.listing.exists(previous_path)) {
    why = list_of_year(record->week.year, kLastWeeks);
  } else if (!plan.list_dir_failure.empty()) {
    why = kNoEarlierList + (kReasonSeparator + (list_dir.empty() ? std::string(".") : list_dir)) +
          ": " + plan.list_dir_failure;
  }
  if (!chain.blocked.empty()) {
    failed.skip_detail = named_file + chain.blocked;
  } else if (previous_path.size() > kMaxPathChars) {
    failed.skip_detail = previous_path + kLongerThanField;
  } else {
    failed.skip_detail = named_file + missing + why;
  }
  failed.skip_detail += not_reached_either(plan, target, below, failed) + joined_reasons(plan);
  for (const Candidate& c : plan.candidates) failed.skip_call_failed |= c.call_failed;
}

// The steps when the newest week cannot be reached: the weeks below the
// gap that can be made are, then the pass ends for the newest week as
// without its list.  No week older than the newest list there is made.
std::vector<PassFiles> steps_short_of(FoundFiles& plan, const std::set<WeekKey>& made,
                                      const Chain& chain, WeekKey target) {
  PassFiles failed = week_step(plan, target);
  const std::string missing = shown_name(plan, failed.previous_nodelist_path);
  std::vector<PassFiles> steps = steps_below(plan, made, chain.gap, newest_list(plan));
  say_why_unreached(plan, chain, target, missing, steps, failed);
  steps.push_back(failed);
  return steps;
}

// The pass's steps from the files left and the lists there now, `made`
// the weeks the pass made already.
std::vector<PassFiles> decide(FoundFiles& plan, const std::set<WeekKey>& made) {
  const std::optional<Target> target = newest_target(plan);
  if (!target || made.count(target->week) != 0) {
    // The pass is at its end: what it leaves that is newer is named.
    const std::optional<WeekKey> end = target ? std::optional(target->week) : newest_list(plan);
    if (std::optional<PassFiles> unused = unused_step(plan, end)) return {*unused};
    return {};
  }
  Chain chain = chain_to_newest(plan, made, target->week, target->dated);
  if (chain.reached) return steps_reaching(plan, std::move(chain), target->week);
  return steps_short_of(plan, made, chain, target->week);
}

}  // namespace

std::shared_ptr<PassPlan> PassPlan::for_slot(Run& run, int slot) {
  return std::shared_ptr<PassPlan>(new PassPlan(run, slot));
}

PassPlan::PassPlan(Run& run, int slot) : found_(run.platform.files) {
  find_files(run, slot, found_);
  decide_steps();
}

void PassPlan::decide_steps() {
  steps_ = decide(found_, made_weeks_);
  next_ = 0;
}

bool PassPlan::next_step(PassFiles& files) {
  const Outcome last = last_;
  last_ = Outcome::NONE_YET;
  if (last == Outcome::NONE_YET) return false;
  if (last == Outcome::PASSED_OVER) decide_steps();
  if (next_ >= steps_.size()) return false;
  // `files` may hold the last reference to this plan.
  std::shared_ptr<PassPlan> self = shared_from_this();
  files = steps_[next_++];
  files.plan = std::move(self);
  return true;
}

void PassPlan::step_made(const PassFiles& files) {
  const WeekKey week{files.new_year, files.new_day};
  made_weeks_.insert(week);
  last_ = Outcome::MADE;
  Candidate made;
  made.kind = Kind::LIST;
  made.path = files.new_nodelist_path;
  made.week = week;
  made.dated = true;
  // Its first line is the one the file it was made from gives.
  for (const Candidate& c : found_.candidates) {
    if (c.kind != Kind::LIST && c.path == files.input_path && c.makes) {
      made.first = *c.makes;
      made.makes = c.makes;
    }
  }
  found_.candidates.push_back(made);
}

void PassPlan::step_erased(const PassFiles& files) {
  for (const std::string& path : {files.previous_nodelist_path, files.input_path}) {
    if (path.empty()) continue;
    for (Candidate& c : found_.candidates) {
      if (names_equal_case_blind(c.path, path)) c.gone = true;
    }
  }
}

void PassPlan::pass_over(Candidate& c, std::string reason) {
  c.reason = std::move(reason);
  last_ = Outcome::PASSED_OVER;
}

namespace {

// Where among the plan's files its record of the step's nodediff lies,
// when it has one.
std::optional<std::size_t> step_nodediff(const FoundFiles& plan, const PassFiles& files) {
  if (files.full_list) return std::nullopt;
  for (std::size_t i = 0; i < plan.candidates.size(); ++i) {
    const Candidate& c = plan.candidates[i];
    if (c.kind == Kind::NODEDIFF && live(c) && c.path == files.input_path) return i;
  }
  return std::nullopt;
}

// As known_to_differ, for the nodediff `nodediff`.
bool differs_from_previous(Run& run, const PassFiles& files, const Candidate& nodediff) {
  std::unique_ptr<FileHandle> file =
      run.platform.files.open_for_reading(files.previous_nodelist_path);
  if (!file) return false;
  TextReader reader(*file);
  FirstLine previous;
  next_line(reader, previous);
  return !reader.failed() && comparable(previous, nodediff.first) &&
         !same_first_line(previous, nodediff.first);
}

}  // namespace

bool PassPlan::known_to_differ(Run& run, const PassFiles& files) const {
  const std::optional<std::size_t> nodediff = step_nodediff(found_, files);
  return nodediff && differs_from_previous(run, files, found_.candidates[*nodediff]);
}

bool PassPlan::step_belongs(Run& run, const PassFiles& files) {
  const std::optional<std::size_t> nodediff = step_nodediff(found_, files);
  if (!nodediff || !differs_from_previous(run, files, found_.candidates[*nodediff])) return true;
  pass_over(found_.candidates[*nodediff],
            first_line_not_of(std::string(name_part(files.input_path)),
                              std::string(name_part(files.previous_nodelist_path))));
  return false;
}

bool PassPlan::pass_over_full_list(const PassFiles& files, const std::string& reason) {
  if (!files.full_list) return false;
  const WeekKey week{files.new_year, files.new_day};
  Candidate* used = nullptr;
  bool other = false;
  for (Candidate& c : found_.candidates) {
    if (c.kind != Kind::FULL_LIST || !live(c) || !of_week(c, week)) continue;
    if (c.path == files.input_path) {
      used = &c;
    } else {
      other = true;
    }
  }
  if (used == nullptr || !other) return false;
  pass_over(*used, reason);
  return true;
}

std::shared_ptr<const ByteBuffer> PassPlan::kept_member(const std::string& path) const {
  for (const Candidate& c : found_.candidates) {
    if (c.archived && c.path == path) return c.member;
  }
  return nullptr;
}

std::shared_ptr<const ByteBuffer> planned_member(const PassFiles& files) {
  return files.plan ? files.plan->kept_member(files.input_path) : nullptr;
}

}  // namespace zelt
