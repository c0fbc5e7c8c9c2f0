// What a pass decides once: the files its directories hold (nodediffs, full
// lists and lists, plain or archived, each placed at its week's date), the
// newest week they can reach, and the steps that reach it.  The steps are
// carried in PassFiles from one to the next; a nodediff that turns out not
// to belong to its list is passed over and the steps are decided again from
// what is there then.
//
// Missed weeks: a pass is a chain of weekly steps.  When last week's list
// is missing, the pass starts from the newest earlier list, or full list,
// from which every week up to the newest has its nodediff; each step is
// then one pass of its own week.
//
// A week is a calendar date (base/calendar.h).  A file's date is the one its
// first line names: a list's header ("...Friday, December 18, 2026 -- Day
// number 352 : 12345"), or for a nodediff the header of the list it applies
// to, which is where its step starts, and the header it writes, which is
// the week it makes.  Only a file whose lines name no year is placed from
// the run's date: its day number in the run's year when that is at most
// kDaysAhead days after the run's date (a nodediff may come a little early),
// in the year before otherwise.  The newest week is chosen by date, never by
// the order in which a directory lists its files.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "base/pass_files.h"
#include "base/run.h"
#include "platform/memory.h"
#include "update/directory_listing.h"
#include "update/first_line.h"

namespace zelt {

// How far back a pass looks for a list to start from, in weeks.
constexpr int kMaxMissedWeeks = 52;

// The most steps one pass takes: the missed weeks of a year and this
// week's.  The pass loop stops there whatever its steps say, which also
// bounds a directory whose nodediffs go round the year.
constexpr int kMaxStepsPerPass = kMaxMissedWeeks + 1;

// How many days after the run's date a day number still counts as this
// year's.
constexpr int kDaysAhead = 21;

// The unpacked members a plan keeps in memory, over all its archives; a
// member beyond this is unpacked again when its step runs.
constexpr std::uint64_t kMaxKeptMemberBytes = 64ull * 1024 * 1024;

// A file the pass may use, or one it looked at and cannot use (`reason`).
struct Candidate {
  enum class Kind {
    NODEDIFF,   // a nodediff, plain or archived
    FULL_LIST,  // a week's full list of the /I name: archived, or plain beside the nodediffs
    LIST,       // a list already in the list's (or the new list's) directory
  };
  Kind kind = Kind::NODEDIFF;
  std::string path;  // the file as found (its name spelt as on disk)
  bool archived = false;
  std::int64_t modified = -1;  // FileHandle::modified of the file
  // The week it makes (a nodediff) or is (a list); none for an archive that
  // could not be read.
  bool has_week = true;
  WeekKey week;
  bool dated = false;  // the year is the one its lines name
  // A nodediff's start: the week of the list its first line names.
  std::optional<WeekKey> from;
  FirstLine first;  // its first line, read as text
  // The first line of the list it gives, when known: a list's own, or the
  // first line a nodediff's commands write (an added line, or the first
  // line of the list it applies to copied).
  std::optional<FirstLine> makes;
  // An archive's unpacked member, when the plan keeps it.
  std::shared_ptr<const ByteBuffer> member;
  // Why the pass does not use it ("NODEDIFF.359: its first line is not
  // NODELIST.352's", "FSXNET.Z52: damaged ..."); empty while it may be used.
  std::string reason;
  bool call_failed = false;  // the reason is a failing system call (a read error)
  bool gone = false;         // erased by this pass
};

// What the plan found in the pass's directories: the names it resolved
// and the files there.  Filled once by the plan as it is made; changed
// afterwards only by the plan itself, as it is told what its steps did.
struct FoundFiles {
  explicit FoundFiles(FileSystem& files) : listing(files) {}

