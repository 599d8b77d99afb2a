#!/usr/bin/env python3
"""The merged outline edition in real clients: Debian's Shinonome fonts of
12, 14 and 16 dots, each made into the converter's inputs by pcf2bdf,
converted by pellorin-cli with --outline at its size, and merged, the 12-dot
font named first. OTS takes the merged font; fontTools works out from its
outlines and metrics the very values its head, maxp, hhea and vhea carry,
and OS/2 and the maps are the first font's; installed in a private
fontconfig configuration, headless Chromium draws a line at 24 px from the
first font's outlines (its 12-pixel strike enlarged twice, no pixel grey)
and at 12 to 17 px from the strike of each size (each glyph as that size's
strike holds it, no pixel grey).

The expected pixels come from the fonts' EBLC and EBDT as fontTools reads
them, not from the outlines.

usage: merged_outline_test.py --cli PELLORIN_CLI [unittest arguments, e.g. a class name]
Exits 77 when Shinonome or pcf2bdf is missing, saying so: every test is
then skipped. Prints how long each client took, on stderr.
"""
import argparse
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from fontTools.ttLib import TTFont

import clients
from outline_edition_test import Strikes, written_and_recalculated

FONT_FOLDER = Path("/usr/share/fonts/X11/misc")
# Shinonome's JIS X0201 font (Roman and Katakana) and its JIS X0208 one, a
# subset of plane 1, of each size; it has no plane 2.
SHINONOME = {12: ("shnm6x12r.pcf.gz", "shnmk12.pcf.gz"),
             14: ("shnm7x14r.pcf.gz", "shnmk14.pcf.gz"),
             16: ("shnm8x16r.pcf.gz", "shnmk16.pcf.gz")}
FAMILY = "Zelmio"
# Kanji, hiragana, katakana and ASCII: each has ink in Shinonome.
TEXT = "漢字ひらがなカタカナ Zelmio xyz"
STRIKE_SIZES = (12, 13, 14, 15, 16, 17)
OPTIONS = None
SKIPPED = 77


class Fonts:
    """The fonts of each size and the merged one, made once for the run."""
    _folder = None

    @classmethod
    def folder(cls):
        if cls._folder is None:
            for pcf in (name for pair in SHINONOME.values() for name in pair):
                if not (FONT_FOLDER / pcf).exists():
                    raise unittest.SkipTest(f"{FONT_FOLDER / pcf} is missing (xfonts-shinonome, which "
                                            "scripts/install-deps installs)")
            made = tempfile.TemporaryDirectory(prefix="pellorin-merged-")
            folder = Path(made.name)
            commands = []
            for pixels, (roman_katakana, kanji) in SHINONOME.items():
                commands += [["pcf2bdf", "-o", f"{pixels}-rk.bdf", str(FONT_FOLDER / roman_katakana)],
                             ["pcf2bdf", "-o", f"{pixels}-1.bdf", str(FONT_FOLDER / kanji)],
                             [OPTIONS.cli, "convert", "-q", "--outline", "--size", str(pixels),
                              "--roman", f"{pixels}-rk.bdf", "--katakana", f"{pixels}-rk.bdf",
                              "--plane1", f"{pixels}-1.bdf", "--plane2", "/dev/null", "-o", f"outline{pixels}.ttf"]]
            commands.append([OPTIONS.cli, "merge"] + [f"outline{pixels}.ttf" for pixels in SHINONOME]
                            + ["-o", "zelmio.ttf"])
            for command in commands:
                try:
                    result = subprocess.run(command, cwd=folder, capture_output=True, text=True,
                                            timeout=clients.CLIENT_TIMEOUT)
                except FileNotFoundError:
                    raise unittest.SkipTest(f"{command[0]} is missing (scripts/install-deps installs it)")
                if result.returncode != 0:
                    raise clients.ClientError(f"{' '.join(command)} exited {result.returncode}: "
                                              f"{result.stderr.strip()}")
            cls._folder = made
        return Path(cls._folder.name)

    @classmethod
    def merged(cls):
        return cls.folder() / "zelmio.ttf"

    @classmethod
    def sized(cls, pixels):
        return cls.folder() / f"outline{pixels}.ttf"


def strike_line(strikes, ppem, text):
    """`text` set in the strike of `ppem`, each image at its bearings in a
    cell of its advance, on one baseline, in rows from the highest image's
    top to the lowest one's bottom: a larger size's images may reach above
    the line that the first font's ascent gives, and no row of them is cut."""
    placed = [strikes.glyph(ppem, character) for character in text]
    top = max(metrics.horiBearingY for metrics, _ in placed)
    bottom = min(metrics.horiBearingY - metrics.height for metrics, _ in placed)
    rows = [""] * (top - bottom)
    for metrics, image in placed:
        for y in range(top - bottom):
            cell = ["."] * metrics.horiAdvance
            row = y - (top - metrics.horiBearingY)
            if 0 <= row < metrics.height:
                for x, pixel in enumerate(image[row]):
                    if pixel == "#":
                        cell[metrics.horiBearingX + x] = "#"
            rows[y] += "".join(cell)
    return rows


