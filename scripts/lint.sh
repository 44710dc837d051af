#!/bin/sh
# Static analysis of the project's own sources with clang-tidy (.clang-tidy) and
# cppcheck (.cppcheck-suppressions), on the sanitize preset's compilation
# database; any finding fails it. Also checks the layout against .clang-format.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
# Two jobs at a time, within what the smallest machine here has.
jobs=2

"$root/scripts/install-deps.sh"
cd "$root"
cmake --preset sanitize >/dev/null
sources=$(find app display tests bench -name '*.cpp' 2>/dev/null | sort)

printf '%s\n' $sources | xargs -n 1 -P "$jobs" clang-tidy -p build-sanitize --quiet
echo "clang-tidy: no findings"

cppcheck --project=build-sanitize/compile_commands.json --library=googletest --library=posix \
    --enable=warning,style,performance,portability --inline-suppr --suppress=missingIncludeSystem \
    --suppressions-list=.cppcheck-suppressions -ibuild-sanitize --error-exitcode=1 --quiet
echo "cppcheck: no findings"

find app display tests bench \( -name '*.cpp' -o -name '*.hpp' \) 2>/dev/null | sort |
    xargs clang-format --dry-run --Werror
echo "clang-format: every source follows .clang-format"
