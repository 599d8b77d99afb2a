#!/usr/bin/env python3
"""Fonts of other sizes in the real clients: Debian's efont Unicode fonts of
10, 14, 16 and 24 pixels, each split by pellorin-cli into the four inputs of
its size and converted with --size N as the default, the Unicode and the
outline edition.

  fc-query       lists the strikes of N and N + 1 pixels, and the family
                 "Zelmio-N";
  Pango          (pango-view to a PNG, no antialiasing) draws a Japanese line
                 at N px from the font's own N-pixel strike, and at N + 1 px
                 from the strike of N + 1;
  OTS            takes the outline edition and its WOFF2;
  Chromium       draws the installed outline edition and the WOFF2 at 2N px
                 as the strike enlarged twice, no pixel grey.

And the fonts of 10, 12, 14 and 16 pixels merged into one (the Unicode and
the outline editions, the 12-pixel font first): fc-query lists every strike,
Pango draws each size from its own strike, and Chromium draws the installed
outline edition at 10, 12, 14 and 16 px from those strikes and at 24 px from
the 12-pixel font's outlines, no pixel grey.

The expected pixels come from the strikes as fontTools reads them (the same
reader as outline_edition_test.py), and the strikes themselves are checked
against the BDF files that split wrote, read here on their own.

usage: sizes_test.py --cli PELLORIN_CLI [unittest arguments]
Prints how long each client took, on stderr.
"""
import argparse
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import clients
from outline_edition_test import Strikes

SIZES = (10, 14, 16, 24)
MERGED_SIZES = (12, 10, 14, 16)  # in the order merge is given them
EFONT = "/usr/share/fonts/X11/misc/b{}.pcf.gz"
# Kanji, hiragana, katakana, 俱 (a JIS X0213 addition to plane 1) and ASCII:
# each has ink in every efont size. Plane 2 is left out: efont's 24-pixel
# font lacks 丂.
TEXT = "漢字ひらがなカタカナ俱 Zelmio xyz"
OPTIONS = None
_made = {}


def run(command, folder):
    result = subprocess.run([str(part) for part in command], cwd=folder, capture_output=True, text=True)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(str(part) for part in command)} exited {result.returncode}: "
                             f"{result.stderr.strip()}")
    return result


def fonts_of(size):
    """The folder with the inputs and the three editions of `size`, made
    once per run."""
    if size not in _made:
        folder = Path(tempfile.mkdtemp(prefix=f"pellorin-sizes-{size}-"))
        cli = OPTIONS.cli
        clients.timed(f"split b{size}", run, [cli, "split", EFONT.format(size)], folder)
        for edition, name in [([], f"zelmio{size}.ttf"), (["--unicode"], "unicode.ttf"),
                              (["--outline"], "outline.ttf"), (["--outline"], "outline.woff2")]:
            clients.timed(f"convert --size {size} {' '.join(edition)}", run,
                          [cli, "convert", "-q", "--size", str(size), *edition, "-o", name], folder)
        _made[size] = folder
    return _made[size]


def merged_fonts():
    """The folder with the merged Unicode and outline editions of
    MERGED_SIZES, made once per run."""
    if "merged" not in _made:
        folder = Path(tempfile.mkdtemp(prefix="pellorin-sizes-merged-"))
        for edition in ("unicode", "outline"):
            fonts = [fonts_of(size) / f"{edition}.ttf" for size in MERGED_SIZES]
            clients.timed(f"merge {edition}", run, [OPTIONS.cli, "merge", *fonts, "-o", f"{edition}.ttf"], folder)
        _made["merged"] = folder
    return _made["merged"]


def bdf_glyphs(path):
    """{code: rows of '#' and '.'} of a BDF file that split wrote: every glyph
    fills its cell, so its rows are the cell's."""
    glyphs, width, code, rows = {}, None, None, None
    for line in Path(path).read_text(encoding="ascii").splitlines():
        if line.startswith("FONTBOUNDINGBOX "):
            width = int(line.split()[1])
        elif line.startswith("ENCODING "):
            code = int(line.split()[1])
        elif line == "BITMAP":
            rows = []
        elif line == "ENDCHAR":
            glyphs[code] = rows
            rows = None
        elif rows is not None:
            bits = format(int(line, 16), f"0{len(line) * 4}b")[:width]
            rows.append(bits.replace("1", "#").replace("0", "."))
    return glyphs


