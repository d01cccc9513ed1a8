#!/usr/bin/env python3
"""The live heap of the app's side and the bare side, by what allocated it.

    heap_by_part.py APP_STACKS BARE_STACKS

Each input is heaptrack's collapsed stacks of the memory still held, written with
    heaptrack_print -f FILE.zst --print-flamegraph STACKS --flamegraph-cost-type leaked
from a profile of a side stopped at its sample: bench_idle_memory --app with
TARN_BENCH_HOLD_MS set, killed during the pause (kill -9, so nothing is freed); the bare
window killed during its settle time. A stack counts for the first part it names below.
"""
import collections
import sys

PARTS = [
    ("glyph caches", "GlyphCache"),
    ("renderer: shaders, textures, batches", "QRhi"),
    ("renderer: pipelines", "ensurePipelineState"),
    ("QML objects", "QQmlObjectCreator"),
    ("QML types", "QQmlTypeLoader"),
    ("JS engine", "QV4::"),
    ("phone numbers", "phonenumbers"),
    ("text shaping", "hb_"),
    ("network", "QNetwork"),
    ("app code", "tarn::"),
]


def load(path):
    parts = collections.Counter()
    with open(path) as f:
        for line in f:
            stack, _, cost = line.rpartition(" ")
            if not cost.strip().isdigit():
                continue
            part = next((name for name, key in PARTS if key in stack), "other")
            parts[part] += int(cost)
    return parts


def main():
    app, bare = load(sys.argv[1]), load(sys.argv[2])
    mb = 2.0**20
    print(f"{'live heap at the sample (MB)':38} {'app':>7} {'bare':>7} {'app-bare':>9}")
    for part in sorted(set(app) | set(bare), key=lambda p: bare[p] - app[p]):
        print(f"{part:38} {app[part] / mb:7.2f} {bare[part] / mb:7.2f} {(app[part] - bare[part]) / mb:9.2f}")
    a, b = sum(app.values()), sum(bare.values())
    print(f"{'total':38} {a / mb:7.2f} {b / mb:7.2f} {(a - b) / mb:9.2f}")


if __name__ == "__main__":
    main()
