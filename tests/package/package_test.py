"""What a Windows user is handed: the zip, the installer and the exe in both.

    package_test.py -v Zip.test_<name>       (anywhere)
    package_test.py -v Exe.test_<name>       (anywhere)
    package_test.py -v Installer.test_<name>

Installer runs inside tests/harness/with-sound-server, tests/harness/with-display and
`tests/harness/with-wine --command`, so that every Windows program it starts shares the
one private prefix that WINEPREFIX names; tests/harness on PYTHONPATH. The environment
names the files: VESK_EXE (the release build's exe), VESK_ZIP, VESK_INSTALLER,
VESK_OBJDUMP (the target's objdump) and VESK_E2E_OUT (a folder for logs).
"""

import filecmp
import glob
import os
import re
import subprocess
import unittest
import zipfile

import vesk_desktop as d
from vesk_desktop import title_for

# Generous bounds: CI may be a loaded two-core machine, and Wine starts slowly there.
SETUP = 120  # an installer or uninstaller runs to its end
START = 90  # the window shows
SWEEP = 30  # the title counts up to the level
CLOSE = 30  # the program ends

EXE = os.environ.get("VESK_EXE", "")
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vesk Noise"


class Zip(unittest.TestCase):
    def test_holds_the_exe_its_readme_and_the_licence_in_one_folder(self):
        path = os.environ["VESK_ZIP"]
        folder = os.path.basename(path)[:-len(".zip")]
        with zipfile.ZipFile(path) as z:
            files = sorted(i.filename for i in z.infolist() if not i.is_dir())
            self.assertEqual(files, [f"{folder}/{n}" for n in ("LICENSE", "README.txt",
                                                                "vesk-noise.exe")])
            self.assertTrue(all(n == f"{folder}/" for n in z.namelist() if n.endswith("/")))
            self.assertEqual(z.read(f"{folder}/vesk-noise.exe"), open(EXE, "rb").read())
            readme = z.read(f"{folder}/README.txt").decode("ascii")
            licence = z.read(f"{folder}/LICENSE").decode("ascii")
        # Text as every Windows editor shows it: CR LF line ends, and nothing else.
        for name, text in (("README.txt", readme), ("LICENSE", licence)):
            self.assertNotIn("\n", text.replace("\r\n", ""), name)
            self.assertNotIn("@", text, name)  # nothing left unconfigured
        self.assertIn("Windows Vista or later", readme)
        self.assertIn("Space", readme)
        root = os.path.join(os.path.dirname(__file__), "..", "..", "LICENSE")
        self.assertEqual(licence.replace("\r\n", "\n"), open(root).read())


class Exe(unittest.TestCase):
    def test_header_asks_for_windows_vista_and_the_exe_imports_system_dlls_only(self):
        """The bounds README.md and README.txt state, from the exe itself: its header, and
        the DLLs whose functions the oldest Windows was worked out from."""
        def objdump(option):
            return subprocess.run([os.environ["VESK_OBJDUMP"], option, EXE], capture_output=True,
                                  text=True, check=True).stdout

        out = objdump("-p")
        header = dict(re.findall(r"^(Major\w+Version|Minor\w+Version)\s+(\d+)$", out, re.M))
        self.assertEqual((header["MajorSubsystemVersion"], header["MinorSubsystemVersion"]),
                         ("6", "0"))
        self.assertEqual((header["MajorOSystemVersion"], header["MinorOSystemVersion"]),
                         ("6", "0"))
        dlls = {n.lower() for n in re.findall(r"DLL Name: (\S+)", out)}
        # winmm.dll is loaded as the sound output first opens, off the way to the window.
        self.assertEqual(dlls, {"kernel32.dll", "user32.dll", "comctl32.dll", "msvcrt.dll"})
        # Stripped: no symbol table and no debugging information.
        characteristics = out[:out.index("Time/Date")]
        self.assertIn("symbols stripped", characteristics)
        self.assertIn("debugging information removed", characteristics)
        sections = re.findall(r"^\s*\d+ (\S+)", objdump("-h"), re.M)
        self.assertEqual([s for s in sections if s.startswith((".debug", ".stab"))], [])


def wine(*args, timeout=SETUP):
    """A Windows program in the prefix, to its end and that of everything it started:
    the uninstaller, say, which goes on in a copy of itself."""
    subprocess.run(["wine", *args], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=timeout, check=True)
    subprocess.run(["wineserver", "-w"], timeout=timeout, check=True)


def user_folder(*parts):
    """A folder of the prefix's only user, on the Linux side."""
    users = [u for u in glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*"))
             if os.path.basename(u) != "Public"]
    assert len(users) == 1, users
    return os.path.join(users[0], *parts)


