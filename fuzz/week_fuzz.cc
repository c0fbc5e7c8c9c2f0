// Fuzzes how a pass chooses its files and steps: random directories of
// lists, nodediffs, archives (well-formed or arbitrary bytes, named with a
// letter or a digit) and full lists, run through the real pass steps over
// the in-memory file system, archived members unpacked in memory.
//
// Input: a switch byte (/Q, /C, /K, /Z), then records of three bytes and
// their data: a kind, a day and a length (its top bit: the file's content
// is made to fit the chain, not taken from the data).  Kinds: 0 a list,
// 1 a plain nodediff, 2 a zipped nodediff, 3 a zipped full list, 4 arbitrary
// bytes named NODEDIFF.Zdd, 5 arbitrary bytes named NODEDIFF.7dd.
//
// No input may crash, hang or leak; besides, the same directory listed in
// the other order gives the same exit, the same files and the same erasures;
// every handle is closed and no new file is left uncommitted; nothing is
// erased that was not in the directory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run/driver.h"
#include "run/pass_steps.h"
#include "testing/stored_zip.h"
#include "testing/test_run.h"
#include "update/path_text.h"

using namespace zelt;  // a program of its own, driving the code of zelt

namespace {

#define require(condition) ((condition) ? (void)0 : fail(#condition, __LINE__))

[[noreturn]] void fail(const char* what, int line) {
  std::fprintf(stderr, "invariant broken at line %d: %s\n", line, what);
  std::abort();
}

struct File {
  std::string name, data;
};

std::string list_of(int day) { return "H" + day_text(day) + "\r\nL" + day_text(day) + "\r\n"; }

std::string diff_of(int day) { return "H" + day_text(day - 7) + "\r\nD2\r\nA2\r\n" + list_of(day); }

struct Outcome {
  std::optional<int> exit;
  std::map<std::string, std::string> files;
  std::vector<std::string> removed;
};

Outcome run(const std::vector<File>& files, std::uint8_t switches, bool reversed) {
  TestRun t(TestRunSetup{.stream_buffers = true});
  t.run.run_date = {2026, 12, 18};
  t.run.options.quick_crc = switches & 1;
  t.run.options.verify_crc = (switches >> 1) & 1;
  t.run.options.erase_old = (switches >> 2) & 1;
  t.run.options.ctrl_z = (switches >> 3) & 1;
  std::vector<File> order = files;
  if (reversed) order.assign(files.rbegin(), files.rend());
  for (const File& f : order) {
    if (t.disk.find(f.name) == nullptr) t.disk.add(f.name, f.data);
  }
  const PassSteps steps;
  Outcome out;
  out.exit = exit_code_of([&] { run_passes(t.run, steps); });
  require(t.disk.open_handles == 0);
  require(t.disk.uncommitted_files == 0);
  for (const MemoryDisk::Entry& e : t.disk.entries) out.files[e.path] = e.data;
  out.removed = t.disk.removed;
  std::sort(out.removed.begin(), out.removed.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t switches = data[0];
  std::vector<File> files;
  std::size_t at = 1;
  while (at + 3 <= size && files.size() < 12) {
    const int kind = data[at] % 6;
    const int day = 301 + 7 * (data[at + 1] % 8);
    const bool made = (data[at + 2] & 0x80) != 0;
    const std::size_t length = std::min<std::size_t>(data[at + 2] & 0x7F, size - at - 3);
    const std::string raw(reinterpret_cast<const char*>(data + at + 3), length);
    at += 3 + length;
    const std::string digits = day_text(day);
    switch (kind) {
      case 0:
        files.push_back({"NODELIST." + digits, made ? list_of(day) : raw});
        break;
      case 1:
        files.push_back({"NODEDIFF." + digits, made ? diff_of(day) : raw});
        break;
      case 2:
        files.push_back({"NODEDIFF.Z" + digits.substr(1),
                         stored_zip({{"NODEDIFF." + digits, made ? diff_of(day) : raw}})});
        break;
      case 3:
        files.push_back({"NODELIST.Z" + digits.substr(1),
                         stored_zip({{"NODELIST." + digits, made ? list_of(day) : raw}})});
        break;
      case 4:
        files.push_back({"NODEDIFF.Z" + digits.substr(1), raw});
        break;
      default:
        files.push_back({"NODEDIFF.7" + digits.substr(1), raw});
        break;
    }
  }
  // A name given twice keeps its first file, in both orders.
  std::vector<File> unique;
  for (const File& f : files) {
    bool seen = false;
    for (const File& u : unique) seen = seen || u.name == f.name;
    if (!seen) unique.push_back(f);
  }
  const Outcome forward = run(unique, switches, false);
  const Outcome backward = run(unique, switches, true);
  require(forward.exit == backward.exit);
  require(forward.files == backward.files);
  require(forward.removed == backward.removed);
  for (const std::string& name : forward.removed) {
    bool given = false;
    for (const File& f : unique) given = given || f.name == name;
    const bool made_here = name.rfind("NODELIST.", 0) == 0;
    require(given || made_here);
  }
  return 0;
}
