# Cross-builds for Linux on another Debian architecture against a root of it
# made by scripts/make-cross-root.sh: cmake --preset cross, with ORVALEN_ARCH
# one of the architectures of cmake/architectures.txt, whose row says what
# differs, and ORVALEN_CROSS_DIR the folder that script filled (root/ and
# emulator/). clang targets the architecture and takes headers, libraries and
# C runtime from the root alone (a host GCC cross compiler would link against
# the host's own C library); lld links where it can, else the architecture's
# GNU ld. The results run here under the qemu-user emulator, with the root as
# their /.
set(CMAKE_SYSTEM_NAME Linux)

foreach(variable ORVALEN_ARCH ORVALEN_CROSS_DIR)
    if(NOT ${variable})
        set(${variable} "$ENV{${variable}}")
    endif()
endforeach()
# Kept for the checks that CMake runs in fresh projects of its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVALEN_ARCH ORVALEN_CROSS_DIR)

# The architecture's row, each column found by its name in the table's
# header line ("# arch triplet ..."), flags the rest of the row.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/architectures.txt" row REGEX "^${ORVALEN_ARCH} ")
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/architectures.txt" header REGEX "^# arch ")
if(NOT ORVALEN_ARCH OR NOT row)
    message(FATAL_ERROR "ORVALEN_ARCH (${ORVALEN_ARCH}) is none of the architectures in cmake/architectures.txt")
endif()
string(REGEX REPLACE " +" ";" row "${row}")
string(REGEX REPLACE "^# +" "" header "${header}")
string(REGEX REPLACE " +" ";" header "${header}")
foreach(column triplet multiarch qemu loader endian bits lld)
    list(FIND header ${column} at)
    list(GET row ${at} ${column})
endforeach()
list(FIND header flags at)
set(flags "")
list(LENGTH row fields)
if(fields GREATER at)
    list(SUBLIST row ${at} -1 flags)
    list(JOIN flags " " flags)
endif()
# Its byte order, for the tests' choice of X server (tests/support).
set(ORVALEN_CROSS_ENDIAN ${endian})
set(CMAKE_SYSTEM_PROCESSOR ${qemu})
# The root's library folder, where find_package looks, and dpkg-shlibdeps for
# the package's dependencies.
set(CMAKE_LIBRARY_ARCHITECTURE ${multiarch})

if(NOT EXISTS "${ORVALEN_CROSS_DIR}/root/usr/include")
    message(FATAL_ERROR "ORVALEN_CROSS_DIR (${ORVALEN_CROSS_DIR}) holds no ${ORVALEN_ARCH} root: "
                        "run scripts/make-cross-root.sh")
endif()
set(CMAKE_SYSROOT "${ORVALEN_CROSS_DIR}/root")
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${triplet})
set(CMAKE_CXX_COMPILER_TARGET ${triplet})
set(CMAKE_C_FLAGS_INIT "${flags}")
set(CMAKE_CXX_FLAGS_INIT "${flags}")

# lld where this clang's own links the architecture (s390x came in lld 18),
# else the architecture's GNU ld from its binutils.
execute_process(COMMAND clang -dumpversion OUTPUT_VARIABLE clang_version OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX MATCH "^[0-9]+" clang_major "${clang_version}")
if(lld STREQUAL "-" OR (clang_major AND clang_major LESS lld))
    set(linker bfd)
else()
    set(linker lld)
endif()
# --as-needed, as Debian's own GCC links: a program needs only the libraries
# whose symbols it uses (OpenGL::GL brings GLVND's libGLX, which only GLFW
# loads, at run time).
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=${linker} -Wl,--as-needed")
endforeach()

# pkg-config reads the root's own .pc files alone. The paths they give are the
# root's, without it in front: a root whose path has a space would be split
# where pkg-config's flags are read (tests/support/CMakeLists.txt puts it in
# front of them).
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_SYSROOT}/usr/lib/${multiarch}/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# cpack strips the packaged program with Debian's binutils for the
# architecture: this machine's own strip cannot read its programs and leaves
# them as they are.
find_program(CMAKE_STRIP ${triplet}-strip)
if(NOT CMAKE_STRIP)
    message(FATAL_ERROR "${triplet}-strip is missing: scripts/install-deps.sh cross installs it")
endif()

# The emulator, with the root as the programs' /. On a 32-bit architecture
# the root's library folders are the guest's library path too: glibc 2.36's
# 32-bit loader, under Debian 12's qemu 7.2, finds no libm.so.6 through -L
# alone. (It would hide a library path of the tests' own, which only the
# Wayland cases set, and those run on arm64.)
set(library_path "${CMAKE_SYSROOT}/lib/${multiarch}:${CMAKE_SYSROOT}/usr/lib/${multiarch}")
set(CMAKE_CROSSCOMPILING_EMULATOR "${ORVALEN_CROSS_DIR}/emulator/qemu-static;-L;${CMAKE_SYSROOT}")
if(bits EQUAL 32)
    list(APPEND CMAKE_CROSSCOMPILING_EMULATOR "-E;LD_LIBRARY_PATH=${library_path}")
endif()
# Where this machine runs the architecture's programs itself, they start
# through the root's own loader instead, at native speed, which takes the
# root's libraries from its library path. Nothing then maps the programs'
# absolute paths into the root, as qemu's -L does: Mesa finds its drivers
# through ORVALEN_CROSS_ENVIRONMENT, which the tests and the benchmark run
# in. (No program of this machine may stand between: a preloaded library of
# the architecture's would make it complain.)
set(ORVALEN_CROSS_ENVIRONMENT "")
if(NOT loader STREQUAL "-")
    execute_process(COMMAND "${CMAKE_SYSROOT}/${loader}" --version RESULT_VARIABLE loader_status
                    OUTPUT_QUIET ERROR_QUIET)
    if(loader_status EQUAL 0)
        set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SYSROOT}/${loader};--library-path;${library_path}")
        set(ORVALEN_CROSS_ENVIRONMENT "LIBGL_DRIVERS_PATH=${CMAKE_SYSROOT}/usr/lib/${multiarch}/dri")
    endif()
endif()
