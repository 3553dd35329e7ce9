#!/usr/bin/env bash
# Checks that a new machine gets every command the project calls from tools/install-deps.sh:
#  1. every shell script and CMake file of the tree is scanned for the commands it calls (command
#     words of the scripts, also inside $(...), sh -c and trap strings and after setsid, flock,
#     exec, env ...; COMMAND of execute_process, add_test, add_custom_command/target, the names of
#     find_program and the compilers of a toolchain file): each must be in
#     tools/external-commands.txt;
#  2. each entry of that list is resolved to the Debian package that provides it (dpkg -S on its
#     path, then along its symlinks, e.g. alternatives; /bin and /usr/bin are one folder), and the
#     check fails, naming command and package, unless that package is in the install list, a
#     dependency of a package in it (Depends and Pre-Depends: recommends are not installed), or on
#     every Debian system (essential or required, and apt).
# Usage: check-deps.sh [--root DIR] [--verbose]
#   --root DIR   check the tree at DIR (default: this checkout)
#   --verbose    also print every call found and the package of every listed command
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
verbose=""
while [ $# -gt 0 ]; do
  case $1 in
    --root) root=$(cd "${2:?--root needs a folder}" && pwd); shift 2 ;;
    --verbose) verbose=1; shift ;;
    *) echo "usage: check-deps.sh [--root DIR] [--verbose]" >&2; exit 2 ;;
  esac
done
list_name=tools/external-commands.txt
list="$root/$list_name"
python=/usr/bin/python3
system_path=/usr/sbin:/usr/bin:/sbin:/bin

failures=0
fail() { echo "check-deps: $*"; failures=$((failures + 1)); }

if [ ! -x "$python" ]; then
  echo "check-deps: $python is missing (tools/install-deps.sh installs it)"; exit 1
fi

