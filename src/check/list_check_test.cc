#include "check/list_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/reference_crc.h"

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Keeps every problem passed.
class Collected : public ProblemSink {
 public:
  void problem(const Problem& found) override { problems.push_back(found); }
  std::vector<Problem> problems;
};

TEST(ListCheck, TheCrcCountsEveryLineEndAsCrLf) {
  const std::string crlf_body = "Zone,1,Z,Here,Zed,-Unpublished-,300\r\n;S x\r\n\r\n";
  const std::string header = ";A List -- Day number 001 : 00000\r\n";
  const std::uint16_t expected = reference_crc(crlf_body);
  // CR LF throughout, LF alone throughout, and mixed: the same CRC, with
  // or without a final Ctrl-Z (which never counts).
  for (const std::string& body :
       {crlf_body, std::string("Zone,1,Z,Here,Zed,-Unpublished-,300\n;S x\n\n"),
        std::string("Zone,1,Z,Here,Zed,-Unpublished-,300\r\n;S x\n\r\n")}) {
    EXPECT_EQ(crc_as_crlf(bytes_of(header + body)), expected) << body;
    EXPECT_EQ(crc_as_crlf(bytes_of(header + body + "\x1a")), expected) << body;
  }
  // The header line may itself end in LF alone.
  EXPECT_EQ(crc_as_crlf(bytes_of(";A List\n" + crlf_body)), expected);
  // A Ctrl-Z before the end counts, as /C counts it.
  EXPECT_EQ(crc_as_crlf(bytes_of(header + crlf_body + "\x1a\x1a")),
            reference_crc(crlf_body + "\x1a"));
  // A CR alone is no line end and is counted as it is.
  EXPECT_EQ(crc_as_crlf(bytes_of(header + "a\rb\n")), reference_crc("a\rb\r\n"));
  EXPECT_EQ(crc_as_crlf(bytes_of(";A header without a line end")), 0);
}

TEST(ListCheck, AListNeedsAHeaderComment) {
  EXPECT_EQ(not_a_list(bytes_of("")), "an empty file");
  EXPECT_EQ(not_a_list(bytes_of("A1\r\n")), "its first line is not a header comment");
  EXPECT_EQ(not_a_list(bytes_of("PK\x03\x04")), "its first line is not a header comment");
  EXPECT_EQ(not_a_list(bytes_of(";")), std::nullopt);
}

TEST(ListCheck, TheHeaderIsReadAroundItsLastColon) {
  struct Case {
    const char* header;
    std::optional<std::uint32_t> value;
    bool day_found;
  };
  for (const Case& c : {
           Case{";A Net for Friday, July 3, 1987 -- Day number 184 : 12345", 12345, true},
           Case{";A Net -- Day number 184:02100", 2100, true},
           Case{";A Net -- Day number 184 :  99999  ", 99999, true},
           Case{";A Net -- Day number 84 : 12345", 12345, false},
           Case{";A Net -- Day number 1184 : 12345", 12345, false},
           Case{";A Net 12:00 -- Day number 184 : 123456", std::nullopt, true},
           Case{";A Net -- Day number 184", std::nullopt, false},
       }) {
    Collected found;
    const std::string list = std::string(c.header) + "\r\n\x1a";
    const ListSummary summary = check_list(bytes_of(list), 184, found);
    EXPECT_EQ(summary.header_crc, c.value) << c.header;
    bool day_problem = false;
    for (const Problem& p : found.problems) day_problem |= p.code == ProblemCode::HEADER_DAY;
    EXPECT_EQ(day_problem, !c.day_found) << c.header;
  }
}

TEST(ListCheck, ProblemsComeInFileOrderAndAreCounted) {
  // The header's CRC is wrong; line 3 breaks two rules (a warning and an
  // error), line 4 four (a space, the phone, its speed, a note); the end
  // one more.
  const std::string list =
      ";A List -- Day number 001 : 00000\r\n"
      "Zone,1,Z,Here,Zed,-Unpublished-,300\r\n"
      "Region,1,R,Here,Rae,-Unpublished-,300,#99\r\n"
      ",2,A B,Here,Al,Unpublished,9600,V34+\r\n";
  Collected found;
  const ListSummary summary = check_list(bytes_of(list), 1, found);
  std::vector<std::pair<std::size_t, ProblemCode>> seen;
  for (const Problem& p : found.problems) seen.emplace_back(p.line, p.code);
  const std::vector<std::pair<std::size_t, ProblemCode>> expected = {
      {1, ProblemCode::CRC},          {3, ProblemCode::REGION_ZONE},
      {3, ProblemCode::HOUR},         {4, ProblemCode::SPACE},
      {4, ProblemCode::PHONE},        {4, ProblemCode::SPEED_UNLISTED},
      {4, ProblemCode::FLAG},         {4, ProblemCode::NO_EOF},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(summary.errors, 6u);
  EXPECT_EQ(summary.warnings, 1u);
  EXPECT_EQ(summary.notes, 1u);
  EXPECT_EQ(summary.lines, 4u);
  EXPECT_EQ(summary.entries, 3u);
  EXPECT_TRUE(summary.crc_differs());
}

TEST(ListCheck, NodesAreUniqueInTheirNetAndNetsInTheirZone) {
  // Node 1 of net 1 and node 1 of net 2 are two nodes; net 2 of zone 1 and
  // net 2 of zone 3 are two nets; a Hub's number is a node number of its net.
  const std::string list =
      ";A List -- Day number 001 : 00000\r\n"
      "Zone,1,Z,Here,Zed,-Unpublished-,300\r\n"
      "Host,1,N,Here,Ned,-Unpublished-,300\r\n"
      ",1,A,Here,Al,-Unpublished-,300\r\n"
      "Host,2,N,Here,Ned,-Unpublished-,300\r\n"
      ",1,A,Here,Al,-Unpublished-,300\r\n"
      "Hub,1,H,Here,Hu,-Unpublished-,300\r\n"
      "Zone,3,Z,Here,Zed,-Unpublished-,300\r\n"
      "Host,2,N,Here,Ned,-Unpublished-,300\r\n"
      "Host,1,N,Here,Ned,-Unpublished-,300\r\n"
      "Region,2,R,Here,Rae,-Unpublished-,300\r\n\x1a";
  Collected found;
  check_list(bytes_of(list), 1, found);
  std::vector<std::string> duplicates;
  for (const Problem& p : found.problems) {
    if (p.code == ProblemCode::DUPLICATE) duplicates.push_back(std::to_string(p.line) + " " + p.text);
  }
  const std::vector<std::string> expected = {
      "7 node 1:2/1 listed twice (first on line 6)",
      "11 net 3:2 listed twice (first on line 9)",
  };
  EXPECT_EQ(duplicates, expected);
}

}  // namespace
