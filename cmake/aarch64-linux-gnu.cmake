# Cross-builds for 64-bit ARM Linux against an arm64 Debian root made by
# scripts/make-arm64-root.sh: cmake --preset arm64, with ORVALEN_ARM64_DIR the
# folder that script filled (root/ and emulator/). clang targets aarch64 and
# takes headers, libraries and C runtime from the root alone (a host GCC cross
# compiler would link against the host's own C library), and lld links. The
# results run here under qemu-aarch64-static, with the root as their /.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

if(NOT ORVALEN_ARM64_DIR)
    set(ORVALEN_ARM64_DIR "$ENV{ORVALEN_ARM64_DIR}")
endif()
if(NOT EXISTS "${ORVALEN_ARM64_DIR}/root/usr/include")
    message(FATAL_ERROR "ORVALEN_ARM64_DIR (${ORVALEN_ARM64_DIR}) holds no arm64 root: run scripts/make-arm64-root.sh")
endif()
# Kept for the checks that CMake runs in fresh projects of its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVALEN_ARM64_DIR)

set(CMAKE_SYSROOT "${ORVALEN_ARM64_DIR}/root")
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
# --as-needed, as Debian's own GCC links: a program needs only the libraries
# whose symbols it uses (OpenGL::GL brings GLVND's libGLX, which only GLFW
# loads, at run time).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld -Wl,--as-needed")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld -Wl,--as-needed")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-fuse-ld=lld -Wl,--as-needed")

# pkg-config reads the root's own .pc files alone. The paths they give are the
# root's, without it in front: a root whose path has a space would be split
# where pkg-config's flags are read (tests/support/CMakeLists.txt puts it in
# front of them).
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# cpack strips the packaged program with Debian's arm64 binutils: this
# machine's own strip cannot read arm64 programs and leaves them as they are.
find_program(CMAKE_STRIP aarch64-linux-gnu-strip)
if(NOT CMAKE_STRIP)
    message(FATAL_ERROR "aarch64-linux-gnu-strip is missing: scripts/install-deps.sh arm64 installs it")
endif()

set(CMAKE_CROSSCOMPILING_EMULATOR "${ORVALEN_ARM64_DIR}/emulator/qemu-aarch64-static;-L;${CMAKE_SYSROOT}")
