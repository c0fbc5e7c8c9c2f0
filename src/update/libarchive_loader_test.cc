// libarchive loaded at run time: the loader, the binding of its calls, and
// an archived week on a system without the library.
#include "update/libarchive_loader.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_test_support.h"
#include "base/pass_files.h"
#include "platform/shared_library.h"
#include "testing/stored_zip.h"
#include "testing/test_run.h"
#include "update/archived_nodediff.h"
#include "update/resolve.h"

namespace zelt {

namespace {

using archive_test::CountingSink;

// Every test of this binary that reads a ZIP, LHA, RAR or 7z archive reads
// it through the system's libarchive, as zelt does; set before main().
[[maybe_unused]] const bool kSystemLibarchive = (use_system_libarchive(), true);

const LibarchiveCalls* no_libarchive(std::string& why) {
  why = "libarchive.so.13: cannot open shared object file: No such file or directory";
  return nullptr;
}

// Sets a source for one test and puts the system's back behind it.
class LibarchiveSourceScope {
 public:
  explicit LibarchiveSourceScope(LibarchiveSource source) { set_libarchive_source(source); }
  ~LibarchiveSourceScope() { use_system_libarchive(); }
};

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(SharedLibrary, AMissingLibraryGivesTheLoadersReason) {
  std::string why;
  EXPECT_EQ(load_shared_library("libzelt-no-such-library.so.7", why), nullptr);
  EXPECT_NE(why.find("libzelt-no-such-library.so.7"), std::string::npos) << why;
}

TEST(LibarchiveLoader, LoadsOnceAndFindsEveryCall) {
  std::string why;
  const LibarchiveCalls* first = load_system_libarchive(why);
  ASSERT_NE(first, nullptr) << why;
  EXPECT_EQ(load_system_libarchive(why), first);
  // The table holds the library's own functions: a reader it makes is real.
  struct archive* a = first->read_new();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(first->support_zip(a), ARCHIVE_OK);
  first->read_free(a);
}

TEST(LibarchiveLoader, ALibraryWithoutOneOfTheCallsIsRefusedNamingIt) {
  // A library that lacks one name, each in turn: the binding fails and says
  // which; with none lacking it succeeds.
  std::string why;
  const LibarchiveCalls* real = load_system_libarchive(why);
  ASSERT_NE(real, nullptr) << why;
  std::unique_ptr<SharedLibrary> library = load_shared_library(kLibarchiveSoname, why);
  ASSERT_NE(library, nullptr) << why;
  struct Lookup {
    SharedLibrary* library;
    std::string absent;
    std::vector<std::string> asked;
  };
  const SymbolLookup lookup = [](void* context, const char* name) -> void* {
    Lookup& l = *static_cast<Lookup*>(context);
    l.asked.push_back(name);
    return l.absent == name ? nullptr : l.library->symbol(name);
  };
  Lookup all{library.get(), "", {}};
  LibarchiveCalls calls{};
  std::string missing;
  ASSERT_TRUE(bind_libarchive(lookup, &all, calls, missing));
  EXPECT_EQ(calls.read_new, real->read_new);
  EXPECT_EQ(calls.entry_is_encrypted, real->entry_is_encrypted);
  EXPECT_EQ(all.asked.size(), sizeof(LibarchiveCalls) / sizeof(void*));
  for (const std::string& name : all.asked) {
    SCOPED_TRACE(name);
    Lookup one{library.get(), name, {}};
    missing.clear();
    EXPECT_FALSE(bind_libarchive(lookup, &one, calls, missing));
    EXPECT_EQ(missing, name);
  }
}

TEST(LibarchiveLoader, WithoutTheLibraryZipIsNoLibraryAndArcIsStillRead) {
  LibarchiveSourceScope scope(no_libarchive);
  const std::string zip = stored_zip({{"NODEDIFF.352", "x\r\n"}});
  NodediffInArchive found =
      find_nodediff_in_archive(bytes_of(zip), "NODEDIFF", "Z52", archive_test::heap());
  EXPECT_EQ(found.error.code, ArchiveErrorCode::NO_LIBRARY);
  EXPECT_NE(found.error.message.find("libarchive.so.13"), std::string::npos);
  // ARC is read by the program's own decoder.
  const archive_test::Bytes arc = archive_test::fixture("arc/m2_stored.arc");
  ASSERT_FALSE(arc.empty());
  ArchiveListing listing;
  const ArchiveError e = list_archive(arc, listing);
  EXPECT_TRUE(e.ok()) << e.message;
  EXPECT_EQ(listing.format, ArchiveFormat::ARC);
  CountingSink sink;
  ASSERT_FALSE(listing.members.empty());
  EXPECT_TRUE(
      extract_member(arc, ArchiveFormat::ARC, listing.members[0], sink, archive_test::heap()).ok());
  EXPECT_GT(sink.received, 0u);
}

TEST(LibarchiveLoader, AnArchivedWeekWithoutTheLibraryIsPassedOverWithABox) {
  const std::string zip = stored_zip({{"NODEDIFF.352", "x\r\n"}});
  {
    LibarchiveSourceScope scope(no_libarchive);
    TestRun t({.stream_buffers = true});
    t.disk.add("NODELIST.345", "x\r\n");
    t.disk.add("NODEDIFF.Z52", zip);
    PassFiles files;
    EXPECT_EQ(exit_code_of([&] { begin_pass(t.run, 1, files); }), EXIT_NO_NODEDIFF);
    EXPECT_EQ(t.screens.calls_starting("error_box"),
              (std::vector<std::string>{"error_box Archive library missing, archive passed over",
                                        "error_box Unable to locate a valid NodeDiff!"}));
    ASSERT_FALSE(t.screens.error_details.empty());
    EXPECT_EQ(t.screens.error_details[0],
              "NODEDIFF.Z52: libarchive.so.13: cannot open shared object file: No such file or "
              "directory");
  }
  // With the library (the scope has put it back) the same archive is this
  // week's nodediff.
  TestRun t({.stream_buffers = true});
  t.disk.add("NODELIST.345", "x\r\n");
  t.disk.add("NODEDIFF.Z52", zip);
  PassFiles files;
  ASSERT_TRUE(begin_pass(t.run, 1, files));
  EXPECT_EQ(files.new_day, 352);
  EXPECT_TRUE(t.screens.calls_starting("error_box").empty());
}

// The plan and a step read a member through one pipeline: a step whose
// archive the plan did not keep tells the missing library in the same box,
// and its reason is the same.
TEST(LibarchiveLoader, AStepWithoutTheLibraryTellsItAsThePlanDoes) {
  LibarchiveSourceScope scope(no_libarchive);
  TestRun t({.stream_buffers = true});
  t.disk.add("NODEDIFF.Z52", stored_zip({{"NODEDIFF.352", "x\r\n"}}));
  PassFiles files;
  files.input_path = "NODEDIFF.Z52";
  files.input_archived = true;
  files.new_day = 352;
  std::string why;
  EXPECT_EQ(unpack_member(t.run, files, &why), nullptr);
  const std::string detail =
      "NODEDIFF.Z52: libarchive.so.13: cannot open shared object file: No such file or directory";
  EXPECT_EQ(why, detail);
  EXPECT_EQ(t.screens.calls_starting("error_box"),
            std::vector<std::string>{"error_box Archive library missing, archive passed over"});
  EXPECT_EQ(t.screens.error_details, std::vector<std::string>{detail});
  EXPECT_EQ(t.disk.open_handles, 0);
}

}  // namespace

}  // namespace zelt
