#!/usr/bin/env python3
"""How many one-line faults the test suite finds.

    scripts/mutation-check.py [--sample N] [--list] [--slow] [FILE...]

Makes one-line faults in FILEs (by default the POSIX sources of
src/platform/ and the sources of src/cli/), one at a time: a comparison
turned round (== and !=, < and <=, > and >=), && for || and back, a ! dropped,
a number changed by one, a `return` of false or true turned round, a call
dropped. For each it rebuilds the debug build (build/debug, made by
`make test` first) and runs the quick suite (`ctest --preset quick`, stopping
at the first failure); a fault that no test fails survives. With --slow, the
survivors run the slow suite's tests of the program too (`ctest --preset
slow`, without the package and the Windows build, which never see these
files). At the end it lists every survivor, its file, line, and the line as
the fault had it, and the counts.

--sample N takes N faults spread evenly over every fault it can make (the
same N every time: the list is made in file and line order); 0 takes them
all. --list prints the faults without running anything.

Every file is restored after each fault, and on any exit; the build is made
again at the end.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BUILD = ROOT / "build" / "debug"

DEFAULT_FILES = sorted(
    [p for p in (ROOT / "src" / "platform").glob("*.cpp") if "windows" not in p.name]
    + [p for p in (ROOT / "src" / "platform").glob("*.h")]
    + list((ROOT / "src" / "platform" / "include" / "platform").glob("*.h"))
    + list((ROOT / "src" / "cli").glob("*.cpp"))
)

# (name, pattern, replacement): each match on a line is one fault.
OPERATORS = [
    ("== to !=", r"==", "!="),
    ("!= to ==", r"!=", "=="),
    ("<= to <", r"<=", "<"),
    (">= to >", r">=", ">"),
    ("< to <=", r"(?<![<\-])<(?![<=])", "<="),
    ("> to >=", r"(?<![>\-])>(?![>=])", ">="),
    # Between blanks: `T&& x` is a reference, not a conjunction.
    ("&& to ||", r"(?<= )&&(?= )", "||"),
    ("|| to &&", r"(?<= )\|\|(?= )", "&&"),
    ("drop !", r"!(?=[\w(])", ""),
    ("return false to true", r"\breturn false;", "return true;"),
    ("return true to false", r"\breturn true;", "return false;"),
]
NUMBER = re.compile(r"(?<![\w.])(\d+)(?![\w.'])")
CALL_STATEMENT = re.compile(r"^\s+(?:::)?[a-z_][\w:.>-]*\([^;]*\);\s*$")
NOT_A_CALL = re.compile(r"^\s*(return|if|while|for|switch|case|else|do)\b")


def code_part(line):
    """The line without its comment and string literals, as blanks."""
    out = []
    in_string = None
    i = 0
    while i < len(line):
        c = line[i]
        if in_string:
            out.append(" ")
            if c == "\\":
                out.append(" ")
                i += 2
                continue
            if c == in_string:
                in_string = None
        elif c in "\"'":
            in_string = c
            out.append(" ")
        elif line.startswith("//", i):
            break
        else:
            out.append(c)
        i += 1
    return "".join(out).ljust(len(line))


def faults_of(path):
    """Every fault of `path`: (line number, name, the line with the fault)."""
    faults = []
    lines = path.read_text().split("\n")
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if not stripped or stripped.startswith(("//", "#", "*", "/*")):
            continue
        code = code_part(line)
        if "template" in code or "operator" in code or "#include" in code:
            continue
        for name, pattern, replacement in OPERATORS:
            for match in re.finditer(pattern, code):
                # Templates' and casts' angle brackets are not comparisons.
                if name.startswith(("<", ">")) and re.search(r"\w<|>\s*[(&*]?$|cast<", code):
                    continue
                faulty = line[: match.start()] + replacement + line[match.end():]
                faults.append((number, name, faulty))
        for match in NUMBER.finditer(code):
            value = int(match.group(1))
            faulty = line[: match.start()] + str(value + 1) + line[match.end():]
            faults.append((number, f"{value} to {value + 1}", faulty))
        if CALL_STATEMENT.match(code) and not NOT_A_CALL.match(code) and "=" not in code:
            faults.append((number, "drop the call", ""))
    return faults


def run(command, **options):
    # The tests print captures' bytes: not all of it is UTF-8.
    return subprocess.run(command, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, errors="replace", **options)


def build():
    return run(["ninja", "-C", str(BUILD)]).returncode == 0


def quick_suite_passes():
    # Each test may take its own time; a fault that makes one hang fails it.
    result = run(["ctest", "--preset", "quick", "-j", str(os.cpu_count() or 2),
                  "--stop-on-failure", "--timeout", "120"])
    return result.returncode == 0


def slow_suite_passes():
    result = run(["ctest", "--preset", "slow", "-j", str(os.cpu_count() or 2),
                  "--stop-on-failure", "-E", "^(package\\.deb|windows)$"])
    return result.returncode == 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("files", nargs="*", type=Path)
    parser.add_argument("--sample", type=int, default=60)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--slow", action="store_true")
    args = parser.parse_args()
    files = [f.resolve() for f in args.files] or DEFAULT_FILES

    every = [(path, *fault) for path in files for fault in faults_of(path)]
    chosen = every
    if 0 < args.sample < len(every):
        step = len(every) / args.sample
        chosen = [every[int(i * step)] for i in range(args.sample)]
    print(f"{len(chosen)} faults of {len(every)} in {len(files)} files", flush=True)
    if args.list:
        try:
            for path, number, name, faulty in chosen:
                print(f"{path.relative_to(ROOT)}:{number}: {name}: {faulty.strip()}")
        except BrokenPipeError:
            pass
        return 0
    if not (BUILD / "build.ninja").exists() or not build():
        print("build/debug does not build: run `make test` first", file=sys.stderr)
        return 2

    originals = {}

    def restore(*_):
        for path, text in originals.items():
            path.write_text(text)
        originals.clear()

    def stopped(signum, _frame):
        restore()
        sys.exit(128 + signum)

    signal.signal(signal.SIGINT, stopped)
    signal.signal(signal.SIGTERM, stopped)
    killed, survivors, not_built = 0, [], 0
    try:
        for index, (path, number, name, faulty) in enumerate(chosen, 1):
            text = path.read_text()
            originals[path] = text
            lines = text.split("\n")
            lines[number - 1] = faulty
            path.write_text("\n".join(lines))
            where = f"{path.relative_to(ROOT)}:{number}"
            if not build():
                outcome = "does not build"
                not_built += 1
            elif not quick_suite_passes():
                outcome = "killed"
                killed += 1
            elif args.slow and not slow_suite_passes():
                outcome = "killed by the slow suite"
                killed += 1
            else:
                outcome = "SURVIVED"
                survivors.append((where, name, faulty.strip()))
            restore()
            print(f"[{index}/{len(chosen)}] {where}: {name}: {outcome}", flush=True)
    finally:
        restore()
        build()
    print()
    for where, name, faulty in survivors:
        print(f"survivor {where}: {name}: {faulty or '(line dropped)'}")
    tried = len(chosen) - not_built
    print(f"{tried} faults built, {killed} killed, {len(survivors)} survived "
          f"({not_built} did not build)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