PROGRAMS = ("AppData", "Local", "Programs")
START_MENU = ("AppData", "Roaming", "Microsoft", "Windows", "Start Menu")


def files_under(*roots):
    """Every file and folder below the roots, as paths relative to the user's folder."""
    home = user_folder()
    found = set()
    for root in roots:
        for top, dirs, files in os.walk(user_folder(*root)):
            found |= {os.path.relpath(os.path.join(top, n), home) for n in dirs + files}
    return found


def registry_keys():
    """Every key of HKEY_CURRENT_USER."""
    out = subprocess.run(["wine", "reg", "query", "HKCU", "/s"], capture_output=True,
                         text=True, timeout=SETUP, check=True).stdout
    return {line.strip() for line in out.splitlines() if line.startswith("HKEY_")}


def registry_values(key):
    """The values of a key, {name: text}; none when the key is not there."""
    out = subprocess.run(["wine", "reg", "query", key], capture_output=True, text=True,
                         timeout=SETUP).stdout
    return dict(re.findall(r"^\s{4}(\S+)\s{4}REG_\w+\s{4}(.*?)\r?$", out, re.M))


# Opens a file as the shell does (the shortcut: the program it names), and lasts as long
# as what it started: `start` itself returns at once.
SHELL_START = ["sh", "-c", 'wine start /unix "$1" && exec wineserver -w', "start"]


class Installer(unittest.TestCase):
    def setUp(self):
        self.out = os.environ["VESK_E2E_OUT"]
        os.makedirs(self.out, exist_ok=True)
        self.prog = None

    def tearDown(self):
        if self.prog:
            self.prog.stop()

    def test_installs_for_the_user_starts_and_uninstalls_without_a_trace(self):
        """/S installs the exe into the user's programs folder with a Start-menu shortcut
        and an entry in the installed programs; the program started from the shortcut
        counts to its level; /S on the uninstaller takes away every file, shortcut and
        registry key that the install added."""
        files_before, keys_before = files_under(PROGRAMS, START_MENU), registry_keys()
        wine(os.environ["VESK_INSTALLER"], "/S")

        folder = os.path.join(*PROGRAMS, "Vesk Noise")
        shortcut = os.path.join(*START_MENU, "Programs", "Vesk Noise.lnk")
        added = files_under(PROGRAMS, START_MENU) - files_before
        expected = {os.path.join(folder, n) for n in ("vesk-noise.exe", "README.txt", "LICENSE",
                                                      "Uninstall.exe")} | {folder, shortcut}
        # The programs folder itself, where the prefix had none.
        self.assertEqual(added - {os.path.join(*PROGRAMS)}, expected)
        self.assertTrue(filecmp.cmp(user_folder(folder, "vesk-noise.exe"), EXE, shallow=False))

        values = registry_values(UNINSTALL_KEY)
        windows_folder = values.get("InstallLocation", "")
        self.assertRegex(windows_folder, r"^C:\\users\\[^\\]+\\AppData\\Local\\Programs\\Vesk Noise$")
        self.assertEqual(values.get("DisplayName"), "Vesk Noise")
        self.assertEqual(values.get("DisplayVersion"), os.environ["VESK_VERSION"])
        self.assertEqual(values.get("Publisher"), "the Vesk Noise developers")
        self.assertEqual(values.get("DisplayIcon"), windows_folder + "\\vesk-noise.exe,0")
        self.assertEqual(values.get("UninstallString"), f'"{windows_folder}\\Uninstall.exe"')
        self.assertEqual(values.get("QuietUninstallString"),
                         f'"{windows_folder}\\Uninstall.exe" /S')
        keys_added = registry_keys() - keys_before
        self.assertIn(UNINSTALL_KEY.replace("HKCU", "HKEY_CURRENT_USER"), keys_added)

        # As the Start menu starts it: the shortcut, opened by the shell. Nothing is
        # remembered in a new prefix, so the title counts up to the mixer's 100 %.
        self.prog = d.Program(user_folder(shortcut), self.out,
                              launcher=SHELL_START).start()
        self.prog.spy.wait_title(title_for(255), SWEEP + START)
        self.prog.key("Escape")
        self.prog.wait_exit(CLOSE)
        self.prog.stop()
        self.prog = None

        wine(user_folder(folder, "Uninstall.exe"), "/S")
        self.assertEqual(files_under(PROGRAMS, START_MENU), files_before)
        self.assertEqual(registry_values(UNINSTALL_KEY), {})
        self.assertEqual(keys_added & registry_keys(), set())


if __name__ == "__main__":
    unittest.main()
