/*
 * Checks the address and field rules on literal nodelist lines. The address test is a table of
 * small lists, each read from top to bottom with one ListPlace, so what a line must give depends
 * on the lines above it in its case. The field test splits single lines and needs no such order.
 */
#include "update/list_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  // Ten pieces between commas: the first seven fill the fields up to the speed, and the last three
  // stay together as the flags.
  const EntryFields full = entry_fields("Hub,100,Name,Loc,Sys,1-2-3,33600,CM,XA,INA:x.invalid");
  EXPECT_EQ(full[STATUS], "Hub");
  EXPECT_EQ(full[NUMBER], "100");
  EXPECT_EQ(full[NAME], "Name");
  EXPECT_EQ(full[LOCATION], "Loc");
  EXPECT_EQ(full[SYSOP], "Sys");
  EXPECT_EQ(full[PHONE], "1-2-3");
  EXPECT_EQ(full[SPEED], "33600");
  EXPECT_EQ(full[FLAGS], "CM,XA,INA:x.invalid");
  // Only two commas, so the split stops at the name and the later fields keep their empty initial
  // value.
  const EntryFields short_line = entry_fields(",7,Name");
  EXPECT_EQ(short_line[STATUS], "");
  EXPECT_EQ(short_line[NAME], "Name");
  EXPECT_EQ(short_line[LOCATION], "");
  EXPECT_EQ(short_line[FLAGS], "");
  // Here the seventh comma is present with nothing after it, so the flags are empty by the full
  // split and not by the early return.
  EXPECT_EQ(entry_fields(",1,N,L,S,P,300,")[FLAGS], "");
}

}  // namespace
