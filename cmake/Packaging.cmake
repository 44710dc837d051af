# The packages: on Windows a ZIP, orvalen-<version>-win64.zip, with the .exe,
# the README and the licence; elsewhere the Debian package, `cpack -G DEB` in
# the build folder making orvalen_<version>_<arch>.deb, its dependencies worked
# out by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME orvalen)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME orvalen-${PROJECT_VERSION}-win64)
    set(CPACK_STRIP_FILES ON)
    include(CPack)
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VENDOR Orvalen)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The extended description, in lines short enough for Debian's tools.
set(CPACK_PACKAGE_DESCRIPTION
    "Orvalen opens one 480 by 320 window and draws the triangle whose corners\n"
    "are given on the command line: red, green and blue at the corners, blended\n"
    "across the face, on black.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvalen developers <developers@orvalen.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The same bytes whoever builds it: folders 0755 whatever the builder's umask
# (the files' modes are install()'s own, 0644 and 0755), and every time in the
# package the source's date (DebianReproducible.cmake).
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_ORVALEN_SOURCE_DIR ${PROJECT_SOURCE_DIR})

# cpack runs these just before it computes the dependencies and packs. The
# first sets the package's time (a project config file cannot: cpack does not
# see the environment that one sets). On GLFW 3.3, whose Wayland build is a
# package of its own with the same soname, which dpkg-shlibdeps does not name,
# the second gives it a local shlibs entry naming both; from 3.4 on, libglfw3
# is both, and the version that dpkg-shlibdeps reads from its symbols (3.4,
# for the platform calls) must stand.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianReproducible.cmake)
if(glfw3_VERSION VERSION_LESS 3.4)
    list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianGlfwEitherBuild.cmake)
endif()
# And this once the .deb is made: its parts' modes in the archive, whatever the umask.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianArchiveModes.cmake)

# A cross build is packaged for the machine it runs on. dpkg-shlibdeps finds
# the libraries it links in that machine's root, and their symbols and shlibs
# files in the root's DEBIAN folder (scripts/make-cross-root.sh puts them there).
if(CMAKE_CROSSCOMPILING AND ORVALEN_ARCH)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ORVALEN_ARCH})
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
        ${CMAKE_SYSROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} ${CMAKE_SYSROOT}/lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()

# GLFW 3.4 draws its Wayland windows' title bar and close button through
# libdecor, whose plugins Debian only recommends.
if(glfw3_VERSION VERSION_GREATER_EQUAL 3.4)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libdecor-0-plugin-1-cairo | libdecor-0-plugin-1")
endif()

include(CPack)
