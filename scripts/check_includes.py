#!/usr/bin/env python3
"""Checks the direction of the #include "..." lines of engine/ and game/.

Each folder stands on a floor. A file includes only folders on its own floor or below, two
folders never include each other (nor close a longer loop), the engine includes nothing of
the game, and the game includes none of the engine's detail/ folders. Every problem is printed as "file:line: what is wrong"; the exit status is 1 when there
is any.

Exceptions still waiting to be mended are listed in scripts/include_exceptions.txt, one
"file: included/path.h" a line. An exception that no longer occurs is an error too, so the list
only ever shrinks.

  scripts/check_includes.py [--root DIR] [--exceptions FILE]
  scripts/check_includes.py --self-test
"""
import argparse
import os
import re
import sys
import tempfile

# From the ground up; folders on one line share a floor.
FLOORS = {
    "engine": [
        ["math", "services"],
        ["time"],
        ["object"],
        ["tween", "audio", "input", "resources"],
        ["anim", "physics", "headless"],
        ["render"],
        ["ui", "platform"],
        ["inspector"],
    ],
    "game": [
        ["core", "physics"],
        ["effects"],
        ["enemies"],
        ["player"],
        ["levels"],
        ["ui"],
        # What plays, checks and starts the game sits above what it starts.
        ["autoplay"],
        ["levelcheck", "report", "start"],
    ],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".inl")


def folder_of(path):
    """('engine', 'object') for engine/object/detail/X.h; None outside engine/ and game/."""
    parts = path.split("/")
    if len(parts) < 3 or parts[0] not in FLOORS:
        return None
    return parts[0], parts[1]


def floor_of(layer, name):
    for i, names in enumerate(FLOORS[layer]):
        if name in names:
            return i
    return None


