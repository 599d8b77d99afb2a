#!/usr/bin/env python3
"""The outline edition (pellorin-cli convert --outline) and its WOFF2 in the
real clients, on the fonts that outline_fonts.py made: OTS takes them;
Chromium, from a page and installed, and Pango's PDF through Poppler draw a
line of efont's kanji, kana, a JIS X0213 plane-1 addition, a plane-2
character and ASCII as the font's own 12-pixel strike enlarged k times, no
pixel grey; at 13 px the installed font draws its 13-pixel strike. And the
edition is the Unicode edition of the same inputs with outlines added: the
other tables are the same bytes, and the metrics that the outlines decide
are the ones fontTools works out from them.

The expected pixels come from the fonts' EBLC and EBDT as fontTools reads
them, not from the outlines.

usage: outline_edition_test.py --fonts DIR [unittest arguments, e.g. a class name]
Prints how long each client took, on stderr.
"""
import argparse
import sys
import tempfile
import time
import unittest
from pathlib import Path

from fontTools.ttLib import TTFont

import clients

FAMILY = "Zelmio-12"
# Kanji, hiragana, katakana, 俱 (1-14-1, one of JIS X0213's additions to
# plane 1), 丂 (plane 2, 2-1-2), and ASCII: each has ink in efont.
TEXT = "漢字ひらがなカタカナ俱丂 Zelmio-12 xyz"
MULTIPLES = (12, 24, 36, 48)
OPTIONS = None


def font_file(font, name):
    return Path(OPTIONS.fonts) / font / name


def scratch(test):
    folder = tempfile.TemporaryDirectory(prefix="pellorin-outline-run-")
    test.addCleanup(folder.cleanup)
    return Path(folder.name)


# --- The strikes, as the pictures must be --------------------------------------

class Strikes:
    """The bitmap strikes of a font read from its EBLC and EBDT."""

    def __init__(self, path):
        self.font = TTFont(path)
        self.cmap = self.font.getBestCmap()
        self.units_per_em = self.font["head"].unitsPerEm
        self.ascender = self.font["hhea"].ascent

    def glyph(self, ppem, character):
        """The image of `character` in the strike of `ppem`: its big metrics
        and its rows of '#' and '.'."""
        index = next(index for index, strike in enumerate(self.font["EBLC"].strikes)
                     if strike.bitmapSizeTable.ppemY == ppem)
        name = self.cmap[ord(character)]
        glyph_id = self.font.getGlyphID(name)
        subtable = next(subtable for subtable in self.font["EBLC"].strikes[index].indexSubTables
                        if subtable.firstGlyphIndex <= glyph_id <= subtable.lastGlyphIndex)
        # Bit-aligned images whose metrics the index holds, as the font
        # writes its strikes; read here bit by bit, since fontTools' own row
        # reader for them fails under Python 3.
        if subtable.imageFormat != 5:
            raise AssertionError(f"{name}: image format {subtable.imageFormat}, not 5")
        metrics = subtable.metrics
        image = self.font["EBDT"].strikeData[index][name]
        image.ensureDecompiled()
        bits = "".join(format(byte, "08b") for byte in image.imageData)
        rows = [bits[y * metrics.width:(y + 1) * metrics.width].replace("1", "#").replace("0", ".")
                for y in range(metrics.height)]
        return metrics, rows

    def line(self, ppem, text):
        """`text` set in the strike of `ppem`, each image at its bearings in a
        cell of its advance, in a line box of ppem rows (or more, to hold every
        image) whose top lies the font's ascent, rounded to whole pixels,
        above the baseline: where Chromium and Pango put a line's cells. An
        image that reaches above it adds rows on top, which moves the line
        down: compare such a line with the ink's own place."""
        ascent = round(self.ascender * ppem / self.units_per_em)
        glyphs = [self.glyph(ppem, character) for character in text]
        # An image that reaches past the line box (the font's ascent rounds
        # away from the strike's) makes the box taller or deeper: no row is
        # cut off.
        above = max([0] + [metrics.horiBearingY - ascent for metrics, _ in glyphs])
        ascent += above
        height = max([ppem + above] + [ascent - metrics.horiBearingY + metrics.height for metrics, _ in glyphs])
        rows = [""] * height
        for metrics, image in glyphs:
            top = ascent - metrics.horiBearingY
            for y in range(height):
                cell = ["."] * metrics.horiAdvance
                if 0 <= y - top < metrics.height:
                    for x, pixel in enumerate(image[y - top]):
                        if pixel == "#":
                            cell[metrics.horiBearingX + x] = "#"
                rows[y] += "".join(cell)
        return rows


