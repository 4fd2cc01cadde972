#!/usr/bin/env python3
"""Lists the functions of C++ sources that are longer than a limit.

Usage: tools/function_lengths.py [--max N] [--all] PATH...

A function runs from the first line of its head to its closing brace, blank and comment
lines included; a lambda counts towards the function it stands in. PATHs are files or
folders (their .cpp and .h files). With --all every function is listed, longest first;
otherwise only those longer than --max (default 60), and the exit status is 1 if there
are any. A function whose head is preceded by a comment line holding "long: a style
sheet" or "long: a table" is a style sheet or a table of data and is not counted.

The sources are expected in the repository's layout (tools/format.sh): a function's
body begins with "{" at the end of its head and ends with "}" at the head's indentation.
"""
import argparse
import os
import re
import sys

HEAD_STARTS = re.compile(r"^\s*(namespace|class|struct|enum|union|extern|template\s*<[^>]*>\s*(class|struct))\b")
CONTROL = re.compile(r"^\s*(if|for|while|switch|do|else|try|catch|return)\b")
EXEMPT = re.compile(r"//.*\blong: a (style sheet|table)\b")


def strip_code(line, state):
    """The line without comments and literals (their braces must not count); `state`
    carries an open block comment or raw string from one line to the next."""
    out = []
    i = 0
    while i < len(line):
        if state.get("raw"):
            end = line.find(state["raw"], i)
            if end < 0:
                return "".join(out)
            i = end + len(state["raw"])
            state["raw"] = None
            continue
        if state.get("block"):
            end = line.find("*/", i)
            if end < 0:
                return "".join(out)
            i = end + 2
            state["block"] = False
            continue
        c = line[i]
        if line.startswith("//", i):
            break
        if line.startswith("/*", i):
            state["block"] = True
            i += 2
            continue
        raw = re.match(r'R"([^(\s]*)\(', line[i:])
        if raw and (i == 0 or not (line[i - 1].isalnum() or line[i - 1] == "_")):
            state["raw"] = ")" + raw.group(1) + '"'
            out.append('""')
            i += raw.end()
            continue
        if c in "\"'":
            j = i + 1
            while j < len(line) and line[j] != c:
                j += 2 if line[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return "".join(out)


def functions(path):
    """(name, first line, last line) of each function defined in the file."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    state = {}
    # Preprocessor lines are no part of a function's head.
    code = ["" if line.lstrip().startswith("#") else strip_code(line, state) for line in lines]
    found = []
    stack = []  # for each open brace: (kind, line of the head, name)
    head = []  # lines of the statement being read at namespace or class level
    def inside():
        return any(kind in ("function", "exempt") for kind, _, _ in stack)

    for n, text in enumerate(code):
        in_function = inside()
        if not in_function and text.strip():
            head.append(n)
        for c in text:
            if c == "{":
                if in_function:
                    stack.append(("block", n, None))
                    continue
                statement = " ".join(code[i] for i in head).strip()
                first = head[0] if head else n
                if "(" in statement and not HEAD_STARTS.match(statement) and not CONTROL.match(statement) \
                        and not re.search(r"=\s*\[", statement):
                    name = re.sub(r"\s*\(.*", "", statement).split()[-1] if statement.split() else "?"
                    exempt = first > 0 and EXEMPT.search(lines[first - 1])
                    stack.append(("exempt" if exempt else "function", first, name))
                    in_function = True
                else:
                    stack.append(("scope", n, None))
                head = []
            elif c == "}":
                if not stack:
                    continue
                kind, first, name = stack.pop()
                if kind == "function":
                    found.append((name, first + 1, n + 1))
                in_function = inside()
                if not in_function:
                    head = []
            elif c == ";" and not in_function:
                head = []
    return found


def sources(paths):
    for path in paths:
        if os.path.isdir(path):
            for folder, _, files in os.walk(path):
                for name in sorted(files):
                    if name.endswith((".cpp", ".h")):
                        yield os.path.join(folder, name)
        else:
            yield path


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--max", type=int, default=60)
    parser.add_argument("--all", action="store_true")
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args()
    rows = []
    for path in sources(args.paths):
        for name, first, last in functions(path):
            rows.append((last - first + 1, path, first, name))
    rows.sort(key=lambda r: (-r[0], r[1], r[2]))
    too_long = [r for r in rows if r[0] > args.max]
    for length, path, first, name in rows if args.all else too_long:
        print(f"{path}:{first}: {name}: {length} lines")
    if args.all:
        return 0
    if too_long:
        print(f"function_lengths: {len(too_long)} function(s) longer than {args.max} lines", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
