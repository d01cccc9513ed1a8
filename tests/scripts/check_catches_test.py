#!/usr/bin/env python3
"""scripts/check-catches on small trees of its own: a catch-all that goes on without a word is
found and named; one that logs, throws, keeps or reads its failure passes, as do narrowed
catches and the type tests over a rethrown failure."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../scripts/check-catches")


def run(body, folder=("app", "core")):
    """The check's exit code and output over one file, in `folder`, whose function holds `body`."""
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, *folder))
        with open(os.path.join(root, *folder, "a.cpp"), "w", encoding="utf-8") as f:
            f.write("int f() {\n" + body + "\n  return 0;\n}\n")
        done = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckCatches(unittest.TestCase):
    def test_silent_catch_alls_are_named(self):
        cases = {
            "empty catch (...)": "  try {\n    g();\n  } catch (...) {\n  }",
            "a default from std::exception": "  try {\n    g();\n  } catch (const std::exception&) {\n    return 1;\n  }",
            "a comment is no word": "  try {\n    g();\n  } catch (...) {\n    // qInfo() would tell\n  }",
            "a string is no word": "  try {\n    g();\n  } catch (...) {\n    h(\"throw\");\n  }",
            "an unread name": "  try {\n    g();\n  } catch (const std::exception& e) {\n    return 2;\n  }",
            "after a narrowed handler": "  try {\n    g();\n  } catch (const Known&) {\n    qInfo() << 1;\n"
                                        "  } catch (...) {\n    return 3;\n  }",
        }
        for name, body in cases.items():
            with self.subTest(name):
                code, out = run(body)
                self.assertEqual(code, 1, out)
                self.assertIn("app/core/a.cpp:", out)
                self.assertIn("catches: 1 silent catch-alls", out)

    def test_the_host_is_read_too(self):
        code, out = run("  try {\n    g();\n  } catch (const std::exception&) {\n  }", ("host",))
        self.assertEqual(code, 1, out)
        self.assertIn("host/a.cpp:", out)

    def test_catches_with_a_word_pass(self):
        cases = {
            "noted": "  try {\n    g();\n  } catch (...) {\n    platform::noteHandledFailure(\"core\", \"x\");\n  }",
            "logged": "  try {\n    g();\n  } catch (const std::exception&) {\n    qCWarning(lc) << \"x\";\n  }",
            "rethrown": "  try {\n    g();\n  } catch (...) {\n    cleanUp();\n    throw;\n  }",
            "kept": "  try {\n    g();\n  } catch (...) {\n    failure = std::current_exception();\n  }",
            "read": "  try {\n    g();\n  } catch (const std::exception& e) {\n    text = e.what();\n  }",
            "narrowed": "  try {\n    g();\n  } catch (const platform::ChannelNotImplemented&) {\n    return 1;\n  }",
            "a type test": "  try {\n    std::rethrow_exception(error);\n  } catch (const E& e) {\n    return 1;\n"
                           "  } catch (...) {\n    return 0;\n  }",
        }
        for name, body in cases.items():
            with self.subTest(name):
                code, out = run(body)
                self.assertEqual(code, 0, out)
                self.assertIn("catches: 0 silent catch-alls", out)

    def test_the_repository_has_none(self):
        done = subprocess.run([sys.executable, CHECK], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)


if __name__ == "__main__":
    unittest.main()
