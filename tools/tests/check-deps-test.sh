#!/usr/bin/env bash
# Tests of tools/check-deps.sh on small trees of its own: which words of shell scripts and CMake
# files it takes for commands, and how it resolves listed commands to packages. The packages
# used (util-linux, python3-numpy, g++, coreutils) are on every machine after install-deps.sh.
set -euo pipefail
check="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/check-deps.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

# install_list <dir> <packages...>: gives the tree at dir that install list.
install_list() {
  local dir=$1; shift
  mkdir -p "$dir/tools" "$dir/.ci"
  printf '#!/bin/sh\n[ "$1" = --list ] && printf "%%s\\n" %s\n' "$*" > "$dir/tools/install-deps.sh"
  chmod +x "$dir/tools/install-deps.sh"
  touch "$dir/tools/external-commands.txt"
}

# expect <name> <expected exit code> <expected text> <actual exit code> <actual text>
expect() {
  if [ "$2" != "$4" ] || [ "$3" != "$5" ]; then
    echo "FAIL $1: exit $4 (expected $2)"
    diff <(echo "$3") <(echo "$5") || true
    failed=$((failed + 1))
  else
    echo "ok   $1"
    passed=$((passed + 1))
  fi
}

# --- the scan: every word taken for a command, and nothing else -------------------------------
scan=$work/scan
install_list "$scan" util-linux
cat > "$scan/.ci/run" <<'SCRIPT'
#!/bin/bash
# comment_word "quoted ' in a comment"
root=$(cd "$(dirname_sub "${BASH_SOURCE[0]}")/.." && pwd)
echo "$(in_dquote --x) $((1 + 2))" `in_backtick`
FOO=1 BAR="a b" after_assign -v 2>/dev/null
>out after_redirect
setsid after_setsid -q; flock -w 5 "$root/lock" after_flock arg
exec after_exec; env -u X A=1 after_env; $SUDO after_var install
trap 'in_trap "$x"' EXIT
sh -c 'in_sh_c | piped' ; bash -ec "in_bash_c"
"$root/tools/own.sh" start; ./own_relative; /opt/abs/tool x
if in_if; then in_then && in_and || in_or; elif [ -f x ]; then cd /; fi
(in_subshell; cd /) | while read -r l; do in_loop "$l"; done
for f in $(in_for_list) word_in_for; do :; done
case "$x" in
  pattern_word|other_pattern) in_case ;;
  (paren_pattern) in_case2 ;;
  *) ;;
esac
own_function() { in_function; }
own_function arg
function own_function2 { :; }
arr=(word_in_array "$(in_array)"
     # comment in an array, with it's quote
     )
arr+=(more_words)
cat <<'QUOTED' >/dev/null
quoted_heredoc $(not_run)
QUOTED
cat <<-PLAIN
	plain_heredoc $(in_heredoc) `in_heredoc_backtick`
	PLAIN
echo ${x:-$(in_default)} ${y:-word_in_default} x\
  continued_arg
diff <(in_procsub) file
SCRIPT
cat > "$scan/tools/build.cmake" <<'CMAKE'
set(PFX xx-mingw)
set(CMAKE_C_COMPILER ${PFX}-gcc)
set(CMAKE_AR ${PFX}-ar CACHE FILEPATH "")
function(make_thing name)
  add_executable(${name} x.cpp)
endfunction()
make_thing(thing_target)
add_executable(my_target x.cpp)
execute_process(COMMAND cm_exec a COMMAND cm_exec2 "b c")
add_test(NAME t1 COMMAND cm_test arg)
add_test(NAME t2 COMMAND my_target)
add_test(NAME t3 COMMAND thing_target)
add_test(NAME t4 COMMAND /usr/bin/cm_abs ${CMAKE_CURRENT_SOURCE_DIR}/x.py)
add_test(NAME t5 COMMAND ${CMAKE_COMMAND} -E true)
add_custom_command(OUTPUT x
  COMMAND cm_custom    # a comment (with a paren
  DEPENDS y)
find_program(V NAMES cm_find_a cm_find_b PATHS /x)
# add_test(NAME t6 COMMAND cm_commented)
CMAKE
want="after_assign after_env after_exec after_flock after_redirect after_setsid after_var bash
cat cm_custom cm_exec cm_exec2 cm_find_a cm_find_b cm_test diff dirname_sub env flock in_and
in_array in_backtick in_bash_c in_case in_case2 in_default in_dquote in_for_list in_function
in_heredoc in_heredoc_backtick in_if in_loop in_or in_procsub in_sh_c in_subshell in_then in_trap
piped setsid sh xx-mingw-ar xx-mingw-gcc /bin/bash /bin/sh /opt/abs/tool /usr/bin/cm_abs"
rc=0
out=$("$check" --root "$scan" --verbose 2>&1) || rc=$?
got=$(echo "$out" | sed -n 's/^check-deps: [^ ]* calls \([^ ,]*\)$/\1/p' | sort -u)
expect "scan finds exactly the commands" 1 "$(echo $want | tr ' ' '\n' | sort -u)" "$rc" "$got"
line=$(echo "$out" | grep -c '^check-deps: \.ci/run:7 calls after_setsid$' || true)
expect "scan names the file and line" 1 1 "$rc" "$line"

# --- resolution to packages -------------------------------------------------------------------
# c++ is an alternatives link (c++ -> /etc/alternatives/c++ -> g++), cat is shipped as /bin/cat
# but found as /usr/bin/cat, numpy is a module of /usr/bin/python3.
res=$work/res
install_list "$res" util-linux
cat > "$res/tools/run.sh" <<'SCRIPT'
#!/bin/sh
setsid cat x | c++ -x c - ; /usr/bin/python3 -c 'import numpy' ; unlisted_tool
SCRIPT
cat > "$res/tools/external-commands.txt" <<'LIST'
# comment
/bin/sh
setsid
cat
c++
/usr/bin/python3 numpy
no-such-command-k7
LIST
rc=0
out=$("$check" --root "$res" 2>&1) || rc=$?
expect "resolution names command and package" 1 "check-deps: tools/run.sh:2 calls unlisted_tool, which tools/external-commands.txt does not list (add it there)
check-deps: no-such-command-k7 is not on this machine: add the Debian package that provides it to tools/install-deps.sh
check-deps: c++ (/usr/bin/c++) comes from package g++, which tools/install-deps.sh does not install (neither in its list nor a dependency of a package in it)
check-deps: /usr/bin/python3 (/usr/bin/python3) comes from package python3-minimal, which tools/install-deps.sh does not install (neither in its list nor a dependency of a package in it)
check-deps: /usr/bin/python3 module numpy (/usr/lib/python3/dist-packages/numpy/__init__.py) comes from package python3-numpy, which tools/install-deps.sh does not install (neither in its list nor a dependency of a package in it)
check-deps: 5 problem(s): see tools/external-commands.txt and tools/install-deps.sh" "$rc" "$out"

# With g++ and python3-numpy in the install list (python3-minimal is a dependency) it passes.
install_list "$res" util-linux g++ python3-numpy
sed -i '/no-such-command-k7/d' "$res/tools/external-commands.txt"
sed -i 's/unlisted_tool/setsid/' "$res/tools/run.sh"
rc=0
out=$("$check" --root "$res" 2>&1) || rc=$?
expect "resolution passes" 0 "check-deps: 6 commands, files and modules of tools/external-commands.txt, all from the install list" "$rc" "$out"

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
