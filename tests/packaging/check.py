#!/usr/bin/env python3
"""Checks of what Pellorin installs, beside the programs themselves.

usage: check.py install BUILD_DIR SCRATCH_DIR ON|OFF APP_ID
       check.py man-options PELLORIN_CLI MAN_PAGE
       check.py version VERSION PELLORIN_CLI CHANGELOG METAINFO MAN_PAGE...
       check.py icon SVG XPM
       check.py metainfo-addresses METAINFO HOMEPAGE DOCS_DIR

Each check prints what is wrong and exits 1, or exits 0 quietly.
"""
import re
import shutil
import struct
import subprocess
import sys
from pathlib import Path
from xml.etree import ElementTree

problems = []


def problem(text):
    problems.append(text)


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        problem(f"{' '.join(command)} exited {result.returncode}: {result.stderr.strip()}")
    return result.stdout


def png_size(path):
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        problem(f"{path}: not a PNG file")
        return None
    return struct.unpack(">II", data[16:24])


def check_install(build_dir, scratch, dialogs, app_id):
    """`cmake --install` into a scratch prefix puts every file in its place."""
    scratch = Path(scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    run("cmake", "--install", build_dir, "--prefix", str(scratch))
    expected = {
        "bin/pellorin-cli": "program",
        "share/man/man1/pellorin-cli.1": "man",
        "share/doc/pellorin/README.md": "file",
        "share/doc/pellorin/LICENSE": "file",
    }
    if dialogs == "ON":
        expected.update({
            "bin/pellorin": "program",
            "share/man/man1/pellorin.1": "man",
            "share/applications/pellorin.desktop": "file",
            "share/icons/hicolor/scalable/apps/pellorin.svg": "file",
        })
        for size in (16, 32, 48):
            expected[f"share/icons/hicolor/{size}x{size}/apps/pellorin.png"] = size
        expected[f"share/metainfo/{app_id}.metainfo.xml"] = "file"
    found = {str(p.relative_to(scratch)) for p in scratch.rglob("*") if p.is_file()}
    for name, kind in expected.items():
        path = scratch / name
        if name not in found:
            problem(f"not installed: {name}")
        elif kind == "program" and not path.stat().st_mode & 0o111:
            problem(f"not executable: {name}")
        elif kind == "man" and not path.read_text(encoding="utf-8").startswith(".TH "):
            problem(f"not a man page: {name}")
        elif isinstance(kind, int) and png_size(path) != (kind, kind):
            problem(f"{name}: {png_size(path)} pixels, not {kind} x {kind}")
    for name in sorted(found - set(expected)):
        problem(f"installed but not expected: {name}")


def roff_words(page):
    """The page's text with roff's escaped hyphens made plain."""
    return Path(page).read_text(encoding="utf-8").replace("\\-", "-")


def option_sections(text):
    """The page's option subsections: title to the options its items name."""
    sections = {}
    for title, body in re.findall(r"^\.SS (.*)\n((?:(?!^\.S[SH] ).*\n)*)", text, re.M):
        items = re.findall(r"^\.(?:B|BI|BR) (.*)$", body, re.M)
        sections[title] = set(re.findall(r"(?<![\w-])(--?[a-z][a-z0-9-]*)", " ".join(items)))
    return sections


def help_options(usage):
    return set(re.findall(r"(?<![\w-])(--?[a-z][a-z0-9-]*)", usage))


def check_man_options(cli, page):
    """The page has an entry for every command, option and exit status of --help."""
    text = roff_words(page)
    sections = option_sections(text)
    common = sections.get("Every command", set())
    overview = run(cli, "--help")
    commands = re.findall(r"^  ([a-z]+)  ", overview, re.M)
    if not commands:
        problem(f"{cli} --help names no command")
    # The program's own options: the usage line that names no command.
    own = help_options(" ".join(re.findall(r"pellorin-cli (-.*)$", overview, re.M)))
    if not own:
        problem(f"{cli} --help shows no option of its own")
    for option in sorted(own - common):
        problem(f"{page}: option {option} of '{cli} --help' has no entry under 'Every command'")
    for command in commands:
        if not re.search(rf"^\.TP\n\.B {command}$", text, re.M):
            problem(f"{page}: command {command} is not described")
        if command not in sections:
            problem(f"{page}: command {command} has no options section")
        usage = run(cli, command, "--help")
        for option in sorted(help_options(usage) - sections.get(command, set()) - common):
            problem(f"{page}: option {option} of '{command}' has no entry")
        # Every exit status that the command's help gives has its entry.
        statuses = re.search(r"Exit status:(.*)", usage, re.S)
        for status in re.findall(r"\b(\d+) ", statuses.group(1) if statuses else ""):
            if not re.search(rf"^\.TP\n\.B {status}\n", text, re.M):
                problem(f"{page}: exit status {status} of '{command}' is missing")


def check_version(version, cli, changelog, metainfo, pages):
    """Everything that shows a version shows the project's one."""
    shown = run(cli, "--version").strip()
    if shown != f"pellorin-cli {version}":
        problem(f"'{cli} --version' says '{shown}', not 'pellorin-cli {version}'")
    first = Path(changelog).read_text(encoding="utf-8").splitlines()[0]
    package = re.match(r"^pellorin \(([^)-]+)-[^)]+\)", first)
    if not package or package.group(1) != version:
        problem(f"{changelog}: '{first}' is not version {version}")
    releases = re.findall(r'<release version="([^"]*)"', Path(metainfo).read_text(encoding="utf-8"))
    if not releases or releases[0] != version:
        problem(f"{metainfo}: newest release {releases[:1]}, not {version}")
    for page in pages:
        title = Path(page).read_text(encoding="utf-8").splitlines()[0]
        if f'"Pellorin {version}"' not in title:
            problem(f"{page}: title line '{title}' lacks \"Pellorin {version}\"")


def xpm_pixels(xpm):
    """The picture's rows, with the colour of each pixel as one character."""
    strings = re.findall(r'"([^"]*)"', Path(xpm).read_text(encoding="ascii"))
    width, height, colours, _ = map(int, strings[0].split())
    return strings[1 + colours:1 + colours + height], width, height


def check_icon(svg, xpm):
    """The scalable icon is the small icon's drawing: one square per black pixel."""
    rows, width, height = xpm_pixels(xpm)
    black = {(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if c == "0"}
    text = Path(svg).read_text(encoding="utf-8")
    paths = re.findall(r'<path fill="#000000" d="([^"]*)"', text)
    if len(paths) != 1:
        problem(f"{svg}: {len(paths)} black paths, not 1")
        return
    drawn = set()
    for piece in re.findall(r"M[^M]*", paths[0]):
        run_ = re.fullmatch(r"M(\d+) (\d+)h(\d+)v1h-(\d+)z", piece)
        if not run_ or run_.group(3) != run_.group(4):
            problem(f"{svg}: '{piece}' is not one run of pixels")
            continue
        x, y, length = int(run_.group(1)), int(run_.group(2)), int(run_.group(3))
        drawn.update((x + i, y) for i in range(length))
    for x, y in sorted(black - drawn):
        problem(f"{svg}: pixel {x},{y} of {xpm} is not drawn")
    for x, y in sorted(drawn - black):
        problem(f"{svg}: square {x},{y} is not a pixel of {xpm}")
    if f'viewBox="-1 -1 {width + 2} {height + 2}"' not in text:
        problem(f"{svg}: the view box is not the {width} x {height} picture with a margin of 1")


def check_metainfo_addresses(metainfo, homepage, docs):
    """The entry names a web address only under the homepage it was given
    (none when none was given), and each screenshot is a picture in docs/."""
    root = ElementTree.parse(metainfo).getroot()
    urls = [element.text or "" for element in root.iter("url")]
    images = [element.text or "" for element in root.iter("image")]
    addresses = urls + images
    if not homepage:
        for address in addresses:
            problem(f"{metainfo}: '{address}' is named though no homepage was given")
        return
    if urls != [homepage]:
        problem(f"{metainfo}: the addresses {urls} are not the one homepage {homepage}")
    if not images:
        problem(f"{metainfo}: no screenshot")
    for image in images:
        if not image.startswith(homepage):
            problem(f"{metainfo}: the screenshot '{image}' is not under {homepage}")
        elif not (Path(docs) / image[len(homepage):]).is_file():
            problem(f"{metainfo}: the screenshot '{image}' is no picture in {docs}")


def main(argv):
    checks = {
        "install": lambda a: check_install(*a),
        "man-options": lambda a: check_man_options(*a),
        "version": lambda a: check_version(a[0], a[1], a[2], a[3], a[4:]),
        "icon": lambda a: check_icon(*a),
        "metainfo-addresses": lambda a: check_metainfo_addresses(*a),
    }
    if len(argv) < 2 or argv[1] not in checks:
        print(__doc__, file=sys.stderr)
        return 64
    checks[argv[1]](argv[2:])
    for text in problems:
        print(text)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
