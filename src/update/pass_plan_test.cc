// Missed weeks over an in-memory directory: a pass is a chain of weekly
// steps that its plan decides, each exactly a pass of its own week, made
// with the real resolution, application and erasing of the nodelist update.
#include "update/pass_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "testing/stored_zip.h"
#include "testing/test_run.h"
#include "update/apply.h"
#include "update/path_text.h"
#include "update/resolve.h"

namespace zelt {

namespace {

// A run in the middle of its passes: the stream buffers are there.
const TestRunSetup kPasses{.stream_buffers = true};

// The list of week `day`: a header line that names the week, then one line.
std::string list_of(int day) { return "H" + day_text(day) + "\r\nL\r\n"; }

// The nodediff that makes list_of(day) from list_of(previous): its first line
// is the old header (so /Q proves the step started from the right list).
std::string diff_of(int day, int previous) {
  return "H" + day_text(previous) + "\r\nD1\r\nA1\r\nH" + day_text(day) + "\r\nC1\r\n";
}

struct Week {
  char kind;  // 'L' a nodelist, 'D' a nodediff, 'R' a read-only nodelist
  int day;
};

// A directory in the order given, for a run on `date`; the headers name no
// year, so a nodediff of day d is made for the list seven days before d by
// the calendar, d placed in the year the run's date gives it.
void fill(TestRun& t, const std::vector<Week>& weeks, LocalTime date = {2026, 12, 31}) {
  t.run.run_date = date;
  const int today = day_of_year(date.year, date.month, date.day);
  for (const Week& w : weeks) {
    if (w.kind == 'D') {
      const WeekKey week = place_day(w.day, date.year, today);
      t.disk.add("NODEDIFF." + day_text(w.day), diff_of(w.day, days_before(week, 7).day));
    } else {
      t.disk.add("NODELIST." + day_text(w.day), list_of(w.day)).read_only = w.kind == 'R';
    }
  }
}

// More steps than any pass takes (a year's missed weeks and this week's):
// a chain that goes on past it is a fault, not a long wait.
constexpr int kStepBound = 60;

// Runs the run's one pass as the pass loop does, step by step through the
// week logic: the first step resolved, each step's list made (a nodediff the
// pass chose by itself only when it belongs to its list) and told to the
// plan, its inputs erased under /K, then the following week's step begun.
// The exit code when the run ended, nullopt when the pass came to its end.
std::optional<int> run_all(TestRun& t) {
  return exit_code_of([&] {
    PassFiles files;
    bool go = begin_pass(t.run, 1, files);
    for (int step = 1; step <= kStepBound; ++step) {
      const bool belongs = !files.check_belongs || files.plan->step_belongs(t.run, files);
      if (go && belongs && apply_nodediff(t.run, files)) {
        files.plan->step_made(files);
        if (t.run.options.erase_old) erase_used_files(t.run, files);
      }
      if (!files.plan->next_step(files)) return;
      go = begin_step(t.run, files);
    }
    ADD_FAILURE() << "the pass went on past " << kStepBound << " steps";
  });
}

// The names of the directory's nodelists, sorted.
std::vector<std::string> lists(TestRun& t) {
  std::vector<std::string> names;
  for (const MemoryDisk::Entry& e : t.disk.entries) {
    if (e.path.rfind("NODELIST.", 0) == 0) names.push_back(e.path);
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct ChainCase {
  const char* name;
  std::vector<Week> directory;
  std::vector<int> made;  // the lists the run makes, each checked byte for byte
  std::vector<std::string> boxes;
  LocalTime date{2026, 12, 31};  // the run's
};

TEST(MissedWeeks, ChainsOfWeeklySteps) {
  const std::string exists = "error_box Nodelist already exists, continuing to next pass";
  const std::string no_previous =
      "error_box Error loading Previous NodeList, continuing to next pass";
  const std::vector<ChainCase> cases = {
      {"one missing week, the newest nodediff last",
       {{'L', 338}, {'D', 345}, {'D', 352}},
       {345, 352},
       {}},
      {"one missing week, the older nodediff last",
       {{'L', 338}, {'D', 352}, {'D', 345}},
       {345, 352},
       {}},
      {"three missing weeks",
       {{'L', 324}, {'D', 352}, {'D', 331}, {'D', 345}, {'D', 338}},
       {331, 338, 345, 352},
       {}},
      // The newest week cannot be reached: the weeks below the gap are made,
      // then the pass ends as without last week's list, in either order.
      {"a gap in the middle", {{'L', 331}, {'D', 338}, {'D', 352}}, {338}, {no_previous}},
      {"a gap in the middle, other order",
       {{'L', 331}, {'D', 352}, {'D', 338}},
       {338},
       {no_previous}},
      // A leftover nodediff of a week whose list is there is no step.
      {"a leftover of a week already made",
       {{'L', 338}, {'L', 345}, {'D', 352}, {'D', 345}},
       {352},
       {}},
      // A list is only read: a read-only one serves like any other.
      {"a read-only list already there starts the next step",
       {{'L', 338}, {'R', 345}, {'D', 352}, {'D', 345}},
       {352},
       {}},
      {"last week's list read-only is used",
       {{'L', 338}, {'R', 345}, {'D', 345}, {'D', 352}},
       {352},
       {}},
      {"into the new year (2025 has 365 days)", {{'L', 355}, {'D', 4}, {'D', 362}}, {362, 4}, {}},
      {"back across the new year", {{'L', 355}, {'D', 362}, {'D', 4}, {'D', 11}}, {362, 4, 11}, {}},
      {"back across the new year after a leap year (run in January 2025)",
       {{'L', 362}, {'D', 3}, {'D', 10}},
       {3, 10},
       {},
       {2025, 1, 14}},
      {"into the new year from a leap year's last day (run on its eve)",
       {{'L', 359}, {'D', 366}, {'D', 7}},
       {366, 7},
       {},
       {2032, 12, 31}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t(kPasses);
    t.run.options.quick_crc = 1;
    fill(t, c.directory, c.date);
    const std::vector<std::string> before = lists(t);
    EXPECT_EQ(run_all(t), std::nullopt);
    std::vector<std::string> expected = before;
    for (int day : c.made) {
      expected.push_back("NODELIST." + day_text(day));
      const MemoryDisk::Entry* made = t.disk.find("NODELIST." + day_text(day));
      ASSERT_NE(made, nullptr) << day;
      EXPECT_EQ(made->data, list_of(day)) << day;
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lists(t), expected);
    EXPECT_EQ(t.screens.calls_starting("error_box"), c.boxes);
    EXPECT_TRUE(t.disk.removed.empty());
    EXPECT_EQ(t.disk.open_handles, 0);
  }
}

TEST(MissedWeeks, EachStepShowsItsNamesAndErasesOnlyItsOwnInputs) {
  TestRun t(kPasses);
  t.run.options.erase_old = 1;
  fill(t, {{'L', 338}, {'D', 352}, {'D', 345}});
  EXPECT_EQ(run_all(t), std::nullopt);
  EXPECT_EQ(t.disk.removed, (std::vector<std::string>{"NODELIST.338", "NODEDIFF.345",
                                                      "NODELIST.345", "NODEDIFF.352"}));
  EXPECT_EQ(lists(t), std::vector<std::string>{"NODELIST.352"});
  EXPECT_EQ(t.screens.calls_starting("show_pass_names"),
            (std::vector<std::string>{"show_pass_names NODELIST.338|NODEDIFF.345|NODELIST.345",
                                      "show_pass_names NODELIST.345|NODEDIFF.352|NODELIST.352"}));
}

TEST(MissedWeeks, LooksBackAtMostAYear) {
  // Day 365 of 2026 and a nodediff for every week back to day 1 (52 weeks);
  // the week before day 1 is day 359 of 2025 (53 weeks back).  The headers
  // name their years, as real ones do, so the days lie in the years said.
  auto header = [](int year, int day) { return "Y" + std::to_string(year) + " H" + day_text(day); };
  for (int start : {1, 359}) {
    SCOPED_TRACE(start);
    TestRun t(kPasses);
    t.run.run_date = {2026, 12, 31};
    const int start_year = start == 1 ? 2026 : 2025;
    t.disk.add("NODELIST." + day_text(start), header(start_year, start) + "\r\nL\r\n");
    for (int day = 1; day <= 365; day += 7) {
      const int previous = day == 1 ? 359 : day - 7;
      t.disk.add("NODEDIFF." + day_text(day), header(day == 1 ? 2025 : 2026, previous) +
                                                  "\r\nD1\r\nA1\r\n" + header(2026, day) +
                                                  "\r\nC1\r\n");
    }
    EXPECT_EQ(run_all(t), std::nullopt);
    if (start == 1) {
      EXPECT_NE(t.disk.find("NODELIST.365"), nullptr);
      EXPECT_EQ(lists(t).size(), 53u);  // day 1 and the 52 weeks after it
    } else {
      EXPECT_EQ(lists(t), std::vector<std::string>{"NODELIST.359"});
    }
  }
}

// A week's nodediff packed: NODEDIFF.<letter><last two digits> holding
// NODEDIFF.<day>, or (`member_day`) another day's nodediff.
void add_archived(TestRun& t, int day, char letter = 'Z', int member_day = -1) {
  const int inside = member_day < 0 ? day : member_day;
  const std::string name = "NODEDIFF." + std::string(1, letter) + day_text(day).substr(1);
  const LocalTime& date = t.run.run_date;
  const WeekKey week = place_day(inside, date.year, day_of_year(date.year, date.month, date.day));
  t.disk.add(
      name,
      stored_zip({{"NODEDIFF." + day_text(inside), diff_of(inside, days_before(week, 7).day)}}));
}

TEST(MissedWeeks, ArchivesAndPlainFilesMixed) {
  struct Case {
    const char* name;
    std::vector<Week> plain;         // lists and plain nodediffs, first in the directory
    std::vector<int> archived;       // days whose nodediff is archived, after them
    std::vector<int> made;           // the lists made
    std::vector<std::string> shown;  // the nodediffs the steps show
  };
  const std::vector<Case> cases = {
      {"an archived missed week, this week plain",
       {{'L', 338}, {'D', 352}},
       {345},
       {345, 352},
       {"NODEDIFF.Z45", "NODEDIFF.352"}},
      {"a plain missed week, this week archived",
       {{'L', 338}, {'D', 345}},
       {352},
       {345, 352},
       {"NODEDIFF.345", "NODEDIFF.Z52"}},
      {"every week archived, across the year",
       {{'L', 355}},
       {4, 362, 11},
       {362, 4, 11},
       {"NODEDIFF.Z62", "NODEDIFF.Z04", "NODEDIFF.Z11"}},
      {"a plain week beside its archive: the plain one",
       {{'L', 338}, {'D', 345}, {'D', 352}},
       {345},
       {345, 352},
       {"NODEDIFF.345", "NODEDIFF.352"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t(kPasses);
    t.run.options.quick_crc = 1;
    t.run.options.erase_old = 1;
    fill(t, c.plain);
    for (int day : c.archived) add_archived(t, day);
    EXPECT_EQ(run_all(t), std::nullopt);
    EXPECT_TRUE(t.screens.calls_starting("error_box").empty());
    ASSERT_EQ(lists(t), std::vector<std::string>{"NODELIST." + day_text(c.made.back())});
    EXPECT_EQ(t.disk.bytes("NODELIST." + day_text(c.made.back())), list_of(c.made.back()));
    std::vector<std::string> shown;
    for (const std::string& call : t.screens.calls_starting("show_pass_names")) {
      const std::size_t bar = call.find('|');
      shown.push_back(call.substr(bar + 1, call.rfind('|') - bar - 1));
    }
    EXPECT_EQ(shown, c.shown);
    // /K took each step's own nodediff, plain or archived, and nothing else
    // of the directory is left but a plain nodediff that no step used.
    for (const std::string& diff : c.shown) {
      EXPECT_NE(std::find(t.disk.removed.begin(), t.disk.removed.end(), diff), t.disk.removed.end())
          << diff;
    }
    EXPECT_EQ(t.disk.removed.size(), 2 * c.made.size());
    EXPECT_EQ(t.disk.open_handles, 0);
  }
}

TEST(MissedWeeks, AnArchiveOfAnotherDayDoesNotMakeAWeek) {
  // NODEDIFF.Z45 holding the nodediff of day 45, not 345: the week of 345
  // has no nodediff, so there is no chain from 338.
  TestRun t(kPasses);
  fill(t, {{'L', 338}, {'D', 352}});
  add_archived(t, 345, 'Z', 45);
  EXPECT_EQ(run_all(t), std::nullopt);
  EXPECT_EQ(lists(t), std::vector<std::string>{"NODELIST.338"});
  EXPECT_EQ(t.screens.calls_starting("error_box"),
            std::vector<std::string>{
                "error_box Error loading Previous NodeList, continuing to next pass"});
}

}  // namespace

}  // namespace zelt
