// The report of what a week's new list changed (/R): the entries added,
// removed and changed, by address, one section per week.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/list_changes.h"
#include "base/run.h"
#include "update/list_entry.h"

namespace zelt {

// The bytes of lines kept for a report, in blocks that never move: a line
// taken stays where it is until the store goes.
class LineStore {
 public:
  LineStore() = default;
  LineStore(const LineStore&) = delete;
  LineStore& operator=(const LineStore&) = delete;
  LineStore(LineStore&&) = default;
  LineStore& operator=(LineStore&&) = default;

  // A copy of `line`, valid as long as the store.
  std::string_view keep(std::string_view line);
  // The bytes of the lines kept.
  std::size_t bytes() const { return bytes_; }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* free_ = nullptr;
  std::size_t room_ = 0;
  std::size_t next_block_ = 0;
  std::size_t bytes_ = 0;
};

// A line kept for a report: its address and its bytes, and for the
// recorder which list it is of and where it stands.
struct KeptLine {
  // The address packed (KeptLines::address unpacks it): zone, net and node
  // 21 bits each, high to low, when each is below 2^21; otherwise the top
  // bit set and the address's number among those KeptLines keeps aside.
  std::uint64_t address;
  const char* text;
  std::uint32_t size;
  // The line's spot << 1, | 1 when it is of the new list.  Spots number the
  // places in the new list where lines were kept, in list order: the lines
  // kept with no line of the new list between them share a spot.
  std::uint32_t spot_and_side;
  std::uint32_t spot() const { return spot_and_side >> 1; }
  bool added() const { return (spot_and_side & 1) != 0; }
  std::string_view line() const { return {text, size}; }
};

// Lines kept, numbered from 0 in the order they were put, with their bytes;
// 24 bytes a line besides its bytes, in blocks that never move.
class KeptLines {
 public:
  // A copy of `bytes` for a line to be put, valid as long as this.
  std::string_view keep(std::string_view bytes) { return store_.keep(bytes); }
  // Puts the line of `text` (kept by keep()) at `address` as the next line.
  void put(const NodeAddress& address, std::string_view text, std::uint32_t spot_and_side);
  const KeptLine& operator[](std::size_t i) const { return blocks_[i / kPerBlock][i % kPerBlock]; }
  std::size_t size() const { return count_; }
  // The bytes kept.
  std::size_t bytes() const { return store_.bytes(); }

  // The address of the line `i`.
  NodeAddress address(std::size_t i) const;
  // Whether the lines `i` and `j` have one address.
  bool same_address(std::size_t i, std::size_t j) const {
    const std::uint64_t a = (*this)[i].address;
    const std::uint64_t b = (*this)[j].address;
    return a == b || (a >= kAside && b >= kAside &&
                      aside_[static_cast<std::size_t>(a - kAside)] ==
                          aside_[static_cast<std::size_t>(b - kAside)]);
  }

 private:
  static constexpr std::size_t kPerBlock = 4096;
  static constexpr std::uint64_t kAside = std::uint64_t{1} << 63;
  LineStore store_;
  std::vector<std::unique_ptr<KeptLine[]>> blocks_;
  std::size_t count_ = 0;
  std::vector<NodeAddress> aside_;  // the addresses too large to pack
};

// What became of an entry between last week's list and the new one.
enum class Change : std::uint8_t {
  ADDED,    // it is in the new list only
  REMOVED,  // it is in last week's list only
  CHANGED,  // its line in the new list differs from the one in last week's
};

// One line of a week's section.  Its lines are views of bytes its section
// holds.
struct ReportEntry {
  Change change = Change::ADDED;
  NodeAddress address;
  std::string_view old_line;  // the line in last week's list (REMOVED, CHANGED)
  std::string_view new_line;  // the line in the new list (ADDED, CHANGED)
};

// The entries of a section, in their order: for each the numbers of its
// lines among the lines the section keeps (8 bytes an entry), each entry
// made when it is asked for.  Copies share the lines.
class ReportEntries {
 public:
  ReportEntries() = default;
  // The entries given, their lines copied.
  ReportEntries(std::initializer_list<ReportEntry> entries);

  std::size_t size() const { return refs_.size(); }
  bool empty() const { return refs_.empty(); }
  ReportEntry operator[](std::size_t i) const;

