# Run by cpack before it packs: every time in the package is the source's date,
# so that two builds of one source give the same bytes. That date is the first
# of these that there is:
#  - SOURCE_DATE_EPOCH, as the packager set it;
#  - the last commit's time, where the source folder is the top of its own git
#    work tree (a tarball unpacked inside a packaging repository is not: that
#    repository's commits say nothing of this source);
#  - the time that git archive wrote into cmake/source-date of a release tarball.
# With none of them, the files keep their own times.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    return()
endif()
set(source_dir "${CPACK_ORVALEN_SOURCE_DIR}")
execute_process(
    COMMAND git -C "${source_dir}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_status
    ERROR_QUIET)
get_filename_component(source_dir "${source_dir}" REALPATH)
if(git_status EQUAL 0)
    get_filename_component(top "${top}" REALPATH)
endif()
if(git_status EQUAL 0 AND top STREQUAL source_dir)
    execute_process(
        COMMAND git -C "${source_dir}" log -1 --format=%ct
        OUTPUT_VARIABLE date
        OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_QUIET)
else()
    file(STRINGS "${source_dir}/cmake/source-date" date REGEX "^[0-9]+$")
endif()
if(date MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${date}")
else()
    message(WARNING "no date for the package's files: neither SOURCE_DATE_EPOCH, nor a git work tree at ${source_dir}, nor a release tarball's cmake/source-date")
endif()
