// The functions of libarchive that the ZIP, LHA, RAR and 7z readers call,
// found by name in the library once it is loaded, and where the readers get
// them from.  The archive code loads nothing itself: the program hands in a
// source that loads the library when an archive first needs it.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace zelt {

// The soname of the libarchive the readers are written against.
constexpr const char* kLibarchiveSoname = "libarchive.so.13";

struct LibarchiveCalls {
  decltype(&archive_read_new) read_new;
  decltype(&archive_read_free) read_free;
  decltype(&archive_error_string) error_string;
  decltype(&archive_errno) error_number;
  decltype(&archive_read_support_format_zip) support_zip;
  decltype(&archive_read_support_format_lha) support_lha;
  decltype(&archive_read_support_format_rar) support_rar;
  decltype(&archive_read_support_format_rar5) support_rar5;
  decltype(&archive_read_support_format_7zip) support_7zip;
  decltype(&archive_read_open_memory) open_memory;
  decltype(&archive_read_next_header) next_header;
  decltype(&archive_read_data_block) read_data_block;
  decltype(&archive_entry_pathname) entry_pathname;
  decltype(&archive_entry_filetype) entry_filetype;
  decltype(&archive_entry_hardlink) entry_hardlink;
  decltype(&archive_entry_size_is_set) entry_size_is_set;
  decltype(&archive_entry_size) entry_size;
  decltype(&archive_entry_is_encrypted) entry_is_encrypted;
};

// Finds a symbol of the loaded library by name; null when it has none.
using SymbolLookup = void* (*)(void* context, const char* name);

// Fills `calls` with the functions `lookup` finds.  Returns false, with the
// first name not found in `missing`, when one is absent (a libarchive too old).
bool bind_libarchive(SymbolLookup lookup, void* context, LibarchiveCalls& calls,
                     std::string& missing);

// Gives the calls, loading the library on the first call; null when it
// cannot be had, with the reason in `why`.  The table stays valid for the
// rest of the process.
using LibarchiveSource = const LibarchiveCalls* (*)(std::string& why);

// Sets where the readers get libarchive from (null: nowhere, every ZIP, LHA,
// RAR or 7z archive is then NO_LIBRARY).  The source is asked each time an
// archive of those formats is listed or unpacked, never for ARC.
void set_libarchive_source(LibarchiveSource source);

// The calls from the source set, or null with the reason in `why`.
const LibarchiveCalls* libarchive_calls(std::string& why);

}  // namespace zelt
