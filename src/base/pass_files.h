// The files of one pass, as resolved from its slot of the pass table.
#pragma once

#include <cstdint>
#include <string>

struct PassFiles {
  std::string previous_nodelist_path;  // last week's nodelist, read
  std::string nodediff_path;           // this week's nodediff (or its archive), applied
  std::string new_nodelist_path;       // this week's nodelist, written
  std::int16_t new_day = 0;            // from the nodediff's extension, 0-999
  std::int16_t previous_day = 0;       // new_day - 7, wrapped into last year
  // True when nodediff_path names an archive (NODEDIFF.Z52) that holds the
  // nodediff of new_day; the pass reads that member, unpacked.
  bool nodediff_archived = false;
};
