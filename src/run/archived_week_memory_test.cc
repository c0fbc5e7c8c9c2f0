// Whole runs over archived weeks with the n-th allocation failing (and every
// later one too, or that one alone), for every n until the run completes: the stream buffers, the
// archive file read whole, the listing, the decoder's tables, the unpacked
// member, the CRC check's buffer.  Each failing run ends with exit 3 and the
// box "MEMORY ALLOCATION ERROR", gives back every block, leaves no file open
// or unfinished, erases nothing (even with /K) and leaves under the new name
// nothing or the whole list; the run that completes makes the list byte for
// byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/arc_crc16.h"
#include "base/messages.h"
#include "run/driver.h"
#include "run/pass_steps.h"
#include "testing/stored_zip.h"
#include "testing/test_run.h"

namespace zelt {

namespace {

std::string example(const std::string& name) {
  std::ifstream in(std::string(ZELT_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put16(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// An ARC archive of one member stored as it is (method 2).
std::string stored_arc(const std::string& name, const std::string& data) {
  std::string a = "\x1A\x02";
  std::string padded = name;
  padded.resize(13, '\0');
  a += padded;
  put32(a, static_cast<std::uint32_t>(data.size()));
  put16(a, 0);  // date
  put16(a, 0);  // time
  put16(a, arc_crc16(0, reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
  put32(a, static_cast<std::uint32_t>(data.size()));
  a += data;
  a += std::string("\x1A\x00", 2);
  return a;
}

struct File {
  std::string name, data;
};

struct Case {
  const char* what;
  std::vector<File> files;
  const char* archive;  // the archive file, which a failing run must name
};

// More allocations than any of these runs makes.
constexpr int kMostAllocations = 200;

TEST(ArchivedWeekMemory, EveryAllocationThatFailsEndsTheRunCleanly) {
  const std::string previous = example("NODELIST.345");
  const std::string nodediff = example("NODEDIFF.352");
  const std::string expected = example("expected/NODELIST.352");
  ASSERT_FALSE(previous.empty());
  ASSERT_FALSE(nodediff.empty());
  ASSERT_FALSE(expected.empty());
  const Case cases[] = {
      {"a zipped nodediff",
       {{"NODELIST.345", previous}, {"NODEDIFF.Z52", stored_zip({{"NODEDIFF.352", nodediff}})}},
       "NODEDIFF.Z52"},
      {"an ARC nodediff",
       {{"NODELIST.345", previous}, {"NODEDIFF.A52", stored_arc("NODEDIFF.352", nodediff)}},
       "NODEDIFF.A52"},
      {"a zipped full list",
       {{"NODELIST.Z52", stored_zip({{"NODELIST.352", expected}})}},
       "NODELIST.Z52"},
  };
  using Failing = FailingAllocator::Failing;
  for (const Failing failing : {Failing::FROM_THEN_ON, Failing::ONCE})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (failing == Failing::ONCE ? ", one failing" : ""));
      int completed_at = 0;
      int naming_the_archive = 0;  // failing runs whose box names the archive
      for (int n = 1; n <= kMostAllocations && completed_at == 0; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " and later fail");
        TestRun t({.fail_allocation_at = n, .failing = failing});
        t.clock.now = {2026, 12, 18, 12, 0, 0};
        t.run.options.verify_crc = 1;
        t.run.options.ctrl_z = 1;
        t.run.options.erase_old = 1;
        for (const File& f : c.files) t.disk.add(f.name, f.data);
        const PassSteps steps;
        const std::optional<int> code =
            exit_code_of([&] { run_zelt(t.run, CommandLineEnd::READ_ALL, steps); });
        EXPECT_EQ(t.memory.live_blocks(), 0);
        EXPECT_EQ(t.disk.open_handles, 0);
        EXPECT_EQ(t.disk.uncommitted_files, 0);
        const MemoryDisk::Entry* made = t.disk.find("NODELIST.352");
        if (code == EXIT_OK) {
          completed_at = n;
          ASSERT_NE(made, nullptr);
          EXPECT_TRUE(made->data == expected);
          continue;
        }
        ASSERT_EQ(code, EXIT_NO_MEMORY);
        const std::vector<std::string> boxes = t.screens.calls_starting("error_box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], std::string("error_box ") + kMemoryAllocationError);
        ASSERT_EQ(t.screens.error_details.size(), 1u);
        if (t.screens.error_details[0].find(c.archive) != std::string::npos) ++naming_the_archive;
        // Nothing erased, the inputs as they were, and under the new name
        // nothing or the whole list (made before its check could start).
        EXPECT_TRUE(t.disk.removed.empty());
        for (const File& f : c.files) {
          const MemoryDisk::Entry* input = t.disk.find(f.name);
          ASSERT_NE(input, nullptr) << f.name;
          EXPECT_TRUE(input->data == f.data) << f.name;
        }
        if (made != nullptr) {
          EXPECT_TRUE(made->data == expected);
        }
      }
      EXPECT_GT(completed_at, 0);
      // The archive path itself ran out of memory, not only the buffers
      // around it.
      EXPECT_GT(naming_the_archive, 0);
    }
}

}  // namespace

}  // namespace zelt
