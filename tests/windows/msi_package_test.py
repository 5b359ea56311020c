#!/usr/bin/env python3
"""The Velmo MSI package, built by deploy/windows/build_msi.cmake with wixl from a folder laid out as
the Windows install step lays out the program (velmo.exe, the Qt runtime, the compiler's runtime,
the translations).

With --payload that folder is the real one (the MinGW build's deploy folder), and the installed
velmo.exe must start and show its window. Without it the payload is staged: the DLLs are
placeholders and velmo.exe a small stand-in that only looks for its translations. First the tables are read back with msidump
(files, shortcut, Run value, upgrade rules); then, in the test run's Wine prefix, the package is
installed (msiexec /i /qn), a newer one installed over it, an older one refused, and the newer one
uninstalled, each time checking the files, the Start menu shortcut, the Run value and the entries
of installed programs."""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

UPGRADE_CODE = "{E0D17740-B33F-4777-BDFB-1792BA67126A}"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
SETTINGS_KEY = r"HKCU\Software\Corvane\Velmo"
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
INSTALLED_EXE = r"C:\Program Files\Velmo\velmo.exe"
SKIP = 77

# What the install step leaves beside velmo.exe, by the names windeployqt and CMake give them.
RUNTIME = [
    "Qt6Core.dll", "Qt6Gui.dll", "Qt6Widgets.dll", "Qt6Network.dll", "Qt6Svg.dll",
    "Qt6WebSockets.dll", "Qt6Concurrent.dll", "qt6keychain.dll", "QCoro6Core.dll",
    "QCoro6Network.dll", "QCoro6WebSockets.dll", "vcruntime140.dll", "vcruntime140_1.dll",
    "msvcp140.dll", "platforms/qwindows.dll", "styles/qmodernwindowsstyle.dll",
    "imageformats/qjpeg.dll", "imageformats/qsvg.dll", "iconengines/qsvgicon.dll",
    "tls/qschannelbackend.dll", "tls/qcertonlybackend.dll",
    "networkinformation/qnetworklistmanager.dll", "generic/qtuiotouchplugin.dll",
]
TRANSLATIONS = "packages/core/localization/en.json"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}", flush=True)
    return condition


def newer(version):
    major, minor, _ = (int(part) for part in version.split("."))
    return f"{major}.{minor + 1}.0"


class Wine:
    def __init__(self, headless=True):
        self.prefix = pathlib.Path(os.environ["VELMO_WINE_PREFIX"])
        self.wine = os.environ.get("VELMO_WINE64", "")
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.display_env = dict(self.env)
        # Headless unless the program is shown: the prefix's desktop takes the display of the
        # first program that starts it, and one started without a display has no windows.
        if headless:
            for name in ("DISPLAY", "WAYLAND_DISPLAY"):
                self.env.pop(name, None)

    def ready(self):
        return (self.prefix / "velmo-prefix-ready").is_file()

    def run(self, *arguments):
        # Output through a file, not a pipe: Wine's own services inherit the handles and keep a
        # pipe open for seconds after the program ends.
        with tempfile.TemporaryFile() as output:
            result = subprocess.run([self.wine, *arguments], env=self.env, stdout=output,
                                    stderr=subprocess.STDOUT, timeout=120)
            output.seek(0)
            result.stdout = output.read().decode("utf-8", "replace")
        return result

    def msiexec(self, *arguments):
        return self.run("msiexec", *arguments).returncode

    def program_files(self):
        return self.prefix / "drive_c" / "Program Files" / "Velmo"

    def shortcuts(self):
        """Every Velmo.lnk in a Start menu: the all-users one, where a per-machine package puts
        it on Windows, or the user's, where Wine 8 puts it."""
        drive = self.prefix / "drive_c"
        menus = [drive / "ProgramData/Microsoft/Windows/Start Menu/Programs"]
        menus += (drive / "users").glob("*/AppData/Roaming/Microsoft/Windows/Start Menu/Programs")
        return [menu / "Velmo.lnk" for menu in menus if (menu / "Velmo.lnk").is_file()]

    def run_value(self):
        answer = self.run("reg", "query", RUN_KEY, "/v", "Velmo")
        for line in answer.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[0] == "Velmo":
                return parts[1], parts[2]
        return None

    def installed_products(self):
        """(DisplayName, DisplayVersion, Publisher) of every entry of installed programs named
        Velmo."""
        answer = self.run("reg", "query", UNINSTALL_KEY, "/s")
        products, current = [], None
        for line in answer.stdout.splitlines():
            if line.startswith("HKEY_"):
                current = {}
                products.append(current)
                continue
            parts = line.strip().split(None, 2)
            if current is not None and len(parts) == 3:
                current[parts[0]] = parts[2]
        return [(p.get("DisplayName"), p.get("DisplayVersion"), p.get("Publisher"))
                for p in products if p.get("DisplayName") == "Velmo"]


