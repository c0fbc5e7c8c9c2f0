#include "archive/detect.h"

#include <cstring>

namespace zelt {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, const char* signature, std::size_t n) {
  return bytes.size() >= n && std::memcmp(bytes.data(), signature, n) == 0;
}

// An ARC member header: the mark, a method that ARC or its successors wrote,
// and a name field whose characters are printable up to its ending zero.
bool is_arc(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kNameAt = 2;
  constexpr std::size_t kNameBytes = 13;
  if (bytes.size() < kNameAt + kNameBytes || bytes[0] != 0x1A) return false;
  const int method = bytes[1];
  if (!((method >= 1 && method <= 11) || (method >= 20 && method <= 30))) return false;
  for (std::size_t i = 0; i < kNameBytes; ++i) {
    const std::uint8_t c = bytes[kNameAt + i];
    if (c == 0) return i > 0;
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return false;
}

bool is_lha(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 7) return false;
  return bytes[2] == '-' && bytes[3] == 'l' && (bytes[4] == 'h' || bytes[4] == 'z') &&
         bytes[6] == '-';
}

bool is_arj(std::span<const std::uint8_t> bytes) {
  constexpr unsigned kMaxHeaderBytes = 2600;
  if (bytes.size() < 4 || bytes[0] != 0x60 || bytes[1] != 0xEA) return false;
  const unsigned header = bytes[2] | (static_cast<unsigned>(bytes[3]) << 8);
  return header > 0 && header <= kMaxHeaderBytes;
}

}  // namespace

ArchiveFormat detect_archive_format(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, "PK\x03\x04", 4) || starts_with(bytes, "PK\x05\x06", 4)) {
    return ArchiveFormat::ZIP;
  }
  if (starts_with(bytes, "Rar!\x1A\x07\x00", 7) || starts_with(bytes, "Rar!\x1A\x07\x01\x00", 8)) {
    return ArchiveFormat::RAR;
  }
  if (starts_with(bytes, "7z\xBC\xAF\x27\x1C", 6)) return ArchiveFormat::SEVEN_ZIP;
  if (is_arc(bytes)) return ArchiveFormat::ARC;
  if (is_lha(bytes)) return ArchiveFormat::LHA;
  if (is_arj(bytes)) return ArchiveFormat::ARJ;
  return ArchiveFormat::NONE;
}

}  // namespace zelt