class StrikeTest(unittest.TestCase):
    """What the pictures below are compared with: the strikes hold the BDF
    files' glyphs, the N + 1 strike the same images a pixel in."""

    def test_the_strikes_hold_the_split_files_glyphs(self):
        for size in SIZES:
            with self.subTest(size=size):
                folder = fonts_of(size)
                strikes = Strikes(folder / "unicode.ttf")
                kanji = bdf_glyphs(folder / f"k{size}-1.bdf")
                roman = bdf_glyphs(folder / f"{size // 2}x{size}rk.bdf")
                # 漢 is JIS 0x3441, ひ 0x2452, 'Z' 0x5A.
                for character, glyphs, code in [("漢", kanji, 0x3441), ("ひ", kanji, 0x2452), ("Z", roman, 0x5A)]:
                    for ppem in (size, size + 1):
                        metrics, rows = strikes.glyph(ppem, character)
                        self.assertEqual(rows, glyphs[code], f"{character} at {ppem} ppem")
                        self.assertEqual((metrics.width, metrics.height), (len(glyphs[code][0]), size))
                        self.assertEqual(metrics.horiBearingX, 0 if ppem == size else 1)


class FontconfigTest(unittest.TestCase):
    def test_the_merged_font_lists_every_strike(self):
        result = clients.run_client(["fc-query", "--format=%{family}|%{pixelsize}\n",
                                     str(merged_fonts() / "unicode.ttf")])
        self.assertEqual(result.returncode, 0, result.stderr)
        family, pixel_sizes = result.stdout.strip().split("|")
        self.assertEqual(family, "Zelmio")
        self.assertEqual(sorted(float(value) for value in pixel_sizes.replace(",", " ").split()),
                         sorted(float(px) for size in MERGED_SIZES for px in (size, size + 1)))

    def test_fc_query_lists_both_strikes_and_the_family(self):
        for size in SIZES:
            for name in (f"zelmio{size}.ttf", "unicode.ttf"):
                with self.subTest(size=size, font=name):
                    result = clients.run_client(["fc-query", "--format=%{family}|%{pixelsize}\n",
                                                 str(fonts_of(size) / name)])
                    self.assertEqual(result.returncode, 0, result.stderr)
                    family, pixel_sizes = result.stdout.strip().split("|")
                    self.assertEqual(family, f"Zelmio-{size}")
                    self.assertEqual(sorted(float(value) for value in pixel_sizes.replace(",", " ").split()),
                                     [size, size + 1])


def pango_png(font, family, text, px, folder):
    """`text` drawn by pango-view at `px` pixels (72 dpi) without
    antialiasing into a PNG, the font installed in a private fontconfig
    configuration; the line starts `px` pixels in from the top left."""
    folder = Path(tempfile.mkdtemp(prefix="pango-", dir=folder))
    config = clients.private_fontconfig(folder / "fontconfig", [font])
    png = folder / "line.png"
    result = clients.run_client(["pango-view", "--no-display", "--backend=cairo", "--dpi=72", f"--margin={px}",
                                 "--antialias=none", "--hinting=full", f"--font={family} {px}px",
                                 f"--text={text}", f"--output={png}"],
                                clients.client_environment(folder, config), "pango-view")
    if result.returncode != 0 or not png.exists():
        raise clients.ClientError(f"pango-view exited {result.returncode}: {result.stderr.strip()}")
    return clients.read_png(png)


