// The newest week from whatever the directory holds, through the real pass
// steps over an in-memory directory, each case in both listing orders: the
// files are chosen by what they are (their day placed in its year, their
// first line), never by the order in which the directory lists them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/driver.h"
#include "run/pass_steps.h"
#include "testing/stored_zip.h"
#include "testing/test_run.h"
#include "update/path_text.h"

namespace zelt {

namespace {

const TestRunSetup kPasses{.stream_buffers = true};

// The list of week `day` of network `net`: a header that names both.
std::string list_of(int day, char net = 'F') {
  return std::string(1, net) + day_text(day) + "\r\nL\r\n";
}

// The nodediff that makes list_of(day) from list_of(previous); its first
// line is the older list's header.
std::string diff_of(int day, int previous, char net = 'F') {
  return std::string(1, net) + day_text(previous) + "\r\nD1\r\nA1\r\n" + std::string(1, net) +
         day_text(day) + "\r\nC1\r\n";
}

struct File {
  std::string name, data;
};

// Runs every pass over `files`, added in the order given or reversed, on 18
// December 2026 (day 352).
struct Outcome {
  std::optional<int> exit;
  std::vector<std::string> names;  // the directory afterwards, sorted
  std::vector<std::string> removed;
  std::vector<std::string> boxes;
  std::vector<std::string> shown;    // the nodediff of each step shown
  std::vector<std::string> details;  // of the boxes
  bool skipped = false;              // a pass /E reports
};

Outcome run_over(const std::vector<File>& files, bool reversed, const std::string& nodediff = "~",
                 bool erase = false) {
  TestRun t(kPasses);
  t.run.run_date = {2026, 12, 18};
  t.run.options.erase_old = erase;
  t.run.slots.input_nodediff[0] = nodediff;
  std::vector<File> order = files;
  if (reversed) std::reverse(order.begin(), order.end());
  for (const File& f : order) t.disk.add(f.name, f.data);
  const PassSteps steps;
  Outcome out;
  out.exit = exit_code_of([&] { run_passes(t.run, steps); });
  for (const MemoryDisk::Entry& e : t.disk.entries) out.names.push_back(e.path + "=" + e.data);
  std::sort(out.names.begin(), out.names.end());
  out.removed = t.disk.removed;
  std::sort(out.removed.begin(), out.removed.end());
  out.boxes = t.screens.calls_starting("error_box");
  out.details = t.screens.error_details;
  out.skipped = t.run.pass_skipped;
  for (const std::string& call : t.screens.calls_starting("show_pass_names")) {
    const std::size_t bar = call.find('|');
    out.shown.push_back(call.substr(bar + 1, call.rfind('|') - bar - 1));
  }
  EXPECT_EQ(t.disk.open_handles, 0);
  return out;
}

// The sorted "NAME=bytes" entries of a directory.
std::vector<std::string> directory(std::vector<File> files) {
  std::vector<std::string> out;
  for (const File& f : files) out.push_back(f.name + "=" + f.data);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(NewestWeek, ANodediffOfAnotherListIsPassedOverAndNamedWhenNewer) {
  // NODEDIFF.359 of another network's list: its first line is not
  // NODELIST.352's, so it is never applied and never erased.  Last year's
  // (its header says 2025) is older than the list the pass ends with and
  // stays silent; one of this year's is the newest week the directory
  // names, so the pass that ends without it says so, for /E as well.
  struct Case {
    const char* name;
    std::string stale;
    bool named;
  };
  const std::vector<Case> cases = {
      {"last year's", "X352 2025\r\nD1\r\nA1\r\nX359 2025\r\nC1\r\n", false},
      {"this year's", diff_of(359, 352, 'X'), true},
  };
  for (const Case& c : cases) {
    const std::vector<File> files = {{"NODELIST.345", list_of(345)},
                                     {"NODEDIFF.352", diff_of(352, 345)},
                                     {"NODEDIFF.359", c.stale}};
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
      const Outcome out = run_over(files, reversed, "~", true);
      EXPECT_EQ(out.exit, std::nullopt);
      EXPECT_EQ(out.names, directory({{"NODEDIFF.359", c.stale}, {"NODELIST.352", list_of(352)}}));
      EXPECT_EQ(out.removed, (std::vector<std::string>{"NODEDIFF.352", "NODELIST.345"}));
      if (c.named) {
        EXPECT_EQ(out.boxes, (std::vector<std::string>{
                                 "error_box Error loading NodeDiff, continuing to next pass"}));
        EXPECT_EQ(out.details,
                  (std::vector<std::string>{"NODEDIFF.359: its first line is not NODELIST.352's"}));
      } else {
        EXPECT_TRUE(out.boxes.empty());
      }
      EXPECT_EQ(out.skipped, c.named);
    }
  }
}

TEST(NewestWeek, LeftoversOfEarlierWeeksAreNotRebuilt) {
  const std::vector<File> files = {{"NODELIST.045", list_of(45)},
                                   {"NODEDIFF.052", diff_of(52, 45)},
                                   {"NODELIST.059", list_of(59)},
                                   {"NODEDIFF.066", diff_of(66, 59)}};
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    // The run in March, so that every day lies in 2026.
    TestRun t(kPasses);
    t.run.run_date = {2026, 3, 10};
    std::vector<File> order = files;
    if (reversed) std::reverse(order.begin(), order.end());
    for (const File& f : order) t.disk.add(f.name, f.data);
    const PassSteps steps;
    EXPECT_EQ(exit_code_of([&] { run_passes(t.run, steps); }), std::nullopt);
    ASSERT_NE(t.disk.find("NODELIST.066"), nullptr);
    EXPECT_EQ(t.disk.bytes("NODELIST.066"), list_of(66));
    EXPECT_EQ(t.disk.find("NODELIST.052"), nullptr);
    EXPECT_TRUE(t.screens.calls_starting("error_box").empty());
  }
}

TEST(NewestWeek, ANamedNodediffIsOneWeek) {
  const std::vector<File> files = {{"NODELIST.338", list_of(338)},
                                   {"NODEDIFF.345", diff_of(345, 338)},
                                   {"NODEDIFF.352", diff_of(352, 345)}};
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    const Outcome out = run_over(files, reversed, "NODEDIFF.345", true);
    EXPECT_EQ(out.exit, std::nullopt);
    EXPECT_EQ(out.names,
              directory({{"NODEDIFF.352", diff_of(352, 345)}, {"NODELIST.345", list_of(345)}}));
    EXPECT_EQ(out.shown, std::vector<std::string>{"NODEDIFF.345"});
  }
  // The catch-up back to the named week stays.
  const std::vector<File> behind = {{"NODELIST.331", list_of(331)},
                                    {"NODEDIFF.338", diff_of(338, 331)},
                                    {"NODEDIFF.345", diff_of(345, 338)},
                                    {"NODEDIFF.352", diff_of(352, 345)}};
  for (bool reversed : {false, true}) {
    const Outcome out = run_over(behind, reversed, "NODEDIFF.345");
    EXPECT_EQ(out.shown, (std::vector<std::string>{"NODEDIFF.338", "NODEDIFF.345"}));
    EXPECT_EQ(std::count_if(out.names.begin(), out.names.end(),
                            [](const std::string& n) { return n.rfind("NODELIST.352", 0) == 0; }),
              0);
  }
}

