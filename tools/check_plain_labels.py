#!/usr/bin/env python3
"""Checks that no label under src/ can render outside text as markup: every QLabel is made by
ui_kit::plainTextLabel (or makeLabel on top of it), a class derived from QLabel sets its text
format itself, and a rich or automatic text format is chosen only on a line that says why
(a "// rich text:" comment: the program's own markup, every inserted text escaped).

Usage: check_plain_labels.py SRC_DIR. Exits non-zero and lists each place it finds.
"""
import pathlib
import re
import sys

# The one place a QLabel is constructed.
HELPER = "ui_kit/components/app_label.cpp"

CONSTRUCTED = re.compile(r"\bnew\s+QLabel\b|\bQLabel\s+\w+\s*[({]|\bstd::make_unique<QLabel>")
DERIVED = re.compile(r"\bclass\s+(\w+)\b[^;{]*:\s*(?:public|protected|private)?\s*QLabel\b")
RICH = re.compile(r"setTextFormat\(\s*Qt::(RichText|AutoText|MarkdownText)\b")
REASON = "// rich text:"


def strip_comments(line):
    return line.split("//", 1)[0]


def check(src):
    src = pathlib.Path(src)
    problems = []
    files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp"))
    texts = {p: p.read_text(encoding="utf-8") for p in files}
    for path, text in texts.items():
        name = path.relative_to(src).as_posix()
        for number, line in enumerate(text.splitlines(), 1):
            code = strip_comments(line)
            if name != HELPER and CONSTRUCTED.search(code):
                problems.append(f"{name}:{number}: a QLabel made directly; use "
                                "ui_kit::plainTextLabel, which shows its text as plain text")
            if RICH.search(code) and REASON not in line:
                problems.append(f"{name}:{number}: a rich text format without a "
                                f"'{REASON} why' comment on the line")
        for match in DERIVED.finditer(text):
            # The class's own files: its header and the source beside it.
            source = path.with_suffix(".cpp")
            body = texts.get(source, "") + text
            if "setTextFormat(" not in body:
                problems.append(f"{name}: {match.group(1)} is a QLabel that does not set its "
                                "text format (setTextFormat(Qt::PlainText))")
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(sys.argv[1])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
