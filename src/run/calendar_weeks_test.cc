// Weeks as calendar dates, through the real pass steps over an in-memory
// directory: the turn of the year (day 7 after day 365 or 366, a January
// list that arrives in December), a year-old list of last week's number, a
// clock that is wrong, nodediffs that span several weeks and are named by
// the last two digits of their day, and what /K erases when a list is
// installed over a gap.  The lists carry real headers (a weekday, a date, a
// day number and a right CRC), as a network's do; every case runs in both
// listing orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/calendar.h"
#include "run/command_line.h"
#include "run/driver.h"
#include "run/pass_steps.h"
#include "testing/dated_lists.h"
#include "testing/test_run.h"
#include "update/pass_plan.h"
#include "update/path_text.h"

namespace zelt {

namespace {

const TestRunSetup kPasses{.stream_buffers = true};

struct File {
  std::string name, data;
};

// A RunReport that keeps the names of the weeks whose sections were kept.
class KeptWeeks : public RunReport, public ListChanges {
 public:
  ListChanges& begin_week(const std::string& path, std::int16_t) override {
    begun_ = path;
    return *this;
  }
  void end_week() override {
    if (!begun_.empty()) kept.push_back(begun_);
    begun_.clear();
  }
  void drop_week() override { begun_.clear(); }
  void copied(std::string_view) override {}
  void deleted(std::string_view) override {}
  void added(std::string_view) override {}
  std::vector<std::string> kept;

