# The project's compiler warnings, put on each of its own targets rather than
# on the whole directory tree: -Wall -Wextra -Wpedantic with g++ and clang++
# (Emscripten's too), and -Werror with ORVALEN_WERROR, as CI builds.
option(ORVALEN_WERROR "Treat compiler warnings as errors" OFF)

# Turns the project's warnings on for the targets.
function(orvalen_warnings)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        foreach(target IN LISTS ARGN)
            target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${ORVALEN_WERROR}>:-Werror>)
        endforeach()
    endif()
endfunction()