def stage(folder, version, standin, translations, runtime):
    """A folder laid out as the install step lays out the program: every placeholder says which
    version it belongs to, so an upgrade that keeps an old file shows."""
    shutil.rmtree(folder, ignore_errors=True)
    files = {}
    for name in runtime:
        files[name] = f"stand-in {name} {version}\n".encode()
    files["velmo.exe"] = standin.read_bytes()
    files[TRANSLATIONS] = translations.read_bytes()
    for name, content in files.items():
        path = folder / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)
    return files


def stage_payload(folder, version, payload):
    """The real program's folder, with a note of the version beside it, so an upgrade that keeps
    an old file shows."""
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(payload, folder)
    (folder / "release.txt").write_text(f"Velmo {version}\n")
    return {str(p.relative_to(folder)): p.read_bytes() for p in folder.rglob("*") if p.is_file()}


def shows_window(wine, program):
    """Starts the installed program on the test's display and waits for its window."""
    process = subprocess.Popen([wine.wine, program], env=wine.display_env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Velmo"],
                               env=wine.display_env, capture_output=True, timeout=90)
        return found.returncode == 0
    except subprocess.TimeoutExpired:
        return False
    finally:
        wine.run("taskkill", "/f", "/im", "velmo.exe")
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()


def build(args, folder, version, output):
    result = subprocess.run([args.cmake, f"-DSTAGE_DIR={folder}", f"-DVERSION={version}",
                             f"-DOUTPUT={output}", "-DTOOLSET=wixl", f"-DWORK_DIR={output}.work",
                             "-P", args.build_msi], capture_output=True, text=True)
    print(result.stdout.strip())
    if result.returncode != 0 or "WARNING" in result.stderr or "CRITICAL" in result.stderr:
        print(result.stderr)
        raise SystemExit(f"building the {version} package failed")


def read_tables(msi, folder):
    """Every table of the package as a list of rows (dictionaries by column), read with msidump."""
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    # Binary columns (the icon) land below the working folder.
    subprocess.run(["msidump", "--tables", "--directory", ".", str(msi.resolve())], check=True,
                   capture_output=True, cwd=folder)
    tables = {}
    for idt in folder.glob("*.idt"):
        lines = idt.read_bytes().decode("utf-8", "replace").split("\r\n")
        columns = lines[0].split("\t")
        tables[idt.stem] = [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]
    icon = folder / "Icon" / "Icon.velmo.ico"
    tables["icon"] = icon.read_bytes() if icon.is_file() else None
    return tables