 private:
  std::string begun_;
};

struct Outcome {
  std::optional<int> exit;
  std::map<std::string, std::string> files;  // the directory afterwards
  std::vector<std::string> boxes, details, kept, notes;
  bool skipped = false;
};

struct Switches {
  std::string input = "~", nodediff = "~", output = "~";
  bool erase = true;
  bool quick = false;
};

// Runs every pass over `files`, added in the order given or reversed;
// `prepare` may then change the disk's entries (faults, times).
Outcome run_over(const std::vector<File>& files, LocalTime date, const Switches& s, bool reversed,
                 const std::function<void(MemoryDisk&)>& prepare = {}) {
  TestRun t(kPasses);
  t.run.run_date = date;
  t.run.options.erase_old = s.erase;
  t.run.options.quick_crc = s.quick;
  t.run.options.verify_crc = 1;
  t.run.options.ctrl_z = 0;
  t.run.slots.input_nodelist[0] = s.input;
  t.run.slots.input_nodediff[0] = s.nodediff;
  t.run.slots.output_nodelist[0] = s.output;
  KeptWeeks report;
  t.run.report = &report;
  std::vector<File> order = files;
  if (reversed) std::reverse(order.begin(), order.end());
  for (const File& f : order) t.disk.add(f.name, f.data);
  if (prepare) prepare(t.disk);
  const PassSteps steps;
  Outcome out;
  out.exit = exit_code_of([&] { run_passes(t.run, steps); });
  for (const MemoryDisk::Entry& e : t.disk.entries) out.files[e.path] = e.data;
  out.boxes = t.screens.calls_starting("error_box");
  out.notes = t.screens.calls_starting("headless_note");
  out.details = t.screens.error_details;
  out.kept = report.kept;
  out.skipped = t.run.pass_skipped;
  EXPECT_EQ(t.disk.open_handles, 0);
  return out;
}

struct TurnCase {
  const char* name;
  std::vector<File> files;
  Switches switches;
  std::vector<LocalTime> dates;  // each run alone; the result is the same for all
  std::map<std::string, std::string> after;
};

// The run's clock of every case: the day after the list's date, two days
// before it (lists arrive early), a clock months off, one before the epoch of
// FidoNet and one years ahead.  The files name their dates, so none changes
// anything.
std::vector<LocalTime> clocks(LocalTime after, LocalTime before) {
  return {after, before, {1970, 1, 1}, {2024, 6, 1}, {2040, 3, 3}};
}

// The switches of the fsxNet cases: lists FSXNET.ddd here, nodediffs
// FSXDIFF.ddd in ../in/, /K and /Q.
const Switches kFsxNet{"FSXNET", "../in/FSXDIFF.*", "FSXNET", true, true};

void check_turns(const std::vector<TurnCase>& cases) {
  for (const TurnCase& c : cases) {
    for (const LocalTime& date : c.dates) {
      for (bool reversed : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", run on " + std::to_string(date.year) + "-" +
                     std::to_string(date.month) + "-" + std::to_string(date.day) +
                     (reversed ? ", reversed" : ""));
        const Outcome out = run_over(c.files, date, c.switches, reversed);
        EXPECT_EQ(out.exit, std::nullopt);
        EXPECT_EQ(out.files, c.after);
        EXPECT_TRUE(out.boxes.empty()) << (out.details.empty() ? "" : out.details[0]);
        EXPECT_FALSE(out.skipped);
      }
    }
  }
}

TEST(CalendarWeeks, DaySevenFollowsTheLastDayOfTheYearBefore) {
  const std::string l2021_365 = dated_list(2021, 365, "fsxNet");
  const std::string l2022_007 = dated_list(2022, 7, "fsxNet");
  const std::string l2032_359 = dated_list(2032, 359);
  const std::string l2032_366 = dated_list(2032, 366);
  const std::string l2033_007 = dated_list(2033, 7);
  const std::string l2033_014 = dated_list(2033, 14);
  const std::vector<TurnCase> cases = {
      {"2021/365 and the nodediff of 2022/007",
       {{"FSXNET.365", l2021_365}, {"../in/FSXDIFF.007", dated_diff(l2021_365, l2022_007)}},
       kFsxNet,
       clocks({2022, 1, 8}, {2022, 1, 5}),
       {{"FSXNET.007", l2022_007}}},
      {"2021/365 and the zipped full list of 2022/007",
       {{"FSXNET.365", l2021_365}, {"../in/FSXNET.Z07", zip_of("FSXNET.007", l2022_007)}},
       kFsxNet,
       clocks({2022, 1, 8}, {2022, 1, 5}),
       {{"FSXNET.007", l2022_007}}},
      {"2032/366 (a leap year) and the nodediff of 2033/007",
       {{"NODELIST.366", l2032_366}, {"NODEDIFF.007", dated_diff(l2032_366, l2033_007)}},
       {},
       clocks({2033, 1, 8}, {2033, 1, 5}),
       {{"NODELIST.007", l2033_007}}},
      {"a catch-up from 2032/359 through 2033/014",
       {{"NODELIST.359", l2032_359},
        {"NODEDIFF.366", dated_diff(l2032_359, l2032_366)},
        {"NODEDIFF.007", dated_diff(l2032_366, l2033_007)},
        {"NODEDIFF.014", dated_diff(l2033_007, l2033_014)}},
       {},
       clocks({2033, 1, 15}, {2033, 1, 12}),
       {{"NODELIST.014", l2033_014}}},
  };
  check_turns(cases);
}

TEST(CalendarWeeks, AJanuaryWeekThatArrivesInDecember) {
  // The year before a January list is the year its files name, never the
  // clock's: 2025 is not a leap year, 2020 is.
  const std::string l2025_360 = dated_list(2025, 360, "fsxNet");
  const std::string l2026_002 = dated_list(2026, 2, "fsxNet");
  const std::string l2020_360 = dated_list(2020, 360);
  const std::string l2021_001 = dated_list(2021, 1);
  const std::vector<TurnCase> cases = {
      {"2025/360 and the nodediff of 2026/002",
       {{"FSXNET.360", l2025_360}, {"../in/FSXDIFF.002", dated_diff(l2025_360, l2026_002)}},
       kFsxNet,
       clocks({2026, 1, 3}, {2025, 12, 31}),
       {{"FSXNET.002", l2026_002}}},
      {"2025/360 and the zipped full list of 2026/002",
       {{"FSXNET.360", l2025_360}, {"../in/FSXNET.Z02", zip_of("FSXNET.002", l2026_002)}},
       kFsxNet,
       clocks({2026, 1, 3}, {2025, 12, 31}),
       {{"FSXNET.002", l2026_002}}},
      {"2020/360 (a leap year) and the nodediff of 2021/001",
       {{"NODELIST.360", l2020_360}, {"NODEDIFF.001", dated_diff(l2020_360, l2021_001)}},
       {},
       clocks({2021, 1, 2}, {2020, 12, 30}),
       {{"NODELIST.001", l2021_001}}},
  };
  check_turns(cases);
}

TEST(CalendarWeeks, TheClockChangesNothingWhenTheFilesNameTheirDates) {
  // A Raspberry Pi after a boot without network: its clock says 1970, last
  // month, or a later year.  The zipped nodediff's first line is the list's
  // own header.
  const std::string l2024_362 = dated_list(2024, 362, "fsxNet");
  const std::string l2025_003 = dated_list(2025, 3, "fsxNet");
  const std::string l2025_010 = dated_list(2025, 10, "fsxNet");
  const std::vector<TurnCase> cases = {
      {"2024/362 and the zipped nodediff of 2025/003",
       {{"FSXNET.362", l2024_362},
        {"../in/FSXDIFF.Z03", zip_of("FSXDIFF.003", dated_diff(l2024_362, l2025_003))}},
       kFsxNet,
       {{2024, 12, 31}, {2024, 12, 20}, {1970, 1, 1}, {2027, 1, 4}, {2025, 1, 4}},
       {{"FSXNET.003", l2025_003}}},
      {"and the week after, from the list just made",
       {{"FSXNET.362", l2024_362},
        {"../in/FSXDIFF.Z03", zip_of("FSXDIFF.003", dated_diff(l2024_362, l2025_003))},
        {"../in/FSXDIFF.Z10", zip_of("FSXDIFF.010", dated_diff(l2025_003, l2025_010))}},
       kFsxNet,
       {{2024, 12, 31}, {1970, 1, 1}, {2027, 1, 4}, {2025, 1, 11}},
       {{"FSXNET.010", l2025_010}}},
  };
  check_turns(cases);
}

TEST(CalendarWeeks, AYearOldListOfLastWeeksNumberIsNotLastWeeks) {
  // After 53 weeks away, last year's NODELIST.358 and this year's
  // NODEDIFF.365, whose first line is this year's 358: never applied.
  const std::string old_358 = dated_list(2025, 358);
  const std::string diff = dated_diff(dated_list(2026, 358), dated_list(2026, 365));
  for (bool quick : {false, true}) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(quick ? "/Q" : "no /Q") + (reversed ? ", reversed" : ""));
      const Outcome out = run_over({{"NODELIST.358", old_358}, {"NODEDIFF.365", diff}},
                                   {2026, 12, 31}, {"~", "~", "~", true, quick}, reversed);
      EXPECT_EQ(out.exit, std::nullopt);
      EXPECT_EQ(out.files, (std::map<std::string, std::string>{{"NODELIST.358", old_358},
                                                               {"NODEDIFF.365", diff}}));
      EXPECT_EQ(out.boxes,
                (std::vector<std::string>{
                    "error_box Error loading Previous NodeList, continuing to next pass"}));
      ASSERT_EQ(out.details.size(), 1u);
      EXPECT_EQ(out.details[0].rfind(
                    "NODEDIFF.365: NODELIST.358 is the list of 2025, not last week's", 0),
                0u)
          << out.details[0];
      EXPECT_TRUE(out.skipped);
    }
  }
}

