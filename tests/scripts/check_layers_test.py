#!/usr/bin/env python3
"""scripts/check-layers on small trees of its own: each kind of fault is found and named, and a
tree whose includes point down passes."""
import os
import runpy
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../scripts/check-layers")
# Every folder of the check's own table (a test tree has them all).
_TABLE = runpy.run_path(CHECK)
FOLDERS = [folder for row in _TABLE["LAYERS"] for folder in row]


def run(files):
    """The check's exit code and output over a tree of every table folder plus `files`."""
    with tempfile.TemporaryDirectory() as root:
        for folder in FOLDERS:
            os.makedirs(os.path.join(root, "app", folder))
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLayers(unittest.TestCase):
    def test_includes_that_point_down_pass(self):
        code, out = run({
            "app/core/a.cpp": '#include "app/platform/state/provider.h"\n#include "app/registry/feature_registry.h"\n',
            "app/recents/b.cpp": '#include "app/call/phone/call_placer.h"\n#include "app/chat/model/chat_room.h"\n'
                                 '#include "app/contacts/public/people.h"\n',
            "app/shell/c.cpp": '#include "app/auth/auth_controller.h"\n// #include "app/chat/x.h" is no include\n',
            "app/recents/qml/A.qml": "import QtQuick\nimport Tarn.Recents\nimport Tarn.Call\nimport Tarn.Design\n",
            "app/shell/qml/B.qml": "import Tarn.Auth\nimport Tarn.Platform\n// import Tarn.Status is no import\n",
        })
        self.assertEqual(code, 0, out)
        self.assertIn("0 upward edges, 0 mutual pairs, 0 private feature includes", out)
        self.assertIn("QML: 0 upward imports, 0 mutual pairs", out)

    def test_each_fault_is_found_and_named(self):
        cases = [
            ({"app/core/a.h": '#include "app/auth/auth_controller.h"\n'}, "upward edge app/core -> app/auth"),
            ({"app/ai/a.h": '#include "app/notify/events/x.h"\n'}, "upward edge app/ai -> app/notify"),
            ({"app/recents/a.h": '#include "app/contacts/people_screen_state.h"\n'},
             "another feature's private header: app/recents/a.h: app/contacts/people_screen_state.h"),
            ({"app/shell/a.cpp": '  #  include <app/call/phone/call_placer.h>\n'},
             "another feature's private header: app/shell/a.cpp: app/call/phone/call_placer.h"),
            ({"app/chat/a.h": '#include "app/contacts/public/x.h"\n', "app/contacts/b.h": '#include "app/chat/model/y.h"\n'},
             "app/chat and app/contacts include each other"),
            ({"app/newfolder/a.h": '#include "app/core/x.h"\n'}, "folder app/newfolder is not in the layer table"),
        ]
        for files, expected in cases:
            with self.subTest(expected=expected):
                code, out = run(files)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_qml_imports_follow_the_same_table(self):
        cases = [
            ({"app/design/A.qml": "import Tarn.Shell\n"}, "upward QML import app/design -> app/shell (1 imports)"),
            ({"app/chat/A.qml": "import Tarn.Ai\n"}, "upward QML import app/chat -> app/ai"),
            ({"app/admin/A.qml": "import Tarn.Ai\n"}, "upward QML import app/admin -> app/ai"),
            ({"app/ai/A.qml": "import Tarn.Chat\n", "app/chat/B.qml": "import Tarn.Ai\n"},
             "the QML of app/ai and app/chat import each other"),
            ({"app/call/A.qml": "import Tarn.Nowhere\n"}, "import Tarn.Nowhere: no folder of the layer table"),
        ]
        for files, expected in cases:
            with self.subTest(expected=expected):
                code, out = run(files)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_subfolders_of_one_top_folder_point_one_way(self):
        passing = {
            "app/core/http/a.h": '#include "app/core/records/r.h"\n#include "app/core/core_texts.h"\n',
            "app/core/core_texts.h": '#include "app/core/http/a.h"\n',
            "app/core/http/b.cpp": '#include "app/core/http/a.h"\n',
            "app/chat/room/c.cpp": '#include "app/chat/message/h.h"\n',
            "app/chat/room/parts/d.cpp": '#include "app/chat/room/r.h"\n',
        }
        code, out = run(passing)
        self.assertEqual(code, 0, out)
        self.assertIn("subfolders: 0 mutual pairs\n", out)

        code, out = run({
            "app/call/captions/a.cpp": '#include "app/call/session/p.h"\n',
            "app/call/session/b/c.cpp": '#include "app/call/captions/l.h"\n',
        })
        self.assertEqual(code, 1, out)
        self.assertIn("subfolders app/call/captions and app/call/session include each other\n"
                      "    app/call/captions/a.cpp: app/call/session/p.h\n"
                      "    app/call/session/b/c.cpp: app/call/captions/l.h\n", out)


if __name__ == "__main__":
    unittest.main()
