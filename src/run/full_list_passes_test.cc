// Full lists through the real pass steps: a week's whole list, plain or
// archived, installed as the new list after its CRC is checked, starting a
// catch-up, or left alone when last week's list and a nodediff make it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "run/driver.h"
#include "run/pass_steps.h"
#include "testing/dated_lists.h"
#include "testing/reference_crc.h"
#include "testing/stored_zip.h"
#include "testing/test_run.h"
#include "update/change_report.h"
#include "update/path_text.h"

namespace zelt {

namespace {

const TestRunSetup kPasses{.stream_buffers = true};

// The fsxNet list of week `day` with the CRC of its body in its header;
// `crc_delta` spoils it.
std::string fsx_list(int day, int crc_delta = 0) {
  const std::string body = ",1,Hub_" + day_text(day) + ",Town,Sysop,-Unpublished-,300,CM\r\n";
  char header[96];
  std::snprintf(header, sizeof header, ";A fsxNet Nodelist for day %s of 2026 : %05u\r\n",
                day_text(day).c_str(),
                static_cast<unsigned>((reference_crc(body) + crc_delta) & 0xFFFF));
  return header + body;
}

// A pass with /IFSXNET /OFSXNET over `files` in the order given or reversed.
void run_fsx(TestRun& t, const std::vector<std::pair<std::string, std::string>>& files,
             bool reversed, std::optional<int>& exit) {
  t.run.run_date = {2026, 12, 18};
  t.run.slots.input_nodelist[0] = "FSXNET";
  t.run.slots.output_nodelist[0] = "FSXNET";
  auto order = files;
  if (reversed) std::reverse(order.begin(), order.end());
  for (const auto& [name, data] : order) t.disk.add(name, data);
  const PassSteps steps;
  exit = exit_code_of([&] { run_passes(t.run, steps); });
}

std::vector<std::string> names(TestRun& t) {
  std::vector<std::string> out;
  for (const MemoryDisk::Entry& e : t.disk.entries) out.push_back(e.path);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FullList, AZippedWeekIsInstalledAndKErasesWhatItReplaced) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> removed;
  };
  const std::vector<Case> cases = {
      {"beside last week's list",
       {{"FSXNET.345", fsx_list(345)}, {"FSXNET.Z52", stored_zip({{"FSXNET.352", fsx_list(352)}})}},
       {"FSXNET.345", "FSXNET.Z52"}},
      {"a first install",
       {{"fsxnet.z52", stored_zip({{"FSXNET.352", fsx_list(352)}})}},
       {"fsxnet.z52"}},
      {"an older week's archive beside it stays",
       {{"FSXNET.Z45", stored_zip({{"FSXNET.345", fsx_list(345)}})},
        {"FSXNET.Z52", stored_zip({{"FSXNET.352", fsx_list(352)}})}},
       {"FSXNET.Z52"}},
  };
  for (const Case& c : cases) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
      TestRun t(kPasses);
      t.run.options.erase_old = 1;
      t.run.options.verify_crc = 1;
      std::optional<int> exit;
      run_fsx(t, c.files, reversed, exit);
      EXPECT_EQ(exit, std::nullopt);
      ASSERT_NE(t.disk.find("FSXNET.352"), nullptr);
      EXPECT_EQ(t.disk.bytes("FSXNET.352"), fsx_list(352));
      std::vector<std::string> removed = t.disk.removed;
      std::sort(removed.begin(), removed.end());
      EXPECT_EQ(removed, c.removed);
      EXPECT_TRUE(t.screens.called("show_status Installing Full NodeList"));
      EXPECT_TRUE(t.screens.calls_starting("error_box").empty());
      EXPECT_EQ(t.disk.open_handles, 0);
    }
  }
}

TEST(FullList, AWrongCrcInstallsNothingAndErasesNothing) {
  TestRun t(kPasses);
  t.run.options.erase_old = 1;
  std::optional<int> exit;
  const std::string archive = stored_zip({{"FSXNET.352", fsx_list(352, 1)}});
  run_fsx(t, {{"FSXNET.345", fsx_list(345)}, {"FSXNET.Z52", archive}}, false, exit);
  EXPECT_EQ(exit, EXIT_CRC_FAILURE);
  EXPECT_EQ(names(t), (std::vector<std::string>{"FSXNET.345", "FSXNET.Z52"}));
  EXPECT_TRUE(t.disk.removed.empty());
  EXPECT_TRUE(t.screens.called("error_box CRC mismatch"));
  ASSERT_EQ(t.screens.error_details.size(), 1u);
  EXPECT_EQ(t.screens.error_details[0].rfind("FSXNET.Z52: the CRC of FSXNET.352 is ", 0), 0u)
      << t.screens.error_details[0];
}