TEST(CalendarWeeks, ANodediffGoesFromTheListItNamesToTheListItWrites) {
  // A network that publishes only when something changed: 7, 14 or 56 days
  // apart, its nodediffs named by a letter and the last two digits of the
  // day they make (tqwnet.d02 makes tqwnet.302).
  const std::string l295 = dated_list(2021, 295, "tqwNet");
  const std::string l302 = dated_list(2021, 302, "tqwNet");
  const std::string l316 = dated_list(2021, 316, "tqwNet");
  const std::string l2022_007 = dated_list(2022, 7, "tqwNet");
  const Switches tqw{"tqwnet", "../in/tqwnet.d*", "tqwnet", true, true};
  const std::vector<TurnCase> cases = {
      {"seven days, a letter-named nodediff",
       {{"tqwnet.295", l295}, {"../in/tqwnet.d02", dated_diff(l295, l302)}},
       tqw,
       clocks({2021, 10, 30}, {2021, 10, 27}),
       {{"tqwnet.302", l302}}},
      {"fourteen days",
       {{"tqwnet.302", l302}, {"../in/tqwnet.d16", dated_diff(l302, l316)}},
       tqw,
       clocks({2021, 11, 13}, {2021, 11, 10}),
       {{"tqwnet.316", l316}}},
      {"fifty-six days across the turn",
       {{"tqwnet.316", l316}, {"../in/tqwnet.d07", dated_diff(l316, l2022_007)}},
       tqw,
       clocks({2022, 1, 8}, {2022, 1, 5}),
       {{"tqwnet.007", l2022_007}}},
      {"a catch-up through all three",
       {{"tqwnet.295", l295},
        {"../in/tqwnet.d02", dated_diff(l295, l302)},
        {"../in/tqwnet.d16", dated_diff(l302, l316)},
        {"../in/tqwnet.d07", dated_diff(l316, l2022_007)}},
       tqw,
       clocks({2022, 1, 8}, {2022, 1, 5}),
       {{"tqwnet.007", l2022_007}}},
  };
  check_turns(cases);
}

