#!/usr/bin/env python3
"""Writes a copy of the asset folder in which one level has N times its enemies, for trying the
game and the engine at a larger scale. Every enemy of each stage of the level gets N - 1 copies
behind it (2.5 m apart, each row a little to the side so they do not walk in single file); the
level becomes the one the game starts with, or --start names another (the level before it, to see
the big level's start in the middle of a run). The shipped assets are not touched.

    python3 tools/scale_level.py --factor 4 --out /tmp/assets4    # Level5: 5 -> 20 enemies a stage
    build/prismgun --assets /tmp/assets4 --autoplay
"""
import argparse
import copy
import json
import os
import pathlib
import shutil
import sys
import tempfile


def write_whole(path, text):
    # Written to a temporary file beside it and renamed: whole or not at all.
    fd, tmp = tempfile.mkstemp(dir=path.parent, prefix=path.name + ".")
    with os.fdopen(fd, "w") as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--assets", default=str(pathlib.Path(__file__).resolve().parent.parent / "assets"))
    ap.add_argument("--out", required=True, help="the folder to write (must not exist)")
    ap.add_argument("--level", default="Level5")
    ap.add_argument("--factor", type=int, default=4)
    ap.add_argument("--start", help="the level the game starts with (default: the scaled one)")
    args = ap.parse_args()
    src, out = pathlib.Path(args.assets).resolve(), pathlib.Path(args.out).resolve()
    if not 1 <= args.factor <= 16:
        sys.exit("scale_level: --factor must be 1..16")
    if out.exists():
        sys.exit(f"scale_level: {out} exists; give a new folder")
    if src == out or src in out.parents:
        sys.exit("scale_level: --out must lie outside the asset folder")
    level_path = src / "Prefabs" / "Levels" / f"{args.level}.prefab.json"
    config_path = src / "Config" / "LevelsConfig.json"
    try:
        level = json.loads(level_path.read_text())
        config = json.loads(config_path.read_text())
    except (OSError, ValueError) as e:
        sys.exit(f"scale_level: {e}")
    names = [entry.get("LevelName") for entry in config.get("Levels", [])]
    if args.level not in names:
        sys.exit(f"scale_level: {config_path}: no level named {args.level}")
    start = args.start or args.level
    if start not in names:
        sys.exit(f"scale_level: {config_path}: no level named {start}")

    enemies = 0
    for stage in level.get("children", []):
        kids = stage.get("children", [])
        originals = [c for c in kids if "Enemies/" in c.get("prefab", "")]
        for k in range(1, args.factor):
            for i, enemy in enumerate(originals):
                twin = copy.deepcopy(enemy)
                x, y, z = (list(enemy.get("position", [0, 0, 0])) + [0, 0, 0])[:3]
                side = 0.6 * (1 if (k + i) % 2 else -1)
                twin["position"] = [x + side, y, z + 2.5 * k]
                twin["name"] = f"{enemy.get('name', 'Enemy')}_{k}"
                kids.append(twin)
        enemies += len(originals) * args.factor
    config["StartLevel"] = str(names.index(start))

    tmp = pathlib.Path(tempfile.mkdtemp(dir=out.parent, prefix=out.name + "."))
    shutil.copytree(src, tmp / "assets")
    write_whole(tmp / "assets" / "Prefabs" / "Levels" / level_path.name, json.dumps(level, indent=1))
    write_whole(tmp / "assets" / "Config" / "LevelsConfig.json", json.dumps(config, indent=2))
    os.replace(tmp / "assets", out)
    tmp.rmdir()
    print(f"{out}: {args.level} with {enemies} enemies over its stages ({args.factor}x), the game starts at {start}")


if __name__ == "__main__":
    main()
