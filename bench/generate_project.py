#!/usr/bin/env python3
"""Writes a synthetic Dorv project for benchmarks.

Containers are laid out breadth first: the root, then up to FANOUT children
per Container, level by level, until COUNT Containers exist or DEPTH levels
are full. Every Container gets ASSETS Assets (each with a small data file),
NOTES note files and METADATA metadata keys of its own; half of those keys
override a key of the level above, so inherited metadata has work to do.
"""
import argparse
import json
import os
import shutil
import sys


def dump(value):
    # The layout of project files: indent 4, ASCII only, no final line break.
    return json.dumps(value, indent=4, ensure_ascii=True)


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def metadata(level, index, count):
    own = {}
    for k in range(count):
        # Even keys are shared by every level (nearest value wins), odd ones are new per level.
        key = f"shared_{k}" if k % 2 == 0 else f"level{level}_{k}"
        own[key] = {"level": level, "index": index} if k % 3 == 0 else f"value {level}.{index}.{k}"
    return own


def container(folder, level, index, args):
    os.makedirs(folder, exist_ok=True)
    write(os.path.join(folder, "_container.json"), dump({
        "name": f"Container {level}.{index}",
        "type": "synthetic",
        "description": "Generated for the load benchmark.",
        "tags": ["bench", f"level-{level}"],
        "metadata": metadata(level, index, args.metadata),
        "created": "2021-03-04 15:06:07",
    }))
    if args.scripts:
        write(os.path.join(folder, "_scripts.json"), dump([
            {"script": f"root:/scripts/s{s}.py", "priority": s, "autorun": True} for s in range(args.scripts)
        ]))
    if args.notes:
        os.makedirs(os.path.join(folder, "_notes"), exist_ok=True)
        for n in range(args.notes):
            write(os.path.join(folder, "_notes", f"note-{n}.md"), f"# Note {n}\n\nAbout container {level}.{index}.\n")
    for a in range(args.assets):
        asset = os.path.join(folder, f"asset-{a}")
        os.makedirs(asset, exist_ok=True)
        write(os.path.join(asset, "data.csv"), "x,y\n1,2\n")
        write(os.path.join(asset, "_asset.json"), dump({
            "name": f"Asset {a}",
            "type": "table",
            "file": "data.csv",
            "creator": "bench",
            "creator_type": "user",
            "metadata": {"row_count": 1, "asset": a},
        }))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("root", help="folder to create (must not exist, or use --force)")
    parser.add_argument("--containers", type=int, default=10000, help="number of Containers (default 10000)")
    parser.add_argument("--fanout", type=int, default=10, help="children per Container (default 10)")
    parser.add_argument("--depth", type=int, default=5, help="levels below the root at most (default 5)")
    parser.add_argument("--assets", type=int, default=2, help="Assets per Container (default 2)")
    parser.add_argument("--notes", type=int, default=1, help="notes per Container (default 1)")
    parser.add_argument("--metadata", type=int, default=4, help="own metadata keys per Container (default 4)")
    parser.add_argument("--scripts", type=int, default=1, help="script entries per Container (default 1)")
    parser.add_argument("--force", action="store_true", help="replace the folder when it exists")
    args = parser.parse_args()

    if os.path.exists(args.root):
        if not args.force:
            sys.exit(f"{args.root} exists; use --force to replace it")
        shutil.rmtree(args.root)

    made = 0
    level_folders = [args.root]
    container(args.root, 0, 0, args)
    made += 1
    for level in range(1, args.depth + 1):
        next_folders = []
        for parent in level_folders:
            for c in range(args.fanout):
                if made >= args.containers:
                    break
                folder = os.path.join(parent, f"c{c}")
                container(folder, level, made, args)
                next_folders.append(folder)
                made += 1
        level_folders = next_folders
        if made >= args.containers or not level_folders:
            break
    print(f"{args.root}: {made} Containers, {made * args.assets} Assets, {made * args.notes} notes")


if __name__ == "__main__":
    main()
