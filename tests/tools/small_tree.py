"""Runs one of tools/' checks on a small tree written for the test."""
import pathlib
import subprocess
import sys
import tempfile

TOOLS = pathlib.Path(__file__).resolve().parents[2] / "tools"


def run_check(check, files):
    """(exit code, output) of tools/<check> over a tree of `files` (path: text)."""
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = pathlib.Path(root, name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text + "\n")
        result = subprocess.run([sys.executable, str(TOOLS / check), root], capture_output=True,
                                text=True)
        return result.returncode, result.stdout
