#!/usr/bin/env python3
"""Checks of a built module library's machine code.

  check_module_binary.py metered LIB   every function in .text, apart from the two runtime
                                        routines and the toolchain's crt stubs, touches the
                                        thread-local counters (an %fs: access) or calls or jumps
                                        to __commit_tls
  check_module_binary.py unmetered LIB the same check must find unmetered functions (the plain
                                        build: proves that the check sees the difference)
  check_module_binary.py startup LIB   .init_array and .fini_array hold only the toolchain's
                                        entries (frame_dummy, __do_global_dtors_aux): the
                                        module has no static constructors or destructors
"""
import os
import re
import subprocess
import sys

# The runtime's names, as the pass and the runtime take them from the ABI header.
ABI_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                          "runtime", "include", "kel", "runtime", "abi.h")


def abi_names():
    names = {}
    with open(ABI_HEADER) as header:
        for line in header:
            m = re.match(r'#define KEL_ABI_(\w+) "([^"]+)"', line)
            if m:
                names[m.group(1)] = m.group(2)
    return names


ABI = abi_names()
RUNTIME_ROUTINES = {ABI["COMMIT"], ABI["CHECK_FUEL"]}
CRT_STUBS = {"_init", "_fini", "deregister_tm_clones", "register_tm_clones",
             "__do_global_dtors_aux", "frame_dummy"}
TOOLCHAIN_STARTUP = {".init_array": {"frame_dummy"}, ".fini_array": {"__do_global_dtors_aux"}}

FUNCTION = re.compile(r"^[0-9a-f]+ <(.+)>:$")
SECTION = re.compile(r"^Disassembly of section (\S+):$")
COMMIT = re.compile(r"\b(call|jmp)q?\s+[0-9a-f]+ <" + re.escape(ABI["COMMIT"]) + ">")


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def text_functions(lib):
    """Yields (name, instruction lines) of every function in .text."""
    section, name, body = None, None, []
    for line in run("objdump", "-d", "--no-show-raw-insn", lib).splitlines():
        m = SECTION.match(line)
        if m:
            section = m.group(1)
            continue
        m = FUNCTION.match(line)
        if m:
            if name is not None:
                yield name, body
            name, body = (m.group(1), []) if section == ".text" else (None, [])
            continue
        if name is not None and line.strip():
            body.append(line)
    if name is not None:
        yield name, body


def unmetered_functions(lib):
    checked, unmetered = 0, []
    for name, body in text_functions(lib):
        if name in RUNTIME_ROUTINES or name in CRT_STUBS:
            continue
        checked += 1
        if not any("%fs:" in line or COMMIT.search(line) for line in body):
            unmetered.append(name)
    return checked, unmetered


def verdict(failures, failed, passed):
    """Prints "FAIL: <failed>:" and one line per failure, or "ok: <passed>"; the exit status."""
    if failures:
        print(f"FAIL: {failed}:")
        for f in failures:
            print("  " + f)
        return 1
    print(f"ok: {passed}")
    return 0


def check_unmetered(lib):
    checked, unmetered = unmetered_functions(lib)
    if checked == 0 or not unmetered:
        print(f"FAIL: the check finds no unmetered function among {checked} of {lib}")
        return 1
    print(f"ok: {len(unmetered)} of {checked} functions of {lib} are unmetered")
    return 0


def check_metered(lib):
    checked, unmetered = unmetered_functions(lib)
    if checked == 0:
        print(f"FAIL: no functions found in .text of {lib}")
        return 1
    return verdict(unmetered, f"{len(unmetered)} of {checked} functions of {lib} carry no metering",
                   f"all {checked} functions of {lib} are metered")


def symbols_by_address(lib):
    table = {}
    for line in run("nm", lib).splitlines():
        parts = line.split()
        if len(parts) == 3:
            table.setdefault(int(parts[0], 16), []).append(parts[2])
    return table


def section_words(lib, section):
    """The 64-bit little-endian words of `section`, or [] when the library has none."""
    out = subprocess.run(["objdump", "-s", "-j", section, lib], capture_output=True, text=True)
    data = bytearray()
    for line in out.stdout.splitlines():
        m = re.match(r"^ [0-9a-f]+ ((?:[0-9a-f]{2,8} ){1,4})", line)
        if m:
            data += bytes.fromhex("".join(m.group(1).split()))
    return [int.from_bytes(data[i:i + 8], "little") for i in range(0, len(data) - 7, 8)]


def check_startup(lib):
    symbols = symbols_by_address(lib)
    failures = []
    for section, allowed in TOOLCHAIN_STARTUP.items():
        for address in section_words(lib, section):
            names = symbols.get(address, [f"0x{address:x}"])
            if not allowed.intersection(names):
                failures.append(f"{section}: {' '.join(names)}")
    for section in (".ctors", ".dtors", ".preinit_array"):
        if section_words(lib, section):
            failures.append(f"{section} is not empty")
    return verdict(failures, f"{lib} runs module code at load or exit",
                   f"{lib} has only the toolchain's init and fini entries")


def main():
    checks = {"metered": check_metered, "unmetered": check_unmetered, "startup": check_startup}
    if len(sys.argv) != 3 or sys.argv[1] not in checks:
        print(__doc__)
        return 2
    return checks[sys.argv[1]](sys.argv[2])


if __name__ == "__main__":
    sys.exit(main())
