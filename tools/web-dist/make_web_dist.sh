#!/bin/sh
# Packs the page's folder as tessellon-web-VERSION.tar.gz and .zip with a README.txt for
# whoever serves it, and SHA256SUMS beside them. The archives depend on the files alone:
# names sorted, owners and times fixed (SOURCE_DATE_EPOCH, else the version file's commit).
#
# Usage: make_web_dist.sh WEB_BUILD OUT_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
web=$(cd "${1:?usage: make_web_dist.sh WEB_BUILD OUT_DIR}" && pwd)
out=${2:?usage: make_web_dist.sh WEB_BUILD OUT_DIR}
version=$(head -n 1 "$source_dir/VERSION")
name=tessellon-web-$version
for f in index.html page.js tessellon.js tessellon.wasm tessellon-jspi.js tessellon-jspi.wasm \
    iter.gxl; do
  [ -f "$web/$f" ] || { echo "make_web_dist.sh: $web/$f is missing (make web first)" >&2; exit 1; }
done
# The page's files are the folder's top-level web files; the rest is CMake's.
files=$(cd "$web" && for f in *.html *.js *.wasm *.gxl *.webmanifest *.png; do
  [ -f "$f" ] && echo "$f"; done | LC_ALL=C sort)
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct -- VERSION 2>/dev/null || true)
  [ -n "$SOURCE_DATE_EPOCH" ] || SOURCE_DATE_EPOCH=0
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
for f in $files; do cp "$web/$f" "$stage/$name/$f"; done
sed "s/@VERSION@/$version/g" "$here/README.txt.in" > "$stage/$name/README.txt"
chmod 0644 "$stage/$name"/*
touch -d "@$SOURCE_DATE_EPOCH" "$stage/$name" "$stage/$name"/*

rm -f "$out/$name.tar.gz" "$out/$name.zip"
(cd "$stage" && tar --sort=name --owner=0 --group=0 --numeric-owner --mode=go-w \
  --mtime="@$SOURCE_DATE_EPOCH" -cf - "$name" | gzip -9n > "$out/$name.tar.gz")
(cd "$stage" && find "$name" | LC_ALL=C sort | TZ=UTC zip -qX9 -@ "$out/$name.zip")
(cd "$out" && sha256sum "$name.tar.gz" "$name.zip" > SHA256SUMS)
ls -l "$out/$name.tar.gz" "$out/$name.zip"
