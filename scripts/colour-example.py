#!/usr/bin/env python3
# Writes examples/coloured.cap from examples/sample.cap: the same capture as
# a colour terminal logs the game, with colour, cursor and title sequences
# around the words.
#
#   scripts/colour-example.py examples/sample.cap examples/coloured.cap
import re, sys
E = "\x1b"
RESET, BOLD = E + "[0m", E + "[1m"
def c(code): return E + "[" + code + "m"
KEYS = [
    ("Sector: ", "1;32", "1;33"),
    ("Port: ", "35", "1;36"),
    ("Planet: ", "32", "1;32"),
    ("Fighters in sector: ", "33", "1;33"),
    ("Warps lead to: ", "1;32", "1;33"),
    ("Other Ships:", "1;35", None),
]
lines = open(sys.argv[1], "rb").read().decode("latin-1").split("\r\n")
out = [E + "]0;VOXTAN - connected" + "\x07" + E + "[2J" + E + "[H" + E + "(B"]
for line in lines:
    done = False
    for key, kc, vc in KEYS:
        if line.startswith(key):
            rest = line[len(key):]
            if vc and key == "Warps lead to: ":
                rest = re.sub(r"(\d+)", lambda m: c(vc) + m.group(1) + c("32"), rest)
                rest = rest.replace(", ", c("32") + ", ")
            elif vc:
                rest = c(vc) + rest
            # The game colours the keyword, then the value, and erases to the end of the line.
            out.append(c(kc) + key[:-2] + c(kc) + key[-2:] + rest + RESET + E + "[K")
            done = True
            break
    if done:
        continue
    if line.startswith("** WARNING"):
        out.append(c("5;1;31") + line + RESET)
    elif line.startswith("Command ["):
        # The prompt: colours, the cursor saved and restored around the clock.
        m = re.match(r"(Command \[TL=)([0-9:]+)(\]:\[)(\d+)(\] \(\?=Help\)\? )(.*)", line)
        if m:
            out.append(c("35") + m.group(1) + E + "7" + c("1;33") + m.group(2) + E + "8" + E + "[8C" +
                       c("35") + m.group(3) + c("1;33") + m.group(4) + c("35") + m.group(5) + RESET + m.group(6))
        else:
            out.append(line)
    elif line.startswith("  ") and line.strip():
        out.append(c("36") + line + RESET)
    elif line.startswith("*** ") or line.startswith("Loading course"):
        out.append(BOLD + c("37") + line + RESET)
    elif line.startswith("Sector:") or line.startswith("Your "):
        out.append(c("1;37") + line[:7] + RESET + line[7:])
    else:
        out.append(line)
data = "\r\n".join(out)
# A colour terminal ends a few lines with the reset between CR and LF.
data = data.replace("\r\nWarping", "\r" + RESET + "\nWarping")
open(sys.argv[2], "wb").write(data.encode("latin-1"))