  class Iterator {
   public:
    using value_type = ReportEntry;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const ReportEntries* of, std::size_t at) : of_(of), at_(at) {}
    ReportEntry operator*() const { return (*of_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator was = *this;
      ++at_;
      return was;
    }
    bool operator==(const Iterator&) const = default;

   private:
    const ReportEntries* of_ = nullptr;
    std::size_t at_ = 0;
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, refs_.size()}; }

  // No line: the side an entry added or removed lacks.
  static constexpr std::uint32_t kNoLine = 0xffffffffu;
  // An entry's lines by their numbers among the lines its section keeps.
  struct Ref {
    std::uint32_t old_line;  // kNoLine for an entry added
    std::uint32_t new_line;  // kNoLine for an entry removed
  };

 private:
  friend class WeekRecorder;
  std::shared_ptr<const KeptLines> lines_;
  std::vector<Ref> refs_;
};

// One week's section: the new list, its header line, and its entries,
// grouped by zone and net in list order.
struct WeekSection {
  std::string list_name;  // the new list's file name, without its directory
  std::int16_t day = 0;
  std::string header;  // the new list's first line
  ReportEntries entries;
  long added = 0;
  long removed = 0;
  long changed = 0;
};

// Records one week from the lines the command loop meets.  It keeps the
// lines dropped and added, and of the copied lines only the zone and net
// they set in either list (a copied entry whose zone or net differs between
// the two lists is kept as dropped and added, its bytes once): its memory
// grows with the entries that changed, not with the list, 24 bytes a line
// kept besides its bytes, and about 40 more while finish() runs.  finish()
// takes time in proportion to the lines kept, whatever their addresses: one
// table of the addresses met, the lines of an address with several on a
// side told apart by a table of their texts, and list order kept without a
// sort (the lines are kept in the order they were met).  A line of 4 GiB or
// more, or more than 2^31 - 2 lines kept in one week, is more than it can
// hold: std::bad_alloc, as when memory runs out.
class WeekRecorder : public ListChanges {
 public:
  WeekRecorder() = default;
  WeekRecorder(const WeekRecorder&) = delete;
  WeekRecorder& operator=(const WeekRecorder&) = delete;

  void copied(std::string_view line) override;
  void deleted(std::string_view line) override;
  void added(std::string_view line) override;

  // The section: a line that is in both lists at the same address is no
  // change, wherever it moved; of the lines left, an address with one line
  // in last week's list and one in the new list is changed, and every other
  // line is removed (last week's) or added (the new list's), so an address
  // that a list has twice shows each of its lines.  Lines that are no
  // entries (comments, empty lines) are never reported.  The recorder is
  // empty afterwards.
  WeekSection finish(std::string list_name, std::int16_t day);

  // The lines held so far (for the test of its memory bound).
  std::size_t lines_held() const { return kept_.size(); }

 private:
  void record(const NodeAddress& address, std::string_view kept, bool added);

  ListPlace old_place_;
  ListPlace new_place_;
  std::int64_t new_lines_ = 0;
  std::string header_;
  KeptLines kept_;
  std::uint32_t spot_ = 0;
  std::int64_t spot_lines_ = -1;  // the lines of the new list before the spot
};

// The run's report: the sections of the weeks kept, in the order they were
// made.
class ChangeReport : public RunReport {
 public:
  ListChanges& begin_week(const std::string& new_list_path, std::int16_t new_day) override;
  void end_week() override;
  void drop_week() override { week_.reset(); }
  const std::vector<WeekSection>& sections() const { return sections_; }

 private:
  std::optional<WeekRecorder> week_;
  std::string list_name_;
  std::int16_t day_ = 0;
  std::vector<WeekSection> sections_;
};

// A full list installed in place of last week's (not made from a
// nodediff): the two lists compared whole, read side by side, as the week
// of day `new_day`.  Call it once the new list is in place; the week is then
// recorded like a made one and kept by the pass loop's end_week after the
// list's verification (RunReport::end_week).  Its memory is bounded by the
// entry lines of both lists, not by the entries that changed.  Does nothing
// and returns true without /R (run.report null); false, recording nothing,
// when either list cannot be opened or read.
bool report_installed_list(Run& run, const std::string& old_path, const std::string& new_path,
                           std::int16_t new_day);

}  // namespace zelt
