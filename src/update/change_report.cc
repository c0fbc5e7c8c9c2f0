#include "update/change_report.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <span>
#include <utility>

#include "platform/text_reader.h"
#include "text/path_parts.h"

namespace {

// The blocks of a LineStore: the first small, each next one twice the last
// up to the largest; a line longer than that has a block of its own.
constexpr std::size_t kFirstBlock = 16 * 1024;
constexpr std::size_t kLargestBlock = 1024 * 1024;

// No line, no address, no group.
constexpr std::uint32_t kNone = 0xffffffffu;
// The most lines a week's recorder holds: their spots and ids fit 31 bits.
constexpr std::size_t kMostLines = 0x7ffffffe;

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  return x ^ (x >> 33);
}

std::uint64_t hash_of(std::int64_t zone, std::int64_t net, std::int64_t node) {
  return mix(static_cast<std::uint64_t>(zone) ^
             mix(static_cast<std::uint64_t>(net) ^ mix(static_cast<std::uint64_t>(node))));
}

// Dense ids (0, 1, 2 ... in the order keys are first met) for keys that the
// caller keeps, found by open addressing.  A slot holds the high 32 bits of
// a key's hash, which also choose its slot, and its id + 1 (0: empty).  At
// most two thirds full: when a key more would make it fuller it doubles,
// each key moved by the bits its slot holds.
class IdTable {
 public:
  // Room for `keys` keys before it first grows.
  explicit IdTable(std::size_t keys) {
    std::size_t capacity = 16;
    while (capacity * 2 < keys * 3) capacity *= 2;
    slots_.assign(capacity, 0);
    mask_ = capacity - 1;
  }

  // The id of the key of `hash` for which same(id) holds; when there is
  // none, `id` becomes that key's id and `fresh` is set.
  template <class Same>
  std::uint32_t find_or_add(std::uint64_t hash, std::uint32_t id, Same same, bool& fresh) {
    if ((keys_ + 1) * 3 > slots_.size() * 2) grow();
    const std::uint64_t tag = hash & kTag;
    for (std::size_t at = home(tag);; at = (at + 1) & mask_) {
      const std::uint64_t slot = slots_[at];
      if (slot == 0) {
        slots_[at] = tag | (static_cast<std::uint64_t>(id) + 1);
        fresh = true;
        ++keys_;
        return id;
      }
      const auto found = static_cast<std::uint32_t>(slot - 1);
      if ((slot & kTag) == tag && same(found)) {
        fresh = false;
        return found;
      }
    }
  }

  // Brings the slot of `hash` into the cache ahead of its lookup.
  void prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[home(hash & kTag)]); }

 private:
  static constexpr std::uint64_t kTag = 0xffffffff00000000ull;

  std::size_t home(std::uint64_t tag) const { return static_cast<std::size_t>(tag >> 32) & mask_; }

  void grow() {
    std::vector<std::uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const std::uint64_t slot : old) {
      if (slot == 0) continue;
      std::size_t at = home(slot & kTag);
      while (slots_[at] != 0) at = (at + 1) & mask_;
      slots_[at] = slot;
    }
  }

  std::vector<std::uint64_t> slots_;
  std::size_t mask_ = 0;
  std::size_t keys_ = 0;
};

// Buffers for reading a whole list fast.
constexpr std::size_t kReadBuffer = 32768;

}  // namespace

std::string_view LineStore::keep(std::string_view line) {
  if (line.empty()) return {};
  if (line.size() > room_) {
    if (next_block_ == 0) next_block_ = kFirstBlock;
    if (line.size() > next_block_) {
      // A line longer than a block has one of its own; the block being
      // filled stays in use.
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(line.size()));
      std::memcpy(blocks_.back().get(), line.data(), line.size());
      bytes_ += line.size();
      return {blocks_.back().get(), line.size()};
    }
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(next_block_));
    free_ = blocks_.back().get();
    room_ = next_block_;
    next_block_ = std::min(next_block_ * 2, kLargestBlock);
  }
  char* kept = free_;
  std::memcpy(kept, line.data(), line.size());
  free_ += line.size();
  room_ -= line.size();
  bytes_ += line.size();
  return {kept, line.size()};
}

