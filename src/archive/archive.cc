#include "archive/archive.h"

#include <new>
#include <string>

#include "archive/arc_reader.h"
#include "archive/libarchive_reader.h"

namespace zelt {

namespace {

ArchiveError out_of_memory() {
  return {ArchiveErrorCode::OUT_OF_MEMORY, "not enough memory to read the archive"};
}

}  // namespace

const char* format_name(ArchiveFormat format) {
  switch (format) {
    case ArchiveFormat::ZIP:
      return "ZIP";
    case ArchiveFormat::ARC:
      return "ARC";
    case ArchiveFormat::LHA:
      return "LHA";
    case ArchiveFormat::RAR:
      return "RAR";
    case ArchiveFormat::SEVEN_ZIP:
      return "7z";
    case ArchiveFormat::ARJ:
      return "ARJ";
    // Leaves the switch for the final return, which also answers a value outside the enumerators.
    case ArchiveFormat::NONE:
      break;
  }
  return "none";
}

ArchiveError list_archive(std::span<const std::uint8_t> archive, ArchiveListing& listing) {
  listing.format = ArchiveFormat::NONE;
  listing.members.clear();
  try {
    const ArchiveFormat format = detect_archive_format(archive);
    // Stored before the switch, so that a refusal still names the format: ARJ bytes give
    // UNSUPPORTED with the format ARJ.
    listing.format = format;
    switch (format) {
      case ArchiveFormat::NONE:
        return {ArchiveErrorCode::NOT_AN_ARCHIVE, "not an archive of a known format"};
      case ArchiveFormat::ARJ:
        return {ArchiveErrorCode::UNSUPPORTED, "ARJ archives are not read"};
      case ArchiveFormat::ARC:
        return list_arc(archive, listing);
      default:
        return list_with_libarchive(format, archive, listing);
    }
  } catch (const std::bad_alloc&) {
    // Drops members listed before the allocation failed, since an error must leave none; the
    // format stays as far as it was found.
    listing.members.clear();
    return out_of_memory();
  }
}

ArchiveError extract_member(std::span<const std::uint8_t> archive, ArchiveFormat format,
                            const ArchiveMember& member, MemberSink& sink,
                            std::pmr::memory_resource& memory, std::uint64_t limit) {
  try {
    // The caller's format picks the reader, and only the member's index is passed on, so both must
    // come from a listing of these same bytes.
    switch (format) {
      case ArchiveFormat::NONE:
        return {ArchiveErrorCode::NOT_AN_ARCHIVE, "not an archive of a known format"};
      case ArchiveFormat::ARJ:
        return {ArchiveErrorCode::UNSUPPORTED, "ARJ archives are not read"};
      case ArchiveFormat::ARC:
        return extract_arc(archive, member.index, sink, limit, memory);
      default:
        return extract_with_libarchive(format, archive, member.index, sink, limit, memory);
    }
  } catch (const std::bad_alloc&) {
    return out_of_memory();
  }
}

NodediffInArchive find_nodediff_in_archive(std::span<const std::uint8_t> archive,
                                           std::string_view base_name,
                                           std::string_view archive_extension,
                                           std::pmr::memory_resource& memory) {
  // Made outside the try, so that the handler can still fill it in and return it.
  NodediffInArchive found(&memory);
  try {
    ArchiveListing listing(&memory);
    found.error = list_archive(archive, listing);
    found.format = listing.format;
    // The format is already copied here, while the member stays empty and the day stays -1.
    if (!found.error.ok()) return found;
    NodediffMember chosen = select_nodediff_member(listing, base_name, archive_extension);
    found.error = std::move(chosen.error);
    found.member = std::move(chosen.member);
    found.day = chosen.day;
  } catch (const std::bad_alloc&) {
    found.error = out_of_memory();
    // The failure may come after part of the result was set, so member and day go back to their
    // unusable state.
    found.member = ArchiveMember(&memory);
    found.day = -1;
  }
  return found;
}

}  // namespace zelt