TEST(CalendarWeeks, AnInstallReplacesTheNewestOlderListWhateverTheDistance) {
  // /K erases the list the new week replaces, a week or several before, and
  // the week gets its report section; a network that ships a full list
  // every day is served.  A list republished unchanged under a later week's
  // name keeps its old header and is still that later week's.
  const std::string l338 = dated_list(2026, 338);
  const std::string l359 = dated_list(2026, 359);
  const std::string l352 = dated_list(2026, 352);
  const std::string l353 = dated_list(2026, 353);
  const std::string l136 = dated_list(2024, 136, "tqwNet");
  struct Case {
    const char* name;
    std::vector<File> files;
    Switches switches;
    std::map<std::string, std::string> after;
    std::vector<std::string> kept;
  };
  const std::vector<Case> cases = {
      {"three weeks over a gap",
       {{"NODELIST.338", l338}, {"NODELIST.Z59", zip_of("NODELIST.359", l359)}},
       {},
       {{"NODELIST.359", l359}},
       {"NODELIST.359"}},
      {"one day",
       {{"NODELIST.352", l352}, {"NODELIST.Z53", zip_of("NODELIST.353", l353)}},
       {},
       {{"NODELIST.353", l353}},
       {"NODELIST.353"}},
      {"republished unchanged",
       {{"tqwnet.136", l136}, {"tqwnet.z43", zip_of("tqwnet.143", l136)}},
       {"tqwnet", "~", "tqwnet"},
       {{"tqwnet.143", l136}},
       {"tqwnet.143"}},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
      const Outcome out = run_over(c.files, {2026, 12, 26}, c.switches, reversed);
      EXPECT_EQ(out.exit, std::nullopt);
      EXPECT_EQ(out.files, c.after);
      EXPECT_TRUE(out.boxes.empty()) << (out.details.empty() ? "" : out.details[0]);
      EXPECT_EQ(out.kept, c.kept);
    }
  }
}

TEST(CalendarWeeks, TheLongestCatchUpIsTakenWhole) {
  // The longest way the pass finds: a full list kMaxMissedWeeks weeks back
  // (day 1 of 2026, zipped) and a nodediff for every week after it, to day
  // 365.  It is kMaxStepsPerPass steps, the install and 52 weeks, and the
  // pass loop takes every one: /K leaves the newest list alone.
  std::vector<File> files = {{"NODELIST.300", dated_list(2025, 300)},
                             {"NODELIST.Z01", zip_of("NODELIST.001", dated_list(2026, 1))}};
  for (int day = 8; day <= 365; day += 7) {
    files.push_back({"NODEDIFF." + day_text(day),
                     dated_diff(dated_list(2026, day - 7), dated_list(2026, day))});
  }
  ASSERT_EQ(files.size() - 2, static_cast<std::size_t>(kMaxMissedWeeks));
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "in order");
    const Outcome out = run_over(files, {2026, 12, 31}, {}, reversed);
    EXPECT_EQ(out.exit, std::nullopt);
    EXPECT_EQ(out.files,
              (std::map<std::string, std::string>{{"NODELIST.365", dated_list(2026, 365)}}));
    EXPECT_TRUE(out.boxes.empty()) << (out.details.empty() ? "" : out.details[0]);
    EXPECT_EQ(out.kept.size(), static_cast<std::size_t>(kMaxStepsPerPass));
  }
}

