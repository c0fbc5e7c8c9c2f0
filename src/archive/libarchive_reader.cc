#include "archive/libarchive_reader.h"

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/libarchive_calls.h"
#include "archive/member_output.h"

namespace zelt {

namespace {

struct ReaderDeleter {
  const LibarchiveCalls* calls = nullptr;
  void operator()(struct archive* a) const { calls->read_free(a); }
};
using Reader = std::unique_ptr<struct archive, ReaderDeleter>;

ArchiveError error(ArchiveErrorCode code, std::string message) {
  return ArchiveError{code, std::move(message)};
}

// libarchive's own account of the last failure.
std::string reason(const LibarchiveCalls& calls, struct archive* a) {
  const char* text = calls.error_string(a);
  return text ? text : "no reason given";
}

// The last failure of `a` as an error: OUT_OF_MEMORY when libarchive's own
// memory ran out (it says so with ENOMEM), `code` otherwise; `prefix` goes
// before libarchive's reason.
ArchiveError failure(const LibarchiveCalls& calls, struct archive* a, ArchiveErrorCode code,
                     const std::string& prefix = {}) {
  if (calls.error_number(a) == ENOMEM) code = ArchiveErrorCode::OUT_OF_MEMORY;
  return error(code, prefix + reason(calls, a));
}

// A reader of `format` over the bytes of `archive`, through the calls of the
// library loaded (NO_LIBRARY when it cannot be).
ArchiveError open_reader(ArchiveFormat format, std::span<const std::uint8_t> archive,
                         Reader& reader) {
  std::string why;
  const LibarchiveCalls* calls = libarchive_calls(why);
  if (calls == nullptr) return error(ArchiveErrorCode::NO_LIBRARY, why);
  reader = Reader(calls->read_new(), ReaderDeleter{calls});
  if (!reader) return error(ArchiveErrorCode::OUT_OF_MEMORY, "no memory for the archive reader");
  struct archive* a = reader.get();
  int r = ARCHIVE_FATAL;
  switch (format) {
    case ArchiveFormat::ZIP:
      r = calls->support_zip(a);
      break;
    case ArchiveFormat::LHA:
      r = calls->support_lha(a);
      break;
    case ArchiveFormat::RAR:
      r = calls->support_rar(a);
      if (r == ARCHIVE_OK) r = calls->support_rar5(a);
      break;
    case ArchiveFormat::SEVEN_ZIP:
      r = calls->support_7zip(a);
      break;
    default:
      return error(ArchiveErrorCode::UNSUPPORTED,
                   std::string(format_name(format)) + " archives are not read");
  }
  if (r != ARCHIVE_OK) return failure(*calls, a, ArchiveErrorCode::UNSUPPORTED);
  // The bytes stay the caller's and outlive the reader.
  if (calls->open_memory(a, archive.data(), archive.size()) != ARCHIVE_OK) {
    return failure(*calls, a, ArchiveErrorCode::DAMAGED);
  }
  return {};
}

// Moves to the next entry.  A warning (a name in another character set, for
// one) still gives the entry; *entry is null at the end of the archive.
ArchiveError next_entry(const LibarchiveCalls& calls, struct archive* a,
                        struct archive_entry** entry) {
  int r = calls.next_header(a, entry);
  if (r == ARCHIVE_EOF) {
    *entry = nullptr;
    return {};
  }
  if (r == ARCHIVE_OK || r == ARCHIVE_WARN) return {};
  return failure(calls, a, ArchiveErrorCode::DAMAGED);
}

// The entry's name, valid until the next entry is read.
std::string_view name_of(const LibarchiveCalls& calls, struct archive_entry* entry) {
  const char* name = calls.entry_pathname(entry);
  return name ? name : "";
}

}  // namespace

ArchiveError list_with_libarchive(ArchiveFormat format, std::span<const std::uint8_t> archive,
                                  ArchiveListing& listing) {
  Reader reader;
  ArchiveError e = open_reader(format, archive, reader);
  if (!e.ok()) return e;
  const LibarchiveCalls& calls = *reader.get_deleter().calls;
  // Filled apart, so that a listing that fails half way gives no members.
  std::pmr::vector<ArchiveMember> members(listing.members.get_allocator());
  for (std::size_t index = 0;; ++index) {
    struct archive_entry* entry = nullptr;
    e = next_entry(calls, reader.get(), &entry);
    if (!e.ok()) return e;
    if (!entry) {
      listing.format = format;
      listing.members = std::move(members);
      return {};
    }
    ArchiveMember& m = members.emplace_back();
    m.name = name_of(calls, entry);
    m.regular = calls.entry_filetype(entry) == AE_IFREG && !calls.entry_hardlink(entry);
    m.size_known = calls.entry_size_is_set(entry) != 0 && calls.entry_size(entry) >= 0;
    m.size = m.size_known ? static_cast<std::uint64_t>(calls.entry_size(entry)) : 0;
    m.index = index;
  }
}

ArchiveError extract_with_libarchive(ArchiveFormat format, std::span<const std::uint8_t> archive,
                                     std::size_t index, MemberSink& sink, std::uint64_t limit,
                                     std::pmr::memory_resource& memory) {
  Reader reader;
  ArchiveError e = open_reader(format, archive, reader);
  if (!e.ok()) return e;
  const LibarchiveCalls& calls = *reader.get_deleter().calls;
  struct archive* a = reader.get();
  struct archive_entry* entry = nullptr;
  for (std::size_t i = 0; i <= index; ++i) {
    e = next_entry(calls, a, &entry);
    if (!e.ok()) return e;
    if (!entry) {
      return error(ArchiveErrorCode::NO_MEMBER,
                   "the archive has no member " + std::to_string(index));
    }
  }
  // For the messages only: the entry stays the current one to the end.
  const std::string_view name = name_of(calls, entry);
  if (calls.entry_is_encrypted(entry)) {
    return error(ArchiveErrorCode::UNSUPPORTED, "member " + std::string(name) + " is encrypted");
  }
  if (calls.entry_size_is_set(entry) && calls.entry_size(entry) >= 0 &&
      static_cast<std::uint64_t>(calls.entry_size(entry)) > limit) {
    return error(ArchiveErrorCode::TOO_BIG, "member " + std::string(name) + " declares " +
                                                std::to_string(calls.entry_size(entry)) +
                                                " bytes, more than the limit of " +
                                                std::to_string(limit));
  }
  // The blocks are libarchive's own buffers, passed on without a copy of
  // ours.  A block behind a gap (a sparse member) has zeros before it.
  MemberOutput out(sink, limit, memory);
  for (;;) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int r = calls.read_data_block(a, &block, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    // A warning is a failure here, as archive_read_data takes it: a CRC
    // that differs is one.
    if (r != ARCHIVE_OK)
      return failure(calls, a, ArchiveErrorCode::DAMAGED, "member " + std::string(name) + ": ");
    if (offset < 0 || static_cast<std::uint64_t>(offset) < out.count()) {
      return error(ArchiveErrorCode::DAMAGED,
                   "member " + std::string(name) + ": a block out of order");
    }
    bool taken = true;
    while (taken && out.count() < static_cast<std::uint64_t>(offset)) taken = out.put(0);
    if (taken && size > 0) taken = out.put(static_cast<const std::uint8_t*>(block), size);
    if (!taken) break;
  }
  if (out.failure() == ArchiveErrorCode::NONE) out.finish();
  switch (out.failure()) {
    case ArchiveErrorCode::NONE:
      return {};
    case ArchiveErrorCode::TOO_BIG:
      return error(ArchiveErrorCode::TOO_BIG, "member " + std::string(name) +
                                                  " unpacks to more than the limit of " +
                                                  std::to_string(limit) + " bytes");
    default:
      return error(ArchiveErrorCode::WRITE_FAILED,
                   "the unpacked bytes of member " + std::string(name) + " were not taken");
  }
}

}  // namespace zelt
