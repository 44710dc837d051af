# Run by cpack after it packs: cpack gives the .deb's three parts the modes they
# have on disk, which the builder's umask chose. GNU ar's deterministic mode
# puts them together again with mode 0644, owner 0 and time 0 whatever the
# umask, in the order that dpkg requires.
find_program(ORVALEN_AR NAMES ar REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    file(REMOVE "${package}.ar")
    execute_process(
        COMMAND "${ORVALEN_AR}" rcD "${package}.ar" debian-binary control.tar.gz data.tar.gz
        WORKING_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}"
        RESULT_VARIABLE ar_status)
    if(NOT ar_status EQUAL 0)
        message(FATAL_ERROR "ar could not put ${package} together again")
    endif()
    file(RENAME "${package}.ar" "${package}")
endforeach()
