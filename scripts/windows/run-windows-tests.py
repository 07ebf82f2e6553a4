#!/usr/bin/env python3
"""Runs the Windows build of korvaxen under wine and checks its output as bytes.

  scripts/windows/run-windows-tests.py --exe build/windows/korvaxen.exe \\
      --native build/release/korvaxen --data tests/data \\
      --golden examples/sample.cap=tests/data/example_sample.report

The Windows build writes its report and its messages in text mode, so every
line feed arrives as CR LF. Each expected report (LF line ends, as the Linux
build writes it) is therefore compared with the Windows output after turning
each LF into CR LF; a CR LF stored in an expected file must come out as
CR CR LF. What is checked:

  golden     every DATA/NAME.cap with a NAME.report, and each --golden pair:
             the report written to a named file (with nothing on stdout) and
             to a redirected stdout
  usage      no arguments: the usage text of the native build, LF -> CR LF
  failures   exit status 3 and the one message on stdout
  names      "con" in any letter case, Windows device names, blanks and
             accented letters in names, a long name, input = output
  bytes      captures with the line-end bytes the reader translates itself
             (lone CR, CR CR LF, NUL, 0x1A, long lines, no final line end),
             and one large enough to be read in segments, compared with the
             native build's report of the same capture
  console    the warp tree's glyphs on a console with code page 437 and 65001
             (wine on a pseudo-terminal)
  static     the .exe imports no MinGW runtime DLL

Wine starts slowly and its helper processes hold on to the streams of the run
that started them. So one persistent wineserver runs for the whole test run,
the first run has all its streams detached, and the server is stopped at the
end (also on Ctrl-C). Each program run after that takes about 40 ms.

Environment:
  WINE                   wine loader      (default /usr/lib/wine/wine64)
  WINESERVER             wineserver       (default /usr/lib/wine/wineserver)
  KORVAXEN_WINEPREFIX    private prefix   (default BUILD/wineprefix, BUILD being
                         the nearest folder above the .exe with a CMakeCache.txt)
  KORVAXEN_WINE_TIMEOUT  seconds one run may take before it counts as hung (60)
  KORVAXEN_KEEP_WORK     when set, the work folder is kept even after success

Exit status: 0 when every check passed, 1 when one failed, 2 on a usage or
setup error, 130/143 after SIGINT/SIGTERM.
"""

import argparse
import difflib
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

PROG = "run-windows-tests"
USAGE_LINE_COUNT = 22
EXIT_FAILURE_STATUS = 3

WINE = os.environ.get("WINE", "/usr/lib/wine/wine64")
WINESERVER = os.environ.get("WINESERVER", "/usr/lib/wine/wineserver")
RUN_TIMEOUT = float(os.environ.get("KORVAXEN_WINE_TIMEOUT", "60"))
# Creating a prefix takes about 5 s here; allow a slow machine plenty.
PREFIX_TIMEOUT = 300

# The four tree glyphs (down-left, vertical-right, up-right, vertical).
CP437_GLYPHS = [b"\xbf", b"\xc3", b"\xc0", b"\xb3"]
UTF8_GLYPHS = ["\u2510".encode(), "\u251c".encode(), "\u2514".encode(), "\u2502".encode()]


class SetupError(Exception):
  pass


def crlf(data: bytes) -> bytes:
  return data.replace(b"\n", b"\r\n")


# ---------------------------------------------------------------------------
# Readable differences.

def visible(line: bytes) -> str:
  """The line as `cat -A` shows it: ^M for CR, ^L, ^@, ^Z ..., $ for LF."""
  out = []
  for b in line:
    if b == 0x0A:
      out.append("$")
    elif b < 0x20:
      out.append("^" + chr(b + 0x40))
    elif b == 0x7F:
      out.append("^?")
    elif b >= 0x80:
      out.append("\\x%02x" % b)
    else:
      out.append(chr(b))
  return "".join(out)


def split_lines(data: bytes) -> list:
  """Splits after each LF only (bytes.splitlines also splits at a lone CR)."""
  parts = data.split(b"\n")
  lines = [p + b"\n" for p in parts[:-1]]
  return lines + [parts[-1]] if parts[-1] else lines


