// Shared libraries loaded while the program runs (dlopen), for a dependency
// that only some runs need: a run that never needs it does not pay for
// loading it and its own dependencies at start-up.
#pragma once

#include <memory>
#include <string>

namespace zelt {

class SharedLibrary {
 public:
  virtual ~SharedLibrary() = default;

  // The address of the function or object `name` in the library, or null
  // when it has none.
  virtual void* symbol(const char* name) = 0;
};

// Loads the library `soname` (such as "libarchive.so.13") through the
// system's search (LD_LIBRARY_PATH, the loader's cache, the system
// directories), binding every function at once.  Null when it cannot be
// loaded, with the loader's reason in `why` ("libarchive.so.13: cannot open
// shared object file: No such file or directory").  The library stays loaded
// as long as the returned object lives.
std::unique_ptr<SharedLibrary> load_shared_library(const char* soname, std::string& why);

}  // namespace zelt
