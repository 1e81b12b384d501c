#!/usr/bin/env bash
# uninstall.sh BUILD: installs BUILD into a temporary prefix that already
# holds someone else's folders and files, uninstalls it through the
# uninstall target, and checks that the prefix is as it was: every file and
# folder the install made gone, the folders that were there before (an empty
# one too) and everything of someone else's still there, also a file put
# into one of the install's folders after the install (which that folder
# then keeps). Twice: once after one install, once after two in a row. The
# build's own record of an earlier install is put back at the end.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
saved="$work/saved"
mkdir "$saved"
for record in install_manifest.txt install_folders.txt; do
  if [ -e "$build/$record" ]; then mv "$build/$record" "$saved/"; fi
done
restore() {
  rm -f "$build/install_manifest.txt" "$build/install_folders.txt"
  for record in "$saved"/*; do
    if [ -e "$record" ]; then mv "$record" "$build/"; fi
  done
  rm -rf "$work"
}
trap restore EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Every entry with its kind, and the contents of the files.
listing() {
  (cd "$1" && find . -printf '%y %p\n' | sort && find . -type f -exec md5sum {} + | sort -k2)
}

prefix="$work/prefix"
mkdir -p "$prefix/bin" "$prefix/share/man" "$prefix/share/doc/other"
echo "someone else's program" >"$prefix/bin/theirs"
echo "someone else's notes" >"$prefix/share/doc/other/README"
listing "$prefix" >"$work/before"

for installs in 1 2; do
  for _ in $(seq "$installs"); do
    cmake --install "$build" --prefix "$prefix" >/dev/null
  done
  [ -x "$prefix/bin/tubeclock" ] || fail "the install put no tubeclock in $prefix/bin"
  [ -f "$prefix/include/fbrt/intrinsics.h" ] || fail "the install put no headers in $prefix/include"
  notes="$prefix/share/doc/libfbrt-dev/notes.txt"
  [ "$installs" -eq 1 ] && echo "written after the install" >"$notes"
  cmake --build "$build" --target uninstall >"$work/said" || fail "uninstall failed: $(cat "$work/said")"
  listing "$prefix" >"$work/after"
  if [ "$installs" -eq 1 ]; then
    [ -f "$notes" ] || fail "uninstall removed a file the install did not put there"
    rm "$notes"
    rmdir "$prefix/share/doc/libfbrt-dev"
    listing "$prefix" >"$work/after"
  fi
  diff -u "$work/before" "$work/after" >&2 ||
    fail "after $installs install(s) and the uninstall the prefix is not as it was"
  [ ! -e "$build/install_manifest.txt" ] || fail "the manifest of the uninstalled files stays"
done
echo "the prefix is as it was"
