// Verifying a new nodelist against the CRC in its header line.
#pragma once

#include <string>

#include "run/run_context.h"

// Reads the new nodelist at `path` back and compares its CRC-16 with the
// header line's value.  Returns after a match, or when the file cannot be
// opened.  On a mismatch the file is marked and the run ends with
// EXIT_CRC_FAILURE; when the read buffer cannot be had, with EXIT_NO_MEMORY.
void verify_new_nodelist(Run& run, const std::string& path);