void KeptLines::put(const NodeAddress& address, std::string_view text,
                    std::uint32_t spot_and_side) {
  constexpr std::int64_t kPackable = std::int64_t{1} << 21;
  std::uint64_t packed;
  if (address.zone >= 0 && address.zone < kPackable && address.net >= 0 &&
      address.net < kPackable && address.node >= 0 && address.node < kPackable) {
    packed = static_cast<std::uint64_t>(address.zone) << 42 |
             static_cast<std::uint64_t>(address.net) << 21 |
             static_cast<std::uint64_t>(address.node);
  } else {
    packed = kAside | aside_.size();
    aside_.push_back(address);
  }
  if (count_ % kPerBlock == 0)
    blocks_.push_back(std::make_unique_for_overwrite<KeptLine[]>(kPerBlock));
  blocks_.back()[count_++ % kPerBlock] =
      KeptLine{packed, text.data(), static_cast<std::uint32_t>(text.size()), spot_and_side};
}

NodeAddress KeptLines::address(std::size_t i) const {
  const std::uint64_t a = (*this)[i].address;
  if (a >= kAside) return aside_[static_cast<std::size_t>(a - kAside)];
  constexpr std::uint64_t kMask = (std::uint64_t{1} << 21) - 1;
  return NodeAddress{static_cast<std::int64_t>(a >> 42), static_cast<std::int64_t>(a >> 21 & kMask),
                     static_cast<std::int64_t>(a & kMask)};
}

void WeekRecorder::record(const NodeAddress& address, std::string_view kept, bool added) {
  if (kept_.size() == kMostLines || kept.size() > 0xffffffffu) throw std::bad_alloc();
  if (new_lines_ != spot_lines_) {
    if (kept_.size() > 0) ++spot_;
    spot_lines_ = new_lines_;
  }
  kept_.put(address, kept, spot_ << 1 | (added ? 1u : 0u));
}

void WeekRecorder::copied(std::string_view line) {
  if (new_lines_ == 0) header_ = line;  // a list whose header stayed as it was
  if (old_place_ == new_place_) {
    // Only a Zone, Region or Host line moves the place, alike in both lists.
    if (may_move_place(line)) {
      entry_address(line, old_place_);
      new_place_ = old_place_;
    }
  } else {
    // The line stands under another zone or net in the new list than in
    // last week's: its address may have changed with it.
    const std::optional<NodeAddress> was = entry_address(line, old_place_);
    const std::optional<NodeAddress> now = entry_address(line, new_place_);
    if (was && now && !(*was == *now)) {
      const std::string_view kept = kept_.keep(line);
      record(*was, kept, false);
      record(*now, kept, true);
    }
  }
  ++new_lines_;
}

void WeekRecorder::deleted(std::string_view line) {
  if (const std::optional<NodeAddress> was = entry_address(line, old_place_)) {
    record(*was, kept_.keep(line), false);
  }
}

void WeekRecorder::added(std::string_view line) {
  if (new_lines_ == 0) header_ = line;
  if (const std::optional<NodeAddress> now = entry_address(line, new_place_)) {
    record(*now, kept_.keep(line), true);
  }
  ++new_lines_;
}

namespace {

// The lines at one address.
struct AtAddress {
  std::uint32_t first;    // its first line; once resolved, the removed line of a change
  std::uint32_t last;     // its last line met; once resolved, the added line of a change
  std::uint32_t removed;  // its lines of last week's list; once resolved, those left
  std::uint32_t added;    // its lines of the new list; once resolved, those left
  std::uint32_t group;    // the zone and net of its entries, once known
  bool is_change() const { return removed == 1 && added == 1; }
  // Lines on both sides and more than one on a side: which of them drop out
  // is found by their texts.
  bool has_several() const { return removed > 0 && added > 0 && !is_change(); }
};

}  // namespace