def scratch(test):
    folder = tempfile.TemporaryDirectory(prefix="pellorin-merged-run-")
    test.addCleanup(folder.cleanup)
    return Path(folder.name)


class StrikeReadingTest(unittest.TestCase):
    def test_every_strike_is_its_own_sizes_and_every_character_of_the_line_has_ink(self):
        merged = Strikes(Fonts.merged())
        self.assertEqual([strike.bitmapSizeTable.ppemY for strike in merged.font["EBLC"].strikes],
                         list(STRIKE_SIZES))
        for ppem in STRIKE_SIZES:
            own = Strikes(Fonts.sized(ppem & ~1))
            for character in TEXT.replace(" ", ""):
                with self.subTest(ppem=ppem, character=character):
                    metrics, rows = merged.glyph(ppem, character)
                    own_metrics, own_rows = own.glyph(ppem, character)
                    self.assertEqual(rows, own_rows)
                    self.assertEqual((metrics.horiBearingX, metrics.horiBearingY, metrics.horiAdvance),
                                     (own_metrics.horiBearingX, own_metrics.horiBearingY, own_metrics.horiAdvance))
                    self.assertTrue(any("#" in row for row in rows))


class OtsTest(unittest.TestCase):
    def test_the_merged_outline_edition_is_sanitised(self):
        passed, message = clients.timed("ots-sanitize zelmio.ttf", clients.ots_sanitize, Fonts.merged())
        self.assertTrue(passed, message)


class TablesTest(unittest.TestCase):
    def test_the_metrics_are_what_fonttools_works_out_from_the_outlines(self):
        written, recalculated = written_and_recalculated(TTFont(Fonts.merged()))
        self.assertEqual(written, recalculated)

    def test_os2_is_the_first_fonts_and_spans_the_characters_it_maps(self):
        merged, first = TTFont(Fonts.merged()), TTFont(Fonts.sized(12))
        self.assertEqual(merged.reader["OS/2"], first.reader["OS/2"])
        self.assertEqual(merged.reader["cmap"], first.reader["cmap"])
        characters = [character for character in merged.getBestCmap() if character <= 0xFFFF]
        self.assertEqual((merged["OS/2"].usFirstCharIndex, merged["OS/2"].usLastCharIndex),
                         (min(characters), max(characters)))

    def test_head_is_the_first_fonts_with_the_smallest_strike_as_its_lowest_size(self):
        merged, first = TTFont(Fonts.merged()), TTFont(Fonts.sized(12))
        fields = {name: value for name, value in vars(merged["head"]).items()
                  if name not in ("checkSumAdjustment", "lowestRecPPEM")}
        self.assertEqual(fields, {name: value for name, value in vars(first["head"]).items()
                                  if name not in ("checkSumAdjustment", "lowestRecPPEM")})
        self.assertEqual(merged["head"].lowestRecPPEM, 12)

    def test_the_names_are_those_of_the_font_of_several_sizes(self):
        names = {(record.platformID, record.nameID): record.toUnicode() for record in TTFont(Fonts.merged())["name"].names}
        self.assertEqual(names[(3, 1)], FAMILY)
        self.assertEqual(names[(1, 4)], FAMILY)
        self.assertEqual(names[(3, 0)], "Zelmio for ShiftJIS X0213, Public Domain.")


class ChromiumInstalledFontTest(unittest.TestCase):
    """The merged font installed in a private fontconfig configuration: the
    outlines at 24 px, the strikes at their own sizes."""

    def test_24_px_is_the_first_fonts_outlines_and_each_strike_size_its_own_bitmaps(self):
        merged = Strikes(Fonts.merged())
        # At 24 px the outlines of the 12-dot font: its strike enlarged
        # twice, where the line's box puts it. At a strike's size the strike
        # as it is, wherever the line's ink starts.
        cases = [(24, merged.line(12, TEXT), 2, (24, 24))] + [(px, strike_line(merged, px, TEXT), 1, None)
                                                              for px in STRIKE_SIZES]
        for px, bitmap, k, origin in cases:
            with self.subTest(px=px):
                image = clients.timed(f"chromium installed {px} px", clients.render_installed_font,
                                      Fonts.merged(), FAMILY, TEXT, px, scratch(self))
                self.assertEqual(clients.grey_pixels(image), 0)
                comparison = clients.compare_ink(image, bitmap, k, origin)
                self.assertTrue(comparison.matches, str(comparison))


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0], add_help=False)
    parser.add_argument("--cli", required=True, help="pellorin-cli")
    OPTIONS, rest = parser.parse_known_args()
    OPTIONS.cli = str(Path(OPTIONS.cli).resolve())
    program = unittest.main(argv=[sys.argv[0], "-v"] + rest, exit=False)
    result = program.result
    if result.testsRun and len(result.skipped) == result.testsRun:
        print(f"skipped: {result.skipped[0][1]}", file=sys.stderr)
        return SKIPPED
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
