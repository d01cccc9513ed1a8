#!/usr/bin/python3
"""Reads one application's accessibility tree over AT-SPI, as a screen reader would.

Usage: atspi_walk.py PID OUT.json

Writes {"nodes": [...], "findings": [...]}: every showing node (role, name, actions, path)
and what a screen-reader user could not use: an interactive element without a name, a list
row without a name, or one without an action to open it that holds no controls of its own (a
card whose actions are its buttons is read and then used through them).
"""
import json
import sys
import time

import pyatspi

INTERACTIVE = {
    "push button", "toggle button", "check box", "radio button", "text", "password text",
    "entry", "combo box", "page tab", "menu item", "check menu item", "radio menu item",
    "slider", "spin button", "link", "switch",
}
ROWS = {"list item", "table row", "tree item"}
OPENS = {"Press", "Toggle", "Activate", "press", "toggle", "activate", "click"}


def actions_of(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def walk(acc, path, nodes, depth=0, missed=None):
    """Appends the showing subtree; returns whether it holds a named, enabled control. Parts
    that could not be read are counted in missed[0]."""
    if depth > 80 or len(nodes) > 6000:
        return False
    try:
        states = acc.getState()
        role = acc.getRoleName()
        name = (acc.name or "").strip()
    except Exception:  # the item went away while it was read, or the app did not answer in time
        if missed is not None:
            missed[0] += 1
        return False
    showing = states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)
    if depth > 0 and not showing:
        return False
    here = path + [role + (": " + name if name else "")]
    node = {
        "role": role,
        "name": name,
        "actions": actions_of(acc),
        "enabled": states.contains(pyatspi.STATE_ENABLED),
        "path": " > ".join(here[-4:]),
    }
    nodes.append(node)
    controls = False
    for i in range(acc.childCount):
        try:
            child = acc.getChildAtIndex(i)
        except Exception:
            if missed is not None:
                missed[0] += 1
            continue
        if child is not None:
            controls = walk(child, here, nodes, depth + 1, missed) or controls
    node["controls"] = controls
    return controls or (role in INTERACTIVE and node["enabled"] and bool(name))


def main():
    pid, out = int(sys.argv[1]), sys.argv[2]
    # The first read starts the accessibility bus; the application joins it a moment later.
    app = None
    deadline = time.monotonic() + 30
    while app is None and time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            candidate = desktop.getChildAtIndex(i)
            try:
                if candidate is not None and candidate.get_process_id() == pid:
                    app = candidate
                    break
            except Exception:
                continue
        if app is None:
            time.sleep(0.2)
    if app is None:
        json.dump({"error": "the application is not on the accessibility bus"}, open(out, "w"))
        return 2
    # A read while the app is still laying itself out (just resized, on a busy machine) can miss
    # parts, or find only the window: such a tree is read again.
    for _ in range(6):
        nodes, missed = [], [0]
        walk(app, [], nodes, 0, missed)
        if missed[0] == 0 and len(nodes) > 5:
            break
        time.sleep(0.5)
    findings = []
    for n in nodes:
        if n["role"] in INTERACTIVE and n["enabled"] and not n["name"]:
            findings.append("interactive element without a name: " + n["path"])
        if n["role"] in ROWS:
            if not n["name"]:
                findings.append("list row without a name: " + n["path"])
            elif not OPENS.intersection(n["actions"]) and not n["controls"]:
                findings.append("list row that cannot be activated: " + n["path"])
    json.dump({"nodes": nodes, "findings": findings}, open(out, "w"), indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
