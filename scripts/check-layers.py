#!/usr/bin/env python3
"""The layer check: reads every #include "folder/file.h" under src/ and servers/, prints the graph
of folders it makes, and fails on an include that runs up or across the layer order of
docs/architecture.md, unless scripts/layer-allowlist.txt names that very include.

Usage: scripts/check-layers.py [--root DIR] [--allowlist FILE] [--write-allowlist]
  --write-allowlist  rewrites the allow-list with today's violations (for a deliberate reset only).
Exit status: 0 when every violation is allowed, 1 when one is new."""
import argparse
import os
import re
import sys
from collections import defaultdict

# The client's layers, bottom first. A folder includes only folders of lower layers; folders of
# one layer know nothing of each other.
LAYERS = [
    ["engine"],
    ["crypto"],
    ["net"],
    ["platform"],
    ["backend"],
    ["persistence"],
    ["util"],
    ["account", "services"],
    ["session"],
    ["match"],
    ["rewards"],  # the match's rewards and progress
    ["hud", "menus", "wheel", "startup"],
    ["app"],
]
# The engine's own folders, bottom first, under the same rule.
ENGINE_LAYERS = [
    ["core"],
    ["input", "tween", "http", "physics", "audio"],
    ["window", "nav", "ui"],
    ["render"],
]
# Folders held to a narrower set than the order allows: the match knows no screen and no service.
ONLY = {
    "match": {"engine", "crypto", "net", "persistence", "util", "session"},
}
# The servers use the protocol, the cryptography, the shared API records and their own common
# folder, and no other client code.
SERVERS = {"api": {"net", "crypto", "backend", "common"}, "relay": {"net", "crypto", "common"}, "common": set()}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE = (".h", ".hpp", ".cpp", ".cc")


def rank_table(layers):
    return {name: i for i, names in enumerate(layers) for name in names}


RANK = rank_table(LAYERS)
ENGINE_RANK = rank_table(ENGINE_LAYERS)


def includes(root):
    """(file, included path, from-unit, to-unit) for every include of another folder."""
    found = []
    for base in ("src", "servers"):
        top = os.path.join(root, base)
        for dirpath, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith(SOURCE):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                parts = rel.split("/")
                here = (base, parts[1], parts[2] if parts[1] == "engine" and len(parts) > 3 else None)
                with open(path, errors="replace") as f:
                    for line in f:
                        m = INCLUDE.match(line)
                        if not m or "/" not in m.group(1):
                            continue
                        inc = m.group(1)
                        head = inc.split("/")
                        if base == "servers" and head[0] in SERVERS:
                            there = ("servers", head[0], None)
                        elif os.path.isdir(os.path.join(root, "src", head[0])):
                            there = ("src", head[0], head[1] if head[0] == "engine" and len(head) > 2 else None)
                        else:
                            continue
                        if there != here:
                            found.append((rel, inc, here, there))
    return found


def label(unit):
    base, folder, sub = unit
    if base == "servers":
        return "servers/" + folder
    return folder + ("/" + sub if sub else "")


def verdict(here, there):
    """Why an include from `here` to `there` breaks the order, or None when it keeps it."""
    hb, hf, hs = here
    tb, tf, ts = there
    if hb == "servers":
        allowed = SERVERS.get(hf, set())
        return None if tf == hf or tf in allowed else f"servers/{hf} may include only {', '.join(sorted(allowed))}"
    if tb == "servers":
        return "the client includes a server"
    if hf == "engine" and tf == "engine":
        a, b = ENGINE_RANK.get(hs), ENGINE_RANK.get(ts)
        if a is None or b is None:
            return "an engine folder outside the engine's order"
        return None if b < a else ("across" if a == b else "upward")
    a, b = RANK.get(hf), RANK.get(tf)
    if a is None or b is None:
        return "a folder outside the layer order"
    if b == a:
        return "across"
    if b > a:
        return "upward"
    if hf in ONLY and tf not in ONLY[hf]:
        return f"{hf} may include only {', '.join(sorted(ONLY[hf]))}"
    return None