# --- 1. the commands that the scripts and CMake files call ------------------------------------
# Prints "command<TAB>file:line" for every call. Words that are shell builtins or keywords, the
# scripts' own functions, variables and relative paths (the project's own scripts and programs)
# and the build's own targets are not commands from outside.
scan() {
  (cd "$root" && find . \( -name .git -o -path ./build -o -path './build-*' \) -prune -o -type f -print) |
  sed 's|^\./||' | sort |
  BUILTINS="$(compgen -b -k | tr '\n' ' ')" "$python" -c "$scanner" "$root"
}
scanner=$(cat <<'PY'
import os, re, sys

root = sys.argv[1]
BUILTINS = set(os.environ["BUILTINS"].split())
ASSIGN = re.compile(r"[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])?\+?=")
REDIRECT = re.compile(r"\d*(<<<|<<-|<<|<>|<&|>&|>>|>\||<|>)|&>>|&>")
OPERATOR = re.compile(r";;&|;;|;&|;|&&|\|\||\|&|\||&|\(\(|\(|\)")
# Commands that run another command: (positional words before it, options that take a value).
WRAPPERS = {
    "exec": (0, {"-a"}), "command": (0, set()), "nohup": (0, set()), "setsid": (0, set()),
    "sudo": (0, {"-u", "-g", "-C", "-D", "-h", "-p", "-r", "-t", "-U"}), "nice": (0, {"-n"}),
    "env": (0, {"-u", "-C", "-S"}), "stdbuf": (0, {"-i", "-o", "-e"}), "time": (0, {"-f", "-o"}),
    "xargs": (0, {"-a", "-d", "-E", "-I", "-L", "-n", "-P", "-s"}), "chroot": (1, set()),
    "timeout": (1, {"-s", "-k", "--signal", "--kill-after"}), "taskset": (1, set()),
    "flock": (1, {"-w", "-E", "--timeout", "--conflict-exit-code"}),
}
SHELLS = {"sh", "bash", "dash"}
found = []


class Word:
    def __init__(self, line):
        self.text, self.line, self.quoted, self.dynamic = "", line, False, False
        self.pure_var = False   # the whole word is one $NAME or ${NAME}, quoted or not


class Shell:
    """A small lexer and parser of shell scripts: just enough to find the command words."""

    def __init__(self, text, path, line, functions):
        self.s, self.i, self.path, self.line, self.functions = text, 0, path, line, functions
        self.heredocs = []

    def peek(self, k=0):
        j = self.i + k
        return self.s[j] if j < len(self.s) else ""

    def adv(self, n=1):
        self.line += self.s.count("\n", self.i, self.i + n)
        self.i += n

    def emit(self, name, line):
        found.append((name, self.path, line))

    # --- lexer ---
    def token(self):
        while True:
            c = self.peek()
            if c == "":
                return "eof", None
            if c in " \t":
                self.adv()
            elif c == "\\" and self.peek(1) == "\n":
                self.adv(2)
            elif c == "\n":
                self.adv()
                self.read_heredocs()
                return "nl", None
            elif c == "#":
                while self.peek() not in ("", "\n"):
                    self.adv()
            else:
                break
        m = REDIRECT.match(self.s, self.i)
        if m and not (m.group(0) in ("<", ">") and self.peek(1) == "("):
            self.adv(m.end() - self.i)
            return "redir", m.group(0).lstrip("0123456789")
        m = OPERATOR.match(self.s, self.i)
        if m:
            self.adv(m.end() - self.i)
            return "op", m.group(0)
        return "word", self.word()

    def word(self):
        w = Word(self.line)
        buf, kinds = [], []       # kinds of the word's parts: "var" for a plain variable
        while True:
            c = self.peek()
            if c == "" or c in " \t\n;&|)":
                break
            if c in "<>(":
                if c in "<>" and self.peek(1) == "(":          # process substitution
                    self.adv(2)
                    self.parse(stop_paren=True)
                    w.dynamic = True
                    kinds.append("sub")
                    continue
                if c == "(" and ASSIGN.fullmatch("".join(buf)):  # array assignment
                    self.adv()
                    self.array()
                    buf.append("()")
                    continue
                break
            if c == "\\":
                if self.peek(1) != "\n":
                    buf.append(self.peek(1))
                    kinds.append("lit")
                self.adv(2)
            elif c == "'":
                end = self.s.find("'", self.i + 1)
                end = len(self.s) if end < 0 else end
                buf.append(self.s[self.i + 1:end])
                self.adv(end + 1 - self.i)
                w.quoted = True
                kinds.append("lit")
            elif c == '"':
                self.adv()
                kinds.append("var" if self.dquote(buf, w) else "lit")
                w.quoted = True
            elif c == "$" and self.peek(1) == "'":
                self.adv(2)
                while self.peek() not in ("", "'"):
                    escaped = self.peek() == "\\"
                    buf.append(self.peek(1) if escaped else self.peek())
                    self.adv(2 if escaped else 1)
                self.adv()
                w.quoted = True
                kinds.append("lit")
            elif c == "$":
                kinds.append("var" if self.dollar(buf, w) else "lit")
            elif c == "`":
                self.backtick(w)
                buf.append("`")
                kinds.append("sub")
            else:
                buf.append(c)
                self.adv()
                kinds.append("lit")
        w.text = "".join(buf)
        w.pure_var = kinds == ["var"]
        return w

    def dquote(self, buf, w):
        """Reads a double-quoted string after its opening quote; True when it is one plain variable."""
        kinds = []
        while True:
            c = self.peek()
            if c == "" or c == '"':
                self.adv()
                break
            if c == "\\":
                nxt = self.peek(1)
                if nxt != "\n":
                    buf.append(nxt if nxt in '$`"\\' else "\\" + nxt)
                    kinds.append("lit")
                self.adv(2)
            elif c == "$":
                kinds.append("var" if self.dollar(buf, w) else "lit")
            elif c == "`":
                self.backtick(w)
                kinds.append("sub")
            else:
                buf.append(c)
                self.adv()
                kinds.append("lit")
        return kinds == ["var"]

    def dollar(self, buf, w):
        """Reads an expansion at '$'; True when it is a plain variable ($NAME, ${NAME})."""
        nxt = self.peek(1)
        if nxt == "(" and self.peek(2) == "(":                 # arithmetic
            self.adv(3)
            self.balanced("(", ")", 2)
        elif nxt == "(":                                       # command substitution
            self.adv(2)
            self.parse(stop_paren=True)
        elif nxt == "{":
            self.adv(2)
            m = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\}").match(self.s, self.i)
            self.balanced("{", "}", 1)
            buf.append("${}")
            w.dynamic = True
            return bool(m)
        elif re.match(r"[A-Za-z_0-9@*#?$!-]", nxt or " "):
            m = re.compile(r"[A-Za-z_][A-Za-z0-9_]*|.").match(self.s, self.i + 1)
            self.adv(1 + len(m.group(0)))
            buf.append("$" + m.group(0))
            w.dynamic = True
            return True
        else:
            buf.append("$")
            self.adv()
            return False
        buf.append("$()")
        w.dynamic = True
        return False

    def balanced(self, open_, close, depth):
        """Skips to the matching close, scanning command substitutions and quotes on the way."""
        while depth > 0 and self.peek() != "":
            c = self.peek()
            if c == "\\":
                self.adv(2)
            elif c == "'" and open_ == "{":
                end = self.s.find("'", self.i + 1)
                self.adv((len(self.s) if end < 0 else end + 1) - self.i)
            elif c == '"':
                self.adv()
                self.dquote([], Word(self.line))
            elif c == "$" and self.peek(1) in "({":
                self.dollar([], Word(self.line))
            elif c == "`":
                self.backtick(Word(self.line))
            else:
                depth += (c == open_) - (c == close)
                self.adv()

    def array(self):
        while True:
            kind, v = self.token()
            if kind == "eof" or (kind == "op" and v == ")"):
                return

    def backtick(self, w):
        self.adv()
        start, line = self.i, self.line
        while self.peek() not in ("", "`"):
            self.adv(2 if self.peek() == "\\" else 1)
        code = self.s[start:self.i].replace("\\`", "`")
        self.adv()
        Shell(code, self.path, line, self.functions).parse()
        w.dynamic = True

    def read_heredocs(self):
        pending, self.heredocs = self.heredocs, []
        for delim, strip, expand in pending:
            while self.peek() != "":
                end = self.s.find("\n", self.i)
                end = len(self.s) if end < 0 else end
                text = self.s[self.i:end]
                if (text.lstrip("\t") if strip else text) == delim:
                    self.adv(min(end + 1, len(self.s)) - self.i)
                    break
                if expand:
                    body = Shell(text, self.path, self.line, self.functions)
                    while body.peek() != "":
                        c = body.peek()
                        if c == "\\":
                            body.adv(2)
                        elif c == "$":
                            body.dollar([], Word(body.line))
                        elif c == "`":
                            body.backtick(Word(body.line))
                        else:
                            body.adv()
                self.adv(min(end + 1, len(self.s)) - self.i)

    # --- parser ---
    def funcdef(self):
        m = re.compile(r"[ \t]*\([ \t]*\)").match(self.s, self.i)
        if m:
            self.adv(m.end() - self.i)
        return bool(m)

    def parse(self, stop_paren=False):
        mode, want, cases = "cmd", None, 0
        while True:
            kind, v = self.token()
            if kind == "eof":
                return
            if kind == "nl":
                if mode not in ("pattern", "case_in", "case_subject"):
                    mode, want = "cmd", None
                continue
            if kind == "redir":
                target = self.token()
                if v in ("<<", "<<-") and target[0] == "word":
                    self.heredocs.append((target[1].text, v == "<<-", not target[1].quoted))
                continue
            if kind == "op":
                if v == "((" and mode in ("cmd", "for_header"):   # arithmetic
                    self.balanced("(", ")", 2)
                    mode = "args" if mode == "cmd" else mode
                elif v == "(":
                    if mode == "cmd":                           # subshell
                        self.parse(stop_paren=True)
                        mode = "args"
                elif v == ")":
                    if mode == "pattern":
                        mode = "cmd"
                    elif stop_paren:
                        return
                elif v in (";;", ";&", ";;&"):
                    mode, want = ("pattern" if cases else "cmd"), None
                elif not (mode == "pattern" and v == "|"):
                    mode, want = "cmd", None
                continue
            w = v
            text = w.text
            plain = not w.quoted and not w.dynamic
            if mode == "pattern":
                if plain and text == "esac":
                    cases, mode = cases - 1, "args"
            elif mode == "case_subject":
                mode = "case_in"
            elif mode == "case_in":
                mode = "pattern" if text == "in" else mode
            elif mode == "for_header":
                pass
            elif mode == "dbracket":
                mode = "args" if plain and text == "]]" else mode
            elif mode == "funcname":
                self.functions.add(text)
                self.funcdef()
                mode = "cmd"
            elif mode == "cmd":
                if plain and text in ("if", "then", "else", "elif", "do", "while", "until", "!", "{", "time"):
                    continue
                if plain and text in ("fi", "done", "}", "esac"):
                    cases -= text == "esac"
                    mode = "args"
                elif plain and text == "case":
                    cases, mode = cases + 1, "case_subject"
                elif plain and text in ("for", "select"):
                    mode = "for_header"
                elif plain and text == "function":
                    mode = "funcname"
                elif plain and text == "[[":
                    mode = "dbracket"
                elif plain and self.funcdef():
                    self.functions.add(text)
                elif ASSIGN.match(text):
                    pass
                else:
                    want = self.command(w)
                    mode = "args"
            elif mode == "args" and want is not None:
                want = self.wrapped(want, w)

    def command(self, w):
        """Notes the command word w; returns what its arguments are, when they hold a command."""
        if w.dynamic:
            return {"kind": "wrap", "pos": 0, "opts": set(), "skip": False} if w.pure_var else None
        text = w.text
        if not text:
            return None
        if "/" in text:
            if not text.startswith("/"):
                return None                     # the project's own script or program
            self.emit(text, w.line)
        elif text in self.functions:
            return None
        elif text not in BUILTINS:
            self.emit(text, w.line)
        name = os.path.basename(text)
        if name in WRAPPERS:
            pos, opts = WRAPPERS[name]
            return {"kind": "wrap", "pos": pos, "opts": opts, "skip": False}
        if name in SHELLS:
            return {"kind": "shell", "code": False}
        if name in ("trap", "eval"):
            return {"kind": name}
        return None

    def wrapped(self, want, w):
        text, kind = w.text, want["kind"]
        option = not w.dynamic and text.startswith("-") and text != "-"
        if kind == "wrap":
            if want["skip"]:
                want["skip"] = False
            elif option:
                want["skip"] = text in want["opts"]
            elif ASSIGN.match(text):
                pass
            elif want["pos"] > 0:
                want["pos"] -= 1
            else:
                return self.command(w)
            return want
        if kind == "shell":
            if want["code"]:
                self.code(w)
                return None
            if option and not text.startswith("--") and "c" in text[1:]:
                want["code"] = True
            return want if option else None
        if kind == "trap":
            if option:
                return want
            self.code(w)
            return None
        self.code(w)                            # eval
        return want

    def code(self, w):
        Shell(w.text, self.path, w.line, self.functions).parse()


