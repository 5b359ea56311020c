#!/usr/bin/env python3
"""Reads the hardening of built programs back from the files themselves.

ELF (Linux): position-independent executable, full RELRO (GNU_RELRO segment and BIND_NOW),
non-executable stack, the stack protector, and with --fortify at least one fortified libc call.
PE (Windows): ASLR with high entropy, DEP, Control Flow Guard and CET compatibility.

Usage: check_hardening.py [--fortify] PROGRAM...   Exit status 1 names each missing property.
"""
import struct
import subprocess
import sys


def elf_findings(path, fortify):
    def readelf(*args):
        return subprocess.run(["readelf", "-W", *args, path], check=True, capture_output=True,
                              text=True).stdout

    header, segments, dynamic = readelf("-h"), readelf("-l"), readelf("-d")
    symbols = readelf("--dyn-syms")
    missing = []
    if "DYN (" not in header:
        missing.append("position-independent executable")
    if "GNU_RELRO" not in segments:
        missing.append("RELRO segment")
    flags_1 = " ".join(line for line in dynamic.splitlines() if "FLAGS_1" in line)
    if "BIND_NOW" not in dynamic and " NOW" not in flags_1:
        missing.append("immediate binding (full RELRO)")
    stack = [line for line in segments.splitlines() if "GNU_STACK" in line]
    if not stack or "RWE" in stack[0]:
        missing.append("non-executable stack")
    if "__stack_chk_fail" not in symbols:
        missing.append("stack protector")
    if fortify and "_chk@" not in symbols.replace("__stack_chk_fail@", ""):
        missing.append("_FORTIFY_SOURCE")
    return missing


def pe_findings(data):
    (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
    optional = pe_offset + 24
    (magic,) = struct.unpack_from("<H", data, optional)
    (characteristics,) = struct.unpack_from("<H", data, optional + 70)
    wanted = {0x0040: "ASLR (/DYNAMICBASE)", 0x0100: "DEP (/NXCOMPAT)",
              0x4000: "Control Flow Guard (/guard:cf)"}
    if magic == 0x20B:
        wanted[0x0020] = "high-entropy ASLR (/HIGHENTROPYVA)"
    missing = [name for bit, name in wanted.items() if not characteristics & bit]
    # CET compatibility lives in the extended DLL characteristics of the debug directory.
    if not _has_cet(data, optional, magic):
        missing.append("CET shadow stack (/CETCOMPAT)")
    return missing


def _has_cet(data, optional, magic):
    directories = optional + (112 if magic == 0x20B else 96)
    debug_rva, debug_size = struct.unpack_from("<II", data, directories + 6 * 8)
    if not debug_rva:
        return False
    (pe_offset,) = struct.unpack_from("<I", data, 0x3C)
    (sections,) = struct.unpack_from("<H", data, pe_offset + 6)
    (optional_size,) = struct.unpack_from("<H", data, pe_offset + 20)
    table = optional + optional_size
    for i in range(sections):
        size, rva, _, raw = struct.unpack_from("<IIII", data, table + i * 40 + 8)
        if rva <= debug_rva < rva + size:
            base = raw + debug_rva - rva
            for entry in range(debug_size // 28):
                fields = struct.unpack_from("<IIHHIIII", data, base + entry * 28)
                kind, length, pointer = fields[4], fields[5], fields[7]
                if kind == 20 and length >= 4:  # IMAGE_DEBUG_TYPE_EX_DLLCHARACTERISTICS
                    return bool(struct.unpack_from("<I", data, pointer)[0] & 0x1)
    return False


def main(argv):
    fortify = "--fortify" in argv
    # An empty argument is the build's way of not asking for --fortify.
    programs = [arg for arg in argv if arg not in ("--fortify", "")]
    if not programs:
        print(__doc__.strip())
        return 2
    failed = False
    for path in programs:
        with open(path, "rb") as file:
            data = file.read()
        missing = pe_findings(data) if data[:2] == b"MZ" else elf_findings(path, fortify)
        for name in missing:
            print(f"{path}: no {name}")
        failed |= bool(missing)
        if not missing:
            print(f"{path}: hardened")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