def cycles(edges):
    """Groups of folders that reach each other (strongly connected, more than one)."""
    nodes = sorted(set(edges) | {b for d in edges.values() for b in d})
    reach = {}
    for n in nodes:
        seen, todo = set(), [n]
        while todo:
            for m in edges.get(todo.pop(), {}):
                if m not in seen:
                    seen.add(m)
                    todo.append(m)
        reach[n] = seen
    groups, placed = [], set()
    for n in nodes:
        if n in placed:
            continue
        group = sorted({n} | {m for m in reach[n] if n in reach[m]})
        placed.update(group)
        if len(group) > 1:
            groups.append(group)
    return groups


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.dirname(here))
    ap.add_argument("--allowlist", default=os.path.join(here, "layer-allowlist.txt"))
    ap.add_argument("--write-allowlist", action="store_true")
    args = ap.parse_args()

    found = includes(args.root)
    folder_edges = defaultdict(lambda: defaultdict(int))
    engine_edges = defaultdict(lambda: defaultdict(int))
    violations = []
    for rel, inc, a, b in found:
        if a[1] != b[1] or a[0] != b[0]:
            folder_edges[label(a[:2] + (None,))][label(b[:2] + (None,))] += 1
        elif a[1] == "engine":
            engine_edges[label(a)][label(b)] += 1
        why = verdict(a, b)
        if why:
            violations.append((f"{rel}: {inc}", f"{label(a)} -> {label(b)}: {why}"))

    print("Layers, bottom first: " + "; ".join(", ".join(l) for l in LAYERS))
    print("Engine, bottom first: " + "; ".join(", ".join(l) for l in ENGINE_LAYERS))
    print("\nFolder graph (includes per arrow; ! marks an arrow that breaks the order):")
    for graph in (folder_edges, engine_edges):
        for a in sorted(graph, key=lambda f: (RANK.get(f.split("/")[0], 99), f)):
            arrows = []
            for b, k in sorted(graph[a].items(), key=lambda x: -x[1]):
                bad = any(v[1].startswith(f"{a} -> {b}:") for v in violations)
                arrows.append(f"{'!' if bad else ''}{b} {k}")
            print(f"  {a:16} -> " + ", ".join(arrows))
    groups = cycles(folder_edges) + cycles(engine_edges)
    print("\nCycles: " + ("; ".join(" <-> ".join(g) for g in groups) if groups else "none"))

    if args.write_allowlist:
        with open(args.allowlist, "w") as f:
            f.write(ALLOWLIST_HEAD)
            for line in sorted({v[0] for v in violations}):
                f.write(line + "\n")
        print(f"wrote {len({v[0] for v in violations})} lines to {args.allowlist}")
        return 0

    allowed = set()
    if os.path.exists(args.allowlist):
        with open(args.allowlist) as f:
            allowed = {l.strip() for l in f if l.strip() and not l.startswith("#")}
    new = [v for v in violations if v[0] not in allowed]
    stale = sorted(allowed - {v[0] for v in violations})
    print(f"\nIncludes that break the order: {len(violations)} ({len(violations) - len(new)} on the allow-list)")
    if stale:
        print(f"Allow-list lines no longer needed (delete them from {os.path.relpath(args.allowlist, args.root)}):")
        for line in stale:
            print("  " + line)
    if new:
        print("NEW includes that break the order:")
        for line, why in new:
            print(f"  {line}   ({why})")
        return 1
    print("layer check: OK")
    return 0


ALLOWLIST_HEAD = """\
# Includes that break the layer order today, one "file: included header" a line. The layer check
# (scripts/check-layers.py) fails on any other; delete a line once its include is gone, until the
# list is empty.
"""

if __name__ == "__main__":
    sys.exit(main())
