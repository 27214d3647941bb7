"""Reads the resources out of the built krvreader.exe (PE parsed here, no
Windows needed) and checks what Windows relies on: the application manifest
(RT_MANIFEST id 1) and the program icon (the icon group with the lowest id,
which Explorer shows).

    exe_resources_test.py KRVREADER_EXE
"""
import struct
import sys
import unittest
import xml.etree.ElementTree as ET

EXE = None
RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24

ASM1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"
WS2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
WS2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
WS2019 = "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}"

SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


def resources(path):
    """{(type id, name id): data} of every resource with numeric ids."""
    with open(path, "rb") as fh:
        image = fh.read()
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    if struct.unpack_from("<H", image, optional)[0] != 0x20B:
        raise ValueError("not a PE32+ image")
    root_rva = struct.unpack_from("<I", image, optional + 112 + 2 * 8)[0]
    table = optional + optional_size
    spans = [struct.unpack_from("<8xIIII", image, table + 40 * i) for i in range(sections)]

    def offset(rva):
        for vsize, vaddr, rawsize, rawptr in spans:
            if vaddr <= rva < vaddr + max(vsize, rawsize):
                return rawptr + rva - vaddr
        raise ValueError("RVA %#x outside every section" % rva)

    base = offset(root_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<12xHH", image, base + directory)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", image, base + directory + 16 + 8 * i)
            if not name & 0x80000000:
                yield name, target

    found = {}
    for type_id, types in entries(0):
        for name_id, names in entries(types & 0x7FFFFFFF):
            for _, leaf in entries(names & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", image, base + leaf)
                found[(type_id, name_id)] = image[offset(rva):offset(rva) + size]
    return found


class Manifest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.resources = resources(EXE)
        cls.root = ET.fromstring(cls.resources[(RT_MANIFEST, 1)])

    def test_only_manifest_is_id_1(self):
        self.assertEqual([k for k in self.resources if k[0] == RT_MANIFEST], [(RT_MANIFEST, 1)])

    def test_never_elevated(self):
        levels = self.root.findall(".//%srequestedExecutionLevel" % ASM3)
        self.assertEqual([l.get("level") for l in levels], ["asInvoker"])
        self.assertEqual(levels[0].get("uiAccess"), "false")

    def test_common_controls_6(self):
        identities = [d for d in self.root.iter("%sassemblyIdentity" % ASM1)
                      if d.get("name") == "Microsoft.Windows.Common-Controls"]
        self.assertEqual(len(identities), 1)
        self.assertEqual(identities[0].get("version"), "6.0.0.0")
        self.assertEqual(identities[0].get("publicKeyToken"), "6595b64144ccf1df")

    def test_per_monitor_v2_dpi_awareness(self):
        awareness = self.root.find(".//%sdpiAwareness" % WS2016)
        self.assertEqual(awareness.text.split(",")[0].strip(), "PerMonitorV2")
        # Older systems read only dpiAware; true/pm is per-monitor there.
        self.assertEqual(self.root.find(".//%sdpiAware" % WS2005).text.strip(), "true/pm")

    def test_supported_os_windows_7_to_11(self):
        ids = {e.get("Id") for e in self.root.iter("%ssupportedOS" % COMPAT)}
        self.assertEqual(ids, set(SUPPORTED_OS))

    def test_no_active_code_page(self):
        # Windows-1252 by design: UTF-8 as the process code page would change
        # every narrow name.
        self.assertIsNone(self.root.find(".//%sactiveCodePage" % WS2019))


class ProgramIcon(unittest.TestCase):
    def test_lowest_icon_group_is_the_program_icon(self):
        found = resources(EXE)
        groups = sorted(name for kind, name in found if kind == RT_GROUP_ICON)
        self.assertGreaterEqual(len(groups), 2, groups)
        program = found[(RT_GROUP_ICON, groups[0])]
        reserved, kind, count = struct.unpack_from("<HHH", program)
        self.assertEqual((reserved, kind), (0, 1))
        sizes = set()
        for i in range(count):
            width, height, _, _, _, bits, _, icon_id = struct.unpack_from(
                "<BBBBHHIH", program, 6 + 14 * i)
            self.assertIn((RT_ICON, icon_id), found)
            sizes.add((width or 256, bits))
        # Large and small images, in true colour for today's shell.
        self.assertTrue({16, 32, 48} <= {w for w, _ in sizes}, sizes)
        self.assertIn(32, {b for _, b in sizes})


if __name__ == "__main__":
    EXE = sys.argv.pop(1)
    unittest.main(verbosity=2)
