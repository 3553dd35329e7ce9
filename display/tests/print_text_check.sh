#!/usr/bin/env bash
# Reads the PostScript of the print test's job with Ghostscript: every page holds its figure's
# title line and its page number.
#   print_text_check.sh <folder of korv_print.expect>
# korv_print.expect: the job's file (a Windows path), then "<page> <title>" per page.
set -euo pipefail
folder=${1:?folder}
expect="$folder/korv_print.expect"
[ -f "$expect" ] || { echo "no $expect: the print job did not run"; exit 1; }
file=$(head -n 1 "$expect" | tr -d '\r')
# Z:\path\file -> /path/file
file=${file#[Zz]:}
file=${file//\\//}
[ -s "$file" ] || { echo "no PostScript in $file"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile="$work/page%d.txt" "$file"
pages=$(ls "$work" | wc -l)
expected=$(($(wc -l < "$expect") - 1))
[ "$pages" -eq "$expected" ] || { echo "$pages pages printed, $expected expected"; exit 1; }
status=0
tail -n +2 "$expect" | tr -d '\r' | while read -r page title; do
  text="$work/page$page.txt"
  grep -qF -- "$title" "$text" || { echo "page $page: no title line \"$title\""; cat "$text"; exit 1; }
  # The page number stands alone on its line.
  grep -qE "^[[:space:]]*$page[[:space:]]*$" "$text" || { echo "page $page: no page number"; cat "$text"; exit 1; }
done || status=1
exit $status