def check_tables(tables, version, staged, icon):
    print(f"Tables of the {version} package:")
    directories = {row["Directory"]: row for row in tables["Directory"]}

    def folder_of(directory):
        parts = []
        while directory != "INSTALLDIR":
            row = directories[directory]
            parts.insert(0, row["DefaultDir"].split("|")[-1])
            directory = row["Directory_Parent"]
        return "/".join(parts)

    components = {row["Component"]: row for row in tables["Component"]}
    packaged = {}
    for row in tables["File"]:
        component = components[row["Component_"]]
        name = row["FileName"].split("|")[-1]
        path = "/".join(filter(None, [folder_of(component["Directory_"]), name]))
        packaged[path] = row
        check(component["KeyPath"] == row["File"], f"{path}: its component's key is the file")
        check(int(component["Attributes"]) & 256, f"{path}: its component is 64-bit")
    check(sorted(packaged) == sorted(staged),
          f"the File table lists exactly the staged files (extra "
          f"{sorted(set(packaged) - set(staged))}, missing {sorted(set(staged) - set(packaged))})")
    check(packaged.get("velmo.exe", {}).get("File") == "VelmoExe", "velmo.exe is the file VelmoExe")
    print(f"  File: {len(packaged)} files in {len(directories)} folders, as staged")

    features = {}
    for row in tables["FeatureComponents"]:
        features.setdefault(row["Component_"], set()).add(row["Feature_"])
    shortcuts = tables["Shortcut"]
    check(len(shortcuts) == 1, "one shortcut")
    shortcut = shortcuts[0] if shortcuts else {}
    check(shortcut.get("Directory_") == "ProgramMenuFolder" and shortcut.get("Name") == "Velmo",
          "the shortcut is Velmo in the Start menu's Programs")
    check(shortcut.get("Component_") == "VelmoProgram" and shortcut.get("Target") == "Velmo",
          "the shortcut starts velmo.exe's component (advertised, through the Velmo feature)")
    check(shortcut.get("Icon_") == "velmo.ico" and shortcut.get("WkDir") == "INSTALLDIR",
          "the shortcut has the program's icon and starts in its folder")
    check(components.get("VelmoProgram", {}).get("KeyPath") == "VelmoExe",
          "the shortcut's component is velmo.exe's")
    print(f"  Shortcut: {shortcut.get('Name')} in {shortcut.get('Directory_')}")

    registry = tables["Registry"]
    check(len(registry) == 1, "one registry value")
    value = registry[0] if registry else {}
    check(value.get("Root") == "1" and value.get("Key") ==
          r"Software\Microsoft\Windows\CurrentVersion\Run" and value.get("Name") == "Velmo",
          "the registry value is the current user's Run value Velmo")
    check(value.get("Value") == '"[#VelmoExe]" --autostart',
          "the Run value is the quoted path of velmo.exe with the log-in argument, as the program "
          "writes it")
    run_component = components.get(value.get("Component_"), {})
    check(run_component.get("KeyPath") == value.get("Registry") and
          int(run_component.get("Attributes", 0)) & 4,
          "the Run value is its component's key, so uninstalling removes it")
    check(features.get(value.get("Component_")) == {"RunAtLogOn"} and
          "RunAtLogOn" not in features.get("VelmoProgram", set()),
          "the Run value has a feature of its own, apart from the shortcut's")
    locators = {row["Signature_"]: row for row in tables["RegLocator"]}
    search = {row["Property"]: row["Signature_"] for row in tables["AppSearch"]}
    choice = locators.get(search.get("STARTATLOGIN"), {})
    check(choice.get("Root") == "1" and choice.get("Key") == r"Software\Corvane\Velmo" and
          choice.get("Name") == "startAtLogin",
          "the installer reads the employee's start at log-in choice from the program's settings")
    check(any(row["Feature_"] == "RunAtLogOn" and row["Level"] == "0" and
              row["Condition"] == 'STARTATLOGIN = "false"' for row in tables.get("Condition", [])),
          "the Run value's feature is left out when the employee turned start at log-in off")
    print(f"  Registry: {value.get('Key')}\\{value.get('Name')} = {value.get('Value')}")

    upgrades = {row["ActionProperty"]: row for row in tables["Upgrade"]}
    older = upgrades.get("WIX_UPGRADE_DETECTED", {})
    newer_row = upgrades.get("WIX_DOWNGRADE_DETECTED", {})
    check(older.get("UpgradeCode") == UPGRADE_CODE and older.get("VersionMax") == version and
          not int(older.get("Attributes", 2)) & 2, "older versions are found and removed")
    check(newer_row.get("UpgradeCode") == UPGRADE_CODE and newer_row.get("VersionMin") == version
          and int(newer_row.get("Attributes", 0)) & 2, "newer versions are found, not removed")
    check(any(row["Condition"] == "NOT WIX_DOWNGRADE_DETECTED" for row in tables["LaunchCondition"]),
          "a newer installed version stops the installation")
    sequence = {row["Action"]: int(row["Sequence"]) for row in tables["InstallExecuteSequence"]}
    check(sequence.get("InstallValidate", 0) < sequence.get("RemoveExistingProducts", 0) <
          sequence.get("InstallInitialize", 0),
          "the older version is removed before the newer one installs")
    print(f"  Upgrade: code {older.get('UpgradeCode')}, older than {version} removed, newer kept")

    properties = {row["Property"]: row["Value"] for row in tables["Property"]}
    check(properties.get("ProductVersion") == version, f"ProductVersion is {version}")
    check(properties.get("UpgradeCode") == UPGRADE_CODE, "the upgrade code is Velmo's")
    check(properties.get("ALLUSERS") == "1", "the package installs per machine (ALLUSERS=1)")
    check(properties.get("ProductName") == "Velmo" and properties.get("Manufacturer") == "Corvane",
          "product Velmo by Corvane")
    check(properties.get("ARPPRODUCTICON") == "velmo.ico" and
          any(row["Name"] == "velmo.ico" for row in tables["Icon"]),
          "Apps & features shows the program's icon")
    check(tables["icon"] == icon, "the icon is deploy/windows/velmo.ico")
    return properties.get("ProductCode")


