#!/bin/sh
# Static analysis of the project's own sources with clang-tidy (.clang-tidy) and
# cppcheck (.cppcheck-suppressions); any finding fails it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-lint"

"$root/scripts/install-deps.sh"
# Only the compilation database is needed, with every target in it.
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DORVALEN_FUZZ=ON >/dev/null

cd "$root"
find app display tests bench -name '*.cpp' -print 2>/dev/null | sort |
    xargs -n 1 -P "$(nproc 2>/dev/null || echo 2)" clang-tidy -p "$build" --quiet
echo "clang-tidy: no findings"

cppcheck --project="$build/compile_commands.json" --library=googletest --library=posix \
    --enable=warning,style,performance,portability --inline-suppr --suppress=missingIncludeSystem \
    --suppressions-list=.cppcheck-suppressions -i"$build" --error-exitcode=1 --quiet
echo "cppcheck: no findings"
