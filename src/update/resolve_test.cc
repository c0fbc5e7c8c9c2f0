#include "update/resolve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/stored_zip.h"
#include "testing/test_run.h"
#include "update/pass_plan.h"
#include "update/path_text.h"

namespace zelt {

namespace {

struct Names {
  std::string previous, nodediff, next;
};

// Resolves slot 1 and returns the names, failing the test when the pass was
// skipped or the run ended.
Names resolve_ok(TestRun& t) {
  PassFiles files;
  bool goes_on = false;
  EXPECT_EQ(exit_code_of([&] { goes_on = begin_pass(t.run, 1, files); }), std::nullopt);
  EXPECT_TRUE(goes_on);
  return {files.previous_nodelist_path, files.input_path, files.new_nodelist_path};
}

TEST(ResolvePassFiles, DefaultNamesAreShownUpperCased) {
  TestRun t;
  t.disk.add("NODELIST.123", "x");
  t.disk.add("nodediff.130", "x");
  PassFiles files;
  ASSERT_TRUE(begin_pass(t.run, 1, files));
  EXPECT_EQ(files.previous_nodelist_path, "NODELIST.123");
  EXPECT_EQ(files.input_path, "NODEDIFF.130");
  EXPECT_EQ(files.new_nodelist_path, "NODELIST.130");
  EXPECT_EQ(files.new_day, 130);
  EXPECT_EQ(files.previous_day, 123);
  EXPECT_EQ(t.screens.names_and_boxes(),
            (std::vector<std::string>{"show_pass_names NODELIST.123|NODEDIFF.130|NODELIST.130"}));
}

TEST(ResolvePassFiles, GivenFieldsResolveToTheirFiles) {
  struct Case {
    const char* name;
    std::string input, nodediff, output;
    std::vector<std::string> disk;  // entries, in directory order
    Names want;
  };
  const std::vector<Case> cases = {
      {"input without dot",
       "C:\\NL\\NODELIST",
       "~",
       "~",
       {"NODEDIFF.130"},
       {"C:\\NL\\NODELIST.123", "NODEDIFF.130", "NODELIST.130"}},
      {"input ending in dot",
       "C:\\NL\\NODELIST.",
       "~",
       "~",
       {"NODEDIFF.130"},
       {"C:\\NL\\NODELIST.123", "NODEDIFF.130", "NODELIST.130"}},
      {"dot only in the directory",
       "C:\\NL.DIR\\NODELIST",
       "~",
       "~",
       {"NODEDIFF.130"},
       {"C:\\NL.DIR\\NODELIST123", "NODEDIFF.130", "NODELIST.130"}},
      {"nodediff without dot",
       "~",
       "C:\\NL\\NODEDIFF",
       "~",
       {"C:\\NL\\NODEDIFF.130"},
       {"NODELIST.123", "C:\\NL\\NODEDIFF.130", "NODELIST.130"}},
      {"long output name cut",
       "~",
       "~",
       "C:\\NL\\NEWNODELIST.",
       {"NODEDIFF.130"},
       {"NODELIST.123", "NODEDIFF.130", "C:\\NL\\NEWNODEL.130"}},
      {"posix directories",
       "/var/fido/nodelist",
       "/var/fido/nodediff",
       "/var/fido/out/nodelist",
       {"/var/fido/nodediff.130"},
       {"/var/fido/nodelist.123", "/var/fido/nodediff.130", "/var/fido/out/nodelist.130"}},
      {"dotted nodediff names the entry found",
       "~",
       "C:\\NL\\ND*.1??",
       "~",
       {"C:\\NL\\ndiff.130", "C:\\NL\\ND.TXT"},
       {"NODELIST.123", "C:\\NL\\ndiff.130", "NODELIST.130"}},
      {"dotted nodediff without wild card",
       "~",
       "NODEDIFF.130",
       "~",
       {"NODEDIFF.130"},
       {"NODELIST.123", "NODEDIFF.130", "NODELIST.130"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t;
    t.run.slots.input_nodelist[0] = c.input;
    t.run.slots.input_nodediff[0] = c.nodediff;
    t.run.slots.output_nodelist[0] = c.output;
    for (const std::string& e : c.disk) t.disk.add(e, "");
    t.disk.add(c.want.previous, "");
    Names got = resolve_ok(t);
    EXPECT_EQ(got.previous, c.want.previous);
    EXPECT_EQ(got.nodediff, c.want.nodediff);
    EXPECT_EQ(got.next, c.want.next);
  }
}

TEST(ResolvePassFiles, UsesTheSlotOfThePass) {
  TestRun t;
  t.run.slots.pass_count = 3;
  t.run.slots.input_nodelist[2] = "THREE";
  t.disk.add("NODEDIFF.130", "");
  t.disk.add("THREE.123", "");
  t.disk.add("NODELIST.123", "");
  PassFiles files;
  ASSERT_TRUE(begin_pass(t.run, 3, files));
  EXPECT_EQ(files.previous_nodelist_path, "THREE.123");
  ASSERT_TRUE(begin_pass(t.run, 1, files));
  EXPECT_EQ(files.previous_nodelist_path, "NODELIST.123");
}

// Resolves slot 1 over `entries` added in the order given and returns the
// first step (skipped or not).
PassFiles first_step(TestRun& t) {
  PassFiles files;
  EXPECT_EQ(exit_code_of([&] { begin_pass(t.run, 1, files); }), std::nullopt);
  return files;
}

TEST(ResolvePassFiles, TheNewestDayWinsWhateverTheListingOrder) {
  struct Case {
    std::vector<std::string> entries;
    int day;
  };
  // The run's date is 31 December 1994: a day up to three weeks ahead is
  // early next year's, so 007 is newer than 130.
  const std::vector<Case> cases = {
      {{"NODEDIFF.130"}, 130},
      {{"NODEDIFF.TXT", "NODEDIFF.130"}, 130},
      {{"NODEDIFF.123", "NODEDIFF.130"}, 130},
      {{"NODEDIFF.130", "NODEDIFF.007"}, 7},
      {{"NODEDIFF.007", "NODEDIFF.1300", "NODEDIFF.12", "NODEDIFF"}, 7},
      {{"nodediff.045", "NODELIST.999"}, 45},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(c.entries.front() + (reversed ? " reversed" : ""));
      TestRun t;
      std::vector<std::string> entries = c.entries;
      if (reversed) std::reverse(entries.begin(), entries.end());
      for (const std::string& e : entries) t.disk.add(e, "");
      const PassFiles files = first_step(t);
      EXPECT_EQ(files.new_day, c.day);
      EXPECT_EQ(files.input_path, "NODEDIFF." + day_text(c.day));
    }
  }
}

TEST(ResolvePassFiles, DayPlacedInTheYearByTheRunsDate) {
  struct Case {
    int day, month, date;
    WeekKey want;
  };
  const std::vector<Case> cases = {
      {352, 12, 18, {2026, 352}},  // this week
      {359, 12, 18, {2026, 359}},  // a week early
      {359, 1, 5, {2025, 359}},    // last year's
      {4, 12, 26, {2027, 4}},      // early next year's
      {4, 11, 1, {2026, 4}},       // far ahead: this year's
      {30, 1, 10, {2026, 30}},     // within three weeks
      {40, 1, 10, {2025, 40}},     // beyond
      {752, 6, 1, {2026, 752}},    // no day of a year: by its number
  };
  for (const Case& c : cases) {
    const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    EXPECT_EQ(place_day(c.day, 2026, before[c.month - 1] + c.date), c.want) << c.day;
  }
  EXPECT_EQ(
      header_year(";A fsxNet Nodelist for Friday, February 12, 2016 -- Day number 043 : 35707"),
      2016);
  EXPECT_EQ(header_year(";A Nodelist for day 352 : 12345"), std::nullopt);
  EXPECT_EQ(header_year("H352"), std::nullopt);
}

TEST(FindNewDay, NoUsableNodediffEndsTheRun) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"nothing matches", {"NODELIST.123"}, "ERROR Finding NodeDiff"},
      {"empty directory", {}, "ERROR Finding NodeDiff"},
      {"only a text file", {"NODEDIFF.TXT"}, "Unable to locate a valid NodeDiff!"},
      {"too many digits, too few, none",
       {"NODEDIFF.1300", "NODEDIFF.12", "NODEDIFF"},
       "Unable to locate a valid NodeDiff!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t;
    for (const std::string& e : c.entries) t.disk.add(e, "");
    PassFiles files;
    EXPECT_EQ(exit_code_of([&] { begin_pass(t.run, 1, files); }), EXIT_NO_NODEDIFF);
    // The box, and no names: the pass has none to show.  The main window
    // came up first, so the box stands over it, not over a window of an
    // earlier pass.
    EXPECT_EQ(t.screens.names_and_boxes(), std::vector<std::string>{"error_box " + c.message});
    EXPECT_EQ(t.screens.calls.front(), "activate_main_window");
  }
}

TEST(ResolvePassFiles, SkipsAPassWhoseNewNodelistExists) {
  for (bool directory : {false, true}) {
    TestRun t;
    t.disk.add("NODEDIFF.130", "");
    t.disk.add("nodelist.130", "last run's list").directory = directory;
    PassFiles files;
    EXPECT_FALSE(begin_pass(t.run, 1, files));
    // The week's own names are on the screen under its box.
    EXPECT_EQ(
        t.screens.names_and_boxes(),
        (std::vector<std::string>{"show_pass_names NODELIST.123|NODEDIFF.130|NODELIST.130",
                                  "error_box Nodelist already exists, continuing to next pass"}));
    EXPECT_EQ(t.screens.error_details, std::vector<std::string>{"nodelist.130 is already there"});
    EXPECT_EQ(t.disk.find("NODELIST.130")->data, "last run's list");
    EXPECT_EQ(t.disk.open_handles, 0);
    EXPECT_FALSE(t.run.pass_skipped);  // the week's list is there: not for /E
  }
}

TEST(ResolvePassFiles, TheWeekBeforeIsSevenDaysEarlierByTheCalendar) {
  // A nodediff whose lines name no year lies in the run's year: the list
  // before day 3 is seven days earlier, in a year of 366 days when that one
  // was a leap year by the Gregorian rule (2000 was, 2100 is not).
  struct Case {
    int year;
    const char* previous;
  };
  for (const Case& c :
       {Case{1993, "NODELIST.362"}, Case{1994, "NODELIST.361"}, Case{2001, "NODELIST.362"},
        Case{2025, "NODELIST.362"}, Case{2026, "NODELIST.361"}, Case{2101, "NODELIST.361"}}) {
    TestRun t;
    t.run.run_date = {c.year, 1, 10};
    t.disk.add("NODEDIFF.003", "");
    EXPECT_EQ(first_step(t).previous_nodelist_path, c.previous) << c.year;
  }
}

TEST(ResolvePassFiles, RefusesPathsThatOutgrowAField) {
  const std::string dir = "/" + std::string(70, 'd') + "/";  // 72 characters
  struct Case {
    const char* name;
    std::string input, nodediff, output;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"output", "~", "~", dir + "nodel", "Error Creating New NodeList, continuing to next pass"},
      {"input", dir + "nodel", "~", "~",
       "Error loading Previous NodeList, continuing to next pass"},
      // Its search pattern (".*") fits a field; the name with the day does not.
      {"nodediff", "~", dir + "nodd", "~", "Error loading NodeDiff, continuing to next pass"},
      // A dotted path given longer than a field is refused, not rebuilt
      // into a shorter name.
      {"long dotted output", "~", "~", dir + "nl.d/" + std::string(20, 'n') + ".",
       "Error Creating New NodeList, continuing to next pass"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t;
    // Last week's list is there: the nodediff's path is the trouble.
    if (c.nodediff != "~") t.disk.add("NODELIST.123", "");
    t.disk.add("NODEDIFF.130", "");
    t.disk.add(dir + "nodd.130", "");
    t.run.slots.input_nodelist[0] = c.input;
    t.run.slots.input_nodediff[0] = c.nodediff;
    t.run.slots.output_nodelist[0] = c.output;
    PassFiles files;
    EXPECT_FALSE(begin_pass(t.run, 1, files));
    EXPECT_TRUE(t.screens.called("error_box " + c.message));
    EXPECT_TRUE(t.run.pass_skipped);  // /E reports it
  }
  // A search pattern that no field can hold finds no nodediff, also when the
  // given field holds a dot.
  for (const std::string& field : {dir + "nodedi", dir + std::string(10, 'n') + ".*"}) {
    TestRun t;
    t.run.slots.input_nodediff[0] = field;
    PassFiles files;
    EXPECT_EQ(exit_code_of([&] { begin_pass(t.run, 1, files); }), EXIT_NO_NODEDIFF);
    EXPECT_TRUE(t.screens.called("error_box ERROR Finding NodeDiff"));
  }
}

// An archive of one member.
std::string zip_of(const std::string& member) { return stored_zip({{member, "diff\r\n"}}); }

TEST(ResolvePassFiles, ArchivesCountByTheDayTheyHold) {
  struct File {
    std::string name, data;
  };
  struct Case {
    const char* name;
    std::vector<File> directory;
    std::string nodediff;  // the newest week's nodediff, in both listing orders
    bool archived;
  };
  const std::string z352 = zip_of("NODEDIFF.352");
  const std::vector<Case> cases = {
      {"plain beside its archive: the plain one",
       {{"NODEDIFF.352", "x"}, {"NODEDIFF.Z52", z352}},
       "NODEDIFF.352",
       false},
      // A leftover plain nodediff of an older week no longer hides this
      // week's archive.
      {"this week's archive over an older plain one",
       {{"NODEDIFF.Z52", z352}, {"NODEDIFF.345", "x"}},
       "NODEDIFF.Z52",
       true},
      {"archive alone", {{"NODEDIFF.TXT", "x"}, {"nodediff.z52", z352}}, "NODEDIFF.z52", true},
      {"the member's hundreds give the day",
       {{"NODEDIFF.A52", zip_of("nodediff.052")}, {"NODEDIFF.045", "x"}},
       "NODEDIFF.A52",
       true},
      {"the newest archive",
       {{"NODEDIFF.Z45", zip_of("NODEDIFF.345")}, {"NODEDIFF.Z52", z352}},
       "NODEDIFF.Z52",
       true},
      // An archive named with a digit for its letter (a 7z as NODEDIFF.752):
      // no day 752 but the archive of day 352, known by its first bytes.
      {"a digit for the archiver's letter",
       {{"NODEDIFF.752", z352}, {"NODEDIFF.345", "x"}},
       "NODEDIFF.752",
       true},
      {"plain text above day 366 is taken by its number",
       {{"NODEDIFF.752", "plain"}, {"NODEDIFF.352", "x"}},
       "NODEDIFF.752",
       false},
      {"unusable archives are passed over",
       {{"NODEDIFF.Z52", z352},
        {"NODEDIFF.Z59", zip_of("NODEDIFF.353")},
        {"NODEDIFF.Y59", stored_zip({{"NODEDIFF.359", "a"}, {"x/nodediff.359", "b"}})},
        {"NODEDIFF.X59", stored_zip_with_bad_crc({"NODEDIFF.359", "diff"}).substr(0, 40)},
        {"NODEDIFF.Z85", ";A plain list named like an archive\r\n"},
        {"NODEDIFF.Z99", ""},
        {"NODEDIFF.ZIP", zip_of("NODEDIFF.352")}},
       "NODEDIFF.Z52",
       true},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
      TestRun t;
      t.run.run_date = {2026, 12, 18};
      std::vector<File> directory = c.directory;
      if (reversed) std::reverse(directory.begin(), directory.end());
      for (const File& f : directory) t.disk.add(f.name, f.data);
      const PassFiles files = first_step(t);
      EXPECT_EQ(files.input_path, c.nodediff);
      EXPECT_EQ(files.input_archived, c.archived);
      EXPECT_EQ(t.disk.open_handles, 0);
      EXPECT_EQ(t.disk.entries.size(), directory.size());  // nothing unpacked onto the disk
    }
  }
}