def scan_shell(path, text):
    first = text.split("\n", 1)[0]
    if first.startswith("#!"):
        parts = first[2:].split()
        if parts:
            found.append((parts[0], path, 1))
            if os.path.basename(parts[0]) == "env" and len(parts) > 1:
                found.append((parts[1], path, 1))
    functions = set(m.group(2) for m in re.finditer(
        r"(?m)^[ \t]*(function[ \t]+)?([A-Za-z_][A-Za-z0-9_:.-]*)[ \t]*\([ \t]*\)", text))
    Shell(text, path, 1, functions).parse()


# --- CMake ---
def cmake_calls(text):
    """Yields (command, arguments, line) of every command invocation; arguments as written, unquoted."""
    i, n, line = 0, len(text), 1
    ident = re.compile(r"[A-Za-z_][A-Za-z0-9_]*[ \t]*\(")
    while i < n:
        c = text[i]
        if c == "#":
            m = re.compile(r"#\[(=*)\[").match(text, i)
            end = text.find("]" + m.group(1) + "]", i) if m else text.find("\n", i)
            end = n if end < 0 else end
            line += text.count("\n", i, end)
            i = end
            continue
        m = ident.match(text, i)
        if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            name, start_line = m.group(0).split("(")[0].strip().lower(), line
            i = m.end()
            args, depth = [], 0
            while i < n:
                c = text[i]
                if c == "\n":
                    line += 1
                    i += 1
                elif c in " \t\r":
                    i += 1
                elif c == "#":
                    while i < n and text[i] != "\n":
                        i += 1
                elif c == "(":
                    depth += 1
                    i += 1
                elif c == ")":
                    i += 1
                    if depth == 0:
                        break
                    depth -= 1
                elif c == '"':
                    j, buf = i + 1, []
                    while j < n and text[j] != '"':
                        if text[j] == "\\" and j + 1 < n:
                            j += 1
                        buf.append(text[j])
                        j += 1
                    line += text.count("\n", i, j)
                    args.append("".join(buf))
                    i = j + 1
                else:
                    mb = re.compile(r"\[(=*)\[").match(text, i)
                    if mb:
                        end = text.find("]" + mb.group(1) + "]", i)
                        end = n if end < 0 else end
                        args.append(text[mb.end():end])
                        line += text.count("\n", i, end)
                        i = end + len(mb.group(0))
                        continue
                    j = i
                    while j < n and text[j] not in " \t\r\n()#\"":
                        j += 1
                    args.append(text[i:j])
                    i = j
            yield name, args, start_line
            continue
        if c == "\n":
            line += 1
        i += 1


