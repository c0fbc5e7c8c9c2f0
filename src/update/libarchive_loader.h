// libarchive loaded from the system when an archive first needs it.
#pragma once

#include <string>

#include "archive/libarchive_calls.h"

namespace zelt {

// Loads kLibarchiveSoname and finds its calls, once for the process: later
// calls give the same table, or the same failure, without loading again.
// Null when the library cannot be loaded or lacks a call, with the reason in
// `why` (the loader's message, or the call missing).
const LibarchiveCalls* load_system_libarchive(std::string& why);

// Makes load_system_libarchive the readers' source (set_libarchive_source).
void use_system_libarchive();

}  // namespace zelt
