#!/bin/sh
# The Debian package as `make deb` makes it, installed by dpkg into a throwaway root. The
# installed book, run headless from a folder of its own, finds the installed library and
# shows the same screens as the build folder's program; a working folder's own iter.gxl
# still comes first; the desktop entry, the manual page and the version agree with what is
# installed; and purging the package leaves nothing behind.
#
# Usage: deb_install.sh BUILD_DIR. Exits 77 (skipped) without dpkg-deb, dpkg-shlibdeps or
# fakeroot.
set -eu
build=$(cd "$1" && pwd)
for tool in dpkg-deb dpkg-shlibdeps fakeroot cpack; do
  command -v "$tool" >/dev/null 2>&1 || { echo "no $tool: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# dpkg looks for ldconfig and start-stop-daemon on the PATH even with --root.
PATH=$PATH:/usr/sbin:/sbin
export PATH

(cd "$build" && cpack -G DEB -B "$work/pkg") > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/tessellon_*.deb)
version=$("$build/tessellon" --version)
[ "tessellon $(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "package version $(dpkg-deb -f "$deb" Version), program $version"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependencies computed"

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: > "$root/var/lib/dpkg/status"
dpkg_root() { fakeroot dpkg --root="$root" --force-not-root --force-depends --log=/dev/null "$@"; }
dpkg_root -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }

# What is on disk is exactly the package's own list.
(cd "$root" && find usr | LC_ALL=C sort) > "$work/on-disk"
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./||; s|/$||' | grep . | LC_ALL=C sort \
  > "$work/listed"
diff "$work/listed" "$work/on-disk" || fail "installed files differ from the package's list"

# The desktop entry starts the installed program on the installed library.
exec_line=$(grep '^Exec=' "$root/usr/share/applications/tessellon.desktop")
[ "$exec_line" = "Exec=/usr/bin/tessellon --dir /usr/share/tessellon" ] ||
  fail "desktop entry: $exec_line"
[ -x "$root/usr/bin/tessellon" ] && [ -f "$root/usr/share/tessellon/iter.gxl" ] &&
  [ -x "$root/usr/bin/gxl" ] || fail "program, library or gxl not where the entry says"
[ -f "$root/usr/share/icons/hicolor/256x256/apps/tessellon.png" ] || fail "no icon"
zcat "$root/usr/share/man/man6/tessellon.6.gz" | head -n 1 | grep -qF "\"$version\"" ||
  fail "the manual page does not name $version"

# From an empty folder: the installed library, the build folder's screens, no notice.
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && "$root/usr/bin/tessellon" --headless --keys "space esc" \
  --snap "$work/installed") 2> "$work/installed.err" || fail "installed run: status $?"
[ ! -s "$work/installed.err" ] || { cat "$work/installed.err"; fail "installed run complained"; }
(cd "$build" && ./tessellon --headless --keys "space esc" --snap "$work/built") ||
  fail "build folder's run"
[ "$(wc -l < "$work/built/index.tsv")" -ge 2 ] || fail "no menu snapshot"
diff -r "$work/built" "$work/installed" || fail "installed screens differ from the build's"
[ -z "$(ls -A "$work/elsewhere")" ] || fail "the run wrote into its working folder"

# A working folder with an iter.gxl of its own keeps to it, and the notice names that folder.
mkdir "$work/own"
echo "not a picture library" > "$work/own/iter.gxl"
(cd "$work/own" && "$root/usr/bin/tessellon" --headless --keys "space esc") \
  2> "$work/own.err" || fail "run with a damaged library of its own: status $?"
grep -qF "iter.gxl (in $work/own)" "$work/own.err" ||
  { cat "$work/own.err"; fail "the notice does not name the working folder"; }

# Purged, nothing of the package is left: only the dpkg database the test made.
dpkg_root --purge tessellon > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "purge"; }
left=$(cd "$root" && find . -mindepth 1 | grep -v '^\./var$\|^\./var/lib$\|^\./var/lib/dpkg' || true)
[ -z "$left" ] || fail "left behind after purge: $left"
if grep -q '^Package: tessellon$' "$root/var/lib/dpkg/status"; then
  fail "dpkg still lists the package"
fi
echo "package $(basename "$deb"): installed, run and purged"
