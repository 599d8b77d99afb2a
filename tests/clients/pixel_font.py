#!/usr/bin/env python3
"""A small pixel font made with fontTools, laid out the way the outline
edition is: a 1200-unit em, 100 units per pixel, 6 x 12 half-width cells
with the baseline 10 pixels down, every ink pixel a 100 x 100 square, and
bitmap strikes at 12 and 13 pixels per em beside the outlines (the 13-pixel
strike holds the same 12-pixel images one pixel right of the pen in a
7 x 13 cell).

usage: pixel_font.py OUT.ttf [--bitmap-only] [--marked-strikes]
  --bitmap-only     no glyf/loca: the strikes alone, as the default edition
  --marked-strikes  the strikes' images mirrored left to right, so that a
                    picture tells whether a client drew the strike or the
                    outlines
"""
import argparse
import io
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables.DefaultTable import DefaultTable

FAMILY = "Pellorin Squares"
UNITS_PER_EM = 1200
UNITS_PER_PIXEL = 100
CELL_WIDTH = 6
CELL_HEIGHT = 12
ASCENT_PIXELS = 10
DESCENT_PIXELS = CELL_HEIGHT - ASCENT_PIXELS

# Each picked to show a fault of its own: a lone pixel (placement), pixels
# meeting at corners only (dropout, diagonal bleeding), a ring (a hole), and
# a cell full of ink (advances: two in a row leave no gap and no seam, and
# its top and bottom rows are the line's ascent and descent).
GLYPH_ART = {
    "A": ["......",
          "......",
          "......",
          "......",
          "......",
          "..#...",
          "......",
          "......",
          "......",
          "......",
          "......",
          "......"],
    "B": ["......",
          "......",
          "#.....",
          ".#....",
          "..#...",
          "...#..",
          "....#.",
          ".....#",
          "......",
          "......",
          "......",
          "......"],
    "C": ["......",
          "......",
          "#####.",
          "#...#.",
          "#...#.",
          "#...#.",
          "#...#.",
          "#####.",
          "......",
          "......",
          "......",
          "......"],
    "D": ["######"] * CELL_HEIGHT,
    " ": ["......"] * CELL_HEIGHT,
}
GLYPH_NAMES = {"A": "A", "B": "B", "C": "C", "D": "D", " ": "space"}


def line_bitmap(text, art=GLYPH_ART):
    """The rows of `text` set in whole cells, one character per pixel."""
    return ["".join(art[character][row] for character in text) for row in range(CELL_HEIGHT)]


def mirrored(art):
    return {character: [row[::-1] for row in rows] for character, rows in art.items()}


def square_outline(rows):
    """One 100 x 100 contour per ink pixel, clockwise as TrueType fills."""
    pen = TTGlyphPen(None)
    for row, pixels in enumerate(rows):
        top = (ASCENT_PIXELS - row) * UNITS_PER_PIXEL
        bottom = top - UNITS_PER_PIXEL
        for column, pixel in enumerate(pixels):
            if pixel != "#":
                continue
            left = column * UNITS_PER_PIXEL
            right = left + UNITS_PER_PIXEL
            pen.moveTo((left, bottom))
            pen.lineTo((left, top))
            pen.lineTo((right, top))
            pen.lineTo((right, bottom))
            pen.closePath()
    return pen.glyph()


def left_side_bearing(rows):
    """The left edge of the leftmost ink, in font units; 0 for a blank glyph."""
    columns = [row.index("#") for row in rows if "#" in row]
    return min(columns) * UNITS_PER_PIXEL if columns else 0


def bit_aligned_image(rows):
    """EBDT image format 5: the rows' bits one after another, high bit first."""
    bits = "".join("1" if pixel == "#" else "0" for row in rows for pixel in row)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[at:at + 8], 2) for at in range(0, len(bits), 8))


# Each strike: its pixels per em, the pen-to-image offset and the advance of
# a cell, and the line's descent in that strike.
STRIKES = [
    {"ppem": 12, "bearing_x": 0, "advance": CELL_WIDTH, "descender": -DESCENT_PIXELS},
    {"ppem": 13, "bearing_x": 1, "advance": CELL_WIDTH + 1, "descender": -DESCENT_PIXELS - 1},
]


def line_metrics_xml(direction, strike):
    values = {
        "ascender": ASCENT_PIXELS, "descender": strike["descender"], "widthMax": strike["advance"],
        "caretSlopeNumerator": 1 if direction == "hori" else 0,
        "caretSlopeDenominator": 0 if direction == "hori" else 1, "caretOffset": 0,
        "minOriginSB": strike["bearing_x"], "minAdvanceSB": 0,
        "maxBeforeBL": ASCENT_PIXELS, "minAfterBL": strike["descender"], "pad1": 0, "pad2": 0,
    }
    fields = "".join(f'<{name} value="{value}"/>' for name, value in values.items())
    return f'<sbitLineMetrics direction="{direction}">{fields}</sbitLineMetrics>'


