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
#include "update/archived_nodediff.h"
#include "update/path_text.h"
#include "update/weeks.h"

namespace {

// The largest day number of a year; a three-digit extension above it is no
// day number when the file is an archive (a 7z named NODEDIFF.752).
constexpr int kLastDayOfYear = 366;
constexpr std::size_t kSniffBytes = 16;

using Kind = Candidate::Kind;

[[noreturn]] void no_nodediff(Run& run, const char* message, const std::string& detail) {
  run.screens.error_box(message, detail);
  end_process(EXIT_NO_NODEDIFF);
}

bool has_wild_card(const std::string& name) {
  return name.find_first_of("*?") != std::string::npos;
}

// True when `name` begins with `stem`, case-blind; `rest` is what follows.
bool starts_with_case_blind(const std::string& name, const std::string& stem, std::string& rest) {
  if (name.size() < stem.size() || !names_equal_case_blind(name.substr(0, stem.size()), stem)) {
    return false;
  }
  rest = name.substr(stem.size());
  return true;
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int day_of_year(const LocalTime& date) {
  static constexpr int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (date.month < 1 || date.month > 12) return kLastDayOfYear;
  return kBefore[date.month - 1] + date.day + (date.month > 2 && is_leap(date.year) ? 1 : 0);
}

// The week before `week` by the run's year rule.
WeekKey previous_week(WeekKey week, int run_year) {
  const int day = previous_day_of(week.day, run_year);
  return {day > week.day ? week.year - 1 : week.year, day};
}

// The first line of `file`, read as text (CR dropped, ended by a Ctrl-Z).
void read_first_line(FileHandle& file, Candidate& c) {
  TextReader reader(file);
  c.has_line = reader.read_line(c.first_line) && !reader.failed();
  c.line_feed = reader.line_had_line_feed();
  if (!c.has_line) c.first_line.clear();
}

// Places the candidate's week: the day in the year its first line names,
// else by the run's date.  A nodediff's first line is the header of the
// list before it, which lies in the year before when the day wrapped.
void place(const PassPlan& plan, Candidate& c, int day) {
  std::optional<int> year = c.has_line ? header_year(c.first_line) : std::nullopt;
  if (year && day <= kLastDayOfYear) {
    const bool wrapped = c.kind == Kind::NODEDIFF && day < 7;
    c.week = {*year + (wrapped ? 1 : 0), day};
    c.dated = true;
  } else {
    c.week = place_day(day, plan.run_year, plan.today);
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

// Reads the archive `c.path` once: the member of the name `stem` + "." and
// three digits ending in the archive's two; on success the candidate's week
// and first line come from the member, which the plan keeps when it can.
bool read_archive(Run& run, PassPlan& plan, Candidate& c, const std::string& stem) {
  const std::string name = DirectoryListing::name_of(c.path);
  ByteBuffer bytes(run_memory(run));
  if (!read_whole_file(run, c.path, bytes)) {
    plan.passed_over.push_back(name + kUnreadableOrTooBig);
    return false;
  }
  const std::string extension = name.substr(name.rfind('.') + 1);
  const NodediffInArchive found =
      find_nodediff_in_archive(bytes, stem, extension, *run_memory(run));
  end_if_out_of_memory(run, name, found.error);
  // Without the library the archive cannot be read at all: said at once,
  // with the reason, where a damaged archive is only passed over.
  if (found.error.code == ArchiveErrorCode::NO_LIBRARY) {
    run.screens.error_box(kArchiveLibraryMissing, name + ": " + found.error.message);
  }
  if (!found.error.ok()) {
    plan.passed_over.push_back(name + ": " + found.error.message);
    return false;
  }
  std::string why;
  std::shared_ptr<const ByteBuffer> member = unpack_found_member(run, name, bytes, found, why);
  if (!member) {
    plan.passed_over.push_back(why);
    return false;
  }
  MemoryFile file(member);
  read_first_line(file, c);
  place(plan, c, found.day);
  if (plan.kept_member_bytes + member->size() <= kMaxKeptMemberBytes) {
    plan.kept_member_bytes += member->size();
    c.member = member;
  }
  return true;
}

// Reads a plain file's first line and places it at `day`.
void read_plain(Run& run, const PassPlan& plan, Candidate& c, int day) {
  std::unique_ptr<FileHandle> file = run.platform.files.open_for_reading(c.path);
  if (file) read_first_line(*file, c);
  place(plan, c, day);
}

// A file named `stem` + "." + `extension` in `directory`, as a candidate of
// `kind`: a three-digit day (an archive by its bytes above 366), or an
// archive named with one character and two digits.  False when it gives no
// week.
bool add_candidate(Run& run, PassPlan& plan, Kind kind, const std::string& path,
                   const std::string& stem, const std::string& extension) {
  Candidate c;
  c.kind = kind;
  c.path = path;
  std::optional<int> day = three_digits(extension);
  const bool archive_named = extension.size() == 3 && !is_digit(extension[0]) &&
                             is_digit(extension[1]) && is_digit(extension[2]);
  if (day && *day > kLastDayOfYear && archive_by_bytes(run, path)) day.reset();
  // A list has a day of the year; a plain nodediff above 366 is still
  // taken by its number.
  if (day && *day > kLastDayOfYear && kind != Kind::NODEDIFF) return false;
  if (day) {
    read_plain(run, plan, c, *day);
  } else if (archive_named || three_digits(extension)) {
    c.archived = true;
    if (kind == Kind::LIST) c.kind = Kind::FULL_LIST;
    if (!read_archive(run, plan, c, stem)) return false;
  } else {
    return false;
  }
  plan.candidates.push_back(std::move(c));
  return true;
}

// The name of a list file in `name`: `own` (a prefix's name part) followed
// by three digits (a list), or, for `own` ending in a dot, by one character
// and two digits (an archived full list).  Gives the extension as
// add_candidate takes it.
bool list_name(const std::string& own, const std::string& name, std::string& stem,
               std::string& extension) {
  // Most files of a busy directory fail here, before any copy.
  if (name.size() != own.size() + 3) return false;
  std::string rest;
  if (own.empty() || !starts_with_case_blind(name, own, rest) || rest.size() != 3) return false;
  const bool dotted = own.back() == '.';
  if (!three_digits(rest) && !(dotted && is_digit(rest[1]) && is_digit(rest[2]))) return false;
  stem = dotted ? own.substr(0, own.size() - 1) : own;
  extension = rest;
  return true;
}

void gather_nodediffs(Run& run, PassPlan& plan, const std::string& pattern, bool& any_match) {
  const std::string directory = DirectoryListing::directory_of(pattern);
  const std::string wanted = DirectoryListing::name_of(pattern);
  // A named nodediff also brings the other weeks of its name, for the
  // catch-up back to it: every name the field matches, matches `also`.
  std::string also;
  if (plan.named) also = wanted.substr(0, wanted.rfind('.')) + ".*";
  for (const std::string& name :
       plan.listing.matching_files(directory + (plan.named ? also : wanted))) {
    const bool is_named = dos_name_matches(wanted, name);
    if (is_named) any_match = true;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    // Named as the field resolves it: the base and the entry's extension
    // (for a field with a dot, the entry itself).
    const std::string path =
        plan.diff_base_from_entry ? directory + name : plan.diff_base + name.substr(dot + 1);
    const bool added =
        add_candidate(run, plan, Kind::NODEDIFF, path, name.substr(0, dot), name.substr(dot + 1));
    if (added && plan.named && is_named) plan.named_week = plan.candidates.back().week;
    if (!added && plan.named && is_named) plan.named = false;
  }
}

// The lists of the /I name in its directory and the new list's, and the full
// lists of the /I name there and beside the nodediffs.
void gather_lists(Run& run, PassPlan& plan, const std::string& pattern) {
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
    const std::string own = DirectoryListing::name_of(prefix);
    for (const std::string& name : files_in(directory)) {
      std::string stem, extension;
      if (!list_name(own, name, stem, extension)) continue;
      const std::string path = directory + name;
      bool known = false;
      for (const std::string& s : seen) known = known || names_equal_case_blind(s, path);
      if (known) continue;
      seen.push_back(path);
      add_candidate(run, plan, kind, path, stem, extension);
    }
  };
  scan(list_dir, plan.list_prefix, Kind::LIST);
  scan(new_dir, plan.new_prefix, Kind::LIST);
  // Beside the nodediffs a plain list of the /I name is a full list to
  // install, not a list to build on.
  scan(diff_dir, list_dir + DirectoryListing::name_of(plan.list_prefix), Kind::FULL_LIST);
  for (Candidate& c : plan.candidates) {
    if (c.kind == Kind::LIST && !c.archived &&
        !names_equal_case_blind(DirectoryListing::directory_of(c.path), list_dir) &&
        !names_equal_case_blind(DirectoryListing::directory_of(c.path), new_dir)) {
      c.kind = Kind::FULL_LIST;
    }
  }
}

bool live(const Candidate& c) { return !c.passed_over && !c.gone; }

// A file serves for `week` when it is of that week; one whose year is not
// known from its first line, by its day alone (the walk back may place the
// turn of a year otherwise than the run's date does).
bool of_week(const Candidate& c, WeekKey week) {
  return c.week == week || (!c.dated && c.week.day == week.day);
}

// The week's nodediffs, the ones of exactly that week first, plain before
// archived, then by name: the same choice whatever the listing order.
std::vector<const Candidate*> nodediffs_of(const PassPlan& plan, WeekKey week) {
  std::vector<const Candidate*> found;
  for (const Candidate& c : plan.candidates) {
    if (c.kind == Kind::NODEDIFF && live(c) && of_week(c, week)) found.push_back(&c);
  }
  std::sort(found.begin(), found.end(), [&](const Candidate* a, const Candidate* b) {
    const bool a_exact = a->week == week, b_exact = b->week == week;
    if (a_exact != b_exact) return a_exact;
    if (a->archived != b->archived) return !a->archived;
    return a->path < b->path;
  });
  return found;
}

// The week's full list: plain before archived, then by name.
const Candidate* full_list_of(const PassPlan& plan, WeekKey week) {
  const Candidate* best = nullptr;
  for (const Candidate& c : plan.candidates) {
    if (c.kind != Kind::FULL_LIST || !live(c) || !of_week(c, week)) continue;
    if (best == nullptr || (best->archived && !c.archived) ||
        (best->archived == c.archived && c.path < best->path)) {
      best = &c;
    }
  }
  return best;
}

// A list of the week on disk, named as resolved: the /I name's first, then
// the new list's.
std::optional<std::string> list_of(PassPlan& plan, int day) {
  for (const std::string& prefix : {plan.list_prefix, plan.new_prefix}) {
    if (plan.listing.exists(prefix + day_text(day))) return prefix + day_text(day);
  }
  return std::nullopt;
}

std::string shown_name(PassPlan& plan, const std::string& path) {
  return DirectoryListing::name_of(plan.listing.find(path).value_or(path));
}

// The names of a step for `week` before it is known how it is made.
PassFiles week_step(PassPlan& plan, WeekKey week) {
  PassFiles f;
  const int previous = previous_day_of(week.day, plan.run_year);
  f.previous_nodelist_path = plan.list_prefix + day_text(previous);
  f.new_nodelist_path = plan.new_prefix + day_text(week.day);
  f.nodediff_path = plan.diff_base + day_text(week.day);
  const std::vector<const Candidate*> diffs = nodediffs_of(plan, week);
  const Candidate* full = full_list_of(plan, week);
  if (!diffs.empty()) {
    f.nodediff_path = diffs.front()->path;
    f.nodediff_archived = diffs.front()->archived;
  } else if (full != nullptr) {
    f.nodediff_path = full->path;
    f.nodediff_archived = full->archived;
  }
  f.new_day = static_cast<std::int16_t>(week.day);
  f.previous_day = static_cast<std::int16_t>(previous);
  f.new_year = week.year;
  return f;
}

// How the week's list is reached, as steps; or the week where the way back
// ends without a list to start from.
struct Chain {
  bool reached = false;
  std::vector<PassFiles> steps;
  WeekKey gap;
};

PassFiles install_step(PassPlan& plan, const Candidate& full, WeekKey week) {
  PassFiles f = week_step(plan, week);
  f.full_list = true;
  f.nodediff_path = full.path;
  f.nodediff_archived = full.archived;
  return f;
}

// `quiet`: a week below the one the pass could not reach; its list being
// there needs no box, and every step to it is one the pass chose.
Chain chain_to(PassPlan& plan, WeekKey target, bool quiet) {
  Chain chain;
  const std::string target_list = plan.new_prefix + day_text(target.day);
  if (plan.listing.exists(target_list)) {
    chain.reached = true;
    if (quiet || plan.made_days.count(target.day) != 0) return chain;
    PassFiles f = week_step(plan, target);
    f.skip_message = kAlreadyExists;
    f.skip_detail = shown_name(plan, target_list) + kAlreadyThere;
    chain.steps.push_back(f);
    return chain;
  }
  struct Back {
    WeekKey week;
    const Candidate* nodediff;
  };
  std::vector<Back> back;
  std::optional<std::string> start;
  std::optional<PassFiles> install;
  WeekKey week = target;
  for (int i = 0; i <= kMaxMissedWeeks && !start && !install; ++i) {
    if (i > 0) {
      start = list_of(plan, week.day);
      if (start) break;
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
      // Last week's list and this week's nodediff: the nodediff, as always.
      const bool classic = i == 0 && !diffs.empty() &&
                           list_of(plan, previous_week(week, plan.run_year).day).has_value();
      if (!classic) {
        install = install_step(plan, *full, week);
        break;
      }
    }
    if (diffs.empty()) {
      chain.gap = week;
      return chain;
    }
    back.push_back({week, diffs.front()});
    week = previous_week(week, plan.run_year);
  }
  if (!start && !install) {
    chain.gap = week;
    return chain;
  }
  chain.reached = true;
  std::string previous;
  if (install) {
    chain.steps.push_back(*install);
    previous = install->new_nodelist_path;
  } else {
    previous = *start;
  }
  // The one step from last week's list with the week's only nodediff is the
  // sysop's own; every other step the pass chose by itself.
  const bool one_step =
      !quiet && !install && back.size() == 1 && nodediffs_of(plan, back.front().week).size() == 1;
  for (auto it = back.rbegin(); it != back.rend(); ++it) {
    PassFiles f = week_step(plan, it->week);
    f.previous_nodelist_path = previous;
    f.nodediff_path = it->nodediff->path;
    f.nodediff_archived = it->nodediff->archived;
    f.check_belongs = !one_step;
    previous = f.new_nodelist_path;
    chain.steps.push_back(f);
  }
  return chain;
}

std::string joined_reasons(const PassPlan& plan) {
  std::string text;
  for (const std::string& reason : plan.passed_over) text += kReasonSeparator + reason;
  return text;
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

WeekKey place_day(int day, int run_year, int today) {
  if (day > kLastDayOfYear) return {run_year, day};
  const int horizon = today + kDaysAhead;
  const int length = is_leap(run_year) ? 366 : 365;
  if (horizon > length && day <= horizon - length) return {run_year + 1, day};
  if (day <= horizon) return {run_year, day};
  return {run_year - 1, day};
}

std::shared_ptr<PassPlan> plan_pass(Run& run, int slot) {
  auto plan = std::make_shared<PassPlan>(run.platform.files);
  const std::size_t index = static_cast<std::size_t>(slot - 1);
  plan->list_prefix = resolve_nodelist_field(run.slots.input_nodelist[index]);
  plan->new_prefix = resolve_nodelist_field(run.slots.output_nodelist[index]);
  const NodediffField field = resolve_nodediff_field(run.slots.input_nodediff[index]);
  plan->run_year = run.run_date.year;
  plan->today = day_of_year(run.run_date);
  const std::string& pattern = field.pattern;
  if (pattern.size() > kMaxPathChars) {
    no_nodediff(run, kNoNodediffFile, pattern + kLongerThanField);
  }
  const std::string wanted = DirectoryListing::name_of(pattern);
  plan->named = field.base_from_entry && !has_wild_card(wanted);
  plan->diff_base_from_entry = field.base_from_entry;
  plan->diff_base = field.base_from_entry ? DirectoryListing::directory_of(pattern) +
                                                wanted.substr(0, wanted.rfind('.') + 1)
                                          : field.base;

  bool any_match = false;
  gather_nodediffs(run, *plan, pattern, any_match);
  gather_lists(run, *plan, pattern);
  bool any_nodediff = false, any_full_list = false;
  for (const Candidate& c : plan->candidates) {
    any_nodediff = any_nodediff || c.kind == Kind::NODEDIFF;
    any_full_list = any_full_list || c.kind == Kind::FULL_LIST;
  }
  if (!any_match && !any_full_list) no_nodediff(run, kNoNodediffFile, wanted + kNoFileMatches);
  if (!any_nodediff && !any_full_list) {
    const std::string reasons = joined_reasons(*plan);
    no_nodediff(run, kNoValidNodediff, wanted + kNoDayNumberOrArchive + reasons);
  }
  decide_steps(*plan);
  return plan;
}

void decide_steps(PassPlan& plan) {
  plan.steps.clear();
  plan.next = 0;
  std::optional<WeekKey> target;
  if (plan.named) {
    target = plan.named_week;
  } else {
    for (const Candidate& c : plan.candidates) {
      if (live(c) && (!target || c.week > *target)) target = c.week;
    }
  }
  if (!target) return;
  if (plan.made_days.count(target->day) != 0) return;
  Chain chain = chain_to(plan, *target, false);
  if (chain.reached) {
    plan.steps = chain.steps;
    return;
  }
  // The newest week cannot be reached: the weeks below the gap that can be
  // made are, then the pass ends for the newest week as without its list.
  PassFiles failed = week_step(plan, *target);
  const std::string previous_path =
      plan.list_prefix + day_text(previous_day_of(target->day, plan.run_year));
  const std::string missing = shown_name(plan, previous_path);
  WeekKey gap = chain.gap;
  std::vector<PassFiles> below;
  for (int tries = 0; tries <= kMaxMissedWeeks; ++tries) {
    std::optional<WeekKey> newest;
    for (const Candidate& c : plan.candidates) {
      if (live(c) && c.kind != Kind::LIST && c.week < gap && (!newest || c.week > *newest)) {
        newest = c.week;
      }
    }
    if (!newest || plan.made_days.count(newest->day) != 0) break;
    Chain lower = chain_to(plan, *newest, true);
    if (lower.reached) {
      below = lower.steps;
      break;
    }
    gap = lower.gap;
  }
  plan.steps = below;
  failed.skip_message = kPreviousError;
  failed.skip_counts = true;
  // A path too long for its field cannot name the list: said as such.
  failed.skip_detail = previous_path.size() > kMaxPathChars
                           ? previous_path + kLongerThanField
                           : missing + kNoEarlierList + joined_reasons(plan);
  plan.steps.push_back(failed);
}

bool next_step(PassFiles& files) {
  std::shared_ptr<PassPlan> plan = files.plan;
  if (!plan) return false;
  const PassPlan::Outcome last = plan->last;
  plan->last = PassPlan::Outcome::PENDING;
  if (last == PassPlan::Outcome::PENDING) return false;
  if (plan->decide_again) {
    plan->decide_again = false;
    decide_steps(*plan);
  }
  if (plan->next >= plan->steps.size()) return false;
  files = plan->steps[plan->next++];
  files.plan = plan;
  return true;
}

void step_made(const PassFiles& files) {
  if (!files.plan) return;
  PassPlan& plan = *files.plan;
  plan.made_days.insert(files.new_day);
  plan.last = PassPlan::Outcome::MADE;
  Candidate made;
  made.kind = Kind::LIST;
  made.path = files.new_nodelist_path;
  made.week = {files.new_year, files.new_day};
  plan.candidates.push_back(made);
}

void step_erased(const PassFiles& files) {
  if (!files.plan) return;
  PassPlan& plan = *files.plan;
  for (const std::string& path : {files.previous_nodelist_path, files.nodediff_path}) {
    if (path.empty()) continue;
    for (Candidate& c : plan.candidates) {
      if (names_equal_case_blind(c.path, path)) c.gone = true;
    }
  }
}

bool step_belongs(Run& run, const PassFiles& files) {
  if (!files.plan) return true;
  PassPlan& plan = *files.plan;
  Candidate* nodediff = nullptr;
  for (Candidate& c : plan.candidates) {
    if (c.kind == Kind::NODEDIFF && c.path == files.nodediff_path) nodediff = &c;
  }
  if (nodediff == nullptr) return true;
  std::unique_ptr<FileHandle> file =
      run.platform.files.open_for_reading(files.previous_nodelist_path);
  if (!file) return true;
  Candidate previous;
  read_first_line(*file, previous);
  if (previous.has_line == nodediff->has_line && previous.line_feed == nodediff->line_feed &&
      names_equal_case_blind(previous.first_line, nodediff->first_line)) {
    return true;
  }
  nodediff->passed_over = true;
  plan.passed_over.push_back(
      first_line_not_of(DirectoryListing::name_of(files.nodediff_path),
                        DirectoryListing::name_of(files.previous_nodelist_path)));
  plan.decide_again = true;
  plan.last = PassPlan::Outcome::PASSED_OVER;
  return false;
}

std::shared_ptr<const ByteBuffer> planned_member(const PassFiles& files) {
  if (!files.plan) return nullptr;
  for (const Candidate& c : files.plan->candidates) {
    if (c.archived && c.path == files.nodediff_path) return c.member;
  }
  return nullptr;
}
