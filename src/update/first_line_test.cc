// The first-line rule as /Q and the pass's plan apply it: how two first
// lines compare, and how a line is read for it.
#include "update/first_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/memory_file.h"

namespace zelt {

namespace {

// The first line of `bytes` as the rule reads it, keeping `keep` bytes.
FirstLine first_of(const std::string& bytes, std::size_t keep = kLongestLineKept) {
  MemoryFile file(std::make_shared<const ByteBuffer>(bytes.begin(), bytes.end()));
  TextReader reader(file);
  FirstLine line;
  next_line(reader, line, keep);
  return line;
}

TEST(FirstLine, TwoFilesBelongTogetherByTheirFirstLines) {
  struct Case {
    const char* name;
    std::string a, b;
    bool same;
  };
  const std::string header = ";A Nodelist for Friday, May 3, 1994 -- Day number 123 : 54321";
  std::string digit = header;
  digit[digit.find("123")] = '2';
  const std::vector<Case> cases = {
      {"the same line", header + "\r\nx\r\n", header + "\r\nD1\r\n", true},
      {"letters a-z case-blind", ";a nodelist\r\n", ";A NODELIST\r\n", true},
      {"a bare LF as CR LF", header + "\n", header + "\r\n", true},
      {"one digit differs", header + "\r\n", digit + "\r\n", false},
      {"accented letters are not folded", "\xc3\xa9\r\n", "\xc3\x89\r\n", false},
      {"no line against an empty line", "", "\r\nL1\r\n", false},
      {"no line against no line", "", "\x1a", true},
      {"a line that ends the file without its line feed", header, header + "\r\n", false},
      {"the same, cut off by a Ctrl-Z", header + "\x1a", header + "\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FirstLine a = first_of(c.a);
    const FirstLine b = first_of(c.b);
    EXPECT_TRUE(comparable(a, b));
    EXPECT_EQ(same_first_line(a, b), c.same);
    EXPECT_EQ(same_first_line(b, a), c.same);
  }
}

// A line longer than it is read with keeps its start only: two such lines
// cannot be told apart, so they are not comparable, while a line read whole
// is compared to its last byte.
TEST(FirstLine, ALineCutShortIsNotComparable) {
  const std::string start(kLongestLineKept, 'x');
  const FirstLine a = first_of(start + "a\r\n");
  const FirstLine b = first_of(start + "b\r\n");
  EXPECT_FALSE(a.whole);
  EXPECT_EQ(a.text, start);
  EXPECT_TRUE(a.line_feed);
  EXPECT_FALSE(comparable(a, b));
  EXPECT_FALSE(comparable(a, first_of("x\r\n")));
  const FirstLine whole_a = first_of(start + "a\r\n", std::string::npos);
  const FirstLine whole_b = first_of(start + "b\r\n", std::string::npos);
  ASSERT_TRUE(comparable(whole_a, whole_b));
  EXPECT_FALSE(same_first_line(whole_a, whole_b));
  EXPECT_TRUE(same_first_line(whole_a, first_of(start + "A\n", std::string::npos)));
}

// The lines after the first are read the same way; the end of the file and
// a read that fails are no line.
TEST(FirstLine, NextLineReadsOnToTheEnd) {
  const std::string text = "one\r\ntwo";
  MemoryFile input(std::make_shared<const ByteBuffer>(text.begin(), text.end()));
  TextReader reader(input);
  FirstLine line;
  ASSERT_TRUE(next_line(reader, line));
  EXPECT_EQ(line.text, "one");
  EXPECT_TRUE(line.line_feed);
  ASSERT_TRUE(next_line(reader, line));
  EXPECT_EQ(line.text, "two");
  EXPECT_FALSE(line.line_feed);
  EXPECT_FALSE(next_line(reader, line));
  EXPECT_FALSE(line.has_line);
  EXPECT_FALSE(reader.failed());
  // A read that fails is no line either, and the reader says so.
  ASSERT_TRUE(reader.rewind());
  input.close();
  EXPECT_FALSE(next_line(reader, line));
  EXPECT_FALSE(line.has_line);
  EXPECT_TRUE(reader.failed());
}

}  // namespace

}  // namespace zelt
