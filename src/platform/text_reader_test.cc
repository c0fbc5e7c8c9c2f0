#include "platform/text_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/memory_disk.h"

namespace {

std::vector<std::string> read_all(const std::string& bytes, std::size_t buffer_size) {
  MemoryDisk disk;
  disk.add("IN", bytes);
  std::unique_ptr<FileHandle> file = disk.open_existing("IN");
  TextReader reader(*file);
  std::vector<char> buffer(buffer_size);
  reader.set_buffer(buffer.data(), buffer.size());
  std::vector<std::string> lines;
  std::string line;
  while (reader.read_line(line)) lines.push_back(line);
  return lines;
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(TextReader, ReadsLinesAsDosTextMode) {
  const std::vector<ReadCase> cases = {
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"bare lf", "a\nb\n", {"a", "b"}},
      {"no final lf", "a\nb", {"a", "b"}},
      {"cr inside a line dropped", "a\rb\r\r\n", {"ab"}},
      {"ctrl-z ends the file",
       "a\r\nb\x1a"
       "c\nd\n",
       {"a", "b"}},
      {"ctrl-z at a line start",
       "a\n\x1a"
       "b\n",
       {"a"}},
      {"empty lines kept", "\n\r\n\n", {"", "", ""}},
      {"empty file", "", {}},
      {"lone cr is no line", "\r", {}},
      {"nul bytes are text", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const ReadCase& c : cases) {
    for (std::size_t size : {1u, 2u, 3u, 7u, 32767u}) {
      EXPECT_EQ(read_all(c.bytes, size), c.lines) << c.name << " buffer " << size;
    }
  }
}

TEST(TextReader, ReadsLinesLongerThanItsBuffer) {
  std::string longline(100000, 'x');
  EXPECT_EQ(read_all(longline + "\r\nnext\r\n", 16), (std::vector<std::string>{longline, "next"}));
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
