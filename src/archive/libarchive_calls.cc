#include "archive/libarchive_calls.h"

namespace zelt {

namespace {

LibarchiveSource current_source = nullptr;

// Looks `name` up and stores it in `slot`; false when it is absent.
template <typename Function>
bool bind(SymbolLookup lookup, void* context, const char* name, Function& slot,
          std::string& missing) {
  void* address = lookup(context, name);
  if (address == nullptr) {
    missing = name;
    return false;
  }
  slot = reinterpret_cast<Function>(address);
  return true;
}

}  // namespace

bool bind_libarchive(SymbolLookup lookup, void* context, LibarchiveCalls& calls,
                     std::string& missing) {
  return bind(lookup, context, "archive_read_new", calls.read_new, missing) &&
         bind(lookup, context, "archive_read_free", calls.read_free, missing) &&
         bind(lookup, context, "archive_error_string", calls.error_string, missing) &&
         bind(lookup, context, "archive_errno", calls.error_number, missing) &&
         bind(lookup, context, "archive_read_support_format_zip", calls.support_zip, missing) &&
         bind(lookup, context, "archive_read_support_format_lha", calls.support_lha, missing) &&
         bind(lookup, context, "archive_read_support_format_rar", calls.support_rar, missing) &&
         bind(lookup, context, "archive_read_support_format_rar5", calls.support_rar5, missing) &&
         bind(lookup, context, "archive_read_support_format_7zip", calls.support_7zip, missing) &&
         bind(lookup, context, "archive_read_open_memory", calls.open_memory, missing) &&
         bind(lookup, context, "archive_read_next_header", calls.next_header, missing) &&
         bind(lookup, context, "archive_read_data_block", calls.read_data_block, missing) &&
         bind(lookup, context, "archive_entry_pathname", calls.entry_pathname, missing) &&
         bind(lookup, context, "archive_entry_filetype", calls.entry_filetype, missing) &&
         bind(lookup, context, "archive_entry_hardlink", calls.entry_hardlink, missing) &&
         bind(lookup, context, "archive_entry_size_is_set", calls.entry_size_is_set, missing) &&
         bind(lookup, context, "archive_entry_size", calls.entry_size, missing) &&
         bind(lookup, context, "archive_entry_is_encrypted", calls.entry_is_encrypted, missing);
}

void set_libarchive_source(LibarchiveSource source) { current_source = source; }

const LibarchiveCalls* libarchive_calls(std::string& why) {
  if (current_source == nullptr) {
    why = std::string(kLibarchiveSoname) + " is not loaded";
    return nullptr;
  }
  return current_source(why);
}

}  // namespace zelt