def scan_cmake(files):
    calls = []
    for path, text in files:
        calls += [(path, name, args, line) for name, args, line in cmake_calls(text)]
    makers, current = {"add_executable", "add_library", "add_custom_target"}, None
    for path, name, args, line in calls:                    # functions that make targets
        if name in ("function", "macro") and args:
            current = args[0].lower()
        elif name in ("endfunction", "endmacro"):
            current = None
        elif current and name in ("add_executable", "add_library"):
            makers.add(current)
    targets, variables = set(), {}
    for path, name, args, line in calls:
        if name in makers and args:
            targets.add(args[0])
        if name == "set" and len(args) >= 2 and (len(args) == 2 or args[2] == "CACHE"):
            variables[args[0]] = args[1]

    def expand(v):
        for _ in range(5):
            v = re.sub(r"\$\{(\w+)\}", lambda m: variables.get(m.group(1), m.group(0)), v)
        return v

    def candidate(v, path, line):
        v = expand(v)
        if not v or "$" in v or v in targets or ("/" in v and not v.startswith("/")):
            return
        found.append((v, path, line))

    tools = re.compile(r"CMAKE_(\w+_COMPILER|\w+_COMPILER_LAUNCHER|AR|RANLIB|LINKER|OBJDUMP|OBJCOPY|NM|STRIP|"
                       r"MAKE_PROGRAM|CROSSCOMPILING_EMULATOR)")
    keywords = {"NAMES_PER_DIR", "HINTS", "PATHS", "PATH_SUFFIXES", "DOC", "REQUIRED", "NO_DEFAULT_PATH",
                "NO_CACHE", "VALIDATOR", "REGISTRY_VIEW", "ENV", "NO_CMAKE_PATH", "NO_SYSTEM_ENVIRONMENT_PATH"}
    for path, name, args, line in calls:
        if name in ("execute_process", "add_custom_command", "add_custom_target"):
            for k in range(1, len(args)):
                if args[k - 1] == "COMMAND":
                    candidate(args[k], path, line)
        elif name == "add_test":
            if "COMMAND" in args[:-1]:
                candidate(args[args.index("COMMAND") + 1], path, line)
            elif len(args) >= 2 and args[0] != "NAME":
                candidate(args[1], path, line)
        elif name == "find_program" and len(args) >= 2:
            if args[1] == "NAMES":
                for a in args[2:]:
                    if a in keywords:
                        break
                    candidate(a, path, line)
            else:
                candidate(args[1], path, line)
        elif name == "set" and len(args) >= 2 and tools.fullmatch(args[0]):
            candidate(args[1], path, line)


