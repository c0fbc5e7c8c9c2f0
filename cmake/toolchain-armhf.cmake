# Cross build for Debian's armhf (arm-linux-gnueabihf) with Debian's cross compiler and
# the :armhf development packages (scripts/install-deps cross armhf), as
# scripts/cross-build uses it.  Libraries and CMake package files are taken
# from the multiarch folders of arm-linux-gnueabihf only, never the build machine's;
# programs (cmake, gzip) are the build machine's.  Test programs run under
# qemu-arm-static, which emulates every instruction the engines use with
# "-cpu max" and finds the target's libraries through the target's own
# dynamic loader in /usr/lib/arm-linux-gnueabihf/.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# GCC notes on every std::vector of a record with 64-bit fields that their
# passing changed in GCC 7.1; everything here is built by one compiler.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm-static;-cpu;max)
# The package's architecture, and dpkg-shlibdeps reading the target's
# shared library information.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
