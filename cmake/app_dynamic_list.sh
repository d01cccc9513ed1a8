#!/bin/sh
# Writes libApp's dynamic list: the global data objects of its code that are not of vague
# linkage (nm's D, B and R: a class's meta-object, the providers, the other globals), the only
# names a program may take a copy of, so that App's own references go to that copy too.
# Everything else binds within App at link time (its functions; the vtables and type
# descriptions every user of a class may make for itself, told apart by name).
# usage: app_dynamic_list.sh NM OUT OBJECT-OR-ARCHIVE...
nm=$1
out=$2
shift 2
{
  echo "{"
  "$nm" --defined-only --extern-only --format=posix "$@" |
    awk 'NF >= 2 && ($2 == "D" || $2 == "B" || $2 == "R") { print "  " $1 ";" }' | sort -u
  echo "};"
} >"$out.tmp" && mv "$out.tmp" "$out"
