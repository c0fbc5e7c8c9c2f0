#include "update/archived_nodediff.h"

#include <algorithm>
#include <new>
#include <span>
#include <string_view>

#include "archive/archive.h"
#include "base/exit_codes.h"
#include "base/messages.h"
#include "platform/memory_file.h"
#include "text/ascii.h"
#include "text/path_parts.h"
#include "update/pass_plan.h"

namespace zelt {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

// Reads `file` into `bytes` as read_whole_file does; throws std::bad_alloc
// when the buffer cannot grow.
bool read_into(FileHandle& file, ByteBuffer& bytes, std::uint64_t limit) {
  const std::int64_t size = file.size();
  if (size > 0 && static_cast<std::uint64_t>(size) > limit) return false;
  // Sized from the file: one allocation and one read for a file that does
  // not change meanwhile.  A full buffer is probed for one more byte, so a
  // file that grows is still read to its end (and to the limit).
  std::size_t filled = 0;
  bytes.resize(size > 0 ? static_cast<std::size_t>(size) : kReadChunk);
  // The first `filled` bytes are the file's; the rest of the buffer is only room. A 100-byte file
  // of known size fills the buffer in one read, the probe then returns 0 and the loop ends.
  for (;;) {
    if (filled == bytes.size()) {
      std::uint8_t probe = 0;
      const long more = file.read(&probe, 1);
      if (more < 0 || (more > 0 && filled >= limit)) {
        bytes.clear();
        return false;
      }
      if (more == 0) break;
      // Here `filled` equals the buffer's size and is below the limit, so the new size is at least
      // one larger and the probed byte has its place.
      bytes.resize(
          static_cast<std::size_t>(std::min<std::uint64_t>(limit, bytes.size() + kReadChunk)));
      bytes[filled++] = probe;
      continue;
    }
    const long got = file.read(bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      bytes.clear();
      return false;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  // Cuts off room that was never filled: a 10-byte file that told no size shrinks from 65536 bytes
  // to 10.
  bytes.resize(filled);
  return true;
}

// Unpacks the member `found` chose in the archive `archive` (the file
// `name`) into a buffer on the run's memory.  Null when the unpacking fails
// (a wrong checksum, a member over the size limit), with `why` naming the
// archive and the reason; memory that runs out ends the run.
std::shared_ptr<const ByteBuffer> unpack_found_member(Run& run, const std::string& name,
                                                      std::span<const std::uint8_t> archive,
                                                      const NodediffInArchive& found,
                                                      std::string& why) {
  std::pmr::memory_resource* memory = run_memory(run);
  std::shared_ptr<const ByteBuffer> member;
  ArchiveError unpacked;
  try {
    ByteBuffer bytes(memory);
    // The declared size, within the limit, is room for the member at once
    // (the limit fits a size_t also on 32-bit machines).
    if (found.member.size_known) {
      bytes.reserve(
          static_cast<std::size_t>(std::min<std::uint64_t>(found.member.size, kMaxMemberBytes)));
    }
    BufferSink sink(bytes);
    unpacked = extract_member(archive, found.format, found.member, sink, *memory, kMaxMemberBytes);
    if (unpacked.ok()) {
      member = std::allocate_shared<ByteBuffer>(std::pmr::polymorphic_allocator<ByteBuffer>(memory),
                                                std::move(bytes));
    }
  } catch (const std::bad_alloc&) {
    unpacked = {ArchiveErrorCode::OUT_OF_MEMORY, kNoMemoryForMember};
  }
  end_if_out_of_memory(run, name, unpacked);
  if (!unpacked.ok()) why = name + ": " + unpacked.message;
  return member;
}

}  // namespace

bool archive_extension(const std::string& name) {
  // The directory is taken off first, so a dot in it does not count as the name's.
  const DotSplit parts = split_at_last_dot(name_part(name));
  return parts.has_dot && parts.extension.size() == 3 && is_digit(parts.extension[1]) &&
         is_digit(parts.extension[2]);
}

bool BufferSink::write(const std::uint8_t* data, std::size_t n) {
  bytes_.insert(bytes_.end(), data, data + n);
  return true;
}

void end_out_of_memory(Run& run, const std::string& detail) {
  run.screens.error_box(kMemoryAllocationError, detail);
  end_process(EXIT_NO_MEMORY);
}

bool read_whole_file(Run& run, const std::string& path, ByteBuffer& bytes, std::uint64_t limit,
                     std::int64_t* modified) {
  bytes.clear();
  std::unique_ptr<FileHandle> file = run.platform.files.open_for_reading(path);
  if (!file) return false;
  if (modified != nullptr) *modified = file->modified();
  try {
    return read_into(*file, bytes, limit);
  } catch (const std::bad_alloc&) {
    file.reset();
    end_out_of_memory(run, std::string(name_part(path)) + kNoMemoryToReadWhole);
  }
}

void end_if_out_of_memory(Run& run, const std::string& name, const ArchiveError& error) {
  if (error.code == ArchiveErrorCode::OUT_OF_MEMORY)
    end_out_of_memory(run, name + ": " + error.message);
}

MemberRead read_archive_member(Run& run, const std::string& path, std::string_view stem,
                               std::string_view extension, std::optional<int> day) {
  MemberRead read(run_memory(run));
  const std::string name(name_part(path));
  if (!read_whole_file(run, path, read.archive, kMaxArchiveBytes, &read.modified)) {
    read.why = name + kUnreadableOrTooBig;
    return read;
  }
  read.found = find_nodediff_in_archive(read.archive, stem, extension, *run_memory(run));
  const ArchiveError& error = read.found.error;
  end_if_out_of_memory(run, name, error);
  if (error.code == ArchiveErrorCode::NO_LIBRARY) {
    run.screens.error_box(kArchiveLibraryMissing, name + ": " + error.message);
  }
  if (!error.ok()) {
    read.why = name + ": " + error.message;
    return read;
  }
  if (day && read.found.day != *day) {
    read.why = name + kHoldsAnotherDay;
    return read;
  }
  read.member = unpack_found_member(run, name, read.archive, read.found, read.why);
  return read;
}

std::shared_ptr<const ByteBuffer> unpack_member(Run& run, const PassFiles& files,
                                                std::string* why) {
  if (auto kept = planned_member(files)) return kept;
  const DotSplit parts = split_at_last_dot(name_part(files.input_path));
  MemberRead read =
      read_archive_member(run, files.input_path, parts.stem, parts.extension, files.new_day);
  if (!read.member && why != nullptr) *why = read.why;
  return read.member;
}

std::unique_ptr<FileHandle> unpack_nodediff(Run& run, const PassFiles& files, std::string* why) {
  std::shared_ptr<const ByteBuffer> member = unpack_member(run, files, why);
  if (!member) return nullptr;
  // The file shares ownership of the bytes, so they live on after this function returns.
  return std::make_unique<MemoryFile>(std::move(member));
}

std::shared_ptr<const ByteBuffer> read_step_file(Run& run, const PassFiles& files,
                                                 std::string& why) {
  if (files.input_archived) return unpack_member(run, files, &why);
  const std::string name(name_part(files.input_path));
  std::shared_ptr<ByteBuffer> bytes;
  try {
    bytes = std::allocate_shared<ByteBuffer>(
        std::pmr::polymorphic_allocator<ByteBuffer>(run_memory(run)));
  } catch (const std::bad_alloc&) {
    end_out_of_memory(run, name + kNoMemoryToReadWhole);
  }
  if (!read_whole_file(run, files.input_path, *bytes)) {
    why = name + kUnreadableOrTooBig;
    return nullptr;
  }
  return bytes;
}

}  // namespace zelt