TEST(FullList, ACatchUpStartsFromAFullListAndGoesOnByNodediffs) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"FSXNET.Z38", stored_zip({{"FSXNET.338", fsx_list(338)}})},
      {"NODEDIFF.345", dated_diff(fsx_list(338), fsx_list(345))},
      {"NODEDIFF.352", dated_diff(fsx_list(345), fsx_list(352))},
  };
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    TestRun t(kPasses);
    t.run.options.erase_old = 1;
    t.run.options.verify_crc = 1;
    std::optional<int> exit;
    run_fsx(t, files, reversed, exit);
    EXPECT_EQ(exit, std::nullopt);
    EXPECT_EQ(names(t), std::vector<std::string>{"FSXNET.352"});
    EXPECT_EQ(t.disk.bytes("FSXNET.352"), fsx_list(352));
    EXPECT_EQ(t.screens.calls_starting("show_pass_names"),
              (std::vector<std::string>{"show_pass_names FSXNET.331|FSXNET.Z38|FSXNET.338",
                                        "show_pass_names FSXNET.338|NODEDIFF.345|FSXNET.345",
                                        "show_pass_names FSXNET.345|NODEDIFF.352|FSXNET.352"}));
  }
}

TEST(FullList, LastWeeksListAndANodediffAreUsedBeforeAFullList) {
  // Both reach the same list; the nodediff is the one used, the full list
  // stays untouched.
  const std::string archive = stored_zip({{"FSXNET.352", fsx_list(352)}});
  for (bool reversed : {false, true}) {
    TestRun t(kPasses);
    t.run.options.erase_old = 1;
    std::optional<int> exit;
    run_fsx(t,
            {{"FSXNET.345", fsx_list(345)},
             {"NODEDIFF.352", dated_diff(fsx_list(345), fsx_list(352))},
             {"FSXNET.Z52", archive}},
            reversed, exit);
    EXPECT_EQ(exit, std::nullopt);
    EXPECT_EQ(t.disk.bytes("FSXNET.352"), fsx_list(352));
    EXPECT_EQ(names(t), (std::vector<std::string>{"FSXNET.352", "FSXNET.Z52"}));
    EXPECT_EQ(t.screens.calls_starting("show_pass_names"),
              std::vector<std::string>{"show_pass_names FSXNET.345|NODEDIFF.352|FSXNET.352"});
  }
}

TEST(FullList, APlainFullListBesideTheNodediffsIsInstalled) {
  TestRun t(kPasses);
  t.run.run_date = {2026, 12, 18};
  t.run.options.ctrl_z = 1;
  t.run.slots.input_nodediff[0] = "/in/NODEDIFF";
  t.disk.add("/in", "").directory = true;
  t.disk.add("/in/NODELIST.352", fsx_list(352));
  const PassSteps steps;
  EXPECT_EQ(exit_code_of([&] { run_passes(t.run, steps); }), std::nullopt);
  ASSERT_NE(t.disk.find("NODELIST.352"), nullptr);
  EXPECT_EQ(t.disk.bytes("NODELIST.352"), fsx_list(352) + "\x1a");  // /Z adds the Ctrl-Z
  EXPECT_NE(t.disk.find("/in/NODELIST.352"), nullptr);
}

// Under /R an installed week is compared with last week's list whole, as
// a made week is from its nodediff; a first install has nothing to compare
// with and gives no section.
TEST(FullList, AnInstalledWeekIsReportedAgainstLastWeeksList) {
  const std::string zip = stored_zip({{"FSXNET.352", fsx_list(352)}});
  {
    TestRun t(kPasses);
    ChangeReport report;
    t.run.report = &report;
    std::optional<int> exit;
    run_fsx(t, {{"FSXNET.345", fsx_list(345)}, {"FSXNET.Z52", zip}}, false, exit);
    EXPECT_EQ(exit, std::nullopt);
    ASSERT_EQ(report.sections().size(), 1u);
    const WeekSection& week = report.sections()[0];
    EXPECT_EQ(week.list_name, "FSXNET.352");
    EXPECT_EQ(week.day, 352);
    EXPECT_EQ(week.header, fsx_list(352).substr(0, fsx_list(352).find('\r')));
    // The one node's name changed from Hub_345 to Hub_352.
    EXPECT_EQ(week.added, 0);
    EXPECT_EQ(week.removed, 0);
    EXPECT_EQ(week.changed, 1);
  }
  TestRun t(kPasses);
  ChangeReport report;
  t.run.report = &report;
  std::optional<int> exit;
  run_fsx(t, {{"FSXNET.Z52", zip}}, false, exit);
  EXPECT_EQ(exit, std::nullopt);
  EXPECT_EQ(t.disk.bytes("FSXNET.352"), fsx_list(352));
  EXPECT_TRUE(report.sections().empty());
}

}  // namespace

}  // namespace zelt
