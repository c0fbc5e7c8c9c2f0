#include "platform/shared_library.h"

#include <dlfcn.h>
#include <string.h>

#include <cerrno>

namespace zelt {

namespace {

class PosixSharedLibrary : public SharedLibrary {
 public:
  explicit PosixSharedLibrary(void* handle) : handle_(handle) {}
  ~PosixSharedLibrary() override { dlclose(handle_); }
  // The handle has one owner: a copy would close it twice.
  PosixSharedLibrary(const PosixSharedLibrary&) = delete;
  PosixSharedLibrary& operator=(const PosixSharedLibrary&) = delete;

  void* symbol(const char* name) override { return dlsym(handle_, name); }

 private:
  void* handle_;
};

}  // namespace

std::unique_ptr<SharedLibrary> load_shared_library(const char* soname, std::string& why) {
  // RTLD_NOW: a library that lacks a function it needs fails here, not in
  // the middle of a pass; RTLD_LOCAL: its names serve only this handle.
  // A load that a signal interrupted (one of its opens or reads gave EINTR,
  // which the loader does not retry) is made again.
  const std::string interrupted = strerror(EINTR);
  void* handle = nullptr;
  for (;;) {
    handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
    const char* reason = dlerror();
    why = reason ? reason : std::string(soname) + ": cannot be loaded";
    if (why.find(interrupted) == std::string::npos) return nullptr;
  }
  return std::make_unique<PosixSharedLibrary>(handle);
}

}  // namespace zelt