def check_installed(wine, staged, version, real, run_at_log_on=True):
    folder = wine.program_files()
    on_disk = sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file()) \
        if folder.is_dir() else []
    check(on_disk == sorted(staged), f"Program Files\\Velmo holds exactly the {version} files "
          f"(extra {sorted(set(on_disk) - set(staged))}, missing {sorted(set(staged) - set(on_disk))})")
    stale = [name for name in staged if name in on_disk and
             (folder / name).read_bytes() != staged[name]]
    check(not stale, f"every file is the {version} one (stale: {stale})")
    shortcuts = wine.shortcuts()
    check(len(shortcuts) == 1, f"one Start menu shortcut (found {len(shortcuts)})")
    if shortcuts:
        check(INSTALLED_EXE.encode() in shortcuts[0].read_bytes(),
              "the shortcut leads to the installed velmo.exe")
    run_value = wine.run_value()
    if run_at_log_on:
        check(run_value == ("REG_SZ", f'"{INSTALLED_EXE}" --autostart'),
              f"the Run value starts the installed velmo.exe, quoted, as from log-in "
              f"(found {run_value})")
    else:
        check(run_value is None, f"start at log-in stays off as the employee chose (found {run_value})")
    # Wine's installer service can finish writing the entry of installed programs a moment after
    # msiexec returns, while an upgrade removes the older product: read it until it settles.
    expected = [("Velmo", version, "Corvane")]
    products = wine.installed_products()
    for _ in range(20):
        if products == expected:
            break
        time.sleep(0.5)
        products = wine.installed_products()
    check(products == expected,
          f"installed programs list Velmo {version} once (found {products})")
    if real:
        check(shows_window(wine, INSTALLED_EXE), "the installed program starts and shows its window")
    else:
        started = wine.run(INSTALLED_EXE)
        check(started.returncode == 0,
              f"the installed program starts and finds its translations ({started.stdout.strip()})")
    print(f"  installed {version}: {len(on_disk)} files, shortcut {'found' if shortcuts else 'missing'}"
          f", Run value {run_value[1] if run_value else 'missing'}, {len(products)} entry")


