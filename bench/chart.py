#!/usr/bin/env python3
"""Draws the benchmark's chart (an SVG) from its saved figures, and prints their medians.

    python3 bench/chart.py            # bench/results/*.json -> bench/speed.svg, and the tables

For each shape and mode, one bar per tool: its median time as a multiple of the system-call
floor's (the median over the rounds of the ratio to the floor of the same round), so the floor
is 1.00 and a shorter bar is faster. One panel for Linux (bench/results/linux.json, written by
`bench/run.py --results`), one for Windows under wine (bench/results/wine.json, written by the
wine benchmark); a panel whose file is missing says that its benchmark has not run.

A results file is JSON: {"platform", "setting", "date", "floor": the floor's tool name,
"records": [{"shape", "mode", "fs", "tool", "median_ms", "ratio"}, ...]}; "mode" and "fs" may
be left out, and a record without "ratio" is taken as its median over the floor's.
"""

import argparse
import json
import os
import sys
from xml.sax.saxutils import escape

BENCH = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(BENCH)

PANELS = [
    ("linux", "Linux", os.path.join(BENCH, "results", "linux.json")),
    ("wine", "Windows, under wine", os.path.join(BENCH, "results", "wine.json")),
]
FLOOR_COLOUR = "#969696"
COLOURS = ["#2166ac", "#d6604d", "#4d9221", "#8073ac", "#e08214"]

WIDTH = 820
LABEL_W = 190  # the row labels, left of the bars
VALUE_W = 150  # the bars' value labels, right of the longest bar
BAR_H = 13
BAR_GAP = 2
ROW_GAP = 12


def load(path):
    if not os.path.isfile(path):
        return None
    with open(path) as f:
        data = json.load(f)
    floor = data.get("floor", "floor")
    records = data["records"]
    floor_ms = {(r["shape"], r.get("mode"), r.get("fs")): r["median_ms"]
                for r in records if r["tool"] == floor}
    for r in records:
        if "ratio" not in r or r["ratio"] is None:
            base = floor_ms.get((r["shape"], r.get("mode"), r.get("fs")))
            r["ratio"] = r["median_ms"] / base if base else None
    return data


def cells_of(data):
    """The (shape, mode, fs) cells in the file's order, and the tools in theirs, the floor's
    place kept."""
    cells, tools = [], []
    for r in data["records"]:
        cell = (r["shape"], r.get("mode"), r.get("fs"))
        if cell not in cells:
            cells.append(cell)
        if r["tool"] not in tools:
            tools.append(r["tool"])
    return cells, tools


def colours(data, tools):
    """The floor grey, the other tools in the palette's order."""
    floor = data.get("floor", "floor")
    others = [t for t in tools if t != floor]
    return {t: FLOOR_COLOUR if t == floor else COLOURS[others.index(t) % len(COLOURS)]
            for t in tools}


def record(data, cell, tool):
    for r in data["records"]:
        if (r["shape"], r.get("mode"), r.get("fs")) == cell and r["tool"] == tool:
            return r
    return None


def cell_label(cell, several_fs):
    shape, mode, fs = cell
    parts = [shape] + ([mode] if mode else []) + ([fs] if several_fs and fs else [])
    return ", ".join(parts)


def fmt_ms(ms):
    return "%.0f ms" % ms if ms >= 100 else "%.1f ms" % ms


def text(x, y, s, size=12, anchor="start", weight="normal", fill="#222"):
    return ('<text x="%.1f" y="%.1f" font-size="%d" text-anchor="%s" font-weight="%s" '
            'fill="%s">%s</text>' % (x, y, size, anchor, weight, fill, escape(s)))


