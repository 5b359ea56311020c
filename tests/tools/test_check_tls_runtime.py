#!/usr/bin/env python3
"""deploy/windows/check_tls_runtime.cmake on small install folders: it must fail any OpenSSL
library and any Qt TLS plugin but Schannel's, wherever they lie and however they are spelt, and
pass the folder the program ships as."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "deploy" / "windows" / "check_tls_runtime.cmake"
CMAKE = sys.argv.pop(1) if len(sys.argv) > 1 else "cmake"

# What the Windows program ships: Qt and the other libraries, its plugins, Schannel's TLS plugin.
SHIPPED = [
    "velmo.exe",
    "Qt6Core.dll",
    "Qt6Network.dll",
    "libsodium-23.dll",
    "platforms/qwindows.dll",
    "imageformats/qsvg.dll",
    "tls/qschannelbackend.dll",
    "packages/core/localization/en.json",
]


def check(extra):
    with tempfile.TemporaryDirectory() as root:
        for name in SHIPPED + extra:
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(b"MZ")
        result = subprocess.run([CMAKE, f"-DVELMO_SHIPPED_DIR={root}", "-P", str(CHECK)],
                                capture_output=True, text=True)
        return result.returncode, result.stderr


class CheckTlsRuntime(unittest.TestCase):
    def test_the_shipped_folder_passes(self):
        for extra in ([], ["tls/qschannelbackendd.dll"], ["libssh2.dll", "sslnotes.txt"]):
            with self.subTest(extra=extra):
                code, output = check(extra)
                self.assertEqual(code, 0, output)

    def test_openssl_or_another_tls_plugin_fails(self):
        for extra in (["libssl-3-x64.dll"], ["libcrypto-3-x64.dll"], ["LIBCRYPTO-1_1-X64.DLL"],
                      ["libssl-3.dll"], ["libeay32.dll"], ["bin/libssl-3-x64.dll"],
                      ["tls/qopensslbackend.dll"], ["tls/qcertonlybackend.dll"],
                      ["TLS/QOpenSslBackend.dll"]):
            with self.subTest(extra=extra):
                code, output = check(extra)
                self.assertNotEqual(code, 0, output)
                self.assertIn(extra[0], output)

    def test_a_missing_folder_fails(self):
        result = subprocess.run([CMAKE, "-DVELMO_SHIPPED_DIR=/nonexistent/velmo", "-P", str(CHECK)],
                                capture_output=True, text=True)
        self.assertNotEqual(result.returncode, 0)


if __name__ == "__main__":
    unittest.main()
