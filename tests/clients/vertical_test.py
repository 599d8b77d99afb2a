#!/usr/bin/env python3
"""Vertical text in headless Chromium with the outline edition, installed and
as WOFF2 from a page: in a `writing-mode: vertical-rl` column at 24 px, the
brackets and the long vowel mark are drawn as their bitmaps turned a quarter
turn clockwise, the ideographic comma and full stop sit in the upper right
quadrant of their cells, and nothing is grey. The font is made the way the
demo makes it: efont's 12-dot font split into the four inputs and converted;
the bitmaps the pictures are held against are read from the inputs.

usage: vertical_test.py --cli PELLORIN_CLI --make-woff2 PROGRAM [unittest arguments]
       vertical_test.py --cli PELLORIN_CLI --make-woff2 PROGRAM --picture OUT.png
The second form draws the README's picture: a few columns of vertical text
with the font's vertical forms, beside the same columns with
`font-feature-settings: "vert" 0`.
"""
import argparse
import html
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import clients

EFONT = "/usr/share/fonts/X11/misc/b12.pcf.gz"
FAMILY = "Zelmio-12"
PX = 24
K = PX // 12
OPTIONS = None

# The column: its cells one em square from (PX, PX) down. JIS X0213 plane 1
# codes of the characters, as the input's ENCODING lines give them.
COLUMN = "国「」ー、。"
JIS_CODES = {"国": 0x3971, "「": 0x2156, "」": 0x2157, "ー": 0x213C, "、": 0x2122, "。": 0x2123}


class Fonts:
    """The outline edition of efont and its WOFF2, made once for the run."""
    _folder = None

    @classmethod
    def folder(cls):
        if cls._folder is None:
            made = tempfile.TemporaryDirectory(prefix="pellorin-vertical-")
            folder = Path(made.name)
            for command in ([OPTIONS.cli, "split", EFONT, "--dir", str(folder)],
                            [OPTIONS.cli, "convert", "-q", "--outline", "-o", "zelmio12-outline.ttf"],
                            [OPTIONS.make_woff2, "zelmio12-outline.ttf", "zelmio12-outline.woff2"]):
                result = subprocess.run(command, cwd=folder, capture_output=True, text=True,
                                        timeout=clients.CLIENT_TIMEOUT)
                if result.returncode != 0:
                    raise clients.ClientError(f"{' '.join(command)} exited {result.returncode}: "
                                              f"{result.stderr.strip()} (efont: xfonts-efont-unicode)")
            cls._folder = made
        return Path(cls._folder.name)

    @classmethod
    def path(cls, name):
        return cls.folder() / name


def input_bitmaps(bdf, codes):
    """The 12 x 12 bitmaps of the JIS codes in a plane file written by split,
    as rows of '#' and '.'."""
    wanted, bitmaps, code, rows = set(codes), {}, None, None
    for line in Path(bdf).read_text(encoding="ascii").splitlines():
        if line.startswith("ENCODING "):
            code = int(line.split()[1])
        elif line == "BITMAP" and code in wanted:
            rows = []
        elif line == "ENDCHAR":
            if rows is not None:
                bitmaps[code] = rows
            rows = None
        elif rows is not None:
            value = int(line, 16) << (16 - 4 * len(line))
            rows.append("".join("#" if value >> (15 - x) & 1 else "." for x in range(12)))
    missing = wanted - set(bitmaps)
    if missing:
        raise clients.ClientError(f"{bdf} has no glyph for {sorted(missing)}")
    return bitmaps


def turned_clockwise(bitmap):
    return ["".join(bitmap[11 - x][y] for x in range(12)) for y in range(12)]


def column_page(blocks, font_face="", family='"Zelmio-12"'):
    """Blocks of vertical text, each (lines, vert, left): its lines are
    columns one em wide, right to left, the block's left edge at `left` and
    its top at PX; with vert False the page turns the feature off."""
    style, body = "", ""
    for index, (lines, vert, left) in enumerate(blocks):
        feature = "" if vert else ' font-feature-settings: "vert" 0;'
        style += f"#block{index} {{ left: {left}px;{feature} }}\n"
        body += f'<div id="block{index}">' + "<br>".join(html.escape(line, quote=False) for line in lines) + "</div>"
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>\n" + font_face +
            "html, body { margin: 0; padding: 0; background: #fff; }\n"
            f"div {{ position: absolute; top: {PX}px; margin: 0; color: #000;"
            f" writing-mode: vertical-rl; font: {PX}px/{PX}px {family}; white-space: pre;"
            " font-kerning: none; font-variant-ligatures: none; }\n" + style +
            f"</style></head><body>{body}</body></html>\n")


