#!/usr/bin/env bash
# Fails when a library needs a symbol that only a library it does not link
# defines: a call upwards, which links only where the final program happens
# to list the higher library too. Each line of MAP is a library archive
# followed by the archives it links. Symbols no listed library defines (the
# C and C++ libraries, the sanitizers) are not asked about.
# usage: CheckLibraryLayers.sh MAP [NM]
set -euo pipefail
map=$1
nm=${2:-nm}

symbols=$(mktemp)
trap 'rm -f "$symbols"' EXIT
while read -r lib _; do
  # nm -P: "name type ..." lines; archive members head their own lines.
  "$nm" -P -g "$lib" | awk -v lib="$lib" '
    /:$/ { next }
    $2 == "U" { print "U", lib, $1; next }
    $2 != "w" && $2 != "v" { print "D", lib, $1 }'
done <"$map" >"$symbols"

awk '
  FNR == NR {
    for (i = 1; i <= NF; ++i) links[$1, $i] = 1
    next
  }
  $1 == "D" { defined[$2, $3] = 1; definers[$3] = definers[$3] " " $2; next }
  { needed[$2, $3] = 1 }
  END {
    bad = 0
    for (key in needed) {
      split(key, part, SUBSEP)
      lib = part[1]; sym = part[2]
      if ((lib, sym) in defined || !(sym in definers)) continue
      n = split(definers[sym], libs, " ")
      linked = 0
      for (i = 1; i <= n; ++i) if ((lib, libs[i]) in links) linked = 1
      if (linked) continue
      print lib " needs " sym ", defined only in" definers[sym]
      bad = 1
    }
    exit bad
  }' "$map" "$symbols" | c++filt | sort