def describe_difference(want: bytes, got: bytes, shown: int = 60) -> str:
  at = next((i for i, (a, b) in enumerate(zip(want, got)) if a != b), min(len(want), len(got)))
  line = want[:at].count(b"\n") + 1
  text = [f"expected {len(want)} bytes, got {len(got)} bytes; "
          f"first difference at byte {at} (line {line})"]
  diff = list(difflib.unified_diff([visible(l) for l in split_lines(want)],
                                   [visible(l) for l in split_lines(got)],
                                   "expected", "actual", n=2, lineterm=""))
  text += diff[:shown]
  if len(diff) > shown:
    text.append(f"... {len(diff) - shown} more diff lines")
  return "\n".join(text)


# ---------------------------------------------------------------------------
# Running programs.

class Result:
  def __init__(self, status, out, err, hung):
    self.status = status  # exit status; None when the run hung
    self.out = out        # bytes on stdout (b"" when it went elsewhere)
    self.err = err        # bytes on stderr
    self.hung = hung


def run_process(argv, cwd, env, stdout_path=None, timeout=RUN_TIMEOUT):
  """Runs argv with stdin detached and stdout/stderr in files (a pipe could be
  held open by a process the run leaves behind)."""
  cwd = Path(cwd)
  out_path = Path(stdout_path) if stdout_path else cwd.parent / (cwd.name + ".stdout")
  err_path = cwd.parent / (cwd.name + ".stderr")
  with open(out_path, "wb") as out, open(err_path, "wb") as err:
    proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                            stdout=out, stderr=err, start_new_session=True)
    try:
      status, hung = proc.wait(timeout=timeout), False
    except subprocess.TimeoutExpired:
      os.killpg(proc.pid, signal.SIGKILL)
      proc.wait()
      status, hung = None, True
  captured = b"" if stdout_path else out_path.read_bytes()
  return Result(status, captured, err_path.read_bytes(), hung)


def run_on_terminal(argv, cwd, env, timeout=RUN_TIMEOUT):
  """Runs argv on a new pseudo-terminal; returns (status, what the terminal
  received), status None when it hung."""
  pid, fd = pty.fork()
  if pid == 0:
    try:
      os.chdir(cwd)
      os.execve(argv[0], argv, env)
    finally:
      os._exit(127)
  received = b""
  end = time.monotonic() + timeout
  try:
    while time.monotonic() < end:
      ready, _, _ = select.select([fd], [], [], 0.2)
      if not ready:
        continue
      try:
        data = os.read(fd, 65536)
      except OSError:  # EIO: the terminal's last user is gone
        break
      if not data:
        break
      received += data
    else:
      os.killpg(pid, signal.SIGKILL)
      os.waitpid(pid, 0)
      return None, received
    _, status = os.waitpid(pid, 0)
  finally:
    os.close(fd)
  return os.waitstatus_to_exitcode(status), received


