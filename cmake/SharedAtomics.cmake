# Atomics where the compiler cannot do them inline. On armel (ARMv5), clang
# gives the lock-free size as 0 bytes and calls libatomic for every atomic,
# the C++ library's own (std::shared_ptr's counts) among them: there every
# program links libatomic (--as-needed drops it from those that use none).
#
# orvalen_shared_atomics(TARGET...) is for the targets whose 64-bit atomics
# act on memory that two processes share (the frame counter's block). Most
# machines do them inline, lock-free. libatomic chooses at load time: ARMv6K's
# ldrexd and strexd where the CPU has them, else the kernel's own 64-bit
# compare-and-swap helper (__kuser_cmpxchg64, Linux 3.1 on). Both act on the
# memory itself, and so are atomic across processes too; only libatomic's last
# resort, a lock of its own process, is not, and no kernel that Debian supports
# leaves it that. clang's warning that such a call is slow says nothing new
# there, and is turned off.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
    #include <cstdint>
    alignas(8) std::int64_t value;
    int main() { return static_cast<int>(__atomic_add_fetch(&value, 1, __ATOMIC_RELEASE)); }
]] ORVALEN_ATOMICS_INLINE)
if(NOT ORVALEN_ATOMICS_INLINE)
    link_libraries(atomic)
endif()

function(orvalen_shared_atomics)
    if(NOT ORVALEN_ATOMICS_INLINE)
        foreach(target IN LISTS ARGN)
            target_compile_options(${target} PRIVATE -Wno-atomic-alignment)
        endforeach()
    endif()
endfunction()
