#!/usr/bin/env python3
"""Fails on an include that points up a layer, or across from one shell to the other, and on
a declaration of a type that only a higher layer defines (a forward declaration reaches up as
an include does).

The layers, top to bottom (a file may include its own layer and those below it):
  app/wx, app/win32     the two shells, side by side: neither includes the other
  host                  what both shells compute below them (the command line, ...)
  view                  the view, split by concern
  history, validation,  the history's log, chart model and exports; the Validation logic;
  pvt, markers, study   the PVT's procedure and scores; the event markers for a lab's recorder;
                        a study's protocols, participants and sessions
  document              the document, plain data
  text                  the texts' rules (languages, number formats)
  platform              the interfaces the core reaches the machine through, and their
                        services (platform/posix, platform/wx, platform/win32)
  resources             generated and bundled data, below everything
Below the shells and the platform's services no file includes a toolkit's or a
window system's header, only the history's store (history/sqlite) includes SQLite's, and
only the marker stream on Lab Streaming Layer (markers/lsl) includes liblsl's, and only
the protocol file's reader (study/ProtocolFile.cpp) includes toml++'s.

  scripts/check-layers.py [SOURCE_DIR]   (src beside this script unless said)
"""
import os
import re
import sys

SHELLS = 8
LAYERS = [
    ("app/wx", SHELLS), ("app/win32", SHELLS),
    ("host", 7),
    ("view", 6),
    ("history", 5), ("validation", 5), ("pvt", 5), ("markers", 5), ("study", 5),
    ("document", 4),
    ("text", 3),
    ("platform", 2),
    ("resources", 1),
]
# Where toolkit and window-system headers may be included.
TOOLKIT_PLACES = ("app/wx", "app/win32", "platform/wx", "platform/win32", "platform/posix")
TOOLKIT_HEADERS = re.compile(r"^(wx/|gtk/|gdk/|glib|X11/|wayland-|windows\.h|dwmapi\.h|commctrl\.h|objbase\.h|"
                             r"shlobj\.h|oleacc\.h|mmsystem\.h|alsa/)", re.IGNORECASE)
SQLITE_HEADER = re.compile(r"^sqlite3")
LSL_HEADER = re.compile(r"^lsl(_c|_cpp)?[./]")
TOML_HEADER = re.compile(r"^toml\+\+/")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
DEFINITION = re.compile(r'^\s*(?:class|struct)\s+(\w+)\s*(?:final\s*)?[:{]')
DECLARATION = re.compile(r'^\s*(?:class|struct)\s+(\w+)\s*;')


def layer_of(path):
    """The layer of a path below src ("view/engine/X.cpp"), or None where it has none."""
    for prefix, rank in LAYERS:
        if path == prefix or path.startswith(prefix + "/"):
            return prefix, rank
    return None


def sources(src):
    """Each source file below src as (its path below src, its lines)."""
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if name.endswith((".h", ".cpp", ".in")):
                full = os.path.join(folder, name)
                with open(full, encoding="utf-8", errors="replace") as text:
                    yield os.path.relpath(full, src).replace(os.sep, "/"), text.readlines()


def main():
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                          os.path.join(os.path.dirname(__file__), "..", "src"))
    problems = []
    # The lowest layer each type of the program's is defined in.
    defined = {}
    for path, lines in sources(src):
        own = layer_of(path)
        for line in lines:
            match = DEFINITION.match(line)
            if own and match:
                name = match.group(1)
                if name not in defined or own[1] < defined[name][1]:
                    defined[name] = own
    for path, lines in sources(src):
        own = layer_of(path)
        if own is None:
            problems.append(f"{path}: in no layer (see scripts/check-layers.py)")
            continue
        for number, line in enumerate(lines, 1):
            declared = DECLARATION.match(line)
            if declared and declared.group(1) in defined and defined[declared.group(1)][1] > own[1]:
                theirs = defined[declared.group(1)]
                problems.append(f"{path}:{number}: declares {declared.group(1)}, a type of {theirs[0]}, "
                                f"from {own[0]} below it")
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, target = match.groups()
            where = f"{path}:{number}: #include {quote}{target}{'>' if quote == '<' else chr(34)}"
            if SQLITE_HEADER.match(target) and not path.startswith("history/sqlite/"):
                problems.append(f"{where}: SQLite's header outside the history's store")
            if LSL_HEADER.match(target) and not path.startswith("markers/lsl/"):
                problems.append(f"{where}: liblsl's header outside the marker stream")
            if TOML_HEADER.match(target) and path != "study/ProtocolFile.cpp":
                problems.append(f"{where}: toml++'s header outside the protocol file's reader")
            if quote == "<":
                if TOOLKIT_HEADERS.match(target) and not path.startswith(TOOLKIT_PLACES):
                    problems.append(f"{where}: a toolkit's header below the shells and services")
                continue
            if not os.path.exists(os.path.join(src, target)):
                continue  # generated beside the build (protocols' code) or the system's
            theirs = layer_of(target)
            if theirs is None:
                continue  # reported for the file itself
            if theirs[1] > own[1]:
                problems.append(f"{where}: points up, from {own[0]} to {theirs[0]}")
            elif theirs[1] == own[1] == SHELLS and theirs[0] != own[0]:
                problems.append(f"{where}: from one shell into the other")
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-layers: {len(problems)} out of place", file=sys.stderr)
        return 1
    print("check-layers: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