class Wine:
  """One private prefix with a persistent server for the whole test run."""

  def __init__(self, exe: Path):
    self.exe = exe
    build = exe.parent
    for d in [build, *build.parents][:4]:
      if (d / "CMakeCache.txt").is_file():
        build = d
        break
    self.prefix = Path(os.environ.get("KORVAXEN_WINEPREFIX", build / "wineprefix")).resolve()
    env = dict(os.environ)
    # No windows, ever: a dialog would wait for a click.
    for name in ("DISPLAY", "WAYLAND_DISPLAY"):
      env.pop(name, None)
    env.update({
        "WINEPREFIX": str(self.prefix),
        "WINEDEBUG": "-all",
        # No .NET or HTML engine: their installers would run at prefix creation.
        "WINEDLLOVERRIDES": "mscoree,mshtml=",
        # Pins the ANSI code page of the program's names to 1252.
        "LC_ALL": "C.UTF-8",
    })
    self.env = env
    self.lock = None
    self.started = False

  def _server(self, *args, timeout=30):
    subprocess.run([WINESERVER, *args], env=self.env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)

  def start(self):
    for tool in (WINE, WINESERVER):
      if not os.access(tool, os.X_OK):
        raise SetupError(f"{tool} not found (run scripts/install-windows-deps.sh)")
    self.prefix.mkdir(parents=True, exist_ok=True)  # wineserver wants it to exist
    # One test run per prefix at a time: a second one would stop our server.
    self.lock = open(self.prefix / ".korvaxen-tests.lock", "w")
    deadline = time.monotonic() + 600
    while True:
      try:
        fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        break
      except BlockingIOError:
        if time.monotonic() > deadline:
          raise SetupError(f"another test run holds {self.prefix}")
        time.sleep(0.5)
    started = time.monotonic()
    # A server left over from an aborted run would make -p fail.
    self._server("-k")
    self._server("-w")
    self._server("-p")  # forks into the background and returns at once
    self.started = True
    detached = dict(env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL, timeout=PREFIX_TIMEOUT)
    # The first run (which creates the prefix when there is none) starts
    # wine's services; they inherit its streams and live as long as the server.
    # Without a debugger an unhandled exception ends the program at once with
    # a reliable exit status instead of a register dump on its stdout.
    try:
      subprocess.run([WINE, "reg", "add",
                      r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug",
                      "/v", "Debugger", "/t", "REG_SZ", "/d", "", "/f"], check=True, **detached)
      subprocess.run([WINE, str(self.exe)], **detached)
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as failure:
      raise SetupError(f"wine does not start with prefix {self.prefix}: {failure}")
    return time.monotonic() - started

  def stop(self):
    if self.started:
      self.started = False
      try:
        self._server("-k")
        self._server("-w")
      except subprocess.TimeoutExpired:
        pass
    if self.lock:
      self.lock.close()
      self.lock = None

  def run(self, args, cwd, stdout_path=None):
    return run_process([WINE, str(self.exe), *args], cwd, self.env, stdout_path)

  def run_on_terminal(self, argv, cwd):
    return run_on_terminal([WINE, *argv], cwd, self.env)


# ---------------------------------------------------------------------------
# Checks.

class Case:
  """The problems found by one named check; empty when it passed."""

  def __init__(self, name):
    self.name = name
    self.problems = []
    self.stderr = b""

  def fail(self, *text):
    self.problems.append("\n".join(text))

  def expect(self, condition, text):
    if not condition:
      self.fail(text)

  def status(self, result, want):
    self.stderr = result.err
    unhandled = re.search(rb"^wine: Unhandled.*$", result.err, re.M)
    if result.hung:
      self.fail(f"hung: no exit within {RUN_TIMEOUT:.0f} s")
    elif unhandled:
      # Under wine a crash can even exit 0; its message is the sure sign.
      self.fail(f"crashed (exit {result.status}): {unhandled.group(0).decode(errors='replace')}")
    elif result.status != want:
      self.fail(f"exit status {result.status}, expected {want}")

  def same_bytes(self, what, want, got):
    if got is None:
      self.fail(f"{what} was not written")
    elif want != got:
      self.fail(f"{what} differs from the expected bytes:", describe_difference(want, got))


def read_or_none(path):
  path = Path(path)
  return path.read_bytes() if path.is_file() else None


