#include "update/archived_nodediff.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "archive/archive.h"
#include "base/messages.h"
#include "platform/memory_file.h"
#include "text/ascii.h"
#include "text/path_parts.h"
#include "update/member_bytes.h"
#include "update/pass_plan.h"

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

bool archive_extension(const std::string& name) {
  const DotSplit parts = split_at_last_dot(name_part(name));
  return parts.has_dot && parts.extension.size() == 3 && is_digit(parts.extension[1]) &&
         is_digit(parts.extension[2]);
}

bool read_whole_file(Run& run, const std::string& path, std::vector<std::uint8_t>& bytes,
                     std::uint64_t limit) {
  bytes.clear();
  std::unique_ptr<FileHandle> file = run.platform.files.open_for_reading(path);
  if (!file) return false;
  const std::int64_t size = file->size();
  if (size > 0 && static_cast<std::uint64_t>(size) > limit) return false;
  // Sized from the file: one allocation and one read for a file that does
  // not change meanwhile.  A full buffer is probed for one more byte, so a
  // file that grows is still read to its end (and to the limit).
  std::size_t filled = 0;
  bytes.resize(size > 0 ? static_cast<std::size_t>(size) : kReadChunk);
  for (;;) {
    if (filled == bytes.size()) {
      std::uint8_t probe = 0;
      const long more = file->read(&probe, 1);
      if (more < 0 || (more > 0 && filled >= limit)) {
        bytes.clear();
        return false;
      }
      if (more == 0) break;
      bytes.resize(
          static_cast<std::size_t>(std::min<std::uint64_t>(limit, bytes.size() + kReadChunk)));
      bytes[filled++] = probe;
      continue;
    }
    const long got = file->read(bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      bytes.clear();
      return false;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return true;
}

std::shared_ptr<const std::vector<std::uint8_t>> unpack_member(Run& run, const PassFiles& files,
                                                               std::string* why) {
  if (auto kept = planned_member(files)) return kept;
  auto fail = [why](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return nullptr;
  };
  const std::string name(name_part(files.nodediff_path));
  std::vector<std::uint8_t> bytes;
  if (!read_whole_file(run, files.nodediff_path, bytes)) {
    return fail(name + kUnreadableOrTooBig);
  }
  const DotSplit parts = split_at_last_dot(name);
  const NodediffInArchive found = find_nodediff_in_archive(bytes, parts.stem, parts.extension);
  if (!found.error.ok()) return fail(name + ": " + found.error.message);
  if (found.day != files.new_day) return fail(name + kHoldsAnotherDay);
  MemberBytes sink(found.member);
  const ArchiveError unpacked =
      extract_member(bytes, found.format, found.member, sink, kMaxMemberBytes);
  if (!unpacked.ok()) return fail(name + ": " + unpacked.message);
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(sink.bytes));
}

std::unique_ptr<FileHandle> unpack_nodediff(Run& run, const PassFiles& files, std::string* why) {
  std::shared_ptr<const std::vector<std::uint8_t>> member = unpack_member(run, files, why);
  if (!member) return nullptr;
  return std::make_unique<MemoryFile>(std::move(member));
}
