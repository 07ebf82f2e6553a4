#!/usr/bin/env python3
"""An SVG map of a capture whose texts hold every byte from 0x00 to 0xFF, and
'<', '&', '"' and ']]>', is well-formed XML (read by expat, a real parser),
and each sector's tooltip shows its texts as code page 437 in UTF-8, without
the bytes that XML forbids.

    check_svg_texts.py KORVAXEN-MAP
"""
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as tree

SVG = "{http://www.w3.org/2000/svg}"
XLINK = "{http://www.w3.org/1999/xlink}"

PRINTABLE = bytes(range(0x20, 0x7F))
UPPER_HALF = bytes(range(0x80, 0x100))
# Line feed and carriage return end a line and 0x1A the capture: they stand
# where a capture has them.
CONTROLS = bytes(b for b in range(0x01, 0x20) if b not in (0x0A, 0x0D, 0x1A)) + b"\x7f"

PORT = b"<&\"]]>' " + PRINTABLE + b" (SBB)"
PLANET = UPPER_HALF
FIGHTERS = b"a" + CONTROLS + b"z"
# A ship line continued on the next line, which is a line of its own.
SHIP = b"    " + UPPER_HALF + CONTROLS


def display(number, lines):
    text = b"Sector: %d\r\n" % number
    for line in lines:
        text += line + b"\r\n"
    return text + b"Warps lead to: %d\r\n\r\n" % (number % 4 + 1)


def capture():
    return (
        display(1, [b"Port: " + PORT])
        + display(2, [b"Planet: " + PLANET])
        + display(3, [b"Fighters in sector: " + FIGHTERS])
        # A NUL byte ends the text that holds it.
        + display(4, [b"Port: before\x00after", b"Other Ships:", b'  ]]> <x> & "q"', SHIP])
        + b"\x1a"
    )


def shown(text):
    """What a tooltip shows of capture bytes: code page 437, without the
    characters that XML forbids; a tab is a space once an XML reader has
    read the attribute that holds it."""
    characters = text.decode("cp437")
    return "".join(" " if c == "\t" else c for c in characters if c >= " " or c == "\t")


EXPECTED = {
    "1": "Sector 1\nPort: " + shown(PORT),
    "2": "Sector 2\nPlanet: " + shown(PLANET),
    "3": "Sector 3\nFighters: " + shown(FIGHTERS),
    "4": "Sector 4\nPort: before\nOther ships:\n  ]]> <x> & \"q\"\n" + shown(SHIP),
}


def tooltips(path):
    root = tree.parse(path).getroot()
    if root.tag != SVG + "svg":
        sys.exit("%s: the root element is %s, not svg" % (path, root.tag))
    found = {}
    for group in root.iter(SVG + "g"):
        if group.get("class") != "node":
            continue
        name = group.find(SVG + "title").text
        titles = [a.get(XLINK + "title") for a in group.iter(SVG + "a")]
        # Graphviz writes every space after the first of a run as a no-break
        # space.
        found[name] = [re.sub(" \u00a0+", lambda run: " " * len(run.group()), t)
                       for t in titles if t is not None]
        found[name + " text"] = "".join(group.itertext())
    return found


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as scratch:
        cap = os.path.join(scratch, "bytes.cap")
        with open(cap, "wb") as out:
            out.write(capture())
        failures = []
        for options in ([], ["--around", "1"]):
            svg = os.path.join(scratch, "bytes.svg")
            run = subprocess.run([program, *options, cap, svg], capture_output=True)
            if run.returncode != 0 or run.stdout or run.stderr:
                sys.exit("%s %s: status %d, %r %r" % (program, options, run.returncode,
                                                    run.stdout, run.stderr))
            found = tooltips(svg)
            for name, text in EXPECTED.items():
                if found.get(name) != [text]:
                    failures.append("%s sector %s: tooltip %r, expected %r" %
                                    (options, name, found.get(name), text))
            # The port's trade letters stand under its number.
            if "SBB" not in found.get("1 text", ""):
                failures.append("%s sector 1: no trade letters" % options)
        if failures:
            sys.exit("\n".join(failures))
    print("every byte's SVG: well-formed, its tooltips as expected")


main()
