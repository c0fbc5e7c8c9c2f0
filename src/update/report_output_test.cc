#include "update/report_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/posix_support.h"

namespace zelt {

namespace {

std::vector<WeekSection> sample() {
  WeekSection s;
  s.list_name = "NODELIST.352";
  s.day = 352;
  s.header = ";A Test \"list\" -- Day number 352 : 00000";
  s.entries = {
      {Change::REMOVED, {21, 1, 3}, ",3,Old_Mill,Town,Cid,-Unpublished-,300,CM", ""},
      {Change::CHANGED,
       {21, 1, 4},
       "Down,4,Harbour,Town,Dee,1-2,300,IBN",
       ",4,Harbour,Town,Dee,1-3,300,CM,IBN"},
      {Change::ADDED, {21, 2, 0}, "", "Host,2,Lake_Net,M\x81nchen,Eve\\,-Unpublished-,300,CM"},
      {Change::CHANGED, {21, 2, 5}, ",5,Same,Town,Fay,P,300,CM", ",05,Same,Town,Fay,P,300,CM"},
      {Change::CHANGED, {21, 2, 6}, ",6,A,B,C", ",6,A,B,C,,,"},
  };
  s.added = 1;
  s.removed = 1;
  s.changed = 3;
  WeekSection empty;
  empty.list_name = "NODELIST.359";
  empty.day = 359;
  empty.header = ";A next week";
  return {s, empty};
}

TEST(ReportText, SectionsWithCountsAndOneLinePerEntry) {
  EXPECT_EQ(report_text(sample()),
            "# NODELIST.352, day 352: ;A Test \"list\" -- Day number 352 : 00000\n"
            "# 1 added, 1 removed, 3 changed\n"
            "- 21:1/3 Old_Mill, Town, Cid\n"
            "~ 21:1/4 status: Down -> (none); phone: 1-2 -> 1-3; flags: IBN -> CM,IBN\n"
            "+ 21:2/0 Lake_Net, M\x81nchen, Eve\\ (Host)\n"
            "~ 21:2/5 number: 5 -> 05\n"
            "~ 21:2/6 line: ,6,A,B,C -> ,6,A,B,C,,,\n"
            "\n"
            "# NODELIST.359, day 359: ;A next week\n"
            "# 0 added, 0 removed, 0 changed\n");
}

TEST(ReportJson, OneObjectPerWeekAndPerEntry) {
  const std::string json = report_json(sample());
  std::vector<std::string> lines;
  for (std::size_t at = 0, nl; (nl = json.find('\n', at)) != std::string::npos; at = nl + 1) {
    lines.push_back(json.substr(at, nl - at));
  }
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(
      lines[0],
      "{\"list\":\"NODELIST.352\",\"day\":352,\"header\":\";A Test \\\"list\\\" -- Day number "
      "352 : 00000\",\"added\":1,\"removed\":1,\"changed\":3}");
  EXPECT_EQ(lines[1],
            "{\"list\":\"NODELIST.352\",\"day\":352,\"change\":\"removed\",\"address\":\"21:1/3\","
            "\"zone\":21,\"net\":1,\"node\":3,\"status\":\"\",\"name\":\"Old_Mill\",\"location\":"
            "\"Town\",\"sysop\":\"Cid\",\"phone\":\"-Unpublished-\",\"speed\":\"300\",\"flags\":"
            "\"CM\"}");
  EXPECT_EQ(lines[2],
            "{\"list\":\"NODELIST.352\",\"day\":352,\"change\":\"changed\",\"address\":\"21:1/4\","
            "\"zone\":21,\"net\":1,\"node\":4,\"status\":\"\",\"name\":\"Harbour\",\"location\":"
            "\"Town\",\"sysop\":\"Dee\",\"phone\":\"1-3\",\"speed\":\"300\",\"flags\":\"CM,IBN\","
            "\"changes\":{\"status\":{\"old\":\"Down\",\"new\":\"\"},\"phone\":{\"old\":\"1-2\","
            "\"new\":\"1-3\"},\"flags\":{\"old\":\"IBN\",\"new\":\"CM,IBN\"}}}");
  // Code page 437's 0x81 is u with diaeresis; a backslash is escaped.
  EXPECT_NE(lines[3].find("\"location\":\"M\xc3\xbcnchen\",\"sysop\":\"Eve\\\\\""),
            std::string::npos)
      << lines[3];
  EXPECT_NE(lines[4].find("\"changes\":{\"number\":{\"old\":\"5\",\"new\":\"05\"}}"),
            std::string::npos)
      << lines[4];
  EXPECT_NE(lines[5].find("\"changes\":{\"line\":{\"old\":\",6,A,B,C\",\"new\":\",6,A,B,C,,,\"}}"),
            std::string::npos)
      << lines[5];
  EXPECT_EQ(lines[6],
            "{\"list\":\"NODELIST.359\",\"day\":359,\"header\":\";A next week\",\"added\":0,"
            "\"removed\":0,\"changed\":0}");
}

TEST(ReportJson, ControlBytesAreEscaped) {
  WeekSection s;
  s.list_name = "L";
  s.header = std::string("a\tb\x01", 4);
  EXPECT_EQ(report_json({s}),
            "{\"list\":\"L\",\"day\":0,\"header\":\"a\\u0009b\\u0001\",\"added\":0,\"removed\":0,"
            "\"changed\":0}\n");
}

// Lines with fewer fields than an entry has: the fields they lack are empty
// in the text and in the JSON alike.
TEST(ReportText, ShortLinesShowTheirMissingFieldsEmpty) {
  WeekSection s;
  s.list_name = "NODELIST.130";
  s.day = 130;
  s.header = ";A short";
  s.entries = {
      {Change::ADDED, {1, 2, 0}, "", "Host,2"},
      {Change::REMOVED, {1, 2, 3}, ",3,Name", ""},
      {Change::CHANGED, {1, 2, 4}, ",4", ",4,Now_Named"},
  };
  s.added = s.removed = s.changed = 1;
  EXPECT_EQ(report_text({s}),
            "# NODELIST.130, day 130: ;A short\n"
            "# 1 added, 1 removed, 1 changed\n"
            "+ 1:2/0 , ,  (Host)\n"
            "- 1:2/3 Name, , \n"
            "~ 1:2/4 name: (none) -> Now_Named\n");
  const std::string json = report_json({s});
  EXPECT_NE(json.find("\"address\":\"1:2/0\",\"zone\":1,\"net\":2,\"node\":0,\"status\":"
                      "\"Host\",\"name\":\"\",\"location\":\"\",\"sysop\":\"\",\"phone\":\"\","
                      "\"speed\":\"\",\"flags\":\"\"}\n"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"changes\":{\"name\":{\"old\":\"\",\"new\":\"Now_Named\"}}}\n"),
            std::string::npos)
      << json;
}

// A week of many entries, one of them with a line longer than the writer's
// buffer, made by the recorder.
WeekSection large_week() {
  WeekRecorder recorder;
  recorder.added(";A Large week -- Day number 130 : 00000");
  recorder.added("Host,5,Net,L,S,P,300,CM");
  for (int i = 1; i <= 4000; ++i) {
    const std::string n = std::to_string(i);
    if (i % 3 != 0) recorder.deleted("," + n + ",Old_" + n + ",Town,Sysop_" + n + ",P,300,CM");
    if (i % 5 != 0) recorder.added("," + n + ",New_" + n + ",Town,Sysop_" + n + ",P,300,CM,IBN");
  }
  recorder.added(",9999," + std::string(200000, 'N') + ",Town,Sysop,P,300,CM");
  return recorder.finish("NODELIST.130", 130);
}

// The lines of `text` from line `from` on.
std::string lines_from(const std::string& text, int from) {
  std::size_t at = 0;
  for (int i = 0; i < from; ++i) at = text.find('\n', at) + 1;
  return text.substr(at);
}

// Written through its buffer many times over, a report has the bytes of its
// entries written one section each.
TEST(ReportText, LargerThanTheBufferItHasTheBytesOfItsEntries) {
  const WeekSection week = large_week();
  ASSERT_GT(week.entries.size(), 4000u);
  std::string text_entries, json_entries;
  for (const ReportEntry& e : week.entries) {
    WeekSection one;
    one.list_name = week.list_name;
    one.day = week.day;
    one.header = week.header;
    one.entries = {e};
    text_entries += lines_from(report_text({one}), 2);
    json_entries += lines_from(report_json({one}), 1);
  }
  const std::string text = report_text({week});
  EXPECT_GT(text.size(), 400000u);
  EXPECT_EQ(lines_from(text, 2), text_entries);
  EXPECT_EQ(lines_from(report_json({week}), 1), json_entries);
  EXPECT_NE(text.find("+ 0:5/9999 " + std::string(200000, 'N') + ", Town, Sysop\n"),
            std::string::npos);
}

// Standard output and standard error of this process sent to files while
// `write` runs.
struct Captured {
  std::string out, err;
  ExitCode code = EXIT_OK;
};
template <class Write>
Captured capture(const char* out_path, Write write) {
  const ScratchDir dir;
  const std::string err_name = dir / "err";
  const int err_fd = open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int out_fd = out_path ? open(out_path, O_WRONLY) : -1;
  std::fflush(stdout);
  const int saved_out = dup(1);
  const int saved_err = dup(2);
  dup2(out_fd >= 0 ? out_fd : err_fd, 1);
  dup2(err_fd, 2);
  Captured c;
  c.code = write();
  dup2(saved_out, 1);
  dup2(saved_err, 2);
  close(saved_out);
  close(saved_err);
  if (out_fd >= 0) close(out_fd);
  close(err_fd);
  c.err = read_text(err_name);
  return c;
}

// The run's report goes to standard output in writes of the buffer's size,
// all of it; one that cannot be written whole says so and makes a good run's
// exit code EXIT_OUTPUT_LOST.
TEST(WriteReport, AllOfItOrALineThatSaysWhy) {
  const std::vector<WeekSection> weeks = {large_week()};
  const ScratchDir dir;
  for (const bool json : {false, true}) {
    const std::string name = dir / (json ? "json" : "text");
    write_text(name, "");
    const Captured written =
        capture(name.c_str(), [&] { return write_report(weeks, json, EXIT_OK); });
    const std::string got = read_text(name);
    EXPECT_EQ(written.code, EXIT_OK) << json;
    EXPECT_EQ(written.err, "") << json;
    EXPECT_TRUE(got == (json ? report_json(weeks) : report_text(weeks))) << json;
  }
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  const Captured full = capture("/dev/full", [&] { return write_report(weeks, false, EXIT_OK); });
  EXPECT_EQ(full.code, EXIT_OUTPUT_LOST);
  EXPECT_EQ(full.err,
            "zelt: Unable to write the report (standard output: No space left on device)\n");
  const Captured failed_run =
      capture("/dev/full", [&] { return write_report(weeks, true, EXIT_CRC_FAILURE); });
  EXPECT_EQ(failed_run.code, EXIT_CRC_FAILURE);
}

}  // namespace

}  // namespace zelt
