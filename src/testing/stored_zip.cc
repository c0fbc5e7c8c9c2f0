#include "testing/stored_zip.h"

#include <cstdint>

namespace zelt {

namespace {

std::uint32_t crc32(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// The fields that the local header and the central directory share, from
// "version needed" to the extra field's length.
void common_fields(std::string& out, const ZipMember& member, std::uint32_t crc) {
  const auto size = static_cast<std::uint32_t>(member.data.size());
  put16(out, 20);    // version needed: 2.0
  put16(out, 0);     // flags
  put16(out, 0);     // method: stored
  put16(out, 0);     // time 00:00:00
  put16(out, 0x21);  // date 1980-01-01
  put32(out, crc);
  put32(out, size);  // packed size
  put32(out, size);  // unpacked size
  put16(out, static_cast<std::uint32_t>(member.name.size()));
  put16(out, 0);  // extra field length
}

std::string make_zip(const std::vector<ZipMember>& members, bool spoil_first) {
  std::string out;
  std::string directory;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const ZipMember& member = members[i];
    const std::uint32_t crc = crc32(member.data);
    const auto offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034B50);
    common_fields(out, member, crc);
    out += member.name;
    std::string data = member.data;
    if (spoil_first && i == 0 && !data.empty()) data[data.size() / 2] ^= 0x01;
    out += data;

    put32(directory, 0x02014B50);
    put16(directory, 20);  // made by: version 2.0, MS-DOS
    common_fields(directory, member, crc);
    put16(directory, 0);  // comment length
    put16(directory, 0);  // disk number
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += member.name;
  }
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054B50);
  put16(out, 0);  // this disk
  put16(out, 0);  // the directory's disk
  put16(out, static_cast<std::uint32_t>(members.size()));
  put16(out, static_cast<std::uint32_t>(members.size()));
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directory_offset);
  put16(out, 0);  // comment length
  return out;
}

}  // namespace

std::string stored_zip(const std::vector<ZipMember>& members) { return make_zip(members, false); }

std::string stored_zip_with_bad_crc(const ZipMember& member) { return make_zip({member}, true); }

}  // namespace zelt
