#!/usr/bin/env python3
"""tools/check_layers.py on small trees: it must fail an include that runs upward, between
layers or between the rooms of core, and a file in no room; and pass the same tree without it."""
import unittest

from small_tree import run_check

# A tree that passes: core's logging below its async room, domain above core.
BASE = {
    "core/CMakeLists.txt": "velmo_add_library(velmo_core)",
    "core/logging/app_log.h": "#pragma once",
    "core/async/tasks.h": '#include "core/logging/app_log.h"',
    "core/config/limits.h": "#pragma once",
    "core/utilities/log_text.h": '#include "core/config/limits.h"',
    "domain/CMakeLists.txt": "velmo_add_library(velmo_domain PUBLIC_LINKS velmo_core)",
    "domain/use_case.h": '#include "core/async/tasks.h"',
}


def run(files):
    return run_check("check_layers.py", files)


class CheckLayers(unittest.TestCase):
    def test_the_base_tree_passes(self):
        code, output = run(BASE)
        self.assertEqual(code, 0, output)

    def test_each_upward_dependency_fails(self):
        cases = {
            "a room including the room above it": (
                {"core/logging/app_log.h": '#include "core/async/tasks.h"'},
                "core/logging/app_log.h (logging) includes core/async/tasks.h"),
            "the limits including the rest of config": (
                {"core/config/limits.h": '#include "core/config/app_config.h"',
                 "core/config/app_config.h": "#pragma once"},
                "core/config/limits.h (config/limits.h) includes core/config/app_config.h"),
            "a file in no room": (
                {"core/attic/old.h": "#pragma once"},
                "core/attic/old.h: in no room of core"),
            "a layer including the layer above it": (
                {"core/async/tasks.h": '#include "domain/use_case.h"'},
                "core/async/tasks.h includes from domain/"),
            "a layer linking the layer above it": (
                {"core/CMakeLists.txt": "velmo_add_library(velmo_core PUBLIC_LINKS velmo_domain)"},
                "core/CMakeLists.txt links upward to velmo_domain"),
        }
        for name, (change, expected) in cases.items():
            with self.subTest(name):
                code, output = run({**BASE, **change})
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)


if __name__ == "__main__":
    unittest.main()
