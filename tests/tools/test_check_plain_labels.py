#!/usr/bin/env python3
"""tools/check_plain_labels.py on small trees: it must fail a label made directly, a QLabel
subclass that leaves the text format alone and a rich format chosen without a reason; and pass
the same tree without them."""
import unittest

from small_tree import run_check

BASE = {
    "ui_kit/components/app_label.cpp": "auto* label = new QLabel(parent);",
    "pages/general/row.cpp": "_value(ui_kit::plainTextLabel({}, this)),",
    "pages/general/undefined.h": "class UndefinedText final : public QLabel {",
    "pages/general/undefined.cpp": "setTextFormat(Qt::PlainText);",
    "pages/general/retry.cpp": "_retry->setTextFormat(Qt::RichText);  // rich text: our own link",
    "core_ui/note.cpp": "// new QLabel(text) in a comment is no label",
}


def run(files):
    return run_check("check_plain_labels.py", files)


class CheckPlainLabels(unittest.TestCase):
    def test_the_base_tree_passes(self):
        code, output = run(BASE)
        self.assertEqual(code, 0, output)

    def test_each_way_round_the_helper_fails(self):
        cases = {
            "a label made directly": (
                {"pages/general/row.cpp": "_value(new QLabel(this)),"},
                "pages/general/row.cpp:1: a QLabel made directly"),
            "a label on the stack": (
                {"core_ui/footer.cpp": "QLabel version(text);"},
                "core_ui/footer.cpp:1: a QLabel made directly"),
            "a subclass that keeps the automatic format": (
                {"pages/general/undefined.cpp": "setObjectName(name);"},
                "UndefinedText is a QLabel that does not set its text format"),
            "a rich format without a reason": (
                {"pages/general/retry.cpp": "_retry->setTextFormat(Qt::RichText);"},
                "pages/general/retry.cpp:1: a rich text format without"),
            "the automatic format without a reason": (
                {"pages/general/row.cpp": "_value->setTextFormat(Qt::AutoText);"},
                "pages/general/row.cpp:1: a rich text format without"),
        }
        for name, (change, expected) in cases.items():
            with self.subTest(name):
                code, output = run({**BASE, **change})
                self.assertNotEqual(code, 0, output)
                self.assertIn(expected, output)


if __name__ == "__main__":
    unittest.main()
