#!/usr/bin/env python3
"""The client checks of clients.py tried on a pixel font of 100-unit squares
that fontTools makes (pixel_font.py), and on its WOFF2 from the project's
writer: at every multiple of 12 px each pixel of the bitmap must come out as
k x k black device pixels and nothing may be grey. Each check is also shown
failing where it must (a size that is no multiple, a wrong picture), so that
none passes for want of looking.

usage: harness_test.py --make-woff2 PROGRAM [unittest arguments, e.g. a class name]
Prints how long each client took, on stderr.
"""
import argparse
import contextlib
import io
import struct
import sys
import tempfile
import time
import unittest
import zlib
from pathlib import Path

import clients
import pixel_font

TEXT = "ABCDD A"
MULTIPLES = (12, 24, 36, 48)
OPTIONS = None


class Fonts:
    """The fixture fonts of this run, made once."""
    _folder = None

    @classmethod
    def folder(cls):
        if cls._folder is None:
            made = tempfile.TemporaryDirectory(prefix="pellorin-clients-")
            folder = Path(made.name)
            pixel_font.make_pixel_font(folder / "squares.ttf")
            pixel_font.make_pixel_font(folder / "squares-marked.ttf", marked_strikes=True)
            pixel_font.make_pixel_font(folder / "squares-bitmap.ttf", outlines=False)
            result = clients.run_client([OPTIONS.make_woff2, str(folder / "squares.ttf"),
                                         str(folder / "squares.woff2")])
            if result.returncode != 0:
                raise clients.ClientError(f"make-woff2 exited {result.returncode}: {result.stderr.strip()}")
            cls._folder = made
        return Path(cls._folder.name)

    @classmethod
    def path(cls, name):
        return cls.folder() / name


def scratch(test):
    folder = tempfile.TemporaryDirectory(prefix="pellorin-client-run-")
    test.addCleanup(folder.cleanup)
    return Path(folder.name)


