#include "update/change_report.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <span>
#include <utility>

#include "platform/text_reader.h"
#include "text/path_parts.h"

namespace zelt {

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

using Ref = ReportEntries::Ref;
constexpr std::uint32_t kNoLine = ReportEntries::kNoLine;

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

// The lines kept, by address.
struct LinesByAddress {
  std::vector<std::uint32_t> of_line;  // each line's address, its number among `addresses`
  std::vector<AtAddress> addresses;    // in the order their first lines were met
};

// The addresses of the lines `kept`, each with its first and last line and
// its lines of either list counted (its group not yet known).  One table of
// the addresses met, looked up once for each run of lines at one address:
// most addresses have the two lines of a change, one after the other.
LinesByAddress group_by_address(const KeptLines& kept) {
  const std::size_t n = kept.size();
  LinesByAddress by;
  by.of_line.resize(n);
  by.addresses.reserve(n);  // room that is never used is never touched
  // Equal addresses packed alike have one hash; those kept aside are
  // hashed whole.
  auto address_hash = [&](std::size_t i) {
    const std::uint64_t packed = kept[i].address;
    if (packed >> 63 == 0) return mix(packed);
    const NodeAddress a = kept.address(i);
    return hash_of(a.zone, a.net, a.node);
  };
  // At most one address for each run of lines at one address.
  std::size_t runs = n > 0 ? 1 : 0;
  for (std::size_t i = 1; i < n; ++i) runs += kept.same_address(i, i - 1) ? 0 : 1;
  IdTable table(runs);
  // The table is larger than the cache: the slots of the lines a little
  // ahead are fetched while this one is looked up.
  constexpr std::size_t kAhead = 16;
  for (std::size_t i = 0; i < std::min(n, kAhead); ++i) table.prefetch(address_hash(i));
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i + kAhead < n) table.prefetch(address_hash(i + kAhead));
    bool fresh = false;
    const std::uint32_t a =
        i > 0 && kept.same_address(i, i - 1)
            ? by.of_line[i - 1]
            : table.find_or_add(
                  address_hash(i), static_cast<std::uint32_t>(by.addresses.size()),
                  [&](std::uint32_t id) { return kept.same_address(by.addresses[id].first, i); },
                  fresh);
    if (fresh) {
      by.addresses.push_back(AtAddress{i, i, 0, 0, kNone});
    } else {
      by.addresses[a].last = i;
    }
    ++(kept[i].added() ? by.addresses[a].added : by.addresses[a].removed);
    by.of_line[i] = a;
  }
  return by;
}

// The lines of the addresses with lines on both sides and several on one
// (has_several), address by address, each address's in list order: such an
// address's `first` becomes where its lines start among them, its `last`
// where they end.
std::vector<std::uint32_t> lines_of_several(LinesByAddress& by) {
  std::size_t total = 0;
  for (AtAddress& a : by.addresses) {
    if (!a.has_several()) continue;
    a.first = a.last = static_cast<std::uint32_t>(total);
    total += a.removed + a.added;
  }
  std::vector<std::uint32_t> lines(total);
  for (std::uint32_t i = 0; total > 0 && i < by.of_line.size(); ++i) {
    AtAddress& a = by.addresses[by.of_line[i]];
    if (a.has_several()) lines[a.last++] = i;
  }
  return lines;
}

// The texts of one address's lines, told apart by a table of their own; its
// room is used again for the next address.
struct TextsAtAddress {
  struct Text {
    std::uint32_t line;       // its first line, among the address's
    std::uint32_t new_lines;  // its lines of the new list
    std::uint32_t dropped;    // its lines of last week's list that drop out
  };
  std::vector<std::uint32_t> of_line;  // the text of each line of the address
  std::vector<Text> texts;
};

// Of the lines `lines` of the address `a` (has_several), those in both
// lists drop out: of each text, last week's lines first to last while the
// new list has as many, then as many of the new list's, first to last.
// Each line that drops out is set in `gone` and no longer counted in `a`;
// when `a` is then a change, its `first` and `last` become its line in last
// week's list and its line in the new list.
void drop_repeated_texts(const KeptLines& kept, std::span<const std::uint32_t> lines, AtAddress& a,
                         std::vector<std::uint8_t>& gone, TextsAtAddress& room) {
  std::vector<std::uint32_t>& text = room.of_line;
  std::vector<TextsAtAddress::Text>& texts = room.texts;
  text.resize(lines.size());
  texts.clear();
  IdTable table(lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const KeptLine& e = kept[lines[k]];
    bool fresh = false;
    const std::uint32_t t = table.find_or_add(
        std::hash<std::string_view>()(e.line()), static_cast<std::uint32_t>(texts.size()),
        [&](std::uint32_t id) { return kept[lines[texts[id].line]].line() == e.line(); }, fresh);
    if (fresh) texts.push_back(TextsAtAddress::Text{static_cast<std::uint32_t>(k), 0, 0});
    text[k] = t;
    if (e.added()) ++texts[t].new_lines;
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    TextsAtAddress::Text& t = texts[text[k]];
    if (!kept[lines[k]].added() && t.dropped < t.new_lines) {
      ++t.dropped;
      gone[lines[k]] = 1;
      --a.removed;
    }
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    TextsAtAddress::Text& t = texts[text[k]];
    if (kept[lines[k]].added() && t.dropped > 0) {
      --t.dropped;
      gone[lines[k]] = 1;
      --a.added;
    }
  }
  if (a.is_change()) {
    for (const std::uint32_t i : lines) {
      if (!gone[i]) (kept[i].added() ? a.last : a.first) = i;
    }
  }
}

