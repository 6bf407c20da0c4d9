#!/usr/bin/python3
"""Checks the Windows module file as Windows sees it: its place in the bundle, machine type,
VST3 entry points, version block, imports (Windows' own DLLs only, nothing of MinGW's run-time or
of the libraries linked in) and baseline x86-64 code.

    check_module_file.py <Quillmere.vst3 bundle> <objdump>
"""
import os
import re
import subprocess
import sys
import unittest

import pefile  # Debian's python3-pefile

BUNDLE = sys.argv.pop(1)
OBJDUMP = sys.argv.pop(1)
MODULE = os.path.join(BUNDLE, "Contents", "x86_64-win", "Quillmere.vst3")

# DLLs that every Windows installation has.
WINDOWS_SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "d2d1.dll", "dwrite.dll", "dxgi.dll",
    "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "oleaut32.dll", "opengl32.dll",
    "rpcrt4.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "uuid.dll", "version.dll", "wininet.dll",
    "winmm.dll", "ws2_32.dll", "wsock32.dll",
}
# What a MinGW build needs at run time unless it is linked in, and the libraries linked in.
NOT_ON_WINDOWS = re.compile(r"^(libgcc_s|libstdc\+\+|libwinpthread|libssp|libatomic|libgomp|zlib|libz|"
                            r"libpng|libjpeg|libexpat)", re.IGNORECASE)


class ModuleFile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(MODULE)

    def test_is_a_64_bit_windows_dll_in_the_bundle(self):
        self.assertTrue(os.path.isfile(MODULE), MODULE)
        self.assertEqual(self.pe.FILE_HEADER.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"])
        self.assertTrue(self.pe.is_dll())

    def test_exports_the_vst3_entry_points(self):
        names = {e.name.decode() for e in self.pe.DIRECTORY_ENTRY_EXPORT.symbols if e.name}
        self.assertTrue({"GetPluginFactory", "InitDll", "ExitDll"} <= names, names)

    def test_version_block(self):
        strings, translations = {}, []
        for info in self.pe.FileInfo[0]:
            if info.Key == b"StringFileInfo":
                for table in info.StringTable:
                    strings[table.LangID.decode()] = {k.decode(): v.decode() for k, v in table.entries.items()}
            elif info.Key == b"VarFileInfo":
                for var in info.Var:
                    translations.append(var.entry.get(b"Translation"))
        # US English (0x0409) with code page 1252 (0x04E4).
        self.assertEqual(list(strings), ["040904E4"])
        self.assertEqual(translations, ["0x0409 0x04e4"])
        table = strings["040904E4"]
        self.assertEqual(table.get("CompanyName"), "Orrindale")
        self.assertEqual(table.get("ProductName"), "Quillmere")
        self.assertEqual(table.get("FileDescription"), "Quillmere")
        self.assertEqual(table.get("FileVersion"), "1.2.8")
        self.assertEqual(table.get("ProductVersion"), "1.2.8")
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        self.assertEqual((fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                          fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xFFFF), (1, 2, 8, 0))

    def test_imports_only_windows_system_dlls(self):
        imported = [entry.dll.decode() for entry in self.pe.DIRECTORY_ENTRY_IMPORT]
        self.assertIn("KERNEL32.dll", imported)
        for dll in imported:
            self.assertIsNone(NOT_ON_WINDOWS.match(dll), dll)
            self.assertIn(dll.lower(), WINDOWS_SYSTEM_DLLS, dll)
        # Nothing loaded late either.
        self.assertFalse(hasattr(self.pe, "DIRECTORY_ENTRY_DELAY_IMPORT"))

    def test_baseline_x86_64_code(self):
        # The module runs on any x86-64 CPU: AVX instructions (VEX-encoded, mnemonics starting
        # with "v") appear only in the shifter's eight-lane grain loop, the one function built
        # for AVX, which runs after the processor has reported it; nothing anywhere uses
        # AVX-512 registers.
        listing = subprocess.run([OBJDUMP, "-d", "--no-show-raw-insn", MODULE], check=True,
                                 capture_output=True, text=True).stdout
        self.assertGreater(len(listing), 1000000)
        self.assertEqual(re.findall(r"^.*%zmm\d+.*$", listing, re.MULTILINE)[:5], [])
        function = ""
        avx_in = {}
        for line in listing.splitlines():
            header = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
            if header:
                function = header.group(1)
            elif re.match(r"^\s+[0-9a-f]+:\s+v[a-z0-9]+\s", line):
                avx_in[function] = avx_in.get(function, 0) + 1
        wide_form = [f for f in avx_in if re.search("renderGrainsEightLanes", f)]
        self.assertEqual(len(wide_form), 1, avx_in)
        self.assertEqual([f for f in avx_in if f not in wide_form], [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
