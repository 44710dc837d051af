# A scratch folder for apt's downloads, removed when the script ends; sourced.
# apt_scratch FOLDER: sets work to a new folder of this user's, and makes
# work/FOLDER, which apt's _apt user, to which apt drops to download, can
# reach and write.
# shellcheck shell=sh
apt_scratch() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    chmod 0755 "$work"
    mkdir -p "$work/$1"
    chmod 0777 "$work/$1"
}