_efont_strikes = None


def efont_strikes():
    global _efont_strikes
    if _efont_strikes is None:
        _efont_strikes = Strikes(font_file("efont", "outline.ttf"))
    return _efont_strikes


class StrikeReadingTest(unittest.TestCase):
    def test_every_character_of_the_line_has_ink_in_both_strikes(self):
        # A character efont lacked would be blank in the picture and in the
        # bitmap alike, and prove nothing.
        for ppem in (12, 13):
            for character in TEXT.replace(" ", ""):
                with self.subTest(ppem=ppem, character=character):
                    self.assertTrue(any("#" in row for row in efont_strikes().glyph(ppem, character)[1]))

    def test_the_13_pixel_strike_is_the_12_pixel_images_a_pixel_in(self):
        # As the font's bitmap tables are written; the 13-px pictures below
        # rest on it.
        strikes = efont_strikes()
        for character in TEXT:
            with self.subTest(character=character):
                twelve, thirteen = strikes.glyph(12, character), strikes.glyph(13, character)
                self.assertEqual(twelve[1], thirteen[1])
                self.assertEqual((thirteen[0].horiBearingX, thirteen[0].horiAdvance),
                                 (twelve[0].horiBearingX + 1, twelve[0].horiAdvance + 1))


# --- OTS --------------------------------------------------------------------------

class OtsTest(unittest.TestCase):
    def test_the_outline_editions_and_their_woff2_are_sanitised(self):
        for font, name in [("efont", "outline.ttf"), ("efont", "outline.woff2"),
                           ("pattern", "outline.ttf"), ("pattern", "outline.woff2"),
                           ("empty", "outline.ttf")]:
            with self.subTest(font=font, file=name):
                passed, message = clients.timed(f"ots-sanitize {font}/{name}", clients.ots_sanitize,
                                        font_file(font, name))
                self.assertTrue(passed, message)

    # Inputs that give no glyph give no web font: the encoder would store
    # the glyphs, none with a contour, as an empty glyf, which OTS refuses.
    def test_a_font_without_ink_gets_no_woff2(self):
        self.assertTrue(font_file("empty", "outline.ttf").exists())
        self.assertFalse(font_file("empty", "outline.woff2").exists())


# --- The tables -------------------------------------------------------------------

# What the outlines add or decide; every other table is the Unicode edition's.
OUTLINE_TABLES = {"head", "hhea", "vhea", "maxp", "hmtx", "vmtx", "glyf", "loca", "OS/2", "post"}

# The fields of OS/2 and post in font units, which the outline edition's em
# changes; the others are the Unicode edition's.
FONT_UNIT_FIELDS = {
    "OS/2": {"xAvgCharWidth", "ySubscriptXSize", "ySubscriptYSize", "ySubscriptXOffset", "ySubscriptYOffset",
             "ySuperscriptXSize", "ySuperscriptYSize", "ySuperscriptXOffset", "ySuperscriptYOffset",
             "yStrikeoutSize", "yStrikeoutPosition", "sTypoAscender", "sTypoDescender", "sTypoLineGap",
             "usWinAscent", "usWinDescent", "sxHeight", "sCapHeight"},
    "post": {"underlinePosition", "underlineThickness"},
}

# What fontTools works out from the outlines and the metrics tables.
RECALCULATED_FIELDS = {
    "head": ("xMin", "yMin", "xMax", "yMax"),
    "maxp": ("numGlyphs", "maxPoints", "maxContours", "maxCompositePoints", "maxCompositeContours",
             "maxComponentElements", "maxComponentDepth"),
    "hhea": ("advanceWidthMax", "minLeftSideBearing", "minRightSideBearing", "xMaxExtent"),
    "vhea": ("advanceHeightMax", "minTopSideBearing", "minBottomSideBearing", "yMaxExtent"),
}