WeekSection WeekRecorder::finish(std::string list_name, std::int16_t day) {
  WeekSection section;
  section.list_name = std::move(list_name);
  section.day = day;
  section.header = std::move(header_);
  const std::size_t n = kept_.size();
  const KeptLines& event = kept_;

  // The addresses, each with the lines at it.  Most addresses have the two
  // lines of a change, one after the other.
  std::vector<std::uint32_t> at(n);  // each line's address
  std::vector<AtAddress> addresses;
  addresses.reserve(n);  // room that is never used is never touched
  {
    // Equal addresses packed alike have one hash; those kept aside are
    // hashed whole.
    auto address_hash = [&](std::size_t i) {
      const std::uint64_t packed = event[i].address;
      if (packed >> 63 == 0) return mix(packed);
      const NodeAddress a = event.address(i);
      return hash_of(a.zone, a.net, a.node);
    };
    // At most one address for each run of lines at one address.
    std::size_t runs = n > 0 ? 1 : 0;
    for (std::size_t i = 1; i < n; ++i) runs += event.same_address(i, i - 1) ? 0 : 1;
    IdTable table(runs);
    // The table is larger than the cache: the slots of the lines a little
    // ahead are fetched while this one is looked up.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < std::min(n, kAhead); ++i) table.prefetch(address_hash(i));
    for (std::uint32_t i = 0; i < n; ++i) {
      if (i + kAhead < n) table.prefetch(address_hash(i + kAhead));
      const KeptLine& e = event[i];
      bool fresh = false;
      const std::uint32_t a =
          i > 0 && event.same_address(i, i - 1)
              ? at[i - 1]
              : table.find_or_add(
                    address_hash(i), static_cast<std::uint32_t>(addresses.size()),
                    [&](std::uint32_t id) { return event.same_address(addresses[id].first, i); },
                    fresh);
      if (fresh) {
        addresses.push_back(AtAddress{i, i, 0, 0, kNone});
      } else {
        addresses[a].last = i;
      }
      ++(e.added() ? addresses[a].added : addresses[a].removed);
      at[i] = a;
    }
  }

  // At each address a line that is in both lists drops out: of the lines
  // with one text, the first ones of last week's list with as many first
  // ones of the new list.  An address with one line left on either side is
  // a change.
  std::vector<std::uint8_t> gone(n, 0);
  // The lines of the addresses with several lines on a side and lines on
  // both, address by address: such an address's `first` becomes where its
  // lines start, its `last` where the next one goes.
  std::vector<std::uint32_t> lines_at;
  {
    std::size_t total = 0;
    for (AtAddress& a : addresses) {
      if (!a.has_several()) continue;
      a.first = a.last = static_cast<std::uint32_t>(total);
      total += a.removed + a.added;
    }
    lines_at.resize(total);
    for (std::uint32_t i = 0; total > 0 && i < n; ++i) {
      AtAddress& a = addresses[at[i]];
      if (a.has_several()) lines_at[a.last++] = i;
    }
  }
  std::vector<std::uint32_t> text;  // the text of each line of an address
  struct Text {
    std::uint32_t line;       // its first line, among the address's
    std::uint32_t new_lines;  // its lines of the new list
    std::uint32_t dropped;    // its lines of last week's list that drop out
  };
  std::vector<Text> texts;
  for (AtAddress& a : addresses) {
    if (a.removed == 0 || a.added == 0) continue;
    if (a.is_change()) {
      const std::uint32_t old_line = event[a.first].added() ? a.last : a.first;
      const std::uint32_t new_line = old_line == a.first ? a.last : a.first;
      if (event[old_line].line() == event[new_line].line()) {
        gone[old_line] = gone[new_line] = 1;
        a.removed = a.added = 0;
      } else {
        a.first = old_line;
        a.last = new_line;
      }
      continue;
    }
    // Several lines on a side: their texts told apart by a table of their own.
    const std::span<const std::uint32_t> lines(lines_at.data() + a.first, a.removed + a.added);
    text.resize(lines.size());
    texts.clear();
    IdTable table(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const KeptLine& e = event[lines[k]];
      bool fresh = false;
      const std::uint32_t t = table.find_or_add(
          std::hash<std::string_view>()(e.line()), static_cast<std::uint32_t>(texts.size()),
          [&](std::uint32_t id) { return event[lines[texts[id].line]].line() == e.line(); }, fresh);
      if (fresh) texts.push_back(Text{static_cast<std::uint32_t>(k), 0, 0});
      text[k] = t;
      if (e.added()) ++texts[t].new_lines;
    }
    // Of each text, last week's lines drop out first to last while the new
    // list has as many, then as many of the new list's, first to last.
    for (std::size_t k = 0; k < lines.size(); ++k) {
      Text& t = texts[text[k]];
      if (!event[lines[k]].added() && t.dropped < t.new_lines) {
        ++t.dropped;
        gone[lines[k]] = 1;
        --a.removed;
      }
    }
    for (std::size_t k = 0; k < lines.size(); ++k) {
      Text& t = texts[text[k]];
      if (event[lines[k]].added() && t.dropped > 0) {
        --t.dropped;
        gone[lines[k]] = 1;
        --a.added;
      }
    }
    if (a.is_change()) {
      for (const std::uint32_t i : lines) {
        if (!gone[i]) (event[i].added() ? a.last : a.first) = i;
      }
    }
  }
  lines_at = {};
  text = {};
  texts = {};

  // The entries in list order: each where its line stands, a change where
  // its old line stood when that came first.  entry_at(k, ref) tells whether
  // an entry stands at the line k, and which lines it has.
  using Ref = ReportEntries::Ref;
  constexpr std::uint32_t kNoLine = ReportEntries::kNoLine;
  auto entry_at = [&](std::uint32_t k, Ref& ref) {
    if (gone[k]) return false;
    const AtAddress& a = addresses[at[k]];
    if (a.is_change()) {
      if (k != (event[a.first].spot() <= event[a.last].spot() ? a.first : a.last)) return false;
      ref = Ref{a.first, a.last};
    } else {
      ref = event[k].added() ? Ref{kNoLine, k} : Ref{k, kNoLine};
    }
    return true;
  };

  // Grouped by zone and net in the order the groups first appear, each in
  // list order: the entries are counted per group, then put in place.
  std::vector<std::size_t> group_start;  // the entries of each group, then where its next goes
  {
    std::vector<ListPlace> groups;
    IdTable group_table(16);
    std::uint32_t last = kNone;  // the group met last: most entries are in the one before theirs
    Ref ref;
    for (std::uint32_t k = 0; k < n; ++k) {
      if (!entry_at(k, ref)) continue;
      AtAddress& a = addresses[at[k]];
      if (a.group == kNone) {
        const NodeAddress address = event.address(k);
        const ListPlace place{address.zone, address.net};
        if (last != kNone && groups[last] == place) {
          a.group = last;
        } else {
          bool fresh = false;
          a.group = group_table.find_or_add(
              hash_of(place.zone, place.net, -1), static_cast<std::uint32_t>(groups.size()),
              [&](std::uint32_t id) { return groups[id] == place; }, fresh);
          if (fresh) {
            groups.push_back(place);
            group_start.push_back(0);
          }
        }
      }
      last = a.group;
      ++group_start[a.group];
      ++(ref.old_line == kNoLine   ? section.added
         : ref.new_line == kNoLine ? section.removed
                                   : section.changed);
    }
  }
  std::size_t total = 0;
  for (std::size_t& start : group_start) total += std::exchange(start, total);
  std::vector<Ref>& refs = section.entries.refs_;
  refs.resize(total);
  Ref ref;
  for (std::uint32_t k = 0; k < n; ++k) {
    if (entry_at(k, ref)) refs[group_start[addresses[at[k]].group]++] = ref;
  }
  at = {};
  gone = {};
  addresses = {};

  // The lines that no entry shows (those that dropped out) go, when they are
  // the most of the lines or bytes kept: the lines shown are kept anew.
  std::size_t shown_lines = 0;
  std::size_t shown_bytes = 0;
  for (const Ref& r : refs) {
    for (const std::uint32_t line : {r.old_line, r.new_line}) {
      if (line == kNoLine) continue;
      ++shown_lines;
      shown_bytes += event[line].size;
    }
  }
  if (shown_lines < n / 2 || shown_bytes < kept_.bytes() / 2) {
    KeptLines shown;
    auto keep = [&](std::uint32_t& line) {
      if (line == kNoLine) return;
      const std::uint32_t was = line;
      line = static_cast<std::uint32_t>(shown.size());
      shown.put(event.address(was), shown.keep(event[was].line()), event[was].spot_and_side);
    };
    for (Ref& r : refs) {
      keep(r.old_line);
      keep(r.new_line);
    }
    kept_ = std::move(shown);
  }
  section.entries.lines_ = std::make_shared<const KeptLines>(std::move(kept_));
  kept_ = KeptLines();
  old_place_ = new_place_ = ListPlace();
  new_lines_ = 0;
  spot_ = 0;
  spot_lines_ = -1;
  header_.clear();
  return section;
}

