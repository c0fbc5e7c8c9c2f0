#include "check/list_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testing/reference_crc.h"

namespace zelt {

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
      {1, ProblemCode::CRC},   {3, ProblemCode::REGION_ZONE}, {3, ProblemCode::HOUR},
      {4, ProblemCode::SPACE}, {4, ProblemCode::PHONE},       {4, ProblemCode::SPEED_UNLISTED},
      {4, ProblemCode::FLAG},  {4, ProblemCode::NO_EOF},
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
    if (p.code == ProblemCode::DUPLICATE)
      duplicates.push_back(std::to_string(p.line) + " " + p.text);
  }
  const std::vector<std::string> expected = {
      "7 node 1:2/1 listed twice (first on line 6)",
      "11 net 3:2 listed twice (first on line 9)",
  };
  EXPECT_EQ(duplicates, expected);
}

// A data line whose fields are read whatever the position of each comma,
// odd byte and line end in the scan's pieces of 16 and 8 bytes, and
// whatever the pieces the list comes in: random lines against a plain
// reading of them, and the CRC against crc_as_crlf's.
TEST(ListCheck, TheLineScanFindsEveryFieldAndOddByteWherever) {
  std::mt19937 random(20260104);
  const std::string head =
      ";A List -- Day number 001 : 00000\r\nZone,1,Z,Here,Zed,-Unpublished-,300\r\n";
  const char* kFlags[] = {"CM", "XA", "V34", "IBN", "ITN:23", "INA:bbs.example.org", "#02"};
  for (int round = 0; round < 400; ++round) {
    // ",n,Name,Here,Sy,-Unpublished-,300" and flags, one of them the
    // unknown flag "Q<round>" (a note naming it).
    const std::string number = std::to_string(2 + round);
    const std::string name(1 + random() % 19, 'N');
    std::string line = "," + number + "," + name + ",Here,Sy,-Unpublished-,300";
    const std::size_t flags = random() % 9;
    const std::size_t unknown = random() % (flags + 1);
    for (std::size_t i = 0; i <= flags; ++i) {
      line += ",";
      line += i == unknown ? "Q" + std::to_string(round) : kFlags[random() % 7];
    }
    line += ",CM";
    const std::string unknown_flag = "Q" + std::to_string(round);
    const std::size_t unknown_at = line.find("," + unknown_flag + ",") + 1;
    // Half of them with one odd byte: not on a comma, nor in the number,
    // phone or speed (whose rules it would break too).
    const char kOdd[] = {' ', '\t', '\x7f', '\xe9', '\x01'};
    const std::size_t flags_at = line.find(",300,") + 5;
    const std::size_t phone_at = line.find(",-Unpublished-,") + 1;
    std::size_t odd_at = std::string::npos;
    char odd = 0;
    if (random() % 2 == 0) {
      odd = kOdd[random() % 5];
      odd_at = 2 + number.size() + random() % (line.size() - 2 - number.size());
      const bool fixed = odd_at >= phone_at && odd_at < flags_at;
      if (line[odd_at] == ',' || fixed) odd_at = std::string::npos;
      if (odd_at != std::string::npos) line[odd_at] = odd;
    }
    const bool odd_in_flags = odd_at != std::string::npos && odd_at >= flags_at;
    const bool odd_in_unknown =
        odd_in_flags && odd_at >= unknown_at && odd_at < unknown_at + unknown_flag.size();
    const bool lf_alone = random() % 4 == 0;
    const std::string list = head + line + (lf_alone ? "\n" : "\r\n") + "\x1a";
    // Fed whole, and in pieces of a random size.
    for (std::size_t piece : {list.size(), std::size_t{1} + random() % 40}) {
      Collected found;
      ListChecker checker(1, found);
      for (std::size_t at = 0; at < list.size(); at += piece) {
        checker.feed(bytes_of(list.substr(at, piece)));
      }
      const ListSummary summary = checker.finish();
      SCOPED_TRACE(line + " in pieces of " + std::to_string(piece));
      EXPECT_EQ(summary.lines, 3u);
      EXPECT_EQ(summary.entries, 2u);
      // The CRC fed in pieces is the one of the list read whole.
      EXPECT_EQ(summary.computed_crc, crc_as_crlf(bytes_of(list)));
      bool note = false;
      bool odd_seen = odd_at == std::string::npos;
      for (const Problem& p : found.problems) {
        if (p.code == ProblemCode::FLAG &&
            p.text == "flag \"" + unknown_flag + "\" is not one FTS-5001 lists") {
          note = true;
        } else if (odd_in_flags && (p.code == ProblemCode::FLAG || p.code == ProblemCode::INET ||
                                    p.code == ProblemCode::HOUR)) {
          // The flag the odd byte stands in is another now.
        } else if (p.code == ProblemCode::SPACE || p.code == ProblemCode::CONTROL ||
                   p.code == ProblemCode::HIGH_BYTE) {
          EXPECT_EQ(p.line, 3u);
          const ProblemCode expected = odd == ' ' ? ProblemCode::SPACE
                                       : static_cast<unsigned char>(odd) > 0x7f
                                           ? ProblemCode::HIGH_BYTE
                                           : ProblemCode::CONTROL;
          EXPECT_EQ(p.code, expected);
          EXPECT_NE(p.text.find("at column " + std::to_string(odd_at + 1)), std::string::npos)
              << p.text;
          odd_seen = true;
        } else if (p.code == ProblemCode::LINE_END) {
          EXPECT_TRUE(lf_alone);
          EXPECT_EQ(p.line, 3u);
        } else if (p.code != ProblemCode::CRC) {
          ADD_FAILURE() << p.line << ": " << problem_class(p.code).name << ": " << p.text;
        }
      }
      EXPECT_TRUE(note || odd_in_unknown);
      EXPECT_TRUE(odd_seen);
    }
  }
}

}  // namespace

}  // namespace zelt