FONTS = ("efont", "pattern", "empty")


def written_and_recalculated(font):
    """The RECALCULATED_FIELDS of a TTFont as written, and as fontTools
    works them out from its outlines and metrics tables."""
    written = {tag: {name: getattr(font[tag], name) for name in names}
               for tag, names in RECALCULATED_FIELDS.items()}
    # maxp works out head's box too.
    for tag in ("maxp", "hhea", "vhea"):
        font[tag].recalc(font)
    recalculated = {tag: {name: getattr(font[tag], name) for name in names}
                    for tag, names in RECALCULATED_FIELDS.items()}
    return written, recalculated


def fields(table):
    """A decompiled table's fields, the PANOSE record's as a dict."""
    values = dict(vars(table))
    if "panose" in values:
        values["panose"] = vars(values["panose"])
    return values


class TablesTest(unittest.TestCase):
    def test_every_other_table_is_the_unicode_editions_bytes(self):
        for font in FONTS:
            with self.subTest(font=font):
                outline = TTFont(font_file(font, "outline.ttf"))
                unicode = TTFont(font_file(font, "unicode.ttf"))
                self.assertEqual(set(outline.reader.keys()), set(unicode.reader.keys()) | {"glyf", "loca"})
                compared = set(outline.reader.keys()) - OUTLINE_TABLES
                # The strikes, the maps and the names above all.
                self.assertLessEqual({"EBDT", "EBLC", "EBSC", "cmap", "name", "GSUB"}, compared)
                if not unicode.getBestCmap():
                    # OTS refuses a format-12 map of no groups, which the
                    # Unicode edition keeps for the fonts already installed:
                    # here the outline edition's map goes without it.
                    compared.remove("cmap")
                    self.assertEqual(self.cmap_subtables(outline),
                                     {record: subtable for record, subtable in self.cmap_subtables(unicode).items()
                                      if subtable[0] != 12})
                for tag in sorted(compared):
                    self.assertEqual(outline.reader[tag], unicode.reader[tag], f"{font}: {tag}")

    @staticmethod
    def cmap_subtables(font):
        return {(table.platformID, table.platEncID): (table.format, table.language, table.cmap)
                for table in font["cmap"].tables}

    def test_os2_and_post_differ_only_in_font_units_which_are_whole_pixels(self):
        for font in FONTS:
            outline = TTFont(font_file(font, "outline.ttf"))
            unicode = TTFont(font_file(font, "unicode.ttf"))
            units_per_pixel = outline["head"].unitsPerEm // 12
            for tag, in_font_units in FONT_UNIT_FIELDS.items():
                with self.subTest(font=font, table=tag):
                    ours, theirs = fields(outline[tag]), fields(unicode[tag])
                    self.assertEqual(set(ours), set(theirs))
                    self.assertEqual({name: value for name, value in ours.items() if name not in in_font_units},
                                     {name: value for name, value in theirs.items() if name not in in_font_units})
                    self.assertEqual({name: ours[name] for name in in_font_units & set(ours)
                                      if ours[name] % units_per_pixel},
                                     {}, "not whole pixels")

    def test_the_metrics_are_what_fonttools_works_out_from_the_outlines(self):
        for font in FONTS:
            with self.subTest(font=font):
                written, recalculated = written_and_recalculated(TTFont(font_file(font, "outline.ttf")))
                self.assertEqual(written, recalculated)

    def test_each_glyphs_box_and_side_bearings_are_its_outlines(self):
        # FreeType places a glyph by its left side bearing and, set
        # vertically, by its top side bearing; the strikes' vertical origin
        # lies on the cell's top edge, the ascender.
        for font in FONTS:
            with self.subTest(font=font):
                outline = TTFont(font_file(font, "outline.ttf"))
                glyf, hmtx, vmtx = outline["glyf"], outline["hmtx"], outline["vmtx"]
                top = outline["hhea"].ascent
                wrong = []
                for name in outline.getGlyphOrder():
                    glyph = glyf[name]
                    if glyph.numberOfContours == 0:
                        continue
                    written = (glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax)
                    glyph.recalcBounds(glyf)
                    traced = (glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax)
                    if written != traced:
                        wrong.append(f"{name}: box {written}, its outline's {traced}")
                    if hmtx[name][1] != glyph.xMin:
                        wrong.append(f"{name}: left side bearing {hmtx[name][1]}, xMin {glyph.xMin}")
                    if vmtx[name][1] != top - glyph.yMax:
                        wrong.append(f"{name}: top side bearing {vmtx[name][1]}, yMax {glyph.yMax}")
                self.assertEqual(wrong[:10], [], f"{len(wrong)} wrong")


