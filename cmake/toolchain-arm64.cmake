# Cross build for Debian's arm64 (aarch64-linux-gnu) with Debian's cross compiler and
# the :arm64 development packages (scripts/install-deps cross arm64), as
# scripts/cross-build uses it.  Libraries and CMake package files are taken
# from the multiarch folders of aarch64-linux-gnu only, never the build machine's;
# programs (cmake, gzip) are the build machine's.  Test programs run under
# qemu-aarch64-static, which emulates every instruction the engines use with
# "-cpu max" and finds the target's libraries through the target's own
# dynamic loader in /usr/lib/aarch64-linux-gnu/.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static;-cpu;max)
# The package's architecture, and dpkg-shlibdeps reading the target's
# shared library information.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
