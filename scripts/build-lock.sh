# One run at a time per build folder, for the scripts that build in one
# (sourced, not run): lock_build_dir NAME DIR holds DIR/run.lock on
# descriptor 9 for the rest of the calling script, NAME being how the script
# calls itself. A second run waits, where it would otherwise build over the
# first one's files (a second terminal, an editor that runs the tests on
# save), and says so in one line that names the run it waits for; waiting
# rather than refusing, since that run ends by itself, and the second then
# runs as asked, as apt waits for its lock. The lock goes when the script
# and every process given descriptor 9 have ended: the scripts close it for
# what may outlive them, and for the program itself.
# shellcheck shell=sh
lock_build_dir() {
    mkdir -p "$2"
    # The folder is kept when renew-build-dir.sh makes it anew, and this file
    # with it, so that every run locks the same file.
    exec 9>>"$2/run.lock"
    if ! flock -n 9; then
        holder=$(cat "$2/run.lock" 2>/dev/null || true)
        echo "$1: waiting for another run (process ${holder:-unknown}) to finish with $2/" >&2
        flock 9
    fi
    printf '%s\n' "$$" >"$2/run.lock"
}