def enlarged_picture(bitmap, k, origin, size):
    """A picture as a perfect client would draw `bitmap` k times enlarged."""
    width, height = size
    rows = []
    for y in range(height):
        row = bytearray([255] * width)
        source_y = y - origin[1]
        if 0 <= source_y < len(bitmap) * k:
            for x, pixel in enumerate(bitmap[source_y // k]):
                if pixel == "#":
                    start = origin[0] + x * k
                    row[start:start + k] = bytes(k)
        rows.append(bytes(row))
    return clients.Image(width, height, rows)


def with_pixel(image, x, y, level):
    rows = list(image.rows)
    row = bytearray(rows[y])
    row[x] = level
    rows[y] = bytes(row)
    return clients.Image(image.width, image.height, rows)


# --- The pictures' readers ---------------------------------------------------

def png_bytes(samples, width, colour_type, filters):
    """A PNG of 8-bit `samples` rows, each row filtered by the next of
    `filters` in turn (0 none, 1 sub, 2 up, 3 average, 4 Paeth)."""
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour_type]

    def predictor(kind, left, up, up_left):
        if kind == 1:
            return left
        if kind == 2:
            return up
        if kind == 3:
            return (left + up) // 2
        if kind == 4:
            guess = left + up - up_left
            return min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                       (abs(guess - up_left), 2, up_left))[2]
        return 0

    raw, previous = bytearray(), bytes(width * channels)
    for index, row in enumerate(samples):
        kind = filters[index % len(filters)]
        raw.append(kind)
        for at, value in enumerate(row):
            left = row[at - channels] if at >= channels else 0
            up_left = previous[at - channels] if at >= channels else 0
            raw.append((value - predictor(kind, left, previous[at], up_left)) & 0xFF)
        previous = row

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", width, len(samples), 8, colour_type, 0, 0, 0)
    # Two IDAT chunks: the reader must join them.
    data = zlib.compress(bytes(raw))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data[:len(data) // 2]) +
            chunk(b"IDAT", data[len(data) // 2:]) + chunk(b"IEND", b""))


class PictureReadingTest(unittest.TestCase):
    # Grey levels chosen so that every filter's prediction differs from the
    # value and wraps around 256 somewhere.
    LEVELS = [[(x * 37 + y * 91) % 256 for x in range(9)] for y in range(7)]

    def test_png_rows_come_back_through_every_filter_and_colour_type(self):
        folder = scratch(self)
        for colour_type, expand in [
            (0, lambda level: [level]),
            (4, lambda level: [level, 255 - level]),          # alpha is ignored
            (2, lambda level: [level, level, level]),
            (6, lambda level: [level, level, level, 7]),
        ]:
            for filters in ([0], [1], [2], [3], [4], [4, 3, 2, 1, 0]):
                samples = [bytes(value for level in row for value in expand(level)) for row in self.LEVELS]
                path = folder / f"{colour_type}-{filters}.png"
                path.write_bytes(png_bytes(samples, 9, colour_type, filters))
                image = clients.read_png(path)
                self.assertEqual((image.width, image.height), (9, 7))
                self.assertEqual([list(row) for row in image.rows], self.LEVELS,
                                 f"colour type {colour_type}, filters {filters}")

    def test_a_coloured_pixel_is_neither_black_nor_white(self):
        # Subpixel rendering's fringes are coloured: they must count as grey.
        path = scratch(self) / "colour.png"
        path.write_bytes(png_bytes([bytes([0, 0, 0, 255, 0, 0, 255, 255, 255])], 3, 2, [0]))
        self.assertEqual(list(clients.read_png(path).rows[0]), [0, 128, 255])

    def test_poppler_png_and_pnm_of_one_page_read_alike(self):
        # libpng's own choice of filters against the plain samples of the same page.
        folder = scratch(self)
        pdf = clients.pango_pdf(Fonts.path("squares.ttf"), pixel_font.FAMILY, TEXT, 13, folder)
        for colour, plain in (([], ".ppm"), (["-gray"], ".pgm")):
            base = folder / ("grey" if colour else "colour")
            for form in (["-png"], []):
                command = ["pdftoppm", "-r", "100", "-singlefile"] + colour + form + [str(pdf), str(base)]
                self.assertEqual(clients.run_client(command).returncode, 0, " ".join(command))
            from_png = clients.read_png(base.with_suffix(".png"))
            self.assertEqual(from_png.rows, clients.read_pnm(base.with_suffix(plain)).rows, plain)
            self.assertGreater(clients.grey_pixels(from_png), 0, "the page at 13 px has grey edges")


class InkComparisonTest(unittest.TestCase):
    BITMAP = pixel_font.line_bitmap(TEXT)
    K = 3
    ORIGIN = (7, 5)
    SIZE = (len(BITMAP[0]) * 3 + 20, len(BITMAP) * 3 + 12)

    def picture(self, origin=ORIGIN):
        return enlarged_picture(self.BITMAP, self.K, origin, self.SIZE)

    def test_the_enlarged_bitmap_matches_at_its_origin_and_found_by_its_ink(self):
        for origin in (self.ORIGIN, None):
            comparison = clients.compare_ink(self.picture(), self.BITMAP, self.K, origin)
            self.assertTrue(comparison.matches, str(comparison))
            self.assertEqual(comparison.origin, self.ORIGIN)

    def test_every_kind_of_wrong_pixel_is_seen(self):
        x, y = self.ORIGIN
        # The lone pixel of A: column 2, row 5.
        inside_a = (x + 2 * self.K + 1, y + 5 * self.K + 1)
        cases = [
            ("a pixel of ink lost", with_pixel(self.picture(), *inside_a, 255), (1, 0, 0)),
            ("a pixel of ink too many", with_pixel(self.picture(), 0, 0, 0), (0, 1, 0)),
            ("one grey edge pixel", with_pixel(self.picture(), *inside_a, 100), (0, 0, 1)),
        ]
        for why, image, (missing, extra, grey) in cases:
            comparison = clients.compare_ink(image, self.BITMAP, self.K, self.ORIGIN)
            self.assertFalse(comparison.matches, why)
            self.assertEqual((comparison.missing, comparison.extra, comparison.grey), (missing, extra, grey), why)

    def test_a_picture_one_pixel_off_fails_at_the_expected_origin(self):
        shifted = self.picture((self.ORIGIN[0] + 1, self.ORIGIN[1]))
        self.assertFalse(clients.compare_ink(shifted, self.BITMAP, self.K, self.ORIGIN).matches)
        self.assertTrue(clients.compare_ink(shifted, self.BITMAP, self.K).matches)

    def test_a_picture_at_another_scale_fails(self):
        for k in (self.K - 1, self.K + 1):
            image = enlarged_picture(self.BITMAP, k, self.ORIGIN, (self.SIZE[0] + 40, self.SIZE[1] + 20))
            self.assertFalse(clients.compare_ink(image, self.BITMAP, self.K).matches, f"drawn at {k}")

    def test_blank_paper_fails(self):
        blank = clients.Image(60, 40, [bytes([255] * 60)] * 40)
        comparison = clients.compare_ink(blank, self.BITMAP, self.K)
        self.assertFalse(comparison.matches)
        self.assertGreater(comparison.missing, 0)
        self.assertEqual((comparison.extra, comparison.grey), (0, 0))

    def test_grey_pixels_are_counted_in_the_box(self):
        image = with_pixel(with_pixel(self.picture(), 1, 1, 128), 2, 2, 1)
        self.assertEqual(clients.grey_pixels(image), 2)
        self.assertEqual(clients.grey_pixels(image, (2, 2, 3, 3)), 1)
        self.assertEqual(clients.grey_pixels(image, (3, 3, image.width, image.height)), 0)


# --- The clients -------------------------------------------------------------

class OtsTest(unittest.TestCase):
    def test_the_font_and_its_woff2_are_sanitised(self):
        for name in ("squares.ttf", "squares.woff2"):
            passed, message = clients.timed(f"ots-sanitize {name}", clients.ots_sanitize, Fonts.path(name))
            self.assertTrue(passed, message)

    def test_a_damaged_font_is_refused_with_otss_reason(self):
        cut = scratch(self) / "cut.woff2"
        cut.write_bytes(Fonts.path("squares.woff2").read_bytes()[:200])
        passed, message = clients.ots_sanitize(cut)
        self.assertFalse(passed)
        self.assertIn("Failed", message)


class ChromiumWebFontTest(unittest.TestCase):
    def test_each_pixel_is_k_by_k_black_at_every_multiple_of_12_px(self):
        bitmap = pixel_font.line_bitmap(TEXT)
        for px in MULTIPLES:
            with self.subTest(px=px):
                image = clients.timed(f"chromium web font {px} px", clients.render_web_font, Fonts.path("squares.woff2"),
                              TEXT, px, scratch(self))
                self.assertEqual(clients.grey_pixels(image), 0)
                comparison = clients.compare_ink(image, bitmap, px // 12, (px, px))
                self.assertTrue(comparison.matches, str(comparison))

    def test_between_multiples_the_edges_are_grey(self):
        # 13 px puts the squares' edges between device pixels: the checks
        # above would see it.
        image = clients.render_web_font(Fonts.path("squares.woff2"), TEXT, 13, scratch(self))
        self.assertGreater(clients.grey_pixels(image), 0)
        self.assertFalse(clients.compare_ink(image, pixel_font.line_bitmap(TEXT), 1).matches)

    def test_a_web_font_that_fails_to_load_is_an_error_not_a_blank_picture(self):
        broken = scratch(self) / "broken.woff2"
        broken.write_bytes(b"wOF2" + bytes(100))
        with self.assertRaises(clients.ClientError):
            clients.render_web_font(broken, TEXT, 12, scratch(self))


class ChromiumInstalledFontTest(unittest.TestCase):
    def test_each_pixel_is_k_by_k_black_at_every_multiple_of_12_px(self):
        bitmap = pixel_font.line_bitmap(TEXT)
        for px in MULTIPLES:
            with self.subTest(px=px):
                image = clients.timed(f"chromium installed {px} px", clients.render_installed_font,
                              Fonts.path("squares.ttf"), pixel_font.FAMILY, TEXT, px, scratch(self))
                self.assertEqual(clients.grey_pixels(image), 0)
                comparison = clients.compare_ink(image, bitmap, px // 12, (px, px))
                self.assertTrue(comparison.matches, str(comparison))

    def test_the_strikes_are_drawn_at_their_own_sizes_and_the_outlines_elsewhere(self):
        # The marked font's strikes are mirror images of its outlines, so the
        # picture says which one Chromium drew. At 13 px the strike's cells
        # are 7 pixels wide, the image one pixel in.
        outlines = pixel_font.line_bitmap(TEXT)
        mirrored = pixel_font.mirrored(pixel_font.GLYPH_ART)
        strike_13 = {character: ["." + row for row in rows] for character, rows in mirrored.items()}
        cases = [
            (12, pixel_font.line_bitmap(TEXT, mirrored), 1, "the 12-pixel strike"),
            (13, pixel_font.line_bitmap(TEXT, strike_13), 1, "the 13-pixel strike"),
            (24, outlines, 2, "the outlines"),
        ]
        for px, bitmap, k, drawn in cases:
            with self.subTest(px=px):
                image = clients.render_installed_font(Fonts.path("squares-marked.ttf"), pixel_font.FAMILY, TEXT,
                                                      px, scratch(self))
                comparison = clients.compare_ink(image, bitmap, k)
                self.assertTrue(comparison.matches, f"not {drawn}: {comparison}")


class PangoPdfTest(unittest.TestCase):
    def test_the_font_is_embedded_as_truetype_and_poppler_draws_its_pixels(self):
        bitmap = pixel_font.line_bitmap(TEXT)
        for px in MULTIPLES:
            with self.subTest(px=px):
                folder = scratch(self)
                pdf = clients.timed(f"pango-view pdf {px} px", clients.pango_pdf, Fonts.path("squares.ttf"),
                            pixel_font.FAMILY, TEXT, px, folder)
                fonts = clients.timed("pdffonts", clients.pdf_fonts, pdf)
                self.assertEqual([(font["type"], font["embedded"]) for font in fonts], [("TrueType", True)])
                # 288 dpi: 4 device pixels a point, and the line one em in.
                image = clients.timed(f"pdftoppm -r 288 ({px} px)", clients.render_pdf, pdf, 288)
                self.assertEqual(clients.grey_pixels(image), 0)
                comparison = clients.compare_ink(image, bitmap, px // 3, (4 * px, 4 * px))
                self.assertTrue(comparison.matches, str(comparison))

    def test_a_font_without_outlines_is_not_embedded_as_truetype(self):
        # Cairo draws bitmap-only glyphs as a Type 3 font: the check reads
        # the PDF's own word for it.
        pdf = clients.pango_pdf(Fonts.path("squares-bitmap.ttf"), pixel_font.FAMILY, TEXT, 12, scratch(self))
        self.assertEqual([font["type"] for font in clients.pdf_fonts(pdf)], ["Type 3"])


class CommandLineTest(unittest.TestCase):
    """clients.py as a program, the way a font of the project is checked by
    hand: its exit status says whether the picture is the bitmap."""

    def run_main(self, *arguments):
        with contextlib.redirect_stdout(io.StringIO()) as out, contextlib.redirect_stderr(io.StringIO()):
            status = clients.main([str(argument) for argument in arguments])
        return status, out.getvalue()

    def test_the_pdf_check_passes_the_bitmap_and_fails_another(self):
        folder = scratch(self)
        right, wrong = folder / "right.txt", folder / "wrong.txt"
        right.write_text("\n".join(pixel_font.line_bitmap(TEXT)) + "\n")
        wrong.write_text("\n".join(pixel_font.line_bitmap(TEXT, pixel_font.mirrored(pixel_font.GLYPH_ART))) + "\n")
        font = Fonts.path("squares.ttf")
        cases = [
            ("the bitmap, found by its ink", [right], 0),
            ("the bitmap at the line's corner, one em in", [right, "--origin", "96,96"], 0),
            ("the bitmap one pixel off", [right, "--origin", "97,96"], 1),
            ("another bitmap", [wrong], 1),
            ("the bitmap at another scale", [right, "--k", "4"], 1),
        ]
        for why, expect, status in cases:
            got, out = self.run_main("pdf", font, pixel_font.FAMILY, TEXT, 24, "--expect", *expect)
            self.assertEqual(got, status, f"{why}: {out}")
        self.assertIn("TrueType, embedded True", out)

    def test_ots_verdict_is_the_exit_status(self):
        cut = scratch(self) / "cut.ttf"
        cut.write_bytes(Fonts.path("squares.ttf").read_bytes()[:100])
        self.assertEqual(self.run_main("ots", Fonts.path("squares.woff2"))[0], 0)
        self.assertEqual(self.run_main("ots", cut)[0], 1)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0], add_help=False)
    parser.add_argument("--make-woff2", required=True, help="the project's WOFF2 writer as a program")
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v"] + rest)


if __name__ == "__main__":
    main()
