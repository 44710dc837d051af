#!/bin/sh
# Static analysis of the project's own sources with clang-tidy (.clang-tidy) and
# cppcheck (.cppcheck-suppressions), on the sanitize preset's compilation
# database and, for the browser's own sources (*_web.cpp), with Emscripten's
# target and headers; and shellcheck on every shell script. Any finding fails
# it. Also checks the layout against .clang-format.
# clang-tidy runs on as many files at once as there are cores, and prints one
# line per file checked, with that file's findings under it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

"$root/scripts/install-deps.sh" build test check web
cd "$root"
"$root/scripts/renew-build-dir.sh" "$root/build-sanitize"
cmake --preset sanitize >/dev/null

# Checks one file and prints its line, then its findings: clang-tidy with
# the arguments in tidy_args, one a line. clang-tidy's own count of the
# warnings it generated and suppressed, mostly in system headers, is left
# out; what is printed comes out at once, so files never interleave.
# shellcheck disable=SC2016 # expanded by the inner shell
check_one='
    IFS="
"
    set -f
    # shellcheck disable=SC2086 # one argument a line
    if report=$(clang-tidy --quiet "$1" $tidy_args 2>&1); then
        result=ok
    else
        result=FINDINGS
    fi
    report=$(printf "%s\n" "$report" | grep -v -E "^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$" || true)
    printf "clang-tidy: %s %s\n%s" "$result" "$1" "${report:+$report
}"
    [ "$result" = ok ]
'
# The browser's own sources (*_web.cpp) build only with Emscripten, so they are
# not in that database: they are checked with the flags that em++ gives its
# clang, less its code generator's options, which clang-tidy does not take.
# Where Emscripten makes its headers on first use, one tiny compile makes them.
# shellcheck source=scripts/emscripten-env.sh
. "$root/scripts/emscripten-env.sh"
printf 'int main() { return 0; }\n' >build-sanitize/em_probe.cpp
em++ -c build-sanitize/em_probe.cpp -o build-sanitize/em_probe.o >/dev/null 2>&1 || true
# em++ quotes a word with a space as the shell does (the clone's path may
# have one), which xargs undoes: the flags go on one line each.
web_args=$(printf '%s\n' -- && (em++ --cflags | sed 's/-mllvm [^ ]*//g' | xargs printf '%s\n') &&
    printf '%s\n' -std=c++17 -Idisplay -Iapp -Itests/support)
# A file for a newer GLFW than this system's (display/*_glfw3N.cpp) needs that
# GLFW's header; the CI leg of a release with it checks that file.
glfw_minor=$(sed -n 's/^#define GLFW_VERSION_MINOR *\([0-9]*\).*/\1/p' /usr/include/GLFW/glfw3.h)
if find app display tests bench -name '*.cpp' ! -name '*_web.cpp' | sort |
    awk -v minor="$glfw_minor" 'match($0, /_glfw3[0-9]+\.cpp$/) {
        if (substr($0, RSTART + 6, RLENGTH - 10) + 0 > minor + 0) next
    } { print }' |
    tidy_args=$(printf '%s\n' -p build-sanitize) xargs -n 1 -P "$jobs" sh -c "$check_one" sh &&
    find app display tests bench -name '*_web.cpp' | sort |
    tidy_args=$web_args xargs -n 1 -P "$jobs" sh -c "$check_one" sh; then
    echo "clang-tidy: no findings"
else
    echo "clang-tidy: findings above" >&2
    exit 1
fi
# normalCheckLevelMaxBranches (cppcheck 2.17) is a note that it followed fewer
# branches, not a finding; with it, cppcheck would end with status 1.
cppcheck --project=build-sanitize/compile_commands.json --library=googletest --library=posix \
    --enable=warning,style,performance,portability --inline-suppr --suppress=missingIncludeSystem \
    --suppress=normalCheckLevelMaxBranches --suppressions-list=.cppcheck-suppressions -ibuild-sanitize \
    --error-exitcode=1 --quiet
# The browser's own sources without Emscripten's headers, which cppcheck
# cannot parse (testing's cppcheck 2.22 breaks on musl's struct timespec):
# EM_JS, which writes a JavaScript function, stands for its declaration.
em_js=build-sanitize/em_js.h
printf '#define EM_JS(ret, name, params, ...) ret name params;\n' >"$em_js"
# shellcheck disable=SC2046 # one word per file
if ! cppcheck --std=c++17 -D__EMSCRIPTEN__ -DEMSCRIPTEN --include="$em_js" -Idisplay -Iapp -Itests/support \
    --library=posix --enable=warning,style,performance,portability --inline-suppr \
    --suppress=missingIncludeSystem --suppress=normalCheckLevelMaxBranches \
    --suppressions-list=.cppcheck-suppressions --error-exitcode=1 --quiet \
    $(find app display tests bench -name '*_web.cpp' | sort); then
    exit 1
fi
echo "cppcheck: no findings"

find app display tests bench \( -name '*.cpp' -o -name '*.hpp' \) | sort |
    xargs clang-format --dry-run --Werror
echo "clang-format: every source follows .clang-format"

# Every shell script of the tree (a first line that runs sh or bash), checked
# by shellcheck with the files they source (-x, as scripts/build-lock.sh);
# each finding that is kept says why beside it.
find scripts tests .ci packaging bench -type f ! -path '*/node_modules/*' | sort | while IFS= read -r file; do
    case $(head -c 32 "$file" | tr -d '\0' | head -n 1) in
    '#!/bin/sh'* | '#!/bin/bash'* | '#!/usr/bin/env sh'* | '#!/usr/bin/env bash'*) printf '%s\n' "$file" ;;
    esac
done | xargs shellcheck -x
echo "shellcheck: no findings in the shell scripts"
