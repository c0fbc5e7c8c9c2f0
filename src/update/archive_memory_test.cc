// The archive reader under failing memory: every allocation it makes comes
// from the resource handed in, so failing the n-th one for every n until a
// reading completes reaches each of its out-of-memory paths.  Each attempt
// must end in OUT_OF_MEMORY (never a crash, another error or other bytes)
// and give back every block it took; the one that completes gives the
// member byte for byte.  libarchive's own allocations fail inside it, where
// it says ENOMEM: that too must be OUT_OF_MEMORY.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_test_support.h"
#include "archive/libarchive_calls.h"
#include "base/messages.h"
#include "base/pass_files.h"
#include "platform/memory.h"
#include "platform/shared_library.h"
#include "testing/failing_allocator.h"
#include "testing/stored_zip.h"
#include "testing/test_run.h"
#include "update/archived_nodediff.h"
#include "update/libarchive_loader.h"

namespace zelt {

namespace {

using archive_test::Bytes;
using archive_test::fixture;

// The ZIP, LHA and 7z fixtures are read through the system's libarchive.
const bool kSystemLibarchive = (use_system_libarchive(), true);

// An archive fixture, the extension it is named with, and its member's bytes.
struct Fixture {
  const char* file;
  const char* extension;
  const char* plain;
};

const Fixture kFixtures[] = {
    {"arc/m1_old_stored.arc", "A52", "plain/runs.352"},
    {"arc/m2_stored.arc", "A52", "plain/skewed.352"},
    {"arc/m3_packed.arc", "A52", "plain/runs.352"},
    {"arc/m4_squeezed.arc", "A52", "plain/skewed.352"},
    {"arc/m5_crunched_old.arc", "A52", "plain/text.352"},
    {"arc/m6_crunched_old_rle.arc", "A52", "plain/text.352"},
    {"arc/m7_crunched_new_hash.arc", "A52", "plain/text.352"},
    {"arc/m8_crunched.arc", "A52", "plain/text.352"},
    {"arc/m9_squashed.arc", "A52", "plain/text.352"},
    {"other/stored.zip", "Z52", "plain/skewed.352"},
    {"other/deflated.zip", "Z52", "plain/text.352"},
    {"other/lh0.lzh", "L52", "plain/skewed.352"},
    {"other/lh5.lzh", "L52", "plain/text.352"},
    {"other/lh6.lzh", "L52", "plain/text.352"},
    {"other/lh7.lzh", "L52", "plain/text.352"},
    {"other/copy.7z", "752", "plain/skewed.352"},
    {"other/lzma2.7z", "752", "plain/text.352"},
};

using Failing = FailingAllocator::Failing;

// One reading of an archive as a pass reads it (chosen, then unpacked) with
// allocation `fail_at` failing, and every later one too or that one alone.
struct Attempt {
  ArchiveErrorCode code = ArchiveErrorCode::NONE;
  std::string message;
  Bytes member;         // the unpacked bytes, when the reading completed
  int allocations = 0;  // asked of the allocator, failed ones included
  int live_blocks = 0;  // not given back once the reading is over
};

Attempt read_failing_at(const Bytes& archive, std::string_view extension, int fail_at,
                        Failing failing = Failing::FROM_THEN_ON) {
  FailingAllocator memory(fail_at, failing);
  Attempt a;
  {
    std::pmr::memory_resource& resource = memory.resource();
    const NodediffInArchive found =
        find_nodediff_in_archive(archive, "NODEDIFF", extension, resource);
    ArchiveError e = found.error;
    if (e.ok()) {
      ByteBuffer bytes(&resource);
      BufferSink sink(bytes);
      e = extract_member(archive, found.format, found.member, sink, resource);
      if (e.ok()) a.member.assign(bytes.begin(), bytes.end());
    }
    a.code = e.code;
    a.message = e.message;
  }
  a.allocations = memory.allocations();
  a.live_blocks = memory.live_blocks();
  return a;
}

// No reading of these archives takes anywhere near so many allocations.
constexpr int kMostAllocations = 500;

// Memory used up (every allocation from the n-th on fails) and one request
// that cannot be met (the n-th alone fails): either way the reading ends in
// OUT_OF_MEMORY, never goes on as if the allocation had been made.
TEST(ArchiveMemory, EveryAllocationOfEveryFormatFailsCleanly) {
  for (const Failing failing : {Failing::FROM_THEN_ON, Failing::ONCE})
    for (const Fixture& f : kFixtures) {
      SCOPED_TRACE(std::string(f.file) + (failing == Failing::ONCE ? ", one failing" : ""));
      const Bytes archive = fixture(f.file);
      const Bytes plain = fixture(f.plain);
      ASSERT_FALSE(archive.empty());
      ASSERT_FALSE(plain.empty());
      int completed_at = 0;
      for (int n = 1; n <= kMostAllocations && completed_at == 0; ++n) {
        const Attempt a = read_failing_at(archive, f.extension, n, failing);
        EXPECT_EQ(a.live_blocks, 0) << "allocation " << n << " failed";
        if (a.code == ArchiveErrorCode::NONE) {
          completed_at = n;
          EXPECT_TRUE(a.member == plain);
        } else {
          ASSERT_EQ(a.code, ArchiveErrorCode::OUT_OF_MEMORY)
              << "allocation " << n << " failed: " << a.message;
          EXPECT_FALSE(a.message.empty());
        }
      }
      // The reading completed, and only after its allocations had been made
      // to fail one by one: the reader takes its memory from the resource.
      EXPECT_GT(completed_at, 1);
    }
}

TEST(ArchiveMemory, ArjIsRefusedWithoutTakingMemory) {
  const Attempt a = read_failing_at(fixture("other/text.arj"), "J52", 1);
  EXPECT_EQ(a.code, ArchiveErrorCode::UNSUPPORTED);
  EXPECT_EQ(a.allocations, 0);
}

// A member unpacked afresh for its step (one the pass's plan did not keep),
// through the run's allocator: every allocation that fails ends the run with
// exit 3 and the box naming the archive, every block given back.
TEST(ArchiveMemory, AMemberUnpackedForItsStepEndsTheRunWhenMemoryRunsOut) {
  const std::string zip = stored_zip({{"NODEDIFF.352", "a nodediff\r\n"}});
  int completed_at = 0;
  for (int n = 1; n <= kMostAllocations && completed_at == 0; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " and later fail");
    TestRun t({.fail_allocation_at = n});
    t.disk.add("NODEDIFF.Z52", zip);
    PassFiles files;
    files.input_path = "NODEDIFF.Z52";
    files.input_archived = true;
    files.new_day = 352;
    std::string why;
    std::shared_ptr<const ByteBuffer> member;
    const std::optional<int> code =
        exit_code_of([&] { member = unpack_member(t.run, files, &why); });
    if (!code) {
      completed_at = n;
      ASSERT_NE(member, nullptr) << why;
      EXPECT_EQ(std::string(member->begin(), member->end()), "a nodediff\r\n");
      member.reset();
    } else {
      EXPECT_EQ(*code, EXIT_NO_MEMORY);
      EXPECT_EQ(t.screens.calls_starting("error_box"),
                std::vector<std::string>{std::string("error_box ") + kMemoryAllocationError});
      ASSERT_EQ(t.screens.error_details.size(), 1u);
      EXPECT_EQ(t.screens.error_details[0].rfind("NODEDIFF.Z52: ", 0), 0u)
          << t.screens.error_details[0];
    }
    EXPECT_EQ(t.memory.live_blocks(), 0);
    EXPECT_EQ(t.disk.open_handles, 0);
  }
  EXPECT_GT(completed_at, 1);
}

// --- libarchive's own memory ------------------------------------------------

// The real calls with one of them made to fail as libarchive fails when its
// own malloc returns null: the error set with ENOMEM, ARCHIVE_FATAL.
struct Injected {
  LibarchiveCalls calls{};
  void (*set_error)(struct archive*, int, const char*, ...) = nullptr;
  int error_number = ENOMEM;
};
Injected injected;

int failing_next_header(struct archive* a, struct archive_entry**) {
  injected.set_error(a, injected.error_number, "Can't allocate data for the test");
  return ARCHIVE_FATAL;
}

int failing_read_data_block(struct archive* a, const void**, size_t*, la_int64_t*) {
  injected.set_error(a, injected.error_number, "Can't allocate data for the test");
  return ARCHIVE_FATAL;
}

const LibarchiveCalls* injected_source(std::string&) { return &injected.calls; }

TEST(ArchiveMemory, LibarchivesOwnMemoryRunningOutIsOutOfMemory) {
  std::string why;
  const LibarchiveCalls* real = load_system_libarchive(why);
  ASSERT_NE(real, nullptr) << why;
  std::unique_ptr<SharedLibrary> library = load_shared_library(kLibarchiveSoname, why);
  ASSERT_NE(library, nullptr) << why;
  injected.set_error = reinterpret_cast<void (*)(struct archive*, int, const char*, ...)>(
      library->symbol("archive_set_error"));
  ASSERT_NE(injected.set_error, nullptr);

  const std::string zip = stored_zip({{"NODEDIFF.352", "a nodediff\r\n"}});
  const Bytes archive(zip.begin(), zip.end());
  struct Case {
    const char* what;
    bool in_listing;   // the listing fails, else the unpacking
    int error_number;  // libarchive's: EILSEQ a bad format, -1 any other failure
    ArchiveErrorCode code;
  } cases[] = {
      {"the listing, ENOMEM", true, ENOMEM, ArchiveErrorCode::OUT_OF_MEMORY},
      {"the unpacking, ENOMEM", false, ENOMEM, ArchiveErrorCode::OUT_OF_MEMORY},
      {"the listing, a broken header", true, EILSEQ, ArchiveErrorCode::DAMAGED},
      {"the unpacking, broken data", false, -1, ArchiveErrorCode::DAMAGED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    injected.calls = *real;
    injected.error_number = c.error_number;
    if (c.in_listing) {
      injected.calls.next_header = failing_next_header;
    } else {
      injected.calls.read_data_block = failing_read_data_block;
    }
    set_libarchive_source(injected_source);
    FailingAllocator memory(0);
    {
      const NodediffInArchive found =
          find_nodediff_in_archive(archive, "NODEDIFF", "Z52", memory.resource());
      ArchiveError e = found.error;
      if (e.ok()) {
        ByteBuffer bytes(&memory.resource());
        BufferSink sink(bytes);
        e = extract_member(archive, found.format, found.member, sink, memory.resource());
      }
      EXPECT_EQ(e.code, c.code) << e.message;
      EXPECT_NE(e.message.find("Can't allocate data for the test"), std::string::npos);
    }
    EXPECT_EQ(memory.live_blocks(), 0);
    use_system_libarchive();
  }
}

}  // namespace

}  // namespace zelt
