// The verification over real files: the POSIX file system in a scratch
// directory, and the real nodelists of the shared test data when present.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crc/verify.h"
#include "testing/posix_support.h"
#include "testing/reference_crc.h"
#include "testing/test_run.h"

namespace zelt {

namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A scratch directory and runs whose file system is the real one.
class FileRig {
 public:
  fs::path path(const std::string& name) const { return dir_ / name; }

  std::optional<int> verify(const fs::path& path) {
    TestRun t({.files = files_.get()});
    t.run.options.ctrl_z = ctrl_z;
    std::optional<int> ended = exit_code_of([&] { verify_new_nodelist(t.run, path.string()); });
    calls = t.screens.calls;
    return ended;
  }

  std::uint8_t ctrl_z = 0;
  std::vector<std::string> calls;

 private:
  ScratchDir scratch_;
  fs::path dir_ = scratch_.path();
  std::unique_ptr<FileSystem> files_ = make_posix_file_system();
};

// The line that marks a nodelist whose CRC is wrong.
const std::string kMarker = ";A This NODELIST file has an improper CRC!";

const std::string kBody = ";S Test\r\n,1,Node_One,Somewhere,A_Sysop,-Unpublished-,300,IBN\r\n";

std::string header_for(unsigned value) {
  char line[80];
  std::snprintf(line, sizeof line, ";A Test Nodelist -- Day number 002 : %05u\r\n", value);
  return line;
}

TEST(VerifyFiles, MatchLeavesTheFileAsItWas) {
  FileRig rig;
  const std::string bytes = header_for(reference_crc(kBody)) + kBody + "\x1a";
  write_bytes(rig.path("NODELIST.002"), bytes);
  EXPECT_FALSE(rig.verify(rig.path("NODELIST.002")).has_value());
  EXPECT_EQ(read_bytes(rig.path("NODELIST.002")), bytes);
}

TEST(VerifyFiles, MismatchMarksTheFileOnDisk) {
  for (std::uint8_t ctrl_z : {std::uint8_t{0}, std::uint8_t{1}}) {
    SCOPED_TRACE(int(ctrl_z));
    FileRig rig;
    rig.ctrl_z = ctrl_z;
    const std::string head = header_for(reference_crc(kBody) ^ 0x100) + kBody;
    write_bytes(rig.path("NODELIST.002"), head + (ctrl_z ? "\x1a" : ""));
    EXPECT_EQ(rig.verify(rig.path("NODELIST.002")), EXIT_CRC_FAILURE);
    EXPECT_EQ(read_bytes(rig.path("NODELIST.002")), head + kMarker + (ctrl_z ? "\x1a" : ""));
  }
}

TEST(VerifyFiles, ReadOnlyNewNodelistIsChecked) {
  // Write-protected as a umask of 0277 creates it: read and checked all the
  // same; a wrong one ends the run unmarked, a right one passes.
  const std::string wrong = header_for(1) + kBody;
  const std::string right = header_for(reference_crc(kBody)) + kBody;
  for (const bool good : {true, false}) {
    SCOPED_TRACE(good ? "right CRC" : "wrong CRC");
    FileRig rig;
    const std::string& bytes = good ? right : wrong;
    write_bytes(rig.path("NODELIST.002"), bytes);
    fs::permissions(rig.path("NODELIST.002"), fs::perms::owner_read);
    const std::optional<int> ended = rig.verify(rig.path("NODELIST.002"));
    if (good) {
      EXPECT_FALSE(ended.has_value());
    } else {
      EXPECT_EQ(ended, EXIT_CRC_FAILURE);
      EXPECT_TRUE(std::count(rig.calls.begin(), rig.calls.end(), "error_box CRC mismatch") == 1);
    }
    fs::permissions(rig.path("NODELIST.002"), fs::perms::owner_all);
    EXPECT_EQ(read_bytes(rig.path("NODELIST.002")), bytes);
  }
}

// The shared real nodelists in ../shared/realdata beside the source tree;
// empty when they are not there.
fs::path real_data_dir() {
  const fs::path dir = fs::path(ZELT_SOURCE_DIR) / ".." / "shared" / "realdata";
  std::error_code ec;
  if (fs::is_directory(dir / "fsxnet", ec) && fs::is_directory(dir / "cfido", ec)) return dir;
  return {};
}

std::vector<fs::path> files_under(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string with_cr_lf(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 16);
  for (char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(VerifyFiles, EveryRealFsxnetListVerifies) {
  fs::path data = real_data_dir();
  if (data.empty()) GTEST_SKIP() << "no real nodelists here";
  FileRig rig;
  int checked = 0;
  for (const fs::path& list : files_under(data / "fsxnet")) {
    SCOPED_TRACE(list.string());
    const std::string bytes = read_bytes(list);
    write_bytes(rig.path("FSXNET.LST"), bytes);
    EXPECT_FALSE(rig.verify(rig.path("FSXNET.LST")).has_value());
    EXPECT_EQ(read_bytes(rig.path("FSXNET.LST")), bytes);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(VerifyFiles, RealCfidoListsVerifyOnlyWithCrLf) {
  fs::path data = real_data_dir();
  if (data.empty()) GTEST_SKIP() << "no real nodelists here";
  FileRig rig;
  const fs::path bad = data / "cfido" / "1998" / "NODELIST.093";
  int checked = 0;
  for (const fs::path& list : files_under(data / "cfido")) {
    SCOPED_TRACE(list.string());
    const std::string stored = read_bytes(list);
    // As stored, with LF alone, the eighth byte from the end of the header
    // line is the colon before the number: the header value reads as 0.
    write_bytes(rig.path("NODELIST.LST"), stored);
    EXPECT_EQ(rig.verify(rig.path("NODELIST.LST")), EXIT_CRC_FAILURE);
    EXPECT_EQ(read_bytes(rig.path("NODELIST.LST")), stored + kMarker);

    const std::string converted = with_cr_lf(stored);
    write_bytes(rig.path("NODELIST.LST"), converted);
    std::optional<int> ended = rig.verify(rig.path("NODELIST.LST"));
    if (list == bad) {
      // Its header was copied from the week before: 43182 claimed, 47808 computed.
      EXPECT_EQ(ended, EXIT_CRC_FAILURE);
      EXPECT_NE(std::find(rig.calls.begin(), rig.calls.end(), "show_crc_values 43182 47808"),
                rig.calls.end());
      EXPECT_EQ(read_bytes(rig.path("NODELIST.LST")), converted + kMarker);
    } else {
      EXPECT_FALSE(ended.has_value());
      EXPECT_EQ(read_bytes(rig.path("NODELIST.LST")), converted);
    }
    ++checked;
  }
  EXPECT_GT(checked, 1);
}

}  // namespace

}  // namespace zelt