def read_includes(root):
    """Every (file, line number, included path) of the source files under engine/ and game/."""
    found = []
    for layer in sorted(FLOORS):
        top = os.path.join(root, layer)
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                full = os.path.join(dirpath, name)
                rel = os.path.relpath(full, root).replace(os.sep, "/")
                with open(full, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if m:
                            found.append((rel, number, m.group(1)))
    return found


def read_exceptions(path):
    """{(file, included)} from the exceptions file; a missing file lists none."""
    out = set()
    if path is None or not os.path.exists(path):
        return out
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            file, sep, included = line.partition(":")
            if not sep or not included.strip():
                raise SystemExit(f"{path}:{number}: expected 'file: included/path.h'")
            out.add((file.strip(), included.strip()))
    return out


def loops(edges):
    """{edge: the folders of its loop} for the folder edges that lie on a loop (strongly connected
    parts of more than one folder)."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on_stack, part_of = {}, {}, [], set(), {}
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            members = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                members.append(w)
                if w == v:
                    break
            for w in members:
                part_of[w] = tuple(sorted(members)) if len(members) > 1 else None

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return {(a, b): part_of[a] for a, b in edges if part_of[a] is not None and part_of[a] == part_of[b]}


def check(root, exceptions_path):
    """The problems, one line each."""
    includes = read_includes(root)
    exceptions = read_exceptions(exceptions_path)
    problems = []
    used = set()

    def report(file, number, included, what):
        if (file, included) in exceptions:
            used.add((file, included))
        else:
            problems.append(f"{file}:{number}: {what}")

    cross = []  # (file, line, included, from folder, to folder) between folders of one floor
    unknown = set()
    for file, number, included in includes:
        src, dst = folder_of(file), folder_of(included)
        if src is None or dst is None or src == dst:
            continue
        if src[0] == "engine" and dst[0] == "game":
            report(file, number, included, f'includes "{included}": the engine knows nothing of the game')
            continue
        if src[0] == "game" and dst[0] == "engine" and "/detail/" in included:
            report(file, number, included, f'includes "{included}": the game reaches the engine only through its '
                   "public headers, not its detail/ folders")
            continue
        if src[0] != dst[0]:
            continue  # the game on engine headers
        layer = src[0]
        a, b = floor_of(layer, src[1]), floor_of(layer, dst[1])
        for missing, name in ((a, src[1]), (b, dst[1])):
            if missing is None and (layer, name) not in unknown:
                unknown.add((layer, name))
                problems.append(f"{layer}/{name}: the folder has no floor in scripts/check_includes.py")
        if a is None or b is None:
            continue
        if b > a:
            report(file, number, included,
                    f'includes "{included}": {layer}/{dst[1]} (floor {b}) is above {layer}/{src[1]} (floor {a})')
        else:
            cross.append((file, number, included, src, dst))

    # Loops can only close among folders of one floor once nothing points up.
    on_loop = loops({(s, d) for _, _, _, s, d in cross if floor_of(s[0], s[1]) == floor_of(d[0], d[1])})
    for file, number, included, src, dst in cross:
        if (src, dst) in on_loop:
            members = ", ".join("/".join(m) for m in on_loop[(src, dst)])
            report(file, number, included, f'includes "{included}": {"/".join(src)} -> {"/".join(dst)} '
                   f"closes a loop of folders ({members})")

    for file, included in sorted(exceptions - used):
        problems.append(f"{os.path.relpath(exceptions_path, root)}: '{file}: {included}' no longer occurs: remove it")
    return problems


# The floors the self-test's trees are built on.
SELF_TEST_FLOORS = {
    "engine": [["math", "services"], ["time"], ["object"], ["tween", "audio", "input", "resources"],
               ["anim", "physics", "headless"], ["render"], ["ui", "platform"], ["inspector"]],
    "game": [["core", "physics"], ["effects", "enemies", "player", "levels", "ui"]],
}


def self_test():
    """Small trees, each with the verdict expected of it."""
    global FLOORS
    FLOORS = SELF_TEST_FLOORS

    def tree(files, exceptions=None):
        d = tempfile.mkdtemp(prefix="include-check-")
        for path, text in files.items():
            full = os.path.join(d, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        ex = None
        if exceptions is not None:
            ex = os.path.join(d, "exceptions.txt")
            with open(ex, "w", encoding="utf-8") as f:
                f.write(exceptions)
        return d, ex

    base = {
        "engine/math/Math.h": "#pragma once\n",
        "engine/object/World.h": '#pragma once\n#include "engine/math/Math.h"\n#include <vector>\n',
        "engine/render/Mesh.cpp": '#include "engine/object/World.h"\n',
        "game/core/GameMgr.cpp": '#include "engine/render/Mesh.h"\n',
        "game/player/Player.cpp": '#include "game/core/GameMgr.h"\n',
    }
    cases = [
        ("a tree whose includes all point down", {}, None, []),
        ("an upward include in the engine", {"engine/math/Math.h": '#pragma once\n\n#include "engine/object/World.h"\n'},
         None, ["engine/math/Math.h:3: includes \"engine/object/World.h\": engine/object (floor 2) is above engine/math (floor 0)"]),
        ("an upward include in the game", {"game/core/GameStart.cpp": '#include "game/player/Player.h"\n'},
         None, ["game/core/GameStart.cpp:1: includes \"game/player/Player.h\": game/player (floor 1) is above game/core (floor 0)"]),
        ("the engine including the game", {"engine/object/Find.cpp": '#include "game/core/GameMgr.h"\n'},
         None, ["engine/object/Find.cpp:1: includes \"game/core/GameMgr.h\": the engine knows nothing of the game"]),
        ("two folders of one floor including each other",
         {"engine/tween/Tween.cpp": '#include "engine/input/Input.h"\n', "engine/input/Input.cpp": '#include "engine/tween/Tween.h"\n'},
         None, ["engine/input/Input.cpp:1: includes \"engine/tween/Tween.h\": engine/input -> engine/tween closes a loop of folders (engine/input, engine/tween)",
                "engine/tween/Tween.cpp:1: includes \"engine/input/Input.h\": engine/tween -> engine/input closes a loop of folders (engine/input, engine/tween)"]),
        ("a loop through three folders of one floor",
         {"game/effects/A.cpp": '#include "game/enemies/B.h"\n', "game/enemies/B.cpp": '#include "game/levels/C.h"\n',
          "game/levels/C.cpp": '#include "game/effects/A.h"\n', "game/ui/D.cpp": '#include "game/levels/C.h"\n'},
         None, [f"game/{a}:1: includes \"game/{b}\": game/{a.split('/')[0]} -> game/{b.split('/')[0]} closes a loop of folders "
                "(game/effects, game/enemies, game/levels)"
                for a, b in (("effects/A.cpp", "enemies/B.h"), ("enemies/B.cpp", "levels/C.h"), ("levels/C.cpp", "effects/A.h"))]),
        ("the game including an engine folder's insides", {"game/player/Player.cpp": '#include "engine/object/detail/SlotPool.h"\n'},
         None, ["game/player/Player.cpp:1: includes \"engine/object/detail/SlotPool.h\": the game reaches the engine only through "
                "its public headers, not its detail/ folders"]),
        ("a folder with no floor", {"engine/gadgets/G.cpp": '#include "engine/math/Math.h"\n'},
         None, ["engine/gadgets: the folder has no floor in scripts/check_includes.py"]),
        ("an upward include listed as an exception",
         {"game/core/GameStart.cpp": '#include "game/player/Player.h"\n'}, "game/core/GameStart.cpp: game/player/Player.h\n", []),
        ("an exception that no longer occurs", {}, "game/core/GameStart.cpp: game/player/Player.h\n",
         ["EX: 'game/core/GameStart.cpp: game/player/Player.h' no longer occurs: remove it"]),
    ]
    failed = 0
    for name, extra, exceptions, want in cases:
        files = dict(base)
        files.update(extra)
        root, ex = tree(files, exceptions)
        got = [p.replace(os.path.relpath(ex, root), "EX") if ex else p for p in check(root, ex)]
        if sorted(got) != sorted(want):
            failed += 1
            print(f"self-test: {name}: expected {want}, got {got}")
    print(f"self-test: {len(cases) - failed} of {len(cases)} cases as expected")
    return 1 if failed else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--exceptions", default=os.path.join(here, "include_exceptions.txt"))
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    problems = check(args.root, args.exceptions)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
