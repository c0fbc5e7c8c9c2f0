#include "update/libarchive_loader.h"

#include <memory>

#include "base/messages.h"
#include "platform/shared_library.h"

namespace zelt {

namespace {

struct Loaded {
  std::unique_ptr<SharedLibrary> library;  // kept for the whole process
  LibarchiveCalls calls{};
  bool ok = false;
  std::string why;
};

void* find_symbol(void* context, const char* name) {
  return static_cast<SharedLibrary*>(context)->symbol(name);
}

Loaded load() {
  Loaded loaded;
  loaded.library = load_shared_library(kLibarchiveSoname, loaded.why);
  if (!loaded.library) return loaded;
  std::string missing;
  if (!bind_libarchive(find_symbol, loaded.library.get(), loaded.calls, missing)) {
    loaded.why = std::string(kLibarchiveSoname) + kLacksCall + missing;
    loaded.library.reset();
    return loaded;
  }
  loaded.ok = true;
  return loaded;
}

}  // namespace

const LibarchiveCalls* load_system_libarchive(std::string& why) {
  static const Loaded loaded = load();
  if (!loaded.ok) {
    why = loaded.why;
    return nullptr;
  }
  return &loaded.calls;
}

void use_system_libarchive() { set_libarchive_source(load_system_libarchive); }

}  // namespace zelt