  DirectoryListing listing;
  std::string list_prefix;            // the /I name before the day digits
  std::string new_prefix;             // the /O name before the day digits
  std::string diff_base;              // the nodediff's name before the day digits, for names shown
  bool diff_base_from_entry = false;  // a field with a dot: files keep their own names
  bool named = false;                 // the /N field named one file (no wild cards)
  WeekKey named_week;
  int run_year = 0;
  int today = 0;  // the run's day of the year, 1-366
  std::vector<Candidate> candidates;
  // Files that match but are nothing the pass can use (no day number, no
  // archive): named only when nothing else is usable.
  std::vector<std::string> unusable;
  // Why the /I name's directory cannot be read; empty when it can.
  std::string list_dir_failure;
  std::uint64_t kept_member_bytes = 0;
};

// The steps of one pass, decided once from its directories, and where the
// pass stands among them.  The step functions tell the plan what each step
// did (its list made, its nodediff or full list passed over, its inputs
// erased); a step they tell nothing of ended early.  From that the plan
// moves itself on: after a step made or passed over to the next (decided
// again first when a file was passed over), after a step that ended early
// to the pass's end.  Each step's PassFiles carries the plan.
class PassPlan : public std::enable_shared_from_this<PassPlan> {
 public:
  // Reads the directories of slot `slot`'s fields once and decides the
  // pass's steps (at least one).  Ends the run with EXIT_NO_NODEDIFF when
  // nothing matches the nodediff name and there is no full list ("ERROR
  // Finding NodeDiff"), or when nothing that matches gives a week ("Unable
  // to locate a valid NodeDiff!").
  static std::shared_ptr<PassPlan> for_slot(Run& run, int slot);

  // Moves `files` on to the plan's next step, `files.plan` this plan: the
  // first step when none was taken yet, otherwise the one after a step made
  // or passed over.  False, `files` unchanged, when there is none: the last
  // step was taken, or the step before ended early.
  bool next_step(PassFiles& files);

  // The step's new list is in place: its week is made.  (The file system,
  // which named it, has entered it in its reading of the directory.)
  void step_made(const PassFiles& files);

  // The step's inputs were erased: they leave the files the plan uses.
  void step_erased(const PassFiles& files);

  // For a step with check_belongs: true when the nodediff's first line
  // equals the previous list's as /Q compares them (or when either cannot
  // be read, which the step then reports as usual).  Otherwise the
  // nodediff is passed over, its reason kept, and the steps are decided
  // again before the next.
  bool step_belongs(Run& run, const PassFiles& files);

  // True when the step's nodediff is known not to belong to its previous
  // list: both first lines read whole, and they differ as /Q compares them.
  // False when either cannot be read (the step then reports as usual), and
  // for a full list.
  bool known_to_differ(Run& run, const PassFiles& files) const;

  // For a step that installs a full list whose CRC does not hold: when the
  // plan has another full list of the same week, this one is passed over
  // with `reason` (never installed, never erased), the steps are decided
  // again before the next, and the result is true.  Otherwise false: the
  // step ends as a CRC mismatch does.
  bool pass_over_full_list(const PassFiles& files, const std::string& reason);

  // The unpacked member of the archive at `path` when the plan keeps it;
  // null otherwise.
  std::shared_ptr<const ByteBuffer> kept_member(const std::string& path) const;

  // True when the plan's reading of the directories holds `path` (a new
  // list the pass made is entered there too).
  bool holds(const std::string& path) { return found_.listing.exists(path); }

 private:
  // What the step the plan handed out last came to; NOT_BEGUN before the
  // first step is handed out, NONE_YET until the step functions say, and so
  // for a step that ended early.
  enum class Outcome { NOT_BEGUN, NONE_YET, MADE, PASSED_OVER };

  PassPlan(Run& run, int slot);

  // Decides the steps from the files left and the lists there now; the
  // next step is the first of them.
  void decide_steps();

  // The step's file `c` is not used, for `reason`.
  void pass_over(Candidate& c, std::string reason);

  FoundFiles found_;
  std::set<WeekKey> made_weeks_;  // weeks whose lists this pass made
  std::vector<PassFiles> steps_;
  std::size_t next_ = 0;  // the index in steps_ of the step to hand out next
  Outcome last_ = Outcome::NOT_BEGUN;
};

// The unpacked member of the step's archive when its plan keeps it; null
// otherwise, and for files without a plan.
std::shared_ptr<const ByteBuffer> planned_member(const PassFiles& files);

// The year a nodelist header names ("...Friday, December 18, 2026 -- Day
// number 352 : 12345"): the first number of exactly four digits from 1980 to
// 2099.
std::optional<int> header_year(const std::string& line);

// The day number a nodelist header names: the number of one to three digits
// directly before its last colon ("Day number 352 : 12345" gives 352), when
// it lies in 1-366.
std::optional<int> header_day(const std::string& line);

// The date a nodelist header names: its year and its day number, when it
// names both.
std::optional<WeekKey> header_week(const std::string& line);

// Where a day number without a year in its file lies: see the top.
WeekKey place_day(int day, int run_year, int today);

}  // namespace zelt
