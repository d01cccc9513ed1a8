#!/usr/bin/env python3
"""`cmake --install --component desktop` into a DESTDIR: the desktop entry, the icons and the app
lock's PAM service land where the desktop and PAM read them, the service in the spelling of the
family it is installed for."""
import os
import subprocess
import sys
import tempfile
import unittest

CMAKE, BUILD = sys.argv.pop(1), sys.argv.pop(1)

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def install(prefix, family):
    """The files an install for `prefix` and `family` leaves, by path below its DESTDIR: (text, mode)."""
    with tempfile.TemporaryDirectory() as dest:
        env = dict(os.environ, DESTDIR=dest, TARN_PAM_FAMILY=family)
        env.pop("TARN_PAM_DIR", None)
        done = subprocess.run([CMAKE, "--install", BUILD, "--component", "desktop", "--prefix", prefix],
                              env=env, capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError(done.stdout + done.stderr)
        files = {}
        for folder, _, names in os.walk(dest):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    files["/" + os.path.relpath(path, dest)] = (f.read(), os.stat(path).st_mode & 0o777)
        return files


class DesktopInstall(unittest.TestCase):
    def test_each_prefix_and_family_puts_the_service_where_pam_reads_it(self):
        cases = [
            ("/usr", "debian", "/etc/pam.d/tarnphone", ["@include common-auth", "@include common-account"]),
            ("/usr/local", "system-auth", "/etc/pam.d/tarnphone",
             ["auth     include  system-auth", "account  include  system-auth"]),
            ("/opt/tarn", "debian", "/opt/tarn/etc/pam.d/tarnphone", ["@include common-auth", "@include common-account"]),
        ]
        for prefix, family, service, lines in cases:
            with self.subTest(prefix=prefix, family=family):
                files = install(prefix, family)
                expected = {f"{prefix}/share/applications/tarnphone.desktop",
                            f"{prefix}/share/icons/hicolor/scalable/apps/tarnphone.svg", service}
                expected |= {f"{prefix}/share/icons/hicolor/{n}x{n}/apps/tarnphone.png" for n in ICON_SIZES}
                self.assertEqual(set(files), expected)
                text, mode = files[service]
                rules = [l for l in text.decode().splitlines() if l and not l.startswith("#")]
                self.assertEqual(rules, lines)
                self.assertEqual(mode, 0o644)

    def test_an_unknown_family_is_refused_and_installs_no_service(self):
        with self.assertRaisesRegex(AssertionError, "TARN_PAM_FAMILY is \"redhat\""):
            install("/usr", "redhat")


if __name__ == "__main__":
    unittest.main()