class PangoTest(unittest.TestCase):
    def test_each_size_draws_its_own_strikes(self):
        for size in SIZES:
            folder = fonts_of(size)
            strikes = Strikes(folder / "unicode.ttf")
            for px in (size, size + 1):
                with self.subTest(size=size, px=px):
                    with tempfile.TemporaryDirectory() as scratch:
                        image = clients.timed(f"pango-view {px} px", pango_png, folder / "unicode.ttf",
                                              f"Zelmio-{size}", TEXT, px, scratch)
                    self.assertEqual(clients.grey_pixels(image), 0)
                    # Where Pango puts the baseline is its own affair: the
                    # line's ink must be the strike's, pixel for pixel.
                    comparison = clients.compare_ink(image, strikes.line(px, TEXT), 1)
                    self.assertTrue(comparison.matches, str(comparison))


    def test_the_merged_font_draws_each_size_from_its_own_strike(self):
        font = merged_fonts() / "unicode.ttf"
        strikes = Strikes(font)
        for size in MERGED_SIZES:
            with self.subTest(px=size):
                # The strike of the merged font is the one of the font of that size.
                self.assertEqual(strikes.glyph(size, "漢")[1], Strikes(fonts_of(size) / "unicode.ttf").glyph(size, "漢")[1])
                with tempfile.TemporaryDirectory() as scratch:
                    image = clients.timed(f"pango-view merged {size} px", pango_png, font, "Zelmio", TEXT, size,
                                          scratch)
                self.assertEqual(clients.grey_pixels(image), 0)
                comparison = clients.compare_ink(image, strikes.line(size, TEXT), 1)
                self.assertTrue(comparison.matches, str(comparison))


class OtsTest(unittest.TestCase):
    def test_the_outline_editions_are_sanitised(self):
        for size in SIZES:
            for name in ("outline.ttf", "outline.woff2"):
                with self.subTest(size=size, font=name):
                    passed, message = clients.ots_sanitize(fonts_of(size) / name)
                    self.assertTrue(passed, message)
        passed, message = clients.ots_sanitize(merged_fonts() / "outline.ttf")
        self.assertTrue(passed, message)


class ChromiumTest(unittest.TestCase):
    def check_twice_the_size(self, what, render):
        """`render(folder, px)` draws TEXT at twice each size: the strike
        enlarged twice, no pixel grey."""
        for size in SIZES:
            with self.subTest(size=size):
                folder = fonts_of(size)
                px = 2 * size
                with tempfile.TemporaryDirectory() as scratch:
                    image = clients.timed(f"chromium {what} {px} px", render, folder, px, scratch)
                self.assertEqual(clients.grey_pixels(image), 0)
                strikes = Strikes(folder / "outline.ttf")
                comparison = clients.compare_ink(image, strikes.line(size, TEXT), 2, (px, px))
                self.assertTrue(comparison.matches, str(comparison))

    def test_twice_the_size_is_the_strike_enlarged_without_grey(self):
        self.check_twice_the_size("installed", lambda folder, px, scratch: clients.render_installed_font(
            folder / "outline.ttf", f"Zelmio-{px // 2}", TEXT, px, scratch))

    def test_the_web_font_at_twice_the_size_is_the_strike_enlarged_without_grey(self):
        self.check_twice_the_size("web font", lambda folder, px, scratch: clients.render_web_font(
            folder / "outline.woff2", TEXT, px, scratch))

    def test_the_merged_font_takes_each_strike_at_its_size_and_the_outlines_at_24_px(self):
        font = merged_fonts() / "outline.ttf"
        strikes = Strikes(font)
        # 24 px: the first font's (12 pixels) outlines, every pixel 2 x 2.
        cases = [(size, strikes.line(size, TEXT), 1) for size in MERGED_SIZES] + [(24, strikes.line(12, TEXT), 2)]
        for px, bitmap, k in cases:
            with self.subTest(px=px):
                with tempfile.TemporaryDirectory() as scratch:
                    image = clients.timed(f"chromium merged {px} px", clients.render_installed_font, font, "Zelmio",
                                          TEXT, px, scratch)
                self.assertEqual(clients.grey_pixels(image), 0)
                comparison = clients.compare_ink(image, bitmap, k)
                self.assertTrue(comparison.matches, str(comparison))


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cli", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
