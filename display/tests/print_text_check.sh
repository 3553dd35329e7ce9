#!/usr/bin/env bash
# Reads the PostScript of the print test's job with Ghostscript: every page holds the title lines
# of its figures and its page number, and no page more is printed.
#   print_text_check.sh <folder of korv_print.expect>
# korv_print.expect: the job's file (a Windows path), then "<page> <title>" per figure.
set -euo pipefail
folder=${1:?folder}
expect="$folder/korv_print.expect"
[ -f "$expect" ] || { echo "no $expect: the print job did not run"; exit 1; }
mapfile -t lines < <(tr -d '\r' < "$expect")
# Z:\path\file -> /path/file
file=${lines[0]#[Zz]:}
file=${file//\\//}
[ -s "$file" ] || { echo "no PostScript in $file"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=txtwrite -sOutputFile="$work/page%d.txt" "$file"
shopt -s nullglob
pages=("$work"/page*.txt)
last=0
for line in "${lines[@]:1}"; do
  page=${line%% *}
  if [ "$page" -gt "$last" ]; then last=$page; fi
done
[ "${#pages[@]}" -eq "$last" ] || { echo "${#pages[@]} pages printed, $last expected"; exit 1; }
for line in "${lines[@]:1}"; do
  page=${line%% *}
  title=${line#* }
  text="$work/page$page.txt"
  grep -qF -- "$title" "$text" || { echo "page $page: no title line \"$title\""; cat "$text"; exit 1; }
  # The page number stands alone on its line.
  grep -qE "^[[:space:]]*$page[[:space:]]*$" "$text" || { echo "page $page: no page number"; cat "$text"; exit 1; }
done
echo "${#pages[@]} pages with their title lines and page numbers"