def strike_tables_xml(glyph_order, art):
    """EBLC and EBDT as fontTools reads them: one index subtable of format 2
    (one size for all) with image format 5, as the converter writes them."""
    first, last = 1, len(glyph_order) - 1
    locations, images = [], []
    for strike_index, strike in enumerate(STRIKES):
        metrics = (f'<BigGlyphMetrics><height value="{CELL_HEIGHT}"/><width value="{CELL_WIDTH}"/>'
                   f'<horiBearingX value="{strike["bearing_x"]}"/><horiBearingY value="{ASCENT_PIXELS}"/>'
                   f'<horiAdvance value="{strike["advance"]}"/><vertBearingX value="{-CELL_WIDTH // 2}"/>'
                   f'<vertBearingY value="0"/><vertAdvance value="{strike["ppem"]}"/></BigGlyphMetrics>')
        glyph_locations = "".join(f'<glyphLoc id="{gid}" name="{glyph_order[gid]}"/>'
                                  for gid in range(first, last + 1))
        locations.append(
            f'<strike index="{strike_index}"><bitmapSizeTable>'
            f'{line_metrics_xml("hori", strike)}{line_metrics_xml("vert", strike)}'
            f'<colorRef value="0"/><startGlyphIndex value="{first}"/><endGlyphIndex value="{last}"/>'
            f'<ppemX value="{strike["ppem"]}"/><ppemY value="{strike["ppem"]}"/>'
            f'<bitDepth value="1"/><flags value="1"/></bitmapSizeTable>'
            f'<eblc_index_sub_table_2 imageFormat="5" firstGlyphIndex="{first}" lastGlyphIndex="{last}">'
            f'<imageSize value="{CELL_WIDTH * CELL_HEIGHT // 8}"/>{metrics}{glyph_locations}'
            f'</eblc_index_sub_table_2></strike>')
        glyph_images = "".join(
            f'<ebdt_bitmap_format_5 name="{glyph_order[gid]}"><rawimagedata>'
            f'{bit_aligned_image(art[character_of(glyph_order[gid])]).hex()}'
            f'</rawimagedata></ebdt_bitmap_format_5>' for gid in range(first, last + 1))
        images.append(f'<strikedata index="{strike_index}">{glyph_images}</strikedata>')
    return ('<?xml version="1.0" encoding="UTF-8"?><ttFont>'
            f'<EBDT><header version="2.0"/>{"".join(images)}</EBDT>'
            f'<EBLC><header version="2.0"/>{"".join(locations)}</EBLC></ttFont>')


def character_of(glyph_name):
    return next(character for character, name in GLYPH_NAMES.items() if name == glyph_name)


def scaling_table():
    """EBSC version 2.0 with one entry: draw 24 pixels per em from the 12-pixel
    strike. FreeType and the browsers ignore it; it is here so that a writer
    that must leave the strikes out meets all three of their tables."""
    def line_metrics():
        return bytes([ASCENT_PIXELS, (-DESCENT_PIXELS) & 0xFF, CELL_WIDTH, 1, 0, 0, 0, 0,
                      ASCENT_PIXELS, (-DESCENT_PIXELS) & 0xFF, 0, 0])
    table = DefaultTable("EBSC")
    table.data = (bytes.fromhex("00020000") + (1).to_bytes(4, "big") + line_metrics() + line_metrics()
                  + bytes([24, 24, 12, 12]))
    return table


def make_pixel_font(path, outlines=True, marked_strikes=False, family=FAMILY):
    glyph_order = [".notdef"] + [GLYPH_NAMES[character] for character in GLYPH_NAMES]
    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupGlyphOrder(glyph_order)
    builder.setupCharacterMap({ord(character): name for character, name in GLYPH_NAMES.items()})
    blank = ["." * CELL_WIDTH] * CELL_HEIGHT
    glyphs = {".notdef": square_outline(blank)}
    glyphs.update({GLYPH_NAMES[character]: square_outline(rows) for character, rows in GLYPH_ART.items()})
    builder.setupGlyf(glyphs)
    advance = CELL_WIDTH * UNITS_PER_PIXEL
    art = dict(GLYPH_ART, **{".notdef": blank})
    names = dict(GLYPH_NAMES, **{".notdef": ".notdef"})
    builder.setupHorizontalMetrics({names[character]: (advance, left_side_bearing(rows))
                                    for character, rows in art.items()})
    ascent, descent = ASCENT_PIXELS * UNITS_PER_PIXEL, DESCENT_PIXELS * UNITS_PER_PIXEL
    builder.setupHorizontalHeader(ascent=ascent, descent=-descent, lineGap=0)
    builder.setupNameTable({"familyName": family, "styleName": "Regular"})
    builder.setupOS2(version=4, sTypoAscender=ascent, sTypoDescender=-descent, sTypoLineGap=0, usWinAscent=ascent,
                     usWinDescent=descent, fsSelection=0x40 | 0x80, achVendID="NONE", xAvgCharWidth=advance)
    builder.setupPost(isFixedPitch=1)
    font = builder.font
    font.importXML(io.StringIO(strike_tables_xml(glyph_order, mirrored(GLYPH_ART) if marked_strikes
                                                 else GLYPH_ART)))
    font["EBSC"] = scaling_table()
    if not outlines:
        del font["glyf"]
        del font["loca"]
        font["maxp"].tableVersion = 0x00005000
    font.save(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--bitmap-only", action="store_true")
    parser.add_argument("--marked-strikes", action="store_true")
    arguments = parser.parse_args()
    make_pixel_font(arguments.output, outlines=not arguments.bitmap_only,
                    marked_strikes=arguments.marked_strikes)
    return 0


if __name__ == "__main__":
    sys.exit(main())