class Suite:
  def __init__(self, wine, native, work):
    self.wine = wine
    self.native = native
    self.work = work
    self.cases = []

  def case_dir(self, name):
    folder = self.work / re.sub(r"[^A-Za-z0-9_.-]+", "-", name)
    n = 1
    while folder.exists():
      n += 1
      folder = self.work / f"{folder.name}-{n}"
    folder.mkdir(parents=True)
    return folder

  def native_report(self, capture: Path) -> bytes:
    """What the native build writes for `capture` to a pipe (code page 437
    glyphs), as Windows should write it: LF -> CR LF."""
    run = subprocess.run([str(self.native), str(capture)], stdin=subprocess.DEVNULL,
                         capture_output=True, timeout=RUN_TIMEOUT)
    if run.returncode != 0:
      raise SetupError(f"the native build fails on {capture} (exit {run.returncode})")
    return crlf(run.stdout)

  def report(self, case):
    self.cases.append(case)
    if not case.problems:
      print(f"PASS  {case.name}", flush=True)
      return
    print(f"FAIL  {case.name}")
    for problem in case.problems:
      print("\n".join("      " + l for l in problem.splitlines()))
    if case.stderr:
      print("      stderr:")
      for l in split_lines(case.stderr[:2000]):
        print("      " + visible(l))
    sys.stdout.flush()

  # -- golden captures ------------------------------------------------------

  def golden(self, name, capture: Path, expected_report: Path):
    """The report of `capture` in a named file and on a redirected stdout,
    both names relative, as a user types them."""
    want = crlf(expected_report.read_bytes())
    folder = self.case_dir("golden-" + name)
    shutil.copyfile(capture, folder / capture.name)
    report_name = capture.stem + ".report"

    case = Case(f"golden {name} (report file)")
    result = self.wine.run([capture.name, report_name], folder)
    case.status(result, 0)
    case.expect(result.out == b"", f"stdout is not empty: {visible(result.out[:200])}")
    case.same_bytes(report_name, want, read_or_none(folder / report_name))
    self.report(case)

    case = Case(f"golden {name} (stdout)")
    result = self.wine.run([capture.name], folder)
    case.status(result, 0)
    case.same_bytes("stdout", want, result.out)
    self.report(case)

  # -- usage ------------------------------------------------------------------

  def usage(self):
    case = Case("usage text")
    native = subprocess.run([str(self.native)], stdin=subprocess.DEVNULL, capture_output=True,
                            cwd=self.work, timeout=RUN_TIMEOUT)
    if native.returncode != 0 or native.stdout.count(b"\n") != USAGE_LINE_COUNT:
      raise SetupError(f"the native build's usage text is not {USAGE_LINE_COUNT} lines "
                       f"with exit status 0 (exit {native.returncode})")
    folder = self.case_dir("usage")
    result = self.wine.run([], folder)
    case.status(result, 0)
    case.same_bytes("usage text", crlf(native.stdout), result.out)
    case.expect(not any(folder.iterdir()), "the usage run left files behind")
    self.report(case)

  # -- failures -------------------------------------------------------------

  def failures(self, capture: Path):
    """Exit status 3, the exact message in text mode, no report left behind.
    `capture` is a readable capture, so that the output is what fails."""
    open_in = lambda name: f'\n\nError - Cannot open file "{name}"!\n\n'
    read_in = lambda name: f'\n\nError - Cannot read file "{name}"!\n\n'
    open_out = lambda name: f'\n\nERROR - Cannot open output file "{name}"!\n\n'
    write_out = lambda name: f'\n\nERROR - Cannot write output file "{name}"!\n\n'
    cases = [
        ("missing capture", ["no-such.cap", "out.report"], open_in("no-such.cap")),
        # No wildcard expansion by the C runtime: the name is taken as typed.
        ("a wildcard is a file name", ["*.cap", "out.report"], open_in("*.cap")),
        ("an option is a file name", ["-h"], open_in("-h")),
        # Windows refuses to open a folder as a file; Linux opens it and the
        # program itself turns it down.
        ("a folder as capture", ["folder", "out.report"], open_in("folder")),
        ("report in a missing folder", ["in.cap", "no-such-folder/out.report"],
         open_out("no-such-folder/out.report")),
        ("a folder as report", ["in.cap", "folder"], open_out("folder")),
        # Files of the Linux host that only wine can open: the C runtime's
        # read and write failures.
        ("a capture that opens but cannot be read", ["/proc/self/mem", "out.report"],
         read_in("/proc/self/mem")),
        ("a report that cannot be written", ["in.cap", "/dev/full"], write_out("/dev/full")),
    ]
    for name, args, message in cases:
      case = Case("failure: " + name)
      folder = self.case_dir("failure-" + name)
      shutil.copyfile(capture, folder / "in.cap")
      shutil.copyfile(capture, folder / "a.cap")  # something for "*.cap" to match
      (folder / "folder").mkdir()
      result = self.wine.run(args, folder)
      case.status(result, EXIT_FAILURE_STATUS)
      case.same_bytes("stdout", crlf(message.encode()), result.out)
      left = sorted(p.name for p in folder.iterdir()
                    if p.name not in ("in.cap", "a.cap", "folder"))
      case.expect(not left, f"left behind: {left}")
      self.report(case)

    case = Case("failure: a full console")
    folder = self.case_dir("failure-full-console")
    shutil.copyfile(capture, folder / "in.cap")
    result = self.wine.run(["in.cap"], folder, stdout_path="/dev/full")
    case.status(result, EXIT_FAILURE_STATUS)
    self.report(case)

  # -- names ------------------------------------------------------------------

  def names(self, capture: Path):
    want = self.native_report(capture)

    # The program sends "con" in any letter case to its standard output
    # before Windows could take the name for its console device, so a
    # redirected run still gets the report.
    for console in ("CON", "con", "CoN"):
      case = Case(f"name: {console} is the standard output")
      folder = self.case_dir("name-" + console)
      shutil.copyfile(capture, folder / "in.cap")
      result = self.wine.run(["in.cap", console], folder)
      case.status(result, 0)
      case.same_bytes("stdout", want, result.out)
      case.expect(sorted(p.name for p in folder.iterdir()) == ["in.cap"],
                  f"a file was created: {sorted(p.name for p in folder.iterdir())}")
      self.report(case)

    # Other device names are Windows' own: "nul" swallows the report (on
    # Linux it is an ordinary file name).
    case = Case("name: nul is the null device")
    folder = self.case_dir("name-nul")
    shutil.copyfile(capture, folder / "in.cap")
    result = self.wine.run(["in.cap", "nul"], folder)
    case.status(result, 0)
    case.expect(result.out == b"", f"stdout is not empty: {visible(result.out[:200])}")
    case.expect(not (folder / "nul").exists(), "a file named nul was created")
    self.report(case)

    # Names are taken in the ANSI code page (1252 here): a blank survives the
    # command line's quoting, an accented letter reaches the file system, and
    # a message shows the name in that code page.
    cases = [
        ("blanks", "my game.cap", "my report.txt", "no such game.cap"),
        ("an accented letter", "caf\u00e9.cap", "caf\u00e9.report", "nocaf\u00e9.cap"),
        ("a long report name", "in.cap", "r" * 200, "m" * 200),
    ]
    for name, capture_name, report_name, missing in cases:
      case = Case(f"name: {name}")
      folder = self.case_dir("name-" + name)
      shutil.copyfile(capture, folder / capture_name)
      result = self.wine.run([capture_name, report_name], folder)
      case.status(result, 0)
      case.same_bytes(report_name, want, read_or_none(folder / report_name))
      result = self.wine.run([missing], folder)
      case.status(result, EXIT_FAILURE_STATUS)
      message = f'\n\nError - Cannot open file "{missing}"!\n\n'.encode("cp1252")
      case.same_bytes("stdout", crlf(message), result.out)
      self.report(case)

    # The capture is closed before the report is created, so Windows lets the
    # program replace the file it has just read.
    case = Case("name: the capture as its own report")
    folder = self.case_dir("name-same-file")
    shutil.copyfile(capture, folder / "game.cap")
    result = self.wine.run(["game.cap", "game.cap"], folder)
    case.status(result, 0)
    case.same_bytes("game.cap", want, read_or_none(folder / "game.cap"))
    self.report(case)

  # -- capture bytes ----------------------------------------------------------

  def capture_bytes(self):
    """The reader's own line-end translation must give the same report on
    both systems: compared with the native build's report."""
    line_ends = (b"Sector: 5\r\n"
                 b"Port: Lone\rCR Exchange\r\n"
                 b"Planet: Crcrlf\r\r\n"
                 b"Fighters in sector: 10 (Nul\x00hidden)\r\n"
                 b"Warps lead to: 6, 7\n"
                 b"\r\n"
                 b"Sector: 6\r\n"
                 b"Port: " + b"x" * 600 + b"\r\n"
                 b"Warps lead to: 5\r\n"
                 b"\r\n"
                 b"Sector: 7\r\n"
                 b"Planet: Cut short\x1a\r\n"
                 b"Sector: 9\r\n"
                 b"Port: Behind the end mark\r\n")
    # Over 4 MiB, so that worker threads read it in segments.
    segments = b"".join(
        b"Sector: %d\r\nPort: Dock %d\r\nOther Ships:\r\n  Pilot %d\r\n"
        b"Warps lead to: %d, %d\r\n\r\n" % (n % 9001 + 1, n, n, n % 97 + 1, n % 89 + 1)
        for n in range(60000))
    captures = [
        ("CR, CR CR LF, NUL, long line, 0x1A", line_ends),
        ("no line end at the end", b"Sector: 3\r\nWarps lead to: 4\r\n\r\nSector: 4\r\nPort: Last"),
        ("a large capture", segments),
    ]
    for name, data in captures:
      case = Case(f"capture bytes: {name}")
      folder = self.case_dir("bytes-" + name)
      (folder / "in.cap").write_bytes(data)
      result = self.wine.run(["in.cap", "out.report"], folder)
      case.status(result, 0)
      case.same_bytes("out.report", self.native_report(folder / "in.cap"),
                      read_or_none(folder / "out.report"))
      self.report(case)

    # Over 4 GiB, sparse: the 0x1A at its start ends the data, so only the
    # open (file size and folder check) meets the large size.
    case = Case("capture bytes: a capture over 4 GiB")
    folder = self.case_dir("bytes-large")
    large = folder / "large.cap"
    with open(large, "wb") as f:
      f.write(b"\x1a")
      f.truncate(5 << 30)
    if os.stat(large).st_blocks * 512 > 1 << 20:
      large.unlink()
      print("SKIP  capture bytes: a capture over 4 GiB (the file system has no sparse files)")
      return
    try:
      want = self.native_report(large)
      result = self.wine.run(["large.cap", "out.report"], folder)
    finally:
      large.unlink()
    case.status(result, 0)
    case.same_bytes("out.report", want, read_or_none(folder / "out.report"))
    self.report(case)

  # -- console ----------------------------------------------------------------

  def console(self):
    """The tree glyphs on a console. Wine's console passes each byte the
    program writes on to the terminal as the character of that byte's value;
    a console that decodes the code page instead shows the box characters.
    Either shows which bytes the program chose."""
    tree = b"Sector: 1\r\nWarps lead to: 2, 3\r\n\r\nSector: 2\r\nWarps lead to: 1\r\n\r\nSector: 3\r\n"
    folder = self.case_dir("console")
    (folder / "tree.cap").write_bytes(tree)
    shutil.copyfile(self.wine.exe, folder / "korvaxen.exe")
    want_file = self.native_report(folder / "tree.cap")
    boxes = "\u2510\u251c\u2514\u2502"

    def shown(received: bytes) -> str:
      text = received.decode("utf-8", errors="replace")
      return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07|\r", "", text)

    def glyphs_as_bytes(glyphs):
      return [g.decode("latin-1") for g in glyphs]

    def check_tree(case, text, glyphs, what):
      as_bytes = glyphs_as_bytes(glyphs)
      if "001" + as_bytes[0] in text and all(g in text for g in as_bytes):
        return
      if "001" + boxes[0] in text and all(g in text for g in boxes):
        return
      tail = text[text.find("001"):] if "001" in text else text[-300:]
      case.fail(f"the tree is not drawn with {what}:",
                *(repr(l) for l in tail.splitlines()[:6]))

    case = Case("console: code page 437 gets the report's own glyphs")
    status, received = self.wine.run_on_terminal(["korvaxen.exe", "tree.cap"], folder)
    case.expect(status == 0, f"exit status {status}, expected 0")
    check_tree(case, shown(received), CP437_GLYPHS, "the code page 437 bytes")
    self.report(case)

    case = Case("console: code page 65001 gets UTF-8, files and redirection do not")
    script = ("chcp 65001 >nul & korvaxen.exe tree.cap CON & korvaxen.exe tree.cap >piped.report"
              " & korvaxen.exe tree.cap file.report")
    status, received = self.wine.run_on_terminal(["cmd", "/c", script], folder)
    case.expect(status == 0, f"exit status {status}, expected 0")
    check_tree(case, shown(received), UTF8_GLYPHS, "UTF-8 glyphs")
    case.same_bytes("piped.report", want_file, read_or_none(folder / "piped.report"))
    case.same_bytes("file.report", want_file, read_or_none(folder / "file.report"))
    self.report(case)

  # -- static link -----------------------------------------------------------

  def static_link(self):
    case = Case("static: no MinGW runtime DLLs")
    objdump = shutil.which("x86_64-w64-mingw32-objdump")
    if not objdump:
      print("SKIP  static: x86_64-w64-mingw32-objdump not found")
      return
    dump = subprocess.run([objdump, "-p", str(self.wine.exe)], capture_output=True, check=True)
    dlls = re.findall(rb"DLL Name: (\S+)", dump.stdout)
    system = re.compile(rb"(?i)^(kernel32|msvcrt|ucrtbase|advapi32|user32|shell32|ole32"
                        rb"|api-ms-win-[a-z0-9-]+)\.dll$")
    foreign = [d.decode() for d in dlls if not system.match(d)]
    case.expect(dlls, "no imported DLL found in the objdump output")
    case.expect(not foreign, f"imports DLLs that Windows does not have: {foreign}")
    self.report(case)


