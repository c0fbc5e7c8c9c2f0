// ZIP archives made in memory for the tests of archived nodediffs: each
// member stored (method 0) with its CRC-32, a central directory and its end
// record, as PKZIP writes them, so that any member name and content can be
// packed without an archiver.
#pragma once

#include <string>
#include <vector>

namespace zelt {

struct ZipMember {
  std::string name;  // as stored, path included
  std::string data;
};

// The archive holding `members` in that order.
std::string stored_zip(const std::vector<ZipMember>& members);

// The archive of one member whose stored bytes have one byte changed, so
// that its CRC-32 no longer matches (the member must not be empty).
std::string stored_zip_with_bad_crc(const ZipMember& member);

}  // namespace zelt