// A run that ends without the newest week its files name says which file
// and why, and /E reports it; a file that cannot be read or used is not
// taken for absent, a field is never replaced, no week older than the
// newest list is made, and a nodediff that belongs to another issue of last
// week's list never wins over the week's full list.
TEST(SilentWeeks, ANewerFileThePassCannotUseIsNamed) {
  const std::string l338 = dated_list(2026, 338), l345 = dated_list(2026, 345);
  const std::string l352 = dated_list(2026, 352);
  const std::string zip52 = zip_of("NODELIST.352", l352);
  struct Case {
    const char* name;
    std::vector<File> files;
    std::string named;  // the reason the box gives, at its start
  };
  const std::vector<Case> cases = {
      {"this week's nodediff of another list, met in a catch-up",
       {{"NODELIST.338", l338},
        {"NODEDIFF.345", dated_diff(l338, l345)},
        {"NODEDIFF.352",
         dated_diff(dated_list(2026, 345, "Other"), dated_list(2026, 352, "Other"))}},
       "NODEDIFF.352: its first line is not NODELIST.345's"},
      {"this week's nodediff cannot be read",
       {{"NODELIST.338", l338}, {"NODEDIFF.345", dated_diff(l338, l345)}, {"NODEDIFF.352", ""}},
       "NODEDIFF.352: read error"},
      {"this week's zipped full list is damaged, last week's is good",
       {{"NODELIST.338", l338},
        {"NODELIST.Z45", zip_of("NODELIST.345", l345)},
        {"NODELIST.Z52", zip52.substr(0, zip52.size() / 2)}},
       "NODELIST.Z52: "},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
      std::vector<File> files = c.files;
      const Outcome out = run_over(files, {2026, 12, 19}, {}, reversed, [](MemoryDisk& disk) {
        if (MemoryDisk::Entry* e = disk.find("NODEDIFF.352"); e != nullptr && e->data.empty()) {
          e->data = "unreadable";
          e->reads_before_failure = 0;
        }
      });
      EXPECT_EQ(out.exit, std::nullopt);
      EXPECT_EQ(out.files.count("NODELIST.345"), 1u);
      EXPECT_EQ(out.files.count("NODELIST.352"), 0u);
      EXPECT_EQ(
          out.boxes,
          (std::vector<std::string>{"error_box Error loading NodeDiff, continuing to next pass"}));
      ASSERT_EQ(out.details.size(), 1u);
      EXPECT_EQ(out.details[0].rfind(c.named, 0), 0u) << out.details[0];
      EXPECT_TRUE(out.skipped);
    }
  }
}

TEST(SilentWeeks, NoWeekOlderThanTheNewestListIsMade) {
  // This week cannot be reached (its nodediff starts from a list that is
  // not there); a stale zip of an older week beside the lists is left alone.
  const std::string l339 = dated_list(2025, 339), l346 = dated_list(2025, 346);
  const std::vector<File> files = {
      {"FSXNET.339", l339},
      {"FSXNET.346", l346},
      {"FSXNET.Z18", zip_of("FSXNET.318", dated_list(2025, 318))},
      {"../in/FSXDIFF.360", dated_diff(dated_list(2025, 353), dated_list(2025, 360))}};
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    const Outcome out = run_over(files, {2025, 12, 27}, kFsxNet, reversed);
    EXPECT_EQ(out.exit, std::nullopt);
    EXPECT_EQ(out.files.count("FSXNET.318"), 0u);
    EXPECT_EQ(out.files.size(), files.size());
    EXPECT_EQ(out.boxes,
              (std::vector<std::string>{
                  "error_box Error loading Previous NodeList, continuing to next pass"}));
    EXPECT_TRUE(out.skipped);
  }
}

TEST(SilentWeeks, ANodediffOfAnotherIssueNeverWinsOverTheWeeksFullList) {
  // The nodediff was made against another issue of last week's list: its
  // line counts would point at the wrong lines.  The week's full list is
  // there, so it is installed instead, with or without /Q.
  const std::string l345 = dated_list(2026, 345), l352 = dated_list(2026, 352);
  const std::string other_345 = dated_list(2026, 345, "Test", "_other");
  const std::vector<File> files = {{"NODELIST.345", l345},
                                   {"NODEDIFF.352", dated_diff(other_345, l352)},
                                   {"NODELIST.Z52", zip_of("NODELIST.352", l352)}};
  for (bool quick : {false, true}) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(quick ? "/Q" : "no /Q") + (reversed ? ", reversed" : ""));
      const Outcome out = run_over(files, {2026, 12, 19}, {"~", "~", "~", true, quick}, reversed);
      EXPECT_EQ(out.exit, std::nullopt);
      EXPECT_EQ(out.files,
                (std::map<std::string, std::string>{{"NODEDIFF.352", dated_diff(other_345, l352)},
                                                    {"NODELIST.352", l352}}));
      EXPECT_TRUE(out.boxes.empty()) << (out.details.empty() ? "" : out.details[0]);
    }
  }
}

