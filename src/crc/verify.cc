// Minimal stand-in until the CRC verification is built.
#include "crc/verify.h"

void verify_new_nodelist(Run& run, const std::string& path) {
  (void)run;
  (void)path;
}
