#!/usr/bin/env python3
"""Which of a library's code is resident in a running process, by part of the program.

    code_residency.py PID [LIBRARY_NAME]      (default libApp.so; run as the process's user)

Reads the process's page map for the library's executable mapping and its symbol table (nm),
and prints, per part (a tarn:: subsystem, the compiled QML, Qt templates, the rest), the code
it has and how much of it sits in resident pages. A page counts for every symbol it holds, so a
part's resident figure is what would stay if only the pages it touches were kept. Meant for
bench_idle_memory run with TARN_BENCH_HOLD_MS (the app stays up after its sample).
"""
import collections
import re
import struct
import subprocess
import sys

PAGE = 4096


def mappings(pid, name):
    rows = []
    with open(f"/proc/{pid}/maps") as f:
        for line in f:
            parts = line.split()
            if len(parts) < 6 or not parts[5].endswith(name):
                continue
            start, end = (int(x, 16) for x in parts[0].split("-"))
            rows.append((start, end, parts[1], int(parts[2], 16), parts[5]))
    return rows


def resident(pid, start, end):
    pages = set()
    with open(f"/proc/{pid}/pagemap", "rb") as f:
        f.seek(start // PAGE * 8)
        data = f.read((end - start) // PAGE * 8)
    for i in range(len(data) // 8):
        (entry,) = struct.unpack_from("<Q", data, i * 8)
        if entry >> 63:
            pages.add(start + i * PAGE)
    return pages


NAMESPACE = re.compile(r"_ZN[KVRO]*4tarn(\d+)([A-Za-z_]\w*)")


def part_of(symbol):
    if "QmlCacheGeneratedCode" in symbol:
        return "compiled QML"
    m = NAMESPACE.search(symbol)
    if m:
        n = int(m.group(1))
        return "tarn::" + m.group(2)[:n]
    if "QtPrivate" in symbol or "QCoro" in symbol:
        return "Qt and QCoro templates"
    if symbol.startswith(("_ZNSt", "_ZNKSt", "_ZSt")):
        return "std templates"
    return "other"


def main():
    pid = int(sys.argv[1])
    name = sys.argv[2] if len(sys.argv) > 2 else "libApp.so"
    maps = mappings(pid, name)
    if not maps:
        sys.exit(f"{name} is not mapped in process {pid}")
    path = maps[0][4]
    bias = min(m[0] - m[3] for m in maps if m[3] == 0)
    code = [m for m in maps if "x" in m[2]]
    pages = set()
    for start, end, *_ in code:
        pages |= resident(pid, start, end)
    nm = subprocess.run(["nm", "-S", "--defined-only", path], capture_output=True, text=True, check=True).stdout
    size = collections.Counter()
    held = collections.Counter()
    for line in nm.splitlines():
        parts = line.split()
        if len(parts) != 4 or parts[2] not in "tTwW":
            continue
        addr, length = int(parts[0], 16) + bias, int(parts[1], 16)
        part = part_of(parts[3])
        size[part] += length
        first, last = addr // PAGE * PAGE, (addr + max(length, 1) - 1) // PAGE * PAGE
        if any(p in pages for p in range(first, last + PAGE, PAGE)):
            held[part] += length
    total = sum(e - s for s, e, *_ in code)
    print(f"{name}: code {total / 2**20:.1f} MB mapped, {len(pages) * PAGE / 2**20:.1f} MB resident")
    print(f"{'part':28} {'code MB':>8} {'in resident pages':>18}")
    for part, n in size.most_common():
        print(f"{part:28} {n / 2**20:8.2f} {held[part] / 2**20:18.2f}")


if __name__ == "__main__":
    main()
