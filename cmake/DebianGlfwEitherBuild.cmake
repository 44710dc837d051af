# Run by cpack in the staging folder before dpkg-shlibdeps: a local shlibs entry
# that lets either of Debian's GLFW builds satisfy the package. cpack removes the
# debian/ folder again before it packs, so the entry is not shipped.
file(WRITE "${CPACK_TEMPORARY_DIRECTORY}/debian/shlibs.local"
     "libglfw 3 libglfw3 (>= 3.3) | libglfw3-wayland (>= 3.3)\n")