TEST(FindNewDay, NoUsableArchiveEndsTheRunAsBefore) {
  struct Case {
    const char* name;
    std::string file, data;
  };
  const std::vector<Case> cases = {
      {"a 0-byte .Z52", "NODEDIFF.Z52", ""},
      {"a plain text named .Z85", "NODEDIFF.Z85", ";A Nodelist -- Day number 85 : 1\r\n"},
      {"the wrong day inside", "NODEDIFF.Z52", zip_of("NODEDIFF.353")},
      {"two fitting members", "NODEDIFF.Z52",
       stored_zip({{"NODEDIFF.352", "a"}, {"NODEDIFF.052", "b"}})},
      {"another name inside", "NODEDIFF.Z52", zip_of("NODELIST.352")},
      {"an archive without the digits", "NODEDIFF.ZIP", zip_of("NODEDIFF.352")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t;
    t.disk.add(c.file, c.data);
    PassFiles files;
    EXPECT_EQ(exit_code_of([&] { begin_pass(t.run, 1, files); }), EXIT_NO_NODEDIFF);
    EXPECT_EQ(t.screens.names_and_boxes(),
              std::vector<std::string>{"error_box Unable to locate a valid NodeDiff!"});
  }
}

TEST(ResolvePassFiles, AnArchiveIsTheNodediffShown) {
  struct Case {
    const char* name;
    std::string field, file;
    std::string nodediff;
  };
  const std::vector<Case> cases = {
      {"default field", "~", "nodediff.z52", "NODEDIFF.z52"},
      {"field without dot", "/fido/in/nodediff", "/fido/in/NODEDIFF.A52", "/fido/in/nodediff.A52"},
      {"dotted field", "/fido/in/nodediff.*", "/fido/in/NodeDiff.Z52", "/fido/in/NodeDiff.Z52"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRun t;
    t.disk.add("/fido", "").directory = true;
    t.disk.add("/fido/in", "").directory = true;
    t.run.slots.input_nodediff[0] = c.field;
    t.disk.add(c.file, zip_of("NODEDIFF.352"));
    t.disk.add("NODELIST.345", "");
    PassFiles files;
    ASSERT_TRUE(begin_pass(t.run, 1, files));
    EXPECT_EQ(files.input_path, c.nodediff);
    EXPECT_TRUE(files.input_archived);
    EXPECT_EQ(files.new_day, 352);
    EXPECT_EQ(files.new_nodelist_path, "NODELIST.352");
    EXPECT_EQ(files.previous_nodelist_path, "NODELIST.345");
  }
}

}  // namespace

}  // namespace zelt
