#!/bin/bash
# --video beside the pipeline a user would otherwise build (--snap-on every=16 PNGs and the
# WAV, then Debian's ffmpeg encoding them with the same codec and settings), everything on
# one CPU, the load average written beside each figure; and the start-up a headless run pays
# with and without the video module. Writes bench/results/video.md.
# Usage: bench/video_figures.sh BUILD [CPU]
set -eu
build=$(cd "$1" && pwd)
cpu=${2:-$(($(nproc) - 1))}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keys="$work/book.keys"
grep -v '^#' "$here/../tools/videos/book.keys" > "$keys"
out="$here/results/video.md"
load() { cut -d' ' -f1 /proc/loadavg; }
# Seconds of wall time of a command on the one CPU.
timed() {
  local start end
  start=$(date +%s.%N)
  taskset -c "$cpu" "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
size() { stat -c %s "$1"; }
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
run() { (cd "$build" && timed ./tessellon --headless --keys-file "$keys" --video-hold 2000 "$@"); }

{
  echo "# --video figures"
  echo
  echo "One run of \`bench/video_figures.sh\`, $(date -u '+%Y-%m-%d %H:%M UTC'), every command on CPU $cpu"
  echo "of $(nproc) ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), commit"
  echo "$(git -C "$here" rev-parse --short HEAD 2>/dev/null || echo unknown), $(ffmpeg -version | head -1 | cut -d' ' -f1-3)."
  echo "The whole book (\`tools/videos/book.keys\`, every plain key held 2 s) at 1440×1080."
  echo
  echo "| what | time | size | × real time | load average (1 min) |"
  echo "| --- | --- | --- | --- | --- |"
  for format in mp4 webm gif; do
    l=$(load)
    t=$(run --video "$work/book.$format")
    d=$(duration "$work/book.$format")
    printf '| `--video book.%s`, 60 fps | %.2f s | %.1f MB | %.0f× (%.1f s of video) | %s |\n' \
      "$format" "$t" "$(echo "$(size "$work/book.$format") / 1000000" | bc -l)" \
      "$(echo "$d / $t" | bc -l)" "$d" "$l"
  done
  # The pipeline: the same run's frames as PNGs every 16 ms and its sound, then ffmpeg. A
  # run without --video has no hold, so its keys are timed as the video's run typed them.
  (cd "$build" && ./tessellon --headless --keys-file "$keys" --video-hold 2000 \
    --video "$work/x.gif" --video-size 64x48 --trace "$work/trace")
  awk '$2 == "typed" { printf "+%d %s ", $1 - last + 0.5, $3; last = $1 }' "$work/trace" \
    > "$work/timed.keys"
  l=$(load)
  t1=$(cd "$build" && timed ./tessellon --headless --keys-file "$work/timed.keys" \
    --snap "$work/snaps" --snap-on every=16 --wav "$work/book.wav")
  frames=$(($(wc -l < "$work/snaps/index.tsv") - 1))
  l2=$(load)
  t2=$(timed ffmpeg -v error -y -framerate 62.5 -i "$work/snaps/%04d.png" -i "$work/book.wav" \
    -vf scale=1440:1080:flags=neighbor -c:v libx264 -preset veryfast -tune animation -crf 20 \
    -bf 0 -g 120 -pix_fmt yuv420p -c:a aac -ar 48000 -b:a 96k "$work/pipeline.mp4")
  d=$(duration "$work/pipeline.mp4")
  printf '| pipeline: `--snap-on every=16 --wav` (%d PNGs, %.0f MB) | %.2f s | | | %s |\n' \
    "$frames" "$(echo "$(du -sb "$work/snaps" | cut -f1) / 1000000" | bc -l)" "$t1" "$l"
  printf '| pipeline: then `ffmpeg` libx264 veryfast crf 20 + AAC | %.2f s | %.1f MB | | %s |\n' \
    "$t2" "$(echo "$(size "$work/pipeline.mp4") / 1000000" | bc -l)" "$l2"
  printf '| pipeline, both steps | %.2f s | | %.0f× | |\n' "$(echo "$t1 + $t2" | bc -l)" \
    "$(echo "$d / ($t1 + $t2)" | bc -l)"
  echo
  # The GIF of the Hilbert demonstration, as make videos cuts it.
  echo "| the Hilbert demonstration as a GIF | time | size | load average |"
  echo "| --- | --- | --- | --- |"
  for s in 1440x1080 640x480; do
    l=$(load)
    t=$(run --video "$work/hilbert-$s.gif" --video-from hilbert --video-to hilbert --video-size "$s")
    printf '| %s, %.1f s | %.2f s | %.2f MB | %s |\n' "$s" "$(duration "$work/hilbert-$s.gif")" \
      "$t" "$(echo "$(size "$work/hilbert-$s.gif") / 1000000" | bc -l)" "$l"
  done
  echo
  # Start-up: spawn to exit of a short headless run, the mean of 200, without a video, with
  # FFmpeg's libraries preloaded (what linking them into the program would cost every run),
  # and with a video (the module loaded by the run that asks for it).
  echo "| headless \`--keys \"+7000 space +8000 esc\"\`, spawn to exit, mean of 200 | ms | load average |"
  echo "| --- | --- | --- |"
  mean() {
    local start end
    start=$(date +%s%N)
    for _ in $(seq 200); do taskset -c "$cpu" "$@" > /dev/null 2>&1 || true; done
    end=$(date +%s%N)
    echo "($end - $start) / 200000000" | bc -l
  }
  libs=$(ldd "$build/tessellon-video.so" | awk '/libav(codec|format|util)/ {print $3}' | paste -sd: -)
  cd "$build"
  l=$(load)
  printf '| without `--video` | %.2f | %s |\n' "$(mean env ./tessellon --headless --keys '+7000 space +8000 esc')" "$l"
  l=$(load)
  printf '| the same with libavformat, libavcodec, libavutil preloaded | %.2f | %s |\n' \
    "$(mean env LD_PRELOAD="$libs" ./tessellon --headless --keys '+7000 space +8000 esc')" "$l"
  l=$(load)
  printf '| with `--video x.gif --video-size 64x48 --video-to 0` | %.2f | %s |\n' \
    "$(mean env ./tessellon --headless --keys '+7000 space +8000 esc' --video "$work/x.gif" --video-size 64x48 --video-to 0)" "$l"
} > "$out.new"
mv "$out.new" "$out"
cat "$out"