TEST(NewestWeek, AnArchiveNamedWithADigitIsAnArchive) {
  // A 7z names its archive with the digit 7: NODEDIFF.752 is no day 752.
  const std::vector<File> files = {
      {"NODELIST.345", list_of(345)},
      {"NODEDIFF.752", stored_zip({{"NODEDIFF.352", diff_of(352, 345)}})}};
  for (bool reversed : {false, true}) {
    const Outcome out = run_over(files, reversed, "~", true);
    EXPECT_EQ(out.exit, std::nullopt);
    EXPECT_EQ(out.names, directory({{"NODELIST.352", list_of(352)}}));
    EXPECT_EQ(out.shown, std::vector<std::string>{"NODEDIFF.752"});
  }
}

TEST(NewestWeek, ABoxShowsUnderItsOwnWeeksNames) {
  // The newest week's list is already there: its box comes under its own
  // names, not under an earlier week's.
  TestRun t(kPasses);
  t.run.run_date = {2026, 12, 18};
  t.disk.add("NODELIST.338", list_of(338));
  t.disk.add("NODEDIFF.345", diff_of(345, 338));
  t.disk.add("NODEDIFF.352", diff_of(352, 345));
  t.disk.add("NODELIST.352", list_of(352));
  std::string names_under_box;
  std::string last_names;
  t.screens.on_call = [&](const std::string& call) {
    if (call.rfind("show_pass_names", 0) == 0) last_names = call;
    if (call.rfind("error_box", 0) == 0) names_under_box = last_names;
  };
  const PassSteps steps;
  EXPECT_EQ(exit_code_of([&] { run_passes(t.run, steps); }), std::nullopt);
  EXPECT_EQ(t.screens.calls_starting("error_box"),
            std::vector<std::string>{"error_box Nodelist already exists, continuing to next pass"});
  EXPECT_EQ(names_under_box, "show_pass_names NODELIST.345|NODEDIFF.352|NODELIST.352");
  EXPECT_EQ(t.disk.find("NODELIST.345"), nullptr);  // nothing below it is rebuilt
}

TEST(NewestWeek, AWeekThatCannotBeReachedNamesWhy) {
  // The stale nodediff of week 345 does not belong to NODELIST.338: passed
  // over, so week 352 has no list to start from.
  TestRun t(kPasses);
  t.run.run_date = {2026, 12, 18};
  t.disk.add("NODELIST.338", list_of(338));
  t.disk.add("NODEDIFF.345", diff_of(345, 338, 'X'));
  t.disk.add("NODEDIFF.352", diff_of(352, 345));
  t.run.options.report_skips = 1;
  const PassSteps steps;
  EXPECT_EQ(exit_code_of([&] { run_passes(t.run, steps); }), std::nullopt);
  EXPECT_EQ(t.screens.calls_starting("error_box"),
            std::vector<std::string>{
                "error_box Error loading Previous NodeList, continuing to next pass"});
  EXPECT_EQ(t.screens.error_details,
            std::vector<std::string>{"NODEDIFF.352: NODELIST.345 not found; no earlier list "
                                     "reaches it; NODEDIFF.345: its first line is not "
                                     "NODELIST.338's"});
  EXPECT_TRUE(t.run.pass_skipped);
  EXPECT_EQ(t.disk.find("NODELIST.345"), nullptr);
  EXPECT_EQ(t.disk.find("NODELIST.352"), nullptr);
}

}  // namespace

}  // namespace zelt