ReportEntries::ReportEntries(std::initializer_list<ReportEntry> entries) {
  auto lines = std::make_shared<KeptLines>();
  auto put = [&](const NodeAddress& address, std::string_view line) {
    const std::string_view kept = lines->keep(line);
    lines->put(address, kept, 0);
    return static_cast<std::uint32_t>(lines->size() - 1);
  };
  for (const ReportEntry& e : entries) {
    refs_.push_back(Ref{e.change == Change::ADDED ? kNoLine : put(e.address, e.old_line),
                        e.change == Change::REMOVED ? kNoLine : put(e.address, e.new_line)});
  }
  lines_ = std::move(lines);
}

ReportEntry ReportEntries::operator[](std::size_t i) const {
  const Ref& r = refs_[i];
  const KeptLines& lines = *lines_;
  if (r.old_line == kNoLine) {
    return ReportEntry{Change::ADDED, lines.address(r.new_line), {}, lines[r.new_line].line()};
  }
  if (r.new_line == kNoLine) {
    return ReportEntry{Change::REMOVED, lines.address(r.old_line), lines[r.old_line].line(), {}};
  }
  return ReportEntry{Change::CHANGED, lines.address(r.new_line), lines[r.old_line].line(),
                     lines[r.new_line].line()};
}

ListChanges& ChangeReport::begin_week(const std::string& new_list_path, std::int16_t new_day) {
  week_.emplace();
  list_name_ = std::string(name_part(new_list_path));
  day_ = new_day;
  return *week_;
}