# ---------------------------------------------------------------------------

def main():
  parser = argparse.ArgumentParser(prog=PROG, description=__doc__.split("\n")[0])
  parser.add_argument("--exe", required=True, type=Path, help="the Windows build's korvaxen.exe")
  parser.add_argument("--native", required=True, type=Path,
                      help="the native build's korvaxen (usage text, reference reports)")
  parser.add_argument("--data", required=True, type=Path,
                      help="folder of NAME.cap with NAME.report golden pairs")
  parser.add_argument("--golden", action="append", default=[], metavar="CAP=REPORT",
                      help="a further golden pair")
  args = parser.parse_args()

  def need(path, what):
    if not path.exists():
      raise SetupError(f"no such {what}: {path}")
    return path.resolve()

  exe = need(args.exe, "program")
  native = need(args.native, "program")
  data = need(args.data, "folder")
  goldens = []
  claimed = set()
  for pair in args.golden:
    cap, sep, report = pair.partition("=")
    if not sep:
      raise SetupError(f"--golden wants CAP=REPORT, got {pair}")
    cap, report = need(Path(cap), "capture"), need(Path(report), "report")
    goldens.append((report.stem, cap, report))
    claimed.add(report)
  for cap in sorted(data.glob("*.cap")):
    report = cap.with_suffix(".report")
    if report.is_file():
      goldens.append((cap.stem, cap, report))
      claimed.add(report)
    else:
      print(f"note: {cap.name} has no {report.name}; not a golden case")
  for report in sorted(data.glob("*.report")):
    if report not in claimed:
      print(f"note: {report.name} has no capture here; not checked")
  if not goldens:
    raise SetupError(f"no golden cases in {data}")
  goldens.sort(key=lambda g: g[0])

  work = Path(tempfile.mkdtemp(prefix="korvaxen-wine."))
  wine = Wine(exe)
  suite = Suite(wine, native, work)
  started = time.monotonic()
  finished = False
  try:
    ready = wine.start()
    print(f"wine ready in {ready:.1f} s (prefix {wine.prefix})", flush=True)
    suite.static_link()
    for name, cap, report in goldens:
      suite.golden(name, cap, report)
    suite.usage()
    # The largest capture makes the richest report for the cases below.
    richest = max((g[1] for g in goldens), key=lambda cap: cap.stat().st_size)
    suite.failures(richest)
    suite.names(richest)
    suite.capture_bytes()
    suite.console()
    finished = True
  finally:
    wine.stop()
    failed = [c for c in suite.cases if c.problems]
    if finished and (failed or os.environ.get("KORVAXEN_KEEP_WORK")):
      print(f"work folder kept: {work}")
    else:  # passed, interrupted or not set up
      shutil.rmtree(work, ignore_errors=True)
  print(f"{len(suite.cases) - len(failed)} passed, {len(failed)} failed "
        f"in {time.monotonic() - started:.1f} s")
  return 1 if failed else 0


def interrupted(signum, _frame):
  raise KeyboardInterrupt(signum)


if __name__ == "__main__":
  signal.signal(signal.SIGTERM, interrupted)
  try:
    sys.exit(main())
  except SetupError as problem:
    print(f"{PROG}: {problem}", file=sys.stderr)
    sys.exit(2)
  except KeyboardInterrupt as stop:
    sys.exit(143 if stop.args == (signal.SIGTERM,) else 130)