def main():
    parser = argparse.ArgumentParser()
    for option in ("cmake", "build-msi", "version", "icon", "work"):
        parser.add_argument(f"--{option}", required=True)
    for option in ("standin", "translations", "payload"):
        parser.add_argument(f"--{option}")
    args = parser.parse_args()
    real = args.payload is not None
    print(__doc__.split("\n\n")[1].replace("\n", " "))

    work = pathlib.Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    first, second = args.version, newer(args.version)
    if real:
        first_files = stage_payload(work / "stage-first", first, pathlib.Path(args.payload))
        second_files = stage_payload(work / "stage-second", second, pathlib.Path(args.payload))
    else:
        standin, translations = pathlib.Path(args.standin), pathlib.Path(args.translations)
        # The newer version drops one plugin and gains another, as a Qt update would.
        first_files = stage(work / "stage-first", first, standin, translations, RUNTIME)
        second_runtime = [name for name in RUNTIME if name != "tls/qcertonlybackend.dll"]
        second_runtime.append("imageformats/qico.dll")
        second_files = stage(work / "stage-second", second, standin, translations, second_runtime)
    first_msi, second_msi = work / f"Velmo-{first}.msi", work / f"Velmo-{second}.msi"
    build(args, work / "stage-first", first, first_msi)
    build(args, work / "stage-second", second, second_msi)

    icon = pathlib.Path(args.icon).read_bytes()
    check_tables(read_tables(first_msi, work / "tables-first"), first, first_files, icon)
    summary = subprocess.run(["msiinfo", "suminfo", str(first_msi)], capture_output=True,
                             text=True).stdout
    check("Template: x64;1033" in summary, "the package is for 64-bit Windows")
    check_tables(read_tables(second_msi, work / "tables-second"), second, second_files, icon)

    wine = Wine(headless=not real)
    if not wine.ready():
        print("SKIPPED installing: there is no Wine prefix (see the test windows_wine_prefix); "
              "the tables were checked.")
        return 1 if failures else SKIP
    print(f"Installing under Wine in {wine.prefix}:")
    check(wine.msiexec("/i", str(first_msi), "/qn") == 0, f"{first} installs")
    check_installed(wine, first_files, first, real)
    # The employee turns start at log-in off (the program keeps the choice and removes the
    # value); the upgrade must not turn it back on.
    wine.run("reg", "add", SETTINGS_KEY, "/v", "startAtLogin", "/t", "REG_SZ", "/d", "false", "/f")
    wine.run("reg", "delete", RUN_KEY, "/v", "Velmo", "/f")
    check(wine.msiexec("/i", str(second_msi), "/qn") == 0, f"{second} installs over {first}")
    check_installed(wine, second_files, second, real, run_at_log_on=False)
    # The prefix is shared with the program's own tests, which expect start at log-in on.
    wine.run("reg", "delete", SETTINGS_KEY, "/v", "startAtLogin", "/f")
    check(wine.msiexec("/i", str(first_msi), "/qn") != 0, f"{first} refuses to replace {second}")
    check(wine.installed_products() == [("Velmo", second, "Corvane")],
          f"{second} stays after the refused downgrade")
    check(wine.msiexec("/x", str(second_msi), "/qn") == 0, f"{second} uninstalls")
    check(not wine.program_files().exists(), "Program Files\\Velmo is gone")
    check(not wine.shortcuts(), "the Start menu shortcut is gone")
    check(wine.run_value() is None, "the Run value is gone")
    check(not wine.installed_products(), "installed programs no longer list Velmo")
    print(f"  uninstalled {second}: nothing left" if not failures else "  see the failures above")

    print(f"{len(failures)} check(s) failed" if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