TEST(SilentWeeks, AListFieldTooLongIsNeverReplacedByTheNewListsName) {
  // 76 characters, 80 with the dot and the day digits: the list of the
  // default name in the current directory is not taken in its place.
  const std::string field = "/" + std::string(66, 'd') + "/NODELIST";
  ASSERT_EQ(field.size(), 76u);
  const std::string l123 = dated_list(2026, 123), l130 = dated_list(2026, 130);
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    const Outcome out = run_over({{"NODELIST.123", l123}, {"NODEDIFF.130", dated_diff(l123, l130)}},
                                 {2026, 5, 11}, {field, "~", "~", false}, reversed);
    EXPECT_EQ(out.exit, std::nullopt);
    EXPECT_EQ(out.files.count("NODELIST.130"), 0u);
    EXPECT_EQ(out.boxes,
              (std::vector<std::string>{
                  "error_box Error loading Previous NodeList, continuing to next pass"}));
    ASSERT_EQ(out.details.size(), 1u);
    EXPECT_EQ(out.details[0], field + ".123: longer than a path field");
    EXPECT_TRUE(out.skipped);
  }
}

TEST(SilentWeeks, TwoIssuesOfOneWeekAreChosenByOneRule) {
  // FSXNET.Z83 and fsxnet.z83 hold different issues of one week: one whose
  // CRC holds before one whose CRC fails, then the newer, then the name,
  // whatever the listing order.
  const std::string l076 = dated_list(2026, 76, "fsxNet");
  const std::string first = dated_list(2026, 83, "fsxNet", "_first");
  const std::string second = dated_list(2026, 83, "fsxNet", "_second");
  std::string spoilt = second;
  spoilt[spoilt.size() - 3] = 'X';
  struct Case {
    const char* name;
    std::string upper, lower;             // FSXNET.Z83's member and fsxnet.z83's
    std::int64_t upper_time, lower_time;  // their modification times
    std::string installed;
  };
  const std::vector<Case> cases = {
      {"the newer", first, second, 100, 200, second},
      {"the newer, the other way", first, second, 200, 100, first},
      {"the same time: the name", first, second, 100, 100, first},
      {"a CRC that fails loses to the older", first, spoilt, 100, 200, first},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
      const std::vector<File> files = {{"FSXNET.076", l076},
                                       {"FSXNET.Z83", zip_of("FSXNET.083", c.upper)},
                                       {"fsxnet.z83", zip_of("FSXNET.083", c.lower)}};
      const Outcome out = run_over(files, {2026, 3, 25}, {"FSXNET", "~", "FSXNET", false}, reversed,
                                   [&](MemoryDisk& disk) {
                                     for (MemoryDisk::Entry& e : disk.entries) {
                                       if (e.path == "FSXNET.Z83") e.modified = c.upper_time;
                                       if (e.path == "fsxnet.z83") e.modified = c.lower_time;
                                     }
                                   });
      EXPECT_EQ(out.exit, std::nullopt);
      ASSERT_EQ(out.files.count("FSXNET.083"), 1u);
      EXPECT_EQ(out.files.at("FSXNET.083"), c.installed);
      EXPECT_TRUE(out.boxes.empty()) << (out.details.empty() ? "" : out.details[0]);
    }
  }
}

