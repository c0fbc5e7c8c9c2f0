// Fuzzes the verification of a new nodelist with arbitrary file contents and
// checks it against a plain model of the rule: the header line is everything
// up to the first line feed, the CRC covers the rest less a final Ctrl-Z, and
// the header value is strtol's reading eight bytes before the line's end
// (from its start when shorter).  The first input byte sets /Z.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "crc/verify.h"
#include "crc/verify_test_support.h"

namespace {

std::uint16_t model_header_value(const std::string& header) {
  std::string from = header.substr(header.size() >= 8 ? header.size() - 8 : 0);
  return static_cast<std::uint16_t>(std::strtol(from.c_str(), nullptr, 10));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool ctrl_z = data[0] & 1;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  std::size_t lf = bytes.find('\n');
  std::string header = lf == std::string::npos ? bytes : bytes.substr(0, lf + 1);
  std::string body = lf == std::string::npos ? std::string() : bytes.substr(lf + 1);
  if (!body.empty() && body.back() == '\x1a') body.pop_back();
  const std::uint16_t computed = crc_test::reference_crc(body);
  const std::uint16_t claimed = model_header_value(header);

  crc_test::VerifyRig rig;
  rig.run.options.ctrl_z = ctrl_z;
  rig.files.put("NODELIST.001", bytes);
  std::optional<ExitCode> ended = rig.verify("NODELIST.001");
  const std::string& after = rig.files.bytes("NODELIST.001");

  if (computed == claimed) {
    if (ended || after != bytes) std::abort();
    return 0;
  }
  if (ended != EXIT_CRC_FAILURE) std::abort();
  if (!rig.screens.called("show_crc_values " + std::to_string(claimed) + " " +
                          std::to_string(computed))) {
    std::abort();
  }
  std::string expected = bytes;
  if (ctrl_z && !expected.empty() && expected.back() == '\x1a') expected.pop_back();
  expected += kImproperCrcMarker;
  if (ctrl_z) expected += '\x1a';
  if (after != expected) std::abort();
  return 0;
}
