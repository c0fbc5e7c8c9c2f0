#include "update/change_report.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/text_reader.h"
#include "text/path_parts.h"

namespace {

struct AddressHash {
  std::size_t operator()(const NodeAddress& a) const {
    std::size_t h = std::hash<std::int64_t>()(a.zone);
    h = h * 1000003u ^ std::hash<std::int64_t>()(a.net);
    return h * 1000003u ^ std::hash<std::int64_t>()(a.node);
  }
};

// An entry with where it stands: the lines of the new list before it, then
// the order in which its lines were met.
struct Placed {
  ReportEntry entry;
  std::int64_t position;
  std::size_t met;
};

// Buffers for reading a whole list fast.
constexpr std::size_t kReadBuffer = 32768;

}  // namespace

void WeekRecorder::record(const NodeAddress& address, std::string_view line, bool added) {
  events_.push_back(Event{address, std::string(line), new_lines_, added});
}

void WeekRecorder::copied(std::string_view line) {
  if (new_lines_ == 0) header_ = line;  // a list whose header stayed as it was
  if (old_place_ == new_place_) {
    entry_address(line, old_place_);
    new_place_ = old_place_;
  } else {
    // The line stands under another zone or net in the new list than in
    // last week's: its address may have changed with it.
    const std::optional<NodeAddress> was = entry_address(line, old_place_);
    const std::optional<NodeAddress> now = entry_address(line, new_place_);
    if (was && now && !(*was == *now)) {
      record(*was, line, false);
      record(*now, line, true);
    }
  }
  ++new_lines_;
}

void WeekRecorder::deleted(std::string_view line) {
  if (const std::optional<NodeAddress> was = entry_address(line, old_place_)) {
    record(*was, line, false);
  }
}

void WeekRecorder::added(std::string_view line) {
  if (new_lines_ == 0) header_ = line;
  if (const std::optional<NodeAddress> now = entry_address(line, new_place_)) {
    record(*now, line, true);
  }
  ++new_lines_;
}

WeekSection WeekRecorder::finish(std::string list_name, std::int16_t day) {
  WeekSection section;
  section.list_name = std::move(list_name);
  section.day = day;
  section.header = std::move(header_);

  // The removed lines of each address, in list order; a removed line that
  // is added again at the same address cancels out with that addition.
  std::unordered_map<NodeAddress, std::vector<std::size_t>, AddressHash> removed_at;
  for (std::size_t i = 0; i < events_.size(); ++i) {
    if (!events_[i].added) removed_at[events_[i].address].push_back(i);
  }
  std::vector<bool> used(events_.size(), false);
  for (std::size_t i = 0; i < events_.size(); ++i) {
    if (!events_[i].added) continue;
    auto it = removed_at.find(events_[i].address);
    if (it == removed_at.end()) continue;
    for (std::size_t j : it->second) {
      if (!used[j] && events_[j].line == events_[i].line) {
        used[i] = used[j] = true;
        break;
      }
    }
  }

  // What is left: an address with one line left on either side is changed;
  // one with more on a side (a list that has the address twice) has each
  // of its lines reported as removed or added, never paired by a guess.
  std::unordered_map<NodeAddress, std::pair<int, int>, AddressHash> left;  // (removed, added)
  for (std::size_t i = 0; i < events_.size(); ++i) {
    if (used[i]) continue;
    std::pair<int, int>& n = left[events_[i].address];
    ++(events_[i].added ? n.second : n.first);
  }
  std::vector<Placed> placed;
  for (std::size_t i = 0; i < events_.size(); ++i) {
    Event& e = events_[i];
    if (used[i] || !e.added) continue;
    Placed p{ReportEntry{'+', e.address, {}, std::move(e.line)}, e.position, i};
    if (left[e.address] == std::pair<int, int>(1, 1)) {
      for (std::size_t j : removed_at[e.address]) {
        if (used[j]) continue;
        used[j] = true;
        p.entry.change = '~';
        p.entry.old_line = std::move(events_[j].line);
        // A change stands where the old line stood, when that came first.
        if (events_[j].position <= p.position) {
          p.position = events_[j].position;
          p.met = j;
        }
        break;
      }
    }
    placed.push_back(std::move(p));
  }
  for (std::size_t i = 0; i < events_.size(); ++i) {
    Event& e = events_[i];
    if (used[i] || e.added) continue;
    placed.push_back(Placed{ReportEntry{'-', e.address, std::move(e.line), {}}, e.position, i});
  }
  events_.clear();

  // List order, then grouped by zone and net in the order the groups first
  // appear.
  std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return a.position != b.position ? a.position < b.position : a.met < b.met;
  });
  std::unordered_map<NodeAddress, std::size_t, AddressHash> group_rank;
  std::vector<std::pair<std::size_t, std::size_t>> order;  // (rank, index)
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const NodeAddress& a = placed[i].entry.address;
    const NodeAddress group{a.zone, a.net, 0};
    auto [it, fresh] = group_rank.try_emplace(group, group_rank.size());
    order.emplace_back(it->second, i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [rank, i] : order) {
    ReportEntry& entry = placed[i].entry;
    if (entry.change == '+') ++section.added;
    if (entry.change == '-') ++section.removed;
    if (entry.change == '~') ++section.changed;
    section.entries.push_back(std::move(entry));
  }
  return section;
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