SHEBANG = re.compile(rb"#!\s*\S*/(env\s+)?(ba|da)?sh\b")
cmake_files = []
for rel in sys.stdin.read().split("\n"):
    base = os.path.basename(rel)
    cmake = base == "CMakeLists.txt" or base.endswith(".cmake")
    try:
        with open(os.path.join(root, rel), "rb") as f:
            if not (cmake or base.endswith(".sh") or SHEBANG.match(f.read(64))):
                continue
            f.seek(0)
            text = f.read().decode("utf-8", "replace")
    except OSError:
        continue
    if cmake:
        cmake_files.append((rel, text))
    else:
        scan_shell(rel, text)
scan_cmake(cmake_files)
for name, path, line in found:
    print("%s\t%s:%d" % (name, path, line))
PY
)

scanned=$(scan) || { echo "check-deps: the scan of the scripts failed"; exit 1; }

# The command list: name, or /path [python modules...].
declare -A listed=()
entries=()
while read -r name rest; do
  listed[$name]=1
  entries+=("$name $rest")
done < <(sed -e 's/#.*//' "$list" | awk 'NF')

while IFS=$'\t' read -r name where; do
  [ -n "$name" ] || continue
  if [ -n "$verbose" ]; then echo "check-deps: $where calls $name"; fi
  if [ -z "${listed[$name]:-}" ]; then
    fail "$where calls $name, which $list_name does not list (add it there)"
  fi