def panel(out, y, title, path, data, scale_max):
    """Appends one panel's elements to `out` from height `y`; returns the height below it."""
    out.append(text(20, y + 16, title, size=15, weight="bold"))
    y += 26
    if data is None:
        rel = os.path.relpath(path, REPO)
        out.append('<rect x="20" y="%d" width="%d" height="46" fill="#f7f7f7" '
                   'stroke="#bbb" stroke-dasharray="4 3"/>' % (y, WIDTH - 40))
        out.append(text(WIDTH / 2, y + 28, "The wine benchmark has not run: no figures "
                        "(%s is missing)." % rel, size=13, anchor="middle", fill="#555"))
        return y + 46 + 24
    out.append(text(20, y + 10, data.get("setting", "") + (
        "; " + data["date"] if data.get("date") else ""), size=11, fill="#555"))
    y += 22
    cells, tools = cells_of(data)
    colour_of = colours(data, tools)
    several_fs = len({c[2] for c in cells}) > 1
    x0 = 20 + LABEL_W
    bars_w = WIDTH - x0 - VALUE_W - 20
    top = y

    def x_of(ratio):
        return x0 + bars_w * ratio / scale_max

    # The axis: a line at every whole multiple of the floor, the floor's own one dashed.
    step = 1 if scale_max <= 8 else 2
    rows_h = len(cells) * (len(tools) * (BAR_H + BAR_GAP) + ROW_GAP)
    for k in range(0, int(scale_max) + 1, step):
        x = x_of(k)
        out.append('<line x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="%s" %s/>' % (
            x, top - 4, x, top + rows_h - ROW_GAP + 4, "#444" if k == 1 else "#ddd",
            'stroke-dasharray="5 3"' if k == 1 else ""))
        out.append(text(x, top + rows_h + 8, "%dx" % k, size=11, anchor="middle", fill="#555"))
    for cell in cells:
        row_h = len(tools) * (BAR_H + BAR_GAP)
        out.append(text(20 + LABEL_W - 10, y + row_h / 2 + 4, cell_label(cell, several_fs),
                        size=12, anchor="end"))
        for tool in tools:
            r = record(data, cell, tool)
            if r is not None and r["ratio"] is not None:
                w = max(1.0, x_of(r["ratio"]) - x0)
                out.append('<rect x="%.1f" y="%d" width="%.1f" height="%d" fill="%s"/>' % (
                    x0, y, w, BAR_H, colour_of[tool]))
                out.append(text(x0 + w + 5, y + BAR_H - 2, "%.2fx  %s" % (
                    r["ratio"], fmt_ms(r["median_ms"])), size=11, fill="#333"))
            y += BAR_H + BAR_GAP
        y += ROW_GAP
    y += 16
    # The legend: the tools in their bars' order.
    x = x0
    for tool in tools:
        out.append('<rect x="%.1f" y="%d" width="12" height="12" fill="%s"/>' % (
            x, y, colour_of[tool]))
        label = tool + (" (the system-call floor)" if tool == data.get("floor", "floor") else "")
        out.append(text(x + 17, y + 10, label, size=12))
        x += 40 + 6.5 * len(label)
    return y + 12 + 26


def draw(panels):
    ratios = [r["ratio"] for _, _, _, data in panels if data
              for r in data["records"] if r["ratio"] is not None]
    scale_max = max([2.0] + [float(int(r) + 1) for r in ratios])
    out = []
    y = 10
    out.append(text(20, y + 18, "morvastel beside find -delete and the system-call floor",
                    size=16, weight="bold"))
    out.append(text(20, y + 36, "Median time as a multiple of the floor's (the median of the "
                    "per-round ratios; 1x = the floor, shorter is faster)", size=12, fill="#444"))
    y += 56
    for _, title, path, data in panels:
        y = panel(out, y, title, path, data, scale_max)
    head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
            'font-family="DejaVu Sans, Verdana, sans-serif">' % (WIDTH, y, WIDTH, y))
    body = '<rect width="100%" height="100%" fill="white"/>'
    return "\n".join([head, body] + out + ["</svg>"]) + "\n"


def table(data):
    """The medians as a Markdown table: one row per cell, one column per tool."""
    cells, tools = cells_of(data)
    floor = data.get("floor", "floor")
    others = [t for t in tools if t != floor]
    several_fs = len({c[2] for c in cells}) > 1
    modes = any(c[1] for c in cells)
    head = ["shape"] + (["mode"] if modes else []) + (["fs"] if several_fs else []) + \
        ["%s ms" % t for t in tools] + ["%s / %s" % (t, floor) for t in others]
    lines = ["| " + " | ".join(head) + " |",
             "|" + "---|" * (1 + modes + several_fs) + "---:|" * (len(tools) + len(others))]
    for cell in cells:
        row = [cell[0]] + ([cell[1] or "-"] if modes else []) + \
            ([cell[2] or "-"] if several_fs else [])
        for t in tools:
            r = record(data, cell, t)
            row.append(fmt_ms(r["median_ms"])[:-3] if r else "-")
        for t in others:
            r = record(data, cell, t)
            row.append("%.2fx" % r["ratio"] if r and r["ratio"] is not None else "-")
        lines.append("| " + " | ".join(row) + " |")
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--linux", default=PANELS[0][2], help="the Linux figures")
    ap.add_argument("--wine", default=PANELS[1][2], help="the figures under wine")
    ap.add_argument("--out", default=os.path.join(BENCH, "speed.svg"), help="the chart")
    args = ap.parse_args()
    paths = {"linux": args.linux, "wine": args.wine}
    panels = []
    for key, title, _ in PANELS:
        path = paths[key]
        panels.append((key, title, path, load(path)))
    if panels[0][3] is None:
        print("chart: no Linux figures in %s: run bench/run.py --results %s" % (
            args.linux, os.path.relpath(PANELS[0][2], os.getcwd())), file=sys.stderr)
        return 1
    with open(args.out, "w") as f:
        f.write(draw(panels))
    print("chart: %s" % args.out, file=sys.stderr)
    for _, title, path, data in panels:
        print("%s (%s):" % (title, os.path.relpath(path, REPO)))
        print()
        print(table(data) if data else "(not run)")
        print()
    return 0


if __name__ == "__main__":
    sys.exit(main())