TEST(SilentWeeks, ADirectoryThatCannotBeReadIsNotAnEmptyOne) {
  const std::string l345 = dated_list(2026, 345), l352 = dated_list(2026, 352);
  struct Case {
    const char* name;
    std::vector<File> files;
    Switches switches;
    std::string unreadable;
    std::optional<int> exit;
    std::string box, detail;
  };
  const std::vector<Case> cases = {
      {"the inbound",
       {{"NODELIST.345", l345}, {"../in/NODEDIFF.352", dated_diff(l345, l352)}},
       {"~", "../in/NODEDIFF.*", "~"},
       "../in/",
       EXIT_NO_NODEDIFF,
       "error_box ERROR Finding NodeDiff",
       "../in/: permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = run_over(c.files, {2026, 12, 19}, c.switches, false, [&](MemoryDisk& disk) {
      disk.unreadable_directories = {c.unreadable};
    });
    EXPECT_EQ(out.exit, c.exit);
    EXPECT_EQ(out.boxes, std::vector<std::string>{c.box});
    EXPECT_EQ(out.details, std::vector<std::string>{c.detail});
  }
}

TEST(SilentWeeks, ANodediffOfAnotherIssueAppliedWithoutQIsNotSilent) {
  // No other way to the week: with /Q the quick check fails as always;
  // without it the nodediff is applied as asked, and a line says that the
  // first lines differ.
  const std::string l345 = dated_list(2026, 345), l352 = dated_list(2026, 352);
  const std::string other_345 = dated_list(2026, 345, "Test", "_other");
  const std::vector<File> files = {{"NODELIST.345", l345},
                                   {"NODEDIFF.352", dated_diff(other_345, l352)}};
  for (bool quick : {false, true}) {
    SCOPED_TRACE(quick ? "/Q" : "no /Q");
    const Outcome out = run_over(files, {2026, 12, 19}, {"~", "~", "~", false, quick}, false);
    if (quick) {
      EXPECT_EQ(out.exit, EXIT_CRC_FAILURE);
      EXPECT_EQ(out.boxes, std::vector<std::string>{"error_box Quick CRC Failure"});
      EXPECT_TRUE(out.notes.empty());
    } else {
      EXPECT_EQ(out.exit, std::nullopt);
      EXPECT_EQ(out.files.count("NODELIST.352"), 1u);
      EXPECT_EQ(out.notes, std::vector<std::string>{
                               "headless_note NodeDiff applied to a NodeList it was not made for"});
      EXPECT_EQ(out.details, std::vector<std::string>{
                                 "NODEDIFF.352 and NODELIST.345: their first lines differ"});
      EXPECT_FALSE(out.skipped);
    }
  }
}

TEST(SilentWeeks, AFailingSystemCallIsNeverASuccessWithOrWithoutE) {
  // This week's nodediff exists but cannot be read (an I/O error): last
  // week's list is made from the week before and the pass names the one it
  // could not read; the run ends with 5 whether or not /E is given.  A list
  // that is simply not there keeps the documented exit code 0 without /E.
  const std::string l338 = dated_list(2026, 338), l345 = dated_list(2026, 345);
  const std::string l352 = dated_list(2026, 352);
  struct Case {
    const char* name;
    bool failing_read;  // NODEDIFF.352's reads fail; otherwise last week's list is missing
    bool e;
    int exit;
  };
  const std::vector<Case> cases = {
      {"a read error, no /E", true, false, EXIT_PASS_SKIPPED},
      {"a read error, /E", true, true, EXIT_PASS_SKIPPED},
      {"last week's list missing, no /E", false, false, EXIT_OK},
      {"last week's list missing, /E", false, true, EXIT_PASS_SKIPPED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t;  // run_zelt allocates the stream buffers itself
    t.clock.now = {2026, 12, 19, 6, 30, 0};
    t.run.options.report_skips = c.e;
    if (c.failing_read) {
      t.disk.add("NODELIST.338", l338);
      t.disk.add("NODEDIFF.345", dated_diff(l338, l345));
    }
    t.disk.add("NODEDIFF.352", dated_diff(l345, l352)).reads_before_failure =
        c.failing_read ? 0 : -1;
    const PassSteps steps;
    EXPECT_EQ(exit_code_of([&] { run_zelt(t.run, CommandLineEnd::READ_ALL, steps); }), c.exit);
    EXPECT_EQ(t.screens.calls_starting("error_box").size(), 1u);
    EXPECT_EQ(t.disk.find("NODELIST.345") != nullptr, c.failing_read);
    EXPECT_EQ(t.disk.find("NODELIST.352"), nullptr);
  }
}

}  // namespace

}  // namespace zelt
