#include "platform/text_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testing/memory_disk.h"
#include "testing/text_model.h"

namespace zelt {

namespace {

enum class Read { COPY, VIEW };

// The lines of `bytes`, and for each a '1' when it ended in a line feed and a
// '0' when the end of the file or a Ctrl-Z cut it off; read with read_line
// (COPY) or read_line_view (VIEW).
std::vector<std::string> read_all(const std::string& bytes, std::size_t buffer_size,
                                  std::string* feeds = nullptr, Read how = Read::COPY) {
  MemoryDisk disk;
  disk.add("IN", bytes);
  std::unique_ptr<FileHandle> file = disk.open_existing("IN");
  TextReader reader(*file);
  std::vector<char> buffer(buffer_size);
  reader.set_buffer(buffer.data(), buffer.size());
  std::vector<std::string> lines;
  std::string line;
  std::string_view view;
  while (how == Read::COPY ? reader.read_line(line) : reader.read_line_view(line, view)) {
    lines.emplace_back(how == Read::COPY ? std::string_view(line) : view);
    if (feeds) *feeds += reader.line_had_line_feed() ? '1' : '0';
  }
  return lines;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
  std::string feeds;
};

TEST(TextReader, ReadsLinesAsDosTextMode) {
  const std::vector<ReadCase> cases = {
      {"crlf", "a\r\nb\r\n", {"a", "b"}, "11"},
      {"bare lf", "a\nb\n", {"a", "b"}, "11"},
      {"no final lf", "a\nb", {"a", "b"}, "10"},
      {"cr inside a line dropped", "a\rb\r\r\n", {"ab"}, "1"},
      {"ctrl-z ends the file",
       "a\r\nb\x1a"
       "c\nd\n",
       {"a", "b"},
       "10"},
      {"ctrl-z at a line start",
       "a\n\x1a"
       "b\n",
       {"a"},
       "1"},
      {"empty lines kept", "\n\r\n\n", {"", "", ""}, "111"},
      {"empty file", "", {}, ""},
      {"lone cr is no line", "\r", {}, ""},
      {"nul bytes are text", std::string("a\0b\n", 4), {std::string("a\0b", 3)}, "1"},
  };
  for (const ReadCase& c : cases) {
    for (std::size_t size : {1u, 2u, 3u, 7u, 32767u}) {
      for (Read how : {Read::COPY, Read::VIEW}) {
        std::string feeds;
        const char* mode = how == Read::COPY ? " copied" : " viewed";
        EXPECT_EQ(read_all(c.bytes, size, &feeds, how), c.lines)
            << c.name << " buffer " << size << mode;
        EXPECT_EQ(feeds, c.feeds) << c.name << " buffer " << size << mode;
      }
    }
  }
}

TEST(TextReader, AgreesWithByteByByteTextModeOnRandomFiles) {
  // Files made mostly of the bytes the reader looks for, so that line ends,
  // CRs and Ctrl-Z fall on every place of a buffer, several to a buffer.
  std::mt19937 random(1222);
  const char alphabet[] = {'a', 'b', '\r', '\n', '\x1a', '\0', '\xff'};
  const unsigned weights[] = {6, 2, 3, 4, 1, 1, 1};
  std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
  for (int trial = 0; trial < 400; ++trial) {
    std::string bytes(random() % 200, ' ');
    for (char& c : bytes) c = alphabet[pick(random)];
    const std::vector<std::string> expected = model_text_lines(bytes);
    for (std::size_t size : {1u, 2u, 3u, 5u, 16u, 64u, 32767u}) {
      ASSERT_EQ(read_all(bytes, size), expected) << "trial " << trial << " buffer " << size;
      ASSERT_EQ(read_all(bytes, size, nullptr, Read::VIEW), expected)
          << "trial " << trial << " buffer " << size << " viewed";
    }
  }
}

TEST(TextReader, ReadFailureAfterSomeLinesKeepsThemAndEndsTheStream) {
  // A 7-byte buffer: the first read holds "one\r\ntw", the second fails.
  MemoryDisk disk;
  disk.add("IN", "one\r\ntwo\r\nthree\r\n").reads_before_failure = 1;
  std::unique_ptr<FileHandle> file = disk.open_existing("IN");
  TextReader reader(*file);
  char buffer[7];
  reader.set_buffer(buffer, sizeof buffer);
  std::string line;
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ(line, "one");
  EXPECT_FALSE(reader.failed());
  // The piece before the failure is what the stream had: the last line.
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ(line, "tw");
  EXPECT_TRUE(reader.failed());
  EXPECT_FALSE(reader.read_line(line));
}

TEST(TextReader, AViewedLineOfTheBufferIsNotCopied) {
  // "a\r\n" and "b\n" lie whole in the buffer: their views point into it and
  // the scratch string is left alone; "c\rd" has a CR inside and comes
  // through the scratch string.
  MemoryDisk disk;
  disk.add("IN", "a\r\nb\nc\rd\n");
  std::unique_ptr<FileHandle> file = disk.open_existing("IN");
  TextReader reader(*file);
  char buffer[64];
  reader.set_buffer(buffer, sizeof buffer);
  std::string scratch = "untouched";
  std::string_view line;
  for (const char* expected : {"a", "b"}) {
    ASSERT_TRUE(reader.read_line_view(scratch, line));
    EXPECT_EQ(line, expected);
    EXPECT_TRUE(line.data() >= buffer && line.data() < buffer + sizeof buffer);
    EXPECT_EQ(scratch, "untouched");
  }
  ASSERT_TRUE(reader.read_line_view(scratch, line));
  EXPECT_EQ(line, "cd");
  EXPECT_EQ(line.data(), scratch.data());
  EXPECT_FALSE(reader.read_line_view(scratch, line));
}

TEST(TextReader, ReadsLinesLongerThanItsBuffer) {
  std::string longline(100000, 'x');
  EXPECT_EQ(read_all(longline + "\r\nnext\r\n", 16), (std::vector<std::string>{longline, "next"}));
}

TEST(TextReader, ABoundedReadKeepsTheStartOfALineAndReadsOnPastTheRest) {
  // Each line read with keep = 4: its first four bytes (CRs dropped, as
  // always), whether bytes were dropped, and the next line whole after it,
  // whatever the buffer's size.
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    std::string cut;  // per line: '1' when it was longer than kept
  };
  const std::vector<Case> cases = {
      {"shorter and exactly as long", "ab\r\nabcd\r\n", {"ab", "abcd"}, "00"},
      {"longer, then a short line", "abcdefgh\r\nxy\n", {"abcd", "xy"}, "10"},
      {"CRs are no bytes kept", "a\rb\rc\rd\r\n", {"abcd"}, "0"},
      {"a long last line without a line feed", "abcdefgh", {"abcd"}, "1"},
      {"cut short before a Ctrl-Z",
       "abcdef\x1a"
       "zz\n",
       {"abcd"},
       "1"},
      {"a line of 100 000 bytes", std::string(100000, 'x') + "\nend\n", {"xxxx", "end"}, "10"},
  };
  for (const Case& c : cases) {
    for (std::size_t size : {1u, 3u, 7u, 32767u}) {
      MemoryDisk disk;
      disk.add("IN", c.bytes);
      std::unique_ptr<FileHandle> file = disk.open_existing("IN");
      TextReader reader(*file);
      std::vector<char> buffer(size);
      reader.set_buffer(buffer.data(), buffer.size());
      std::vector<std::string> lines;
      std::string cut;
      std::string line;
      while (reader.read_line(line, 4)) {
        lines.push_back(line);
        cut += reader.line_cut_short() ? '1' : '0';
      }
      EXPECT_EQ(lines, c.lines) << c.name << " buffer " << size;
      EXPECT_EQ(cut, c.cut) << c.name << " buffer " << size;
    }
  }
}

TEST(TextReader, RewindStartsOverAfterCtrlZ) {
  MemoryDisk disk;
  disk.add("IN",
           "first\r\n\x1a"
           "hidden\r\n");
  std::unique_ptr<FileHandle> file = disk.open_existing("IN");
  TextReader reader(*file);
  std::string line;
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ(line, "first");
  EXPECT_FALSE(reader.read_line(line));
  ASSERT_TRUE(reader.rewind());
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ(line, "first");
}

TEST(TextReader, ReadFailureEndsTheStreamAndIsReported) {
  MemoryDisk disk;
  disk.add("IN", "a\nb\n").reads_before_failure = 0;
  std::unique_ptr<FileHandle> file = disk.open_existing("IN");
  TextReader reader(*file);
  std::string line;
  EXPECT_FALSE(reader.read_line(line));
  EXPECT_TRUE(reader.failed());
}

}  // namespace

}  // namespace zelt