# --- Chromium and Pango ---------------------------------------------------------

class ChromiumWebFontTest(unittest.TestCase):
    """The WOFF2 from a page: outlines only, at every size."""

    def test_every_multiple_of_12_px_is_the_strike_enlarged_without_grey(self):
        bitmap = efont_strikes().line(12, TEXT)
        for px in MULTIPLES:
            with self.subTest(px=px):
                image = clients.timed(f"chromium web font {px} px", clients.render_web_font,
                              font_file("efont", "outline.woff2"), TEXT, px, scratch(self))
                self.assertEqual(clients.grey_pixels(image), 0)
                comparison = clients.compare_ink(image, bitmap, px // 12, (px, px))
                self.assertTrue(comparison.matches, str(comparison))


class ChromiumInstalledFontTest(unittest.TestCase):
    """The TTF installed in a private fontconfig configuration: the strikes
    at their own sizes, the outlines elsewhere."""

    def test_every_multiple_of_12_px_and_the_13_px_strike_are_the_bitmaps_without_grey(self):
        strikes = efont_strikes()
        # At 13 px the strike of 13: the 12-pixel images one pixel in, in
        # cells one pixel wider, drawn as they are.
        cases = [(px, strikes.line(12, TEXT), px // 12) for px in MULTIPLES] + [(13, strikes.line(13, TEXT), 1)]
        for px, bitmap, k in cases:
            with self.subTest(px=px):
                image = clients.timed(f"chromium installed {px} px", clients.render_installed_font,
                              font_file("efont", "outline.ttf"), FAMILY, TEXT, px, scratch(self))
                self.assertEqual(clients.grey_pixels(image), 0)
                comparison = clients.compare_ink(image, bitmap, k, (px, px))
                self.assertTrue(comparison.matches, str(comparison))


class PangoPdfTest(unittest.TestCase):
    def test_the_outlines_are_embedded_as_truetype_and_poppler_draws_the_strike_enlarged(self):
        bitmap = efont_strikes().line(12, TEXT)
        for px in MULTIPLES:
            with self.subTest(px=px):
                folder = scratch(self)
                pdf = clients.timed(f"pango-view pdf {px} px", clients.pango_pdf, font_file("efont", "outline.ttf"),
                            FAMILY, TEXT, px, folder)
                # Cairo puts the kana and kanji in a CID-keyed subset and ASCII
                # in a simple one; both carry the glyf outlines. A Type 3
                # font would be the strikes drawn as pictures.
                fonts = clients.pdf_fonts(pdf)
                self.assertEqual(sorted({(font["type"], font["embedded"]) for font in fonts}),
                                 [("CID TrueType", True), ("TrueType", True)])
                # 288 dpi: 4 device pixels a point, and the line one em in.
                image = clients.timed(f"pdftoppm -r 288 ({px} px)", clients.render_pdf, pdf, 288)
                self.assertEqual(clients.grey_pixels(image), 0)
                comparison = clients.compare_ink(image, bitmap, px // 3, (4 * px, 4 * px))
                self.assertTrue(comparison.matches, str(comparison))


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0], add_help=False)
    parser.add_argument("--fonts", required=True, help="the folder outline_fonts.py made")
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
