#!/bin/sh
# The book's clips, the files a teacher would download: the opening with its tune, then one
# clip per demonstration, each from the key that chooses it in the menu to the menu's return,
# cut from one run of the whole book (book.keys) with every screen held two seconds.
# Usage: make_videos.sh BUILD [FORMAT]  (FORMAT: mp4, the default, webm, gif or mkv)
set -eu
build=$(cd "$1" && pwd)
format=${2:-mp4}
here=$(cd "$(dirname "$0")" && pwd)
out="$build/videos"
mkdir -p "$out"
keys=$(mktemp)
trap 'rm -f "$keys"' EXIT
grep -v '^#' "$here/book.keys" > "$keys"
n=0
for part in opening cantor race superellipses blocks golden puzzle midpoint hilbert; do
  file=$(printf '%s/%02d-%s.%s' "$out" "$n" "$part" "$format")
  (cd "$build" && ./tessellon --headless --keys-file "$keys" --video "$file" \
    --video-hold 2000 --video-from "$part" --video-to "$part")
  echo "$file"
  n=$((n + 1))
done