// The lines of `kept` that drop out, 1 at each one's number: at each
// address the lines that are in both lists, of each text the first ones of
// last week's list with as many first ones of the new list.  Each address's
// counts become those of its lines left; one with one line left on either
// side is a change, its `first` then its line in last week's list and its
// `last` its line in the new list.
std::vector<std::uint8_t> drop_unchanged(const KeptLines& kept, LinesByAddress& by) {
  std::vector<std::uint8_t> gone(kept.size(), 0);
  const std::vector<std::uint32_t> several = lines_of_several(by);
  TextsAtAddress room;
  for (AtAddress& a : by.addresses) {
    if (a.removed == 0 || a.added == 0) continue;
    if (a.is_change()) {
      const std::uint32_t old_line = kept[a.first].added() ? a.last : a.first;
      const std::uint32_t new_line = old_line == a.first ? a.last : a.first;
      if (kept[old_line].line() == kept[new_line].line()) {
        gone[old_line] = gone[new_line] = 1;
        a.removed = a.added = 0;
      } else {
        a.first = old_line;
        a.last = new_line;
      }
      continue;
    }
    drop_repeated_texts(kept, std::span(several.data() + a.first, a.removed + a.added), a, gone,
                        room);
  }
  return gone;
}

// Whether an entry stands at the line `k` once the lines `gone` have
// dropped out, and if so its lines in `ref`: each line left stands where it
// is, a change where its old line stood when that came first, else where
// its new line stands.
inline bool entry_at(const KeptLines& kept, const LinesByAddress& by,
                     const std::vector<std::uint8_t>& gone, std::uint32_t k, Ref& ref) {
  if (gone[k]) return false;
  const AtAddress& a = by.addresses[by.of_line[k]];
  if (a.is_change()) {
    if (k != (kept[a.first].spot() <= kept[a.last].spot() ? a.first : a.last)) return false;
    ref = Ref{a.first, a.last};
  } else {
    ref = kept[k].added() ? Ref{kNoLine, k} : Ref{k, kNoLine};
  }
  return true;
}

// The groups of the entries, by zone and net in the order they first
// appear: each address with an entry gets its group's number, and the
// result holds each group's entries counted.  The entries are also counted
// into `section`'s added, removed and changed.
std::vector<std::size_t> count_groups(const KeptLines& kept, LinesByAddress& by,
                                      const std::vector<std::uint8_t>& gone, WeekSection& section) {
  std::vector<std::size_t> entries;
  std::vector<ListPlace> groups;
  IdTable group_table(16);
  std::uint32_t last = kNone;  // the group met last: most entries are in the one before theirs
  Ref ref;
  for (std::uint32_t k = 0; k < kept.size(); ++k) {
    if (!entry_at(kept, by, gone, k, ref)) continue;
    AtAddress& a = by.addresses[by.of_line[k]];
    if (a.group == kNone) {
      const NodeAddress address = kept.address(k);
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
          entries.push_back(0);
        }
      }
    }
    last = a.group;
    ++entries[a.group];
    ++(ref.old_line == kNoLine   ? section.added
       : ref.new_line == kNoLine ? section.removed
                                 : section.changed);
  }
  return entries;
}

// The entries left once the lines `gone` have dropped out, grouped by zone
// and net in the order the groups first appear, each group in list order,
// without a sort; counted into `section`'s added, removed and changed.
std::vector<Ref> entries_in_order(const KeptLines& kept, LinesByAddress& by,
                                  const std::vector<std::uint8_t>& gone, WeekSection& section) {
  // Each group's entries counted, then where its next entry goes.
  std::vector<std::size_t> group_start = count_groups(kept, by, gone, section);
  std::size_t total = 0;
  for (std::size_t& start : group_start) total += std::exchange(start, total);
  std::vector<Ref> refs(total);
  Ref ref;
  for (std::uint32_t k = 0; k < kept.size(); ++k) {
    if (entry_at(kept, by, gone, k, ref))
      refs[group_start[by.addresses[by.of_line[k]].group]++] = ref;
  }
  return refs;
}

// The lines that the entries `refs` show, when they are fewer than half of
// the lines or of the bytes of `kept`: kept anew, and `refs` numbering them
// there; otherwise `kept` as it is.
KeptLines keep_shown(KeptLines kept, std::vector<Ref>& refs) {
  std::size_t shown_lines = 0;
  std::size_t shown_bytes = 0;
  for (const Ref& r : refs) {
    for (const std::uint32_t line : {r.old_line, r.new_line}) {
      if (line == kNoLine) continue;
      ++shown_lines;
      shown_bytes += kept[line].size;
    }
  }
  if (shown_lines >= kept.size() / 2 && shown_bytes >= kept.bytes() / 2) return kept;
  KeptLines shown;
  auto keep = [&](std::uint32_t& line) {
    if (line == kNoLine) return;
    const std::uint32_t was = line;
    line = static_cast<std::uint32_t>(shown.size());
    shown.put(kept.address(was), shown.keep(kept[was].line()), kept[was].spot_and_side);
  };
  for (Ref& r : refs) {
    keep(r.old_line);
    keep(r.new_line);
  }
  return shown;
}

}  // namespace

WeekSection WeekRecorder::finish(std::string list_name, std::int16_t day) {
  WeekSection section;
  section.list_name = std::move(list_name);
  section.day = day;
  section.header = std::move(header_);
  std::vector<Ref>& refs = section.entries.refs_;
  {
    LinesByAddress by_address = group_by_address(kept_);
    const std::vector<std::uint8_t> gone = drop_unchanged(kept_, by_address);
    refs = entries_in_order(kept_, by_address, gone, section);
  }  // the tables of the addresses go before the lines are kept anew
  section.entries.lines_ = std::make_shared<const KeptLines>(keep_shown(std::move(kept_), refs));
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

}  // namespace zelt
