#include "archive/libarchive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/member_output.h"

namespace {

struct ReaderDeleter {
  void operator()(struct archive* a) const { archive_read_free(a); }
};
using Reader = std::unique_ptr<struct archive, ReaderDeleter>;

ArchiveError error(ArchiveErrorCode code, std::string message) {
  return ArchiveError{code, std::move(message)};
}

// libarchive's own account of the last failure.
std::string reason(struct archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "no reason given";
}

// A reader of `format` over the bytes of `archive`.
ArchiveError open_reader(ArchiveFormat format, std::span<const std::uint8_t> archive,
                         Reader& reader) {
  reader.reset(archive_read_new());
  if (!reader) return error(ArchiveErrorCode::OUT_OF_MEMORY, "no memory for the archive reader");
  struct archive* a = reader.get();
  int r = ARCHIVE_FATAL;
  switch (format) {
    case ArchiveFormat::ZIP:
      r = archive_read_support_format_zip(a);
      break;
    case ArchiveFormat::LHA:
      r = archive_read_support_format_lha(a);
      break;
    case ArchiveFormat::RAR:
      r = archive_read_support_format_rar(a);
      if (r == ARCHIVE_OK) r = archive_read_support_format_rar5(a);
      break;
    case ArchiveFormat::SEVEN_ZIP:
      r = archive_read_support_format_7zip(a);
      break;
    default:
      return error(ArchiveErrorCode::UNSUPPORTED,
                   std::string(format_name(format)) + " archives are not read");
  }
  if (r != ARCHIVE_OK) return error(ArchiveErrorCode::UNSUPPORTED, reason(a));
  // The bytes stay the caller's and outlive the reader.
  if (archive_read_open_memory(a, archive.data(), archive.size()) != ARCHIVE_OK) {
    return error(ArchiveErrorCode::DAMAGED, reason(a));
  }
  return {};
}

// Moves to the next entry.  A warning (a name in another character set, for
// one) still gives the entry; *entry is null at the end of the archive.
ArchiveError next_entry(struct archive* a, struct archive_entry** entry) {
  int r = archive_read_next_header(a, entry);
  if (r == ARCHIVE_EOF) {
    *entry = nullptr;
    return {};
  }
  if (r == ARCHIVE_OK || r == ARCHIVE_WARN) return {};
  return error(ArchiveErrorCode::DAMAGED, reason(a));
}

std::string name_of(struct archive_entry* entry) {
  const char* name = archive_entry_pathname(entry);
  return name ? name : "";
}

}  // namespace

ArchiveError list_with_libarchive(ArchiveFormat format, std::span<const std::uint8_t> archive,
                                  ArchiveListing& listing) {
  Reader reader;
  ArchiveError e = open_reader(format, archive, reader);
  if (!e.ok()) return e;
  // Filled apart, so that a listing that fails half way gives no members.
  std::vector<ArchiveMember> members;
  for (std::size_t index = 0;; ++index) {
    struct archive_entry* entry = nullptr;
    e = next_entry(reader.get(), &entry);
    if (!e.ok()) return e;
    if (!entry) {
      listing.format = format;
      listing.members = std::move(members);
      return {};
    }
    ArchiveMember m;
    m.name = name_of(entry);
    m.regular = archive_entry_filetype(entry) == AE_IFREG && !archive_entry_hardlink(entry);
    m.size_known = archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) >= 0;
    m.size = m.size_known ? static_cast<std::uint64_t>(archive_entry_size(entry)) : 0;
    m.index = index;
    members.push_back(std::move(m));
  }
}

ArchiveError extract_with_libarchive(ArchiveFormat format, std::span<const std::uint8_t> archive,
                                     std::size_t index, MemberSink& sink, std::uint64_t limit) {
  Reader reader;
  ArchiveError e = open_reader(format, archive, reader);
  if (!e.ok()) return e;
  struct archive* a = reader.get();
  struct archive_entry* entry = nullptr;
  for (std::size_t i = 0; i <= index; ++i) {
    e = next_entry(a, &entry);
    if (!e.ok()) return e;
    if (!entry) {
      return error(ArchiveErrorCode::NO_MEMBER,
                   "the archive has no member " + std::to_string(index));
    }
  }
  const std::string name = name_of(entry);
  if (archive_entry_is_encrypted(entry)) {
    return error(ArchiveErrorCode::UNSUPPORTED, "member " + name + " is encrypted");
  }
  if (archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0 &&
      static_cast<std::uint64_t>(archive_entry_size(entry)) > limit) {
    return error(ArchiveErrorCode::TOO_BIG,
                 "member " + name + " declares " + std::to_string(archive_entry_size(entry)) +
                     " bytes, more than the limit of " + std::to_string(limit));
  }
  MemberOutput out(sink, limit);
  std::vector<std::uint8_t> block(64 * 1024);
  for (;;) {
    la_ssize_t got = archive_read_data(a, block.data(), block.size());
    if (got == 0) break;
    if (got < 0) {
      return error(ArchiveErrorCode::DAMAGED, "member " + name + ": " + reason(a));
    }
    if (!out.put(block.data(), static_cast<std::size_t>(got))) break;
  }
  if (out.failure() == ArchiveErrorCode::NONE) out.finish();
  switch (out.failure()) {
    case ArchiveErrorCode::NONE:
      return {};
    case ArchiveErrorCode::TOO_BIG:
      return error(ArchiveErrorCode::TOO_BIG, "member " + name +
                                                  " unpacks to more than the limit of " +
                                                  std::to_string(limit) + " bytes");
    default:
      return error(ArchiveErrorCode::WRITE_FAILED,
                   "the unpacked bytes of member " + name + " were not taken");
  }
}
