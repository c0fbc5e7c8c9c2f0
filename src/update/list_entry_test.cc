#include "update/list_entry.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zelt {

namespace {

// Each case is a list read from its first line on: every line with the
// address it must have ("" for a line that is no entry).
struct Case {
  // Printed with the line when an expectation fails, to tell which list it came from.
  const char* what;
  std::vector<std::pair<const char*, const char*>> lines;
};

TEST(EntryAddress, FollowsTheListsStructure) {
  // The case of lines that are no entries ends with a node that must still be 2:3/4, which shows
  // that none of the bad lines moved the place. Its Too_Long number has 19 digits, one more than
  // is read.
  const std::vector<Case> cases = {
      {"a zone sets zone and net; its hosts and nodes follow",
       {{"Zone,2,Europe,Here,Sys,-Unpublished-,300,CM", "2:2/0"},
        {",1,Zone_Node,Here,Sys,-Unpublished-,300,CM", "2:2/1"},
        {"Host,280,Net_280,Here,Sys,-Unpublished-,300,CM", "2:280/0"},
        {",5,Node,Here,Sys,-Unpublished-,300,CM", "2:280/5"},
        {"Zone,3,Asia,There,Sys,-Unpublished-,300,CM", "3:3/0"},
        {",5,Node,There,Sys,-Unpublished-,300,CM", "3:3/5"}}},
      {"a region is zone:region/0 and its nodes are in the region's net",
       {{"Zone,1,NA,Here,Sys,-Unpublished-,300,CM", "1:1/0"},
        {"Region,10,Calif,Here,Sys,-Unpublished-,300,CM", "1:10/0"},
        {",1,Region_Node,Here,Sys,-Unpublished-,300,CM", "1:10/1"},
        {"Host,102,LA,Here,Sys,-Unpublished-,300,CM", "1:102/0"},
        {"Region,11,Next,Here,Sys,-Unpublished-,300,CM", "1:11/0"}}},
      {"hub, pvt, hold, down and no keyword are nodes of the current net",
       {{"Zone,21,fsxNet,Here,Sys,-Unpublished-,300,CM", "21:21/0"},
        {"Host,1,Net_1,Here,Sys,-Unpublished-,300,CM", "21:1/0"},
        {"Hub,100,Hub_100,Here,Sys,-Unpublished-,300,CM", "21:1/100"},
        {",101,Under_Hub,Here,Sys,-Unpublished-,300,CM", "21:1/101"},
        {"Pvt,102,Private,Here,Sys,-Unpublished-,300,CM", "21:1/102"},
        {"Hold,103,Held,Here,Sys,-Unpublished-,300,CM", "21:1/103"},
        {"Down,104,Down,Here,Sys,-Unpublished-,300,CM", "21:1/104"},
        {"Boss,105,Unknown_Keyword,Here,Sys,-Unpublished-,300,CM", "21:1/105"}}},
      {"keywords are matched case-blind",
       {{"ZONE,4,Z,Here,Sys,-Unpublished-,300,CM", "4:4/0"},
        {"host,7,H,Here,Sys,-Unpublished-,300,CM", "4:7/0"},
        {"hUb,8,N,Here,Sys,-Unpublished-,300,CM", "4:7/8"}}},
      {"a segment without a zone line is in zone 0",
       {{";A A net's segment", ""},
        {",9,Before_Any_Host,Here,Sys,-Unpublished-,300,CM", "0:0/9"},
        {"Host,5,Net_5,Here,Sys,-Unpublished-,300,CM", "0:5/0"},
        {",1,Node,Here,Sys,-Unpublished-,300,CM", "0:5/1"}}},
      {"comments, empty lines and lines without a number are no entries and change nothing",
       {{"Zone,2,Z,Here,Sys,-Unpublished-,300,CM", "2:2/0"},
        {"Host,3,H,Here,Sys,-Unpublished-,300,CM", "2:3/0"},
        {";S Host,9 in a comment", ""},
        {"", ""},
        {"Host,x9,Broken,Here,Sys,-Unpublished-,300,CM", ""},
        {"Host,,Empty_Number", ""},
        {"Zone", ""},
        {"Host,1234567890123456789,Too_Long", ""},
        {",4,Node,Here,Sys,-Unpublished-,300,CM", "2:3/4"}}},
      {"a short line with a number is an entry",
       {{"Host,6", "0:6/0"}, {",7", "0:6/7"}, {",000123,Leading_Zeros", "0:6/123"}}},
  };
  for (const Case& c : cases) {
    // A new place for each case: it starts at 0:0, so no case depends on the one before.
    ListPlace place;
    for (const auto& [line, want] : c.lines) {
      const std::optional<NodeAddress> got = entry_address(line, place);
      // A missing address becomes "", the table's mark for a line that is no entry.
      EXPECT_EQ(got ? address_text(*got) : "", std::string(want)) << c.what << ": " << line;
    }
  }
}

TEST(EntryFields, SplitsAtCommasWithTheFlagsWhole) {
  const EntryFields full = entry_fields("Hub,100,Name,Loc,Sys,1-2-3,33600,CM,XA,INA:x.invalid");
  EXPECT_EQ(full[EntryField::STATUS], "Hub");
  EXPECT_EQ(full[EntryField::NUMBER], "100");
  EXPECT_EQ(full[EntryField::NAME], "Name");
  EXPECT_EQ(full[EntryField::LOCATION], "Loc");
  EXPECT_EQ(full[EntryField::SYSOP], "Sys");
  EXPECT_EQ(full[EntryField::PHONE], "1-2-3");
  EXPECT_EQ(full[EntryField::SPEED], "33600");
  EXPECT_EQ(full[EntryField::FLAGS], "CM,XA,INA:x.invalid");
  const EntryFields short_line = entry_fields(",7,Name");
  EXPECT_EQ(short_line[EntryField::STATUS], "");
  EXPECT_EQ(short_line[EntryField::NAME], "Name");
  EXPECT_EQ(short_line[EntryField::LOCATION], "");
  EXPECT_EQ(short_line[EntryField::FLAGS], "");
  EXPECT_EQ(entry_fields(",1,N,L,S,P,300,")[EntryField::FLAGS], "");
}

// Lines of every length up to a few words of eight bytes, of commas, letters
// and the bytes that differ from a comma in one bit (0xac, 0x2d, 0x0c):
// the fields are those of splitting at the commas one byte at a time.
TEST(EntryFields, EqualTheFieldsOfAPlainSplit) {
  std::mt19937 random(5000);
  const char bytes[] = {',', ',', 'a', 'Z', '\xac', '-', '\x0c', '\x2d', '\xff', ' '};
  for (int round = 0; round < 20000; ++round) {
    std::string line(random() % 40, ' ');
    for (char& c : line) c = bytes[random() % sizeof bytes];
    EntryFields want;
    std::size_t start = 0;
    std::size_t field = 0;
    const std::size_t flags = field_index(EntryField::FLAGS);
    for (std::size_t i = 0; i <= line.size() && field < flags; ++i) {
      if (i == line.size() || line[i] == ',') {
        want[kEveryEntryField[field++]] = std::string_view(line).substr(start, i - start);
        start = i + 1;
      }
    }
    if (field == flags && start <= line.size()) {
      want[EntryField::FLAGS] = std::string_view(line).substr(start);
    }
    const EntryFields got = entry_fields(line);
    for (const EntryField f : kEveryEntryField) {
      ASSERT_EQ(got[f], want[f]) << entry_field_name(f) << " of \"" << line << "\"";
      // Views of the line itself, not of a copy.
      if (!got[f].empty()) {
        ASSERT_GE(got[f].data(), line.data());
        ASSERT_LE(got[f].data() + got[f].size(), line.data() + line.size());
      }
    }
  }
}

// A line that may_move_place says cannot move the place leaves it as it was;
// every Zone, Region and Host line, in either case, is among those it lets
// through.
TEST(EntryAddress, OnlyLinesThatMayMoveThePlaceDoSo) {
  std::mt19937 random(5001);
  const char* const starts[] = {"Zone",  "zone", "ZONE", "Region", "rEGION", "Host",
                                "host",  "Hub",  "Hold", "Pvt",    "Down",   "",
                                ";Host", "Boss", "Zon",  "Hostx"};
  for (int round = 0; round < 5000; ++round) {
    const std::string line = std::string(starts[random() % 16]) + "," +
                             std::to_string(random() % 50) + (random() % 2 ? ",N,L,S,P,300" : "");
    ListPlace place{7, 8};
    const ListPlace was = place;
    entry_address(line, place);
    if (!may_move_place(line)) {
      EXPECT_EQ(place, was) << line;
    }
    const std::string keyword = line.substr(0, line.find(','));
    if (names_equal_case_blind(keyword, "Zone") || names_equal_case_blind(keyword, "Region") ||
        names_equal_case_blind(keyword, "Host")) {
      EXPECT_TRUE(may_move_place(line)) << line;
    }
  }
  EXPECT_FALSE(may_move_place(""));
}

}  // namespace

}  // namespace zelt
