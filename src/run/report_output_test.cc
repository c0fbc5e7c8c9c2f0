#include "run/report_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<WeekSection> sample() {
  WeekSection s;
  s.list_name = "NODELIST.352";
  s.day = 352;
  s.header = ";A Test \"list\" -- Day number 352 : 00000";
  s.entries = {
      {'-', {21, 1, 3}, ",3,Old_Mill,Town,Cid,-Unpublished-,300,CM", ""},
      {'~',
       {21, 1, 4},
       "Down,4,Harbour,Town,Dee,1-2,300,IBN",
       ",4,Harbour,Town,Dee,1-3,300,CM,IBN"},
      {'+', {21, 2, 0}, "", "Host,2,Lake_Net,M\x81nchen,Eve\\,-Unpublished-,300,CM"},
      {'~', {21, 2, 5}, ",5,Same,Town,Fay,P,300,CM", ",05,Same,Town,Fay,P,300,CM"},
      {'~', {21, 2, 6}, ",6,A,B,C", ",6,A,B,C,,,"},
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

}  // namespace
