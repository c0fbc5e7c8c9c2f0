// Unpacks an archived nodediff's member the way zelt does (the archive read
// into memory, its member listed and chosen, unpacked through libarchive or
// the ARC decoder, loaded at run time), written to standard output: the
// zelt side of the unpacking rows of bench/speed_compare.py, beside
// `bsdtar -xOf ARCHIVE`.
//
//   unpack_member ARCHIVE >OUT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory_resource>
#include <vector>

#include "archive/archive.h"
#include "update/libarchive_loader.h"

using namespace zelt;  // a program of its own, driving the code of zelt

namespace {

class StdoutSink : public MemberSink {
 public:
  bool write(const std::uint8_t* bytes, std::size_t n) override {
    while (n > 0) {
      const ssize_t put = ::write(1, bytes, n);
      if (put <= 0) return false;
      bytes += put;
      n -= static_cast<std::size_t>(put);
    }
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: unpack_member ARCHIVE >OUT\n");
    return 2;
  }
  use_system_libarchive();
  const int fd = open(argv[1], O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  // Read once, sized from the file.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
    if (got <= 0) {
      std::perror(argv[1]);
      return 1;
    }
    done += static_cast<std::size_t>(got);
  }
  close(fd);
  ArchiveListing listing;
  ArchiveError e = list_archive(bytes, listing);
  if (!e.ok() || listing.members.empty()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.ok() ? "no member" : e.message.c_str());
    return 1;
  }
  StdoutSink sink;
  e = extract_member(bytes, listing.format, listing.members[0], sink,
                     *std::pmr::new_delete_resource(), UINT64_MAX);
  if (!e.ok()) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.message.c_str());
    return 1;
  }
  return 0;
}
