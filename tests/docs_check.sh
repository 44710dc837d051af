#!/bin/sh
# Checks that the documents stay true where a machine can tell:
# tests/docs_check.sh SOURCE_DIR BUILD_DIR. In README.md and docs/*.md:
#  - every relative link names a file that exists;
#  - every command in a fenced block that runs one of the project's scripts
#    names a script that exists, is executable and parses (sh -n);
#  - every CMake or CTest preset named there is one that they list;
#  - every ctest label filter (-L, -LE) names labels that tests carry, and
#    -L selects at least one test (ctest -N, a dry run);
#  - README.md, the front door, is at most 100 lines, and no line of a
#    document is over 512 bytes: a longer one is a paragraph or table
#    cell that belongs in a manual, or in smaller pieces.
# Prints one line per problem and ends with status 1 when there is any.
set -eu
# The listings of cmake and ctest are read with sed's ranges and classes, which
# follow the locale's collation (in Turkish, [a-z] has no i): the C locale's.
LC_ALL=C
export LC_ALL
src=$1
build=$2
problems=0

# Says what is wrong, and counts it.
problem() {
    echo "docs: $*"
    problems=$((problems + 1))
}

configure_presets=$(cd "$src" && cmake --list-presets 2>/dev/null | sed -n 's/^ *"\([^"]*\)".*/\1/p')
build_presets=$(cd "$src" && cmake --build --list-presets 2>/dev/null | sed -n 's/^ *"\([^"]*\)".*/\1/p')
test_presets=$(cd "$src" && ctest --list-presets 2>/dev/null | sed -n 's/^ *"\([^"]*\)".*/\1/p')
# ctest writes its log into the folder that it lists, and a dry run there would
# replace the log of the suite that runs this check: the lists come from a copy
# of the folder's test files instead, which name everything else by full path.
listing=$(mktemp -d)
trap 'rm -rf "$listing"' EXIT
(cd "$build" && find . -name CTestTestfile.cmake) | while IFS= read -r testfile; do
    mkdir -p "$listing/${testfile%/*}"
    cp "$build/$testfile" "$listing/$testfile"
done
labels=$(ctest --test-dir "$listing" --print-labels 2>/dev/null | sed -n 's/^  *\([a-z][a-z]*\)$/\1/p')

# Whether word is one of the words in list.
among() {
    case " $(echo "$2" | tr '\n' ' ') " in *" $1 "*) return 0 ;; esac
    return 1
}

# Checks one command line of a fenced block in file.
check_command() {
    file=$1
    line=$2
    set -f
    # shellcheck disable=SC2086 # split into words as a shell would, without globbing
    set -- $line
    set +f
    tool=""
    previous=""
    for word in "$@"; do
        case $word in
        '#'*) break ;;
        scripts/*.sh | .ci/run)
            if [ ! -x "$src/$word" ]; then
                problem "$file: $word is not an executable script"
            elif ! sh -n "$src/$word"; then
                problem "$file: $word does not parse"
            fi
            ;;
        cmake | ctest) tool=$word ;;
        --build) [ "$tool" = cmake ] && tool="cmake --build" ;;
        esac
        case $previous in
        --preset)
            case $tool in
            cmake) presets=$configure_presets ;;
            "cmake --build") presets=$build_presets ;;
            *) presets=$test_presets ;;
            esac
            among "$word" "$presets" || problem "$file: no $tool preset named $word: $line"
            ;;
        -L | -LE)
            filter=$(printf '%s' "$word" | tr -d "'\"")
            for label in $(printf '%s' "$filter" | tr '|' ' '); do
                among "$label" "$labels" || problem "$file: no test carries the label $label: $line"
            done
            if [ "$previous" = -L ]; then
                count=$(ctest --test-dir "$listing" -N -L "$filter" 2>/dev/null | sed -n 's/^Total Tests: //p')
                [ "${count:-0}" -gt 0 ] || problem "$file: -L $filter selects no test: $line"
            fi
            ;;
        esac
        previous=$word
    done
}

readme_lines=$(wc -l <"$src/README.md")
[ "$readme_lines" -le 100 ] || problem "README.md: $readme_lines lines, over the front door's 100"
for doc in "$src/README.md" "$src"/docs/*.md; do
    name=${doc#"$src/"}
    dir=$(dirname "$doc")
    awk -v name="$name" 'length($0) > 512 { print "docs: " name ":" FNR ": a line of " length($0) " bytes, over 512" }' "$doc"
    long=$(awk 'length($0) > 512' "$doc" | wc -l)
    problems=$((problems + long))
    # Relative links: [text](target), without a scheme or a bare #anchor.
    # shellcheck disable=SC2013 # a link's target has no spaces
    for target in $(grep -o '\]([^)]*)' "$doc" | sed 's/^](\(.*\))$/\1/'); do
        case $target in
        http://* | https://* | mailto:* | '#'*) continue ;;
        esac
        path=${target%%#*}
        [ -e "$dir/$path" ] || problem "$name: the link $target names no file"
    done
    # The commands in fenced blocks, one line at a time.
    awk '/^```/ { fenced = !fenced; next } fenced { print }' "$doc" >"$build/docs-commands.txt"
    while IFS= read -r line; do
        check_command "$name" "$line"
    done <"$build/docs-commands.txt"
done
rm -f "$build/docs-commands.txt"

if [ "$problems" -gt 0 ]; then
    echo "docs: $problems problems"
    exit 1
fi
echo "docs: every link resolves and every command checked holds"