done <<< "$scanned"

# --- 2. where each listed command comes from ---------------------------------------------------
mapfile -t install < <("$root/tools/install-deps.sh" --list)
declare -A in_list=() allowed=()
for p in "${install[@]}"; do in_list[$p]=1; done

# Installed packages, and those on every Debian system, even a minimal one: the essential and
# required ones, and apt.
declare -A installed=()
base=(apt)
while read -r p status essential priority; do
  [ "$status" = installed ] || continue
  installed[$p]=1
  if [ "$essential" = yes ] || [ "$priority" = required ]; then base+=("$p"); fi
done < <(dpkg-query -W -f='${Package} ${db:Status-Status} ${Essential} ${Priority}\n')
for p in "${install[@]}"; do
  [ -n "${installed[$p]:-}" ] || fail "package $p of the install list is not installed (run tools/install-deps.sh)"
done
# Installed packages that the list and the base pull in through Depends and Pre-Depends.
while read -r p; do
  allowed[${p%%:*}]=1
done < <(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
           --no-breaks --no-replaces --no-enhances "${install[@]}" "${base[@]}" 2>/dev/null | grep -v '^[ <]')

# dpkg knows a file by the path its package ships it under: under merged /usr that may be the
# /bin twin of a /usr/bin path, or the other way round. Sets $twin ("" when there is none).
twin_of() {
  case $1 in
    /usr/bin/* | /usr/sbin/* | /usr/lib/* | /usr/lib64/*) twin=${1#/usr} ;;
    /bin/* | /sbin/* | /lib/* | /lib64/*) twin=/usr$1 ;;
    *) twin="" ;;
  esac
}
# A path and, for a symlink, each link on the way to the file (c++ -> /etc/alternatives/c++ -> g++),
# space-separated in $chain.
chain_of() {
  local path=$1 hops=0 target
  chain=$path
  while [ -L "$path" ] && [ $hops -lt 20 ]; do
    target=$(readlink "$path")
    case $target in /*) path=$target ;; *) path=$(realpath -m -s "${path%/*}/$target") ;; esac
    chain+=" $path"
    hops=$((hops + 1))
  done
}

# What to resolve: each listed command or file, and each Python module, as its chain of paths.
labels=() chains=()
for entry in "${entries[@]}"; do
  read -r name modules <<< "$entry"
  if [[ $name == /* ]]; then
    path=$name
  else
    path=$(PATH=$system_path type -P -- "$name" || true)
  fi
  if [ -z "$path" ] || [ ! -e "$path" ]; then
    fail "$name is not on this machine: add the Debian package that provides it to tools/install-deps.sh"
    continue
  fi
  chain_of "$path"
  labels+=("$name")
  chains+=("$chain")
  for module in $modules; do
    if [[ ! $module =~ ^[A-Za-z_][A-Za-z0-9_.]*$ ]]; then
      fail "$list_name: '$module' is not a Python module name"
    elif ! file=$("$path" -c "import $module; print($module.__file__)" 2>/dev/null) || [[ $file != /* ]]; then
      fail "$name cannot import $module: add the Debian package that provides it to tools/install-deps.sh"
    else
      chain_of "$file"
      labels+=("$name module $module")
      chains+=("$chain")
    fi
  done
done

# The owners of every path and twin, from one dpkg-query (each call reads dpkg's whole file list).
# Its lines read "pkg[:arch][, pkg...]: /path".
declare -A owner=()
paths=()
for c in "${chains[@]}"; do
  for p in $c; do
    twin_of "$p"
    paths+=("$p" ${twin:+"$twin"})
  done
done
while IFS= read -r line; do
  case $line in "diversion by"*) continue ;; esac
  pkgs=""
  for p in ${line%%: /*}; do
    p=${p%,}
    pkgs+=" ${p%%:*}"
  done
  owner[${line#*: }]=$pkgs
done < <(dpkg-query -S "${paths[@]}" 2>/dev/null || true)

# A path comes from the package that owns it or, for a symlink that no package ships
# (alternatives), from the owner of the first owned link on the way to the file.
for i in "${!labels[@]}"; do
  pkgs=""
  for p in ${chains[$i]}; do
    twin_of "$p"
    pkgs=${owner[$p]:-}
    if [ -z "$pkgs" ] && [ -n "$twin" ]; then pkgs=${owner[$twin]:-}; fi
    if [ -n "$pkgs" ]; then break; fi
  done
  label="${labels[$i]} (${chains[$i]%% *})"
  if [ -z "$pkgs" ]; then
    fail "$label comes from no Debian package"
    continue
  fi
  ok=""
  for p in $pkgs; do
    if [ -n "${in_list[$p]:-}${allowed[$p]:-}" ]; then ok=1; fi
  done
  pkgs=${pkgs# }
  if [ -n "$verbose" ]; then echo "check-deps: $label comes from ${pkgs// /, }"; fi
  [ -n "$ok" ] || fail "$label comes from package ${pkgs// /, }, which tools/install-deps.sh does not install (neither in its list nor a dependency of a package in it)"
done

if [ $failures -gt 0 ]; then
  echo "check-deps: $failures problem(s): see $list_name and tools/install-deps.sh"
  exit 1
fi
echo "check-deps: ${#labels[@]} commands, files and modules of $list_name, all from the install list"
