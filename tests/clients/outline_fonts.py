#!/usr/bin/env python3
"""The fonts that the outline edition's client checks read, each made from
its four BDF inputs by pellorin-cli in a folder of its own, as the outline
edition (outline.ttf), its WOFF2 (outline.woff2) and the Unicode edition of
the same inputs (unicode.ttf):

  efont    Debian's efont 12-dot font, split into the four inputs;
  pattern  every cell of the four inputs holds a picture of its own;
  empty    inputs that give no glyph at all.

usage: outline_fonts.py --cli PELLORIN_CLI --make-woff2 PROGRAM --dir DIR
Makes DIR afresh. Prints how long each step took, on stderr.
"""
import argparse
import concurrent.futures
import shutil
import subprocess
import sys
import time
from pathlib import Path

FONTS = ("efont", "pattern", "empty")
EFONT = "/usr/share/fonts/X11/misc/b12.pcf.gz"


class FontMakingError(Exception):
    pass


def run(command, folder):
    started = time.monotonic()
    result = subprocess.run([str(part) for part in command], cwd=folder, capture_output=True, text=True)
    print(f"  {Path(command[0]).name} {' '.join(str(part) for part in command[1:])}: "
          f"{time.monotonic() - started:.2f} s", file=sys.stderr)
    if result.returncode != 0:
        raise FontMakingError(f"{' '.join(str(part) for part in command)} in {folder} exited "
                              f"{result.returncode}: {result.stderr.strip()}")


# --- The inputs --------------------------------------------------------------

def pattern_rows(seed, width):
    """Twelve rows of pixels ('1' ink, '0' paper), leftmost first, mixed
    from the seed: lone pixels, pixels meeting at corners only, holes and
    ink up to every edge of the cell, in a picture of its own a seed."""
    rows = []
    for row in range(12):
        mixed = (seed * 2654435761 ^ (row + 1) * 0x9E37) & 0xFFFFFFFF
        mixed ^= mixed >> 13
        mixed = (mixed * 0x5BD1E995) & 0xFFFFFFFF
        mixed ^= mixed >> 15
        rows.append(format(mixed & ((1 << width) - 1), f"0{width}b"))
    return rows


def bdf_text(registry, encoding, width, glyphs):
    """A 12-pixel BDF font of cells `width` wide, 10 rows above the baseline
    and 2 below, of (code, rows of '0' and '1') pairs."""
    lines = ["STARTFONT 2.1",
             f"FONT -Pellorin-Test-Medium-R-Normal--12-120-75-75-C-{width * 10}-{registry}-{encoding}",
             "SIZE 12 75 75", f"FONTBOUNDINGBOX {width} 12 0 -2", "STARTPROPERTIES 4",
             "FONT_ASCENT 10", "FONT_DESCENT 2", f'CHARSET_REGISTRY "{registry}"', f'CHARSET_ENCODING "{encoding}"',
             "ENDPROPERTIES", f"CHARS {len(glyphs)}"]
    digits = 2 if width <= 8 else 4
    for code, rows in glyphs:
        lines += [f"STARTCHAR c{code:04X}", f"ENCODING {code}", f"SWIDTH {width * 1000 // 12} 0",
                  f"DWIDTH {width} 0", f"BBX {width} 12 0 -2", "BITMAP"]
        lines += [format(int(row.ljust(digits * 4, "0"), 2), f"0{digits}X") for row in rows]
        lines.append("ENDCHAR")
    lines.append("ENDFONT")
    return "\n".join(lines) + "\n"


def write_pattern_inputs(folder):
    half_width = [code for code in range(0x20, 0x7F)] + [code for code in range(0xA0, 0xE0)]
    cells = [row << 8 | cell for row in range(0x21, 0x7F) for cell in range(0x21, 0x7F)]
    inputs = {"6x12rk.bdf": ("JISX0201.1976", "0", 6, [(code, pattern_rows(code, 6)) for code in half_width])}
    for plane in (1, 2):
        glyphs = [(code, pattern_rows(plane << 16 | code, 12)) for code in cells]
        inputs[f"k12-{plane}.bdf"] = ("JISX0213.2004", str(plane), 12, glyphs)
    pictures = [tuple(rows) for _, _, _, glyphs in inputs.values() for _, rows in glyphs]
    if len(set(pictures)) != len(pictures) or ("0" * 6,) * 12 in pictures or ("0" * 12,) * 12 in pictures:
        raise FontMakingError("two cells of the pattern font share a picture, or one is blank")
    for name, (registry, encoding, width, glyphs) in inputs.items():
        (folder / name).write_text(bdf_text(registry, encoding, width, glyphs))


def write_empty_inputs(folder):
    (folder / "6x12rk.bdf").write_text(bdf_text("JISX0201.1976", "0", 6, []))
    for plane in (1, 2):
        (folder / f"k12-{plane}.bdf").write_text(bdf_text("JISX0213.2004", str(plane), 12, []))


# --- The fonts ---------------------------------------------------------------

def make_woff2(options, folder):
    """The WOFF2 of the outline edition of the inputs in `folder`."""
    run([options.cli, "convert", "-q", "--outline", "-o", "outline.woff2"], folder)


def make_woff2_of(options, name, folder):
    try:
        make_woff2(options, folder)
    except FontMakingError as refusal:
        # No web font is made of a font with nothing to draw (the encoder
        # would store its glyphs as nothing, a glyf that OTS refuses); what
        # is made, the tests give to OTS.
        if name != "empty":
            raise
        print(f"  no WOFF2 of the {name} font: {refusal}", file=sys.stderr)


def make_fonts(options, name):
    folder = Path(options.dir) / name
    folder.mkdir(parents=True)
    if name == "efont":
        run([options.cli, "split", EFONT, "--dir", "."], folder)
    elif name == "pattern":
        write_pattern_inputs(folder)
    else:
        write_empty_inputs(folder)
    run([options.cli, "convert", "-q", "--outline", "-o", "outline.ttf"], folder)
    run([options.cli, "convert", "-q", "--unicode", "-o", "unicode.ttf"], folder)
    make_woff2_of(options, name, folder)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True, help="pellorin-cli")
    parser.add_argument("--dir", required=True, help="the folder to make the fonts in")
    options = parser.parse_args()
    # The programs run in the fonts' folders.
    options.cli = Path(options.cli).resolve()
    shutil.rmtree(options.dir, ignore_errors=True)
    try:
        # The WOFF2 encoder takes seconds a font: the fonts are made side by side.
        with concurrent.futures.ThreadPoolExecutor(len(FONTS)) as pool:
            for made in [pool.submit(make_fonts, options, name) for name in FONTS]:
                made.result()
    except (FontMakingError, OSError) as error:
        print(error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
