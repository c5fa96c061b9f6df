#!/bin/sh
# Turns `tessellon --help` into the manual page tessellon(6) on standard output.
# The help text's layout: headings end with a colon in column 0, terms sit in column 2 with
# their text from column 22 (continued on lines indented by 22), other lines are prose.
set -eu
program=${1:?usage: make_manpage.sh PROGRAM}
version=$("$program" --version)
"$program" --help | awk -v version="$version" '
function roff(s) {
  gsub(/\\/, "\\e", s)
  gsub(/-/, "\\-", s)
  sub(/^[.'\'']/, "\\\\\\&&", s)
  return s
}
function term(s,   n, i, out, w) {
  n = split(s, w, " ")
  out = ""
  for (i = 1; i <= n; i++) {
    if (w[i] ~ /^--/) out = out (i > 1 ? " " : "") "\\fB" roff(w[i]) "\\fR"
    else if (w[i] ~ /^[A-Z:]+$/) out = out " \\fI" roff(w[i]) "\\fR"
    else out = out (i > 1 ? " " : "") roff(w[i])
  }
  return out
}
BEGIN {
  print ".TH TESSELLON 6 \"\" \"" version "\" \"Games\""
  print ".SH NAME"
  print "tessellon \\- a picture book of mathematical iteration"
  section = ""
}
NR == 1 && /^Usage: / {
  print ".SH SYNOPSIS"
  print "\\fBtessellon\\fR [\\fIOPTION\\fR]..."
  print ".SH DESCRIPTION"
  next
}
/^[A-Z][A-Za-z ]*:$/ {
  section = substr($0, 1, length($0) - 1)
  print ".SH " toupper(section)
  next
}
/^$/ { print ".PP"; next }
/^                      / { sub(/^ +/, ""); print roff($0); next }
/^  [^ ]/ && length($0) > 22 && substr($0, 21, 2) == "  " {
  print ".TP"
  t = substr($0, 3, 19); sub(/ +$/, "", t)
  print term(t)
  d = substr($0, 23); print roff(d)
  next
}
{ print roff($0) }
'