WEB_FONT_FACE = ('@font-face { font-family: "Vertical Check"; font-display: block;'
                 ' src: url("zelmio12-outline.woff2") format("woff2"); }\n')
SIZE = (8 * PX, (len(COLUMN) + 3) * PX)


def cell(image, index):
    """Cell `index` of the column, counted from the top, as a picture of its own."""
    top = PX + index * PX
    return clients.Image(PX, PX, [row[PX:2 * PX] for row in image.rows[top:top + PX]])


def upper_right_quadrant(box):
    left, top, right, bottom = box
    return left >= PX // 2 and bottom <= PX // 2


class ChromiumVerticalTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        plane1 = input_bitmaps(Fonts.path("k12-1.bdf"), JIS_CODES.values())
        cls.bitmaps = {character: plane1[code] for character, code in JIS_CODES.items()}

    def scratch(self):
        folder = tempfile.TemporaryDirectory(prefix="pellorin-vertical-run-")
        self.addCleanup(folder.cleanup)
        return Path(folder.name)

    def installed(self, vert=True):
        return clients.render_page(column_page([([COLUMN], vert, PX)]), SIZE, self.scratch(),
                                   fonts=[Fonts.path("zelmio12-outline.ttf")])

    def web(self, vert=True):
        return clients.render_page(column_page([([COLUMN], vert, PX)], WEB_FONT_FACE, '"Vertical Check"'), SIZE,
                                   self.scratch(), web_fonts=[Fonts.path("zelmio12-outline.woff2")])

    def check_column(self, image):
        self.assertEqual(clients.grey_pixels(image), 0)
        # The kanji stands upright in its cell: the cells are where they are
        # taken to be.
        expected = {"国": self.bitmaps["国"]}
        for character in "「」ー":
            expected[character] = turned_clockwise(self.bitmaps[character])
        for index, character in enumerate(COLUMN):
            with self.subTest(character=character):
                if character in expected:
                    comparison = clients.compare_ink(cell(image, index), expected[character], K, (0, 0))
                    self.assertTrue(comparison.matches, str(comparison))
                else:
                    box = clients.ink_box(cell(image, index))
                    self.assertIsNotNone(box)
                    self.assertTrue(upper_right_quadrant(box), f"ink in {box} of the {PX} px cell")

    def test_the_installed_font_draws_the_vertical_forms(self):
        self.check_column(self.installed())

    def test_the_web_font_draws_the_vertical_forms(self):
        self.check_column(self.web())

    def test_without_vert_the_column_keeps_the_horizontal_glyphs(self):
        # What the page shows without the forms, so that the checks above
        # are seen to fail where the forms are missing.
        for image in (self.installed(vert=False), self.web(vert=False)):
            self.assertEqual(clients.grey_pixels(image), 0)
            comparison = clients.compare_ink(cell(image, 1), self.bitmaps["「"], K, (0, 0))
            self.assertTrue(comparison.matches, str(comparison))
            self.assertFalse(upper_right_quadrant(clients.ink_box(cell(image, 4))))


# The README's picture: the same columns twice, on the left without the
# forms and on the right with them.
PICTURE_COLUMNS = ["「縦書きの見本」", "ちょっと、ゆっくり。", "（カッコ）〜ー"]


def draw_picture(out):
    block = len(PICTURE_COLUMNS) * PX
    width = 2 * block + 4 * PX
    height = (max(len(line) for line in PICTURE_COLUMNS) + 2) * PX
    page = column_page([(PICTURE_COLUMNS, False, PX), (PICTURE_COLUMNS, True, block + 3 * PX)])
    with tempfile.TemporaryDirectory(prefix="pellorin-vertical-picture-") as folder:
        picture = clients.render_page(page, (width, height), folder, fonts=[Fonts.path("zelmio12-outline.ttf")])
    clients.save_png(picture, out)
    print(f"vertical_test: wrote {out} ({picture.width} x {picture.height} pixels, "
          f"{clients.grey_pixels(picture)} grey)")


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True, help="the pellorin-cli program")
    parser.add_argument("--make-woff2", required=True, help="the make_woff2 test program")
    parser.add_argument("--picture", help="draw the README's picture into this PNG file instead")
    OPTIONS, rest = parser.parse_known_args()
    # The font is made in a folder of its own.
    OPTIONS.cli, OPTIONS.make_woff2 = str(Path(OPTIONS.cli).resolve()), str(Path(OPTIONS.make_woff2).resolve())
    if OPTIONS.picture:
        draw_picture(OPTIONS.picture)
        return 0
    return 0 if unittest.main(argv=[sys.argv[0]] + rest, exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