void ChangeReport::end_week() {
  if (!week_) return;
  sections_.push_back(week_->finish(std::move(list_name_), day_));
  week_.reset();
}

bool report_installed_list(Run& run, const std::string& old_path, const std::string& new_path,
                           std::int16_t new_day) {
  if (run.report == nullptr) return true;
  FileSystem& fs = run.platform.files;
  std::unique_ptr<FileHandle> old_file = fs.open_for_reading(old_path);
  if (!old_file) return false;
  std::unique_ptr<FileHandle> new_file = fs.open_for_reading(new_path);
  if (!new_file) {
    old_file->close();
    return false;
  }
  std::vector<char> old_buffer(kReadBuffer);
  std::vector<char> new_buffer(kReadBuffer);
  TextReader old_list(*old_file);
  TextReader new_list(*new_file);
  old_list.set_buffer(old_buffer.data(), old_buffer.size());
  new_list.set_buffer(new_buffer.data(), new_buffer.size());

  // Every line of last week's list as dropped, every line of the new one as
  // added, side by side, so that a removed entry stands near where it was.
  ListChanges& changes = run.report->begin_week(new_path, new_day);
  std::string line;
  bool old_more = true;
  bool new_more = true;
  while (old_more || new_more) {
    if (old_more && (old_more = old_list.read_line(line))) changes.deleted(line);
    if (new_more && (new_more = new_list.read_line(line))) changes.added(line);
  }
  const bool read_whole = !old_list.failed() && !new_list.failed();
  old_file->close();
  new_file->close();
  if (!read_whole) run.report->drop_week();
  return read_whole;
}
