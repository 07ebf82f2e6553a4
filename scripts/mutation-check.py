#!/usr/bin/env python3
"""How many one-line faults the test suite finds.

    scripts/mutation-check.py [--sample N] [--share K/N] [--again LOG] [--list] [--slow]
                              [FILE...]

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
all. --share K/N takes the Kth of every N of those (K from 1 to N), so that
N clones of the tree, each with its own build, run the whole list between
them at once. --again LOG takes only the survivors that an earlier run
printed to LOG (its `survivor` lines), for instance to run them with --slow.
--list prints the faults without running anything.

A killed fault is printed with the test that failed it and how (a failure,
a timeout, a crash): a fault killed only by a timeout may have met a loaded
machine rather than a test, and is worth running again.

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


# CTest's line of a test: its name, perhaps what a parameterized test was
# given ("# GetParam() = ..."), dots, and what became of it ("Passed",
# "***Failed", "***Timeout", "***Exception: SegFault", "***Not Run", ...),
# then its time. A name too long for the dots has none.
TEST_LINE = re.compile(r"Test +#\d+: (\S+)[^\n]*?(Passed|\*\*\*[^\n]*?|Not Run[^\n]*?) +[\d.]+ sec")


def failure_of(result):
    """None when CTest passed, else which test failed and how, as one line."""
    if result.returncode == 0:
        return None
    for found in TEST_LINE.finditer(result.stdout):
        how = re.sub(r"[* ]+", " ", found.group(2)).strip(" :").lower()
        if how not in ("passed", "skipped"):
            return f"{found.group(1)} {how}"
    return "ctest failed"


def quick_suite_failure():
    # Each test may take its own time; a fault that makes one hang fails it.
    return failure_of(run(["ctest", "--preset", "quick", "-j", str(os.cpu_count() or 2),
                           "--stop-on-failure", "--timeout", "120"]))


def slow_suite_failure():
    return failure_of(run(["ctest", "--preset", "slow", "-j", str(os.cpu_count() or 2),
                           "--stop-on-failure", "-E", "^(package\\.deb|windows)$"]))


SURVIVOR = re.compile(r"^survivor (\S+):(\d+): (.*?): (.*)$")


def shown(faulty):
    """The faulty line as a survivor's line shows it."""
    return faulty.strip() or "(line dropped)"


def survivors_in(log):
    """The (file, line, fault's name, faulty line as shown) of every survivor
    that `log` lists."""
    found = set()
    for line in log.read_text(errors="replace").split("\n"):
        match = SURVIVOR.match(line)
        if match:
            found.add(((ROOT / match.group(1)).resolve(), int(match.group(2)), match.group(3),
                       match.group(4)))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("files", nargs="*", type=Path)
    parser.add_argument("--sample", type=int, default=60)
    parser.add_argument("--share", default="1/1")
    parser.add_argument("--again", type=Path)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--slow", action="store_true")
    args = parser.parse_args()
    files = [f.resolve() for f in args.files] or DEFAULT_FILES

    every = [(path, *fault) for path in files for fault in faults_of(path)]
    chosen = every
    if 0 < args.sample < len(every):
        step = len(every) / args.sample
        chosen = [every[int(i * step)] for i in range(args.sample)]
    share, shares = (int(part) for part in args.share.split("/"))
    if not 1 <= share <= shares:
        parser.error("--share K/N needs 1 <= K <= N")
    chosen = chosen[share - 1::shares]
    if args.again:
        again = survivors_in(args.again)
        chosen = [fault for fault in chosen if (*fault[:3], shown(fault[3])) in again]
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
            elif failure := quick_suite_failure():
                outcome = f"killed ({failure})"
                killed += 1
            elif args.slow and (failure := slow_suite_failure()):
                outcome = f"killed by the slow suite ({failure})"
                killed += 1
            else:
                outcome = "SURVIVED"
                survivors.append((where, name, faulty))
            restore()
            print(f"[{index}/{len(chosen)}] {where}: {name}: {outcome}", flush=True)
    finally:
        restore()
        build()
    print()
    for where, name, faulty in survivors:
        print(f"survivor {where}: {name}: {shown(faulty)}")
    tried = len(chosen) - not_built
    print(f"{tried} faults built, {killed} killed, {len(survivors)} survived "
          f"({not_built} did not build)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
