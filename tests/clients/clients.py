#!/usr/bin/env python3
"""What real clients make of an outline font: OTS, headless Chromium (the font
loaded from a page as WOFF2, and the font installed and asked for by its
family name), and Pango to PDF rendered back by Poppler.

Every client runs with a private fontconfig configuration that lists a
folder of this run (and, for a web font, the machine's sans-serif beside it:
see render_web_font) and none of the machine's rules, so that the rendering
settings are fontconfig's defaults. The pictures are read back as grey
levels and compared pixel for pixel with the bitmap the outlines were
traced from, enlarged k times.

As a program:
  clients.py ots FONT
  clients.py chromium-web FONT.woff2 TEXT PX [options]
  clients.py chromium-installed FONT FAMILY TEXT PX [options]
  clients.py pdf FONT FAMILY TEXT PX [options]
options: --png OUT (keep the picture, in grey levels); --expect BITMAP (a
file of rows of '#' for ink and '.' for paper: the text's pixels at one per
font pixel), compared enlarged k times, k = PX / 12 in Chromium and PX / 3
in the PDF (drawn at 288 dpi, a CSS pixel a point) unless --k K says
otherwise (a strike drawn at its own size: --k 1), its top left corner at
--origin X,Y or, without it, where the two boxes of ink meet.
Each prints what it found (OTS's verdict; the picture's size, its grey pixels
and the box of its ink; the PDF's fonts; the comparison) and exits 1 when the
client failed or the picture is not the bitmap.
"""
import argparse
import base64
import fcntl
import json
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from pathlib import Path

# Seconds a client may take before it counts as hung.
CLIENT_TIMEOUT = 120


class ClientError(Exception):
    """A client could not be run or gave no result; the text says which and why."""


# --- Pictures ---------------------------------------------------------------

class Image:
    """A picture as grey levels, 0 black to 255 white, one bytes object a row.
    A pixel whose colour channels differ (subpixel rendering) is kept as
    grey level 128, so that it never passes for black or white."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows



def timed(label, action, *arguments):
    """action(*arguments), with how long it took on stderr: the client checks are slow enough to show."""
    started = time.monotonic()
    result = action(*arguments)
    print(f"  {label}: {time.monotonic() - started:.2f} s", file=sys.stderr)
    return result


def _grey_rows(width, height, channels, raw_rows):
    rows = []
    for raw in raw_rows:
        if channels == 1:
            rows.append(bytes(raw))
            continue
        colour = 3 if channels in (3, 4) else 1
        row = bytearray(width)
        for x in range(width):
            at = x * channels
            values = raw[at:at + colour]
            row[x] = values[0] if min(values) == max(values) else 128
        rows.append(bytes(row))
    return Image(width, height, rows)


def _paeth(left, up, up_left):
    estimate = left + up - up_left
    to_left, to_up, to_up_left = abs(estimate - left), abs(estimate - up), abs(estimate - up_left)
    if to_left <= to_up and to_left <= to_up_left:
        return left
    return up if to_up <= to_up_left else up_left


def read_png(path):
    """An 8-bit, non-interlaced grey, grey+alpha, RGB or RGBA PNG file (what
    Chromium's screenshots are), alpha ignored."""
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ClientError(f"{path}: not a PNG file")
    at, header, compressed = 8, None, bytearray()
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
        at += 12 + length
    if header is None:
        raise ClientError(f"{path}: no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour_type)
    if depth != 8 or channels is None or interlace != 0:
        raise ClientError(f"{path}: depth {depth}, colour type {colour_type}, interlace {interlace}: "
                          "not one of the forms read here")
    raw = zlib.decompress(bytes(compressed))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for x in range(channels, stride):
                row[x] = (row[x] + row[x - channels]) & 0xFF
        elif kind == 2:
            for x in range(stride):
                row[x] = (row[x] + previous[x]) & 0xFF
        elif kind == 3:
            for x in range(stride):
                left = row[x - channels] if x >= channels else 0
                row[x] = (row[x] + ((left + previous[x]) >> 1)) & 0xFF
        elif kind == 4:
            for x in range(stride):
                left = row[x - channels] if x >= channels else 0
                up_left = previous[x - channels] if x >= channels else 0
                row[x] = (row[x] + _paeth(left, previous[x], up_left)) & 0xFF
        elif kind != 0:
            raise ClientError(f"{path}: row {y} has filter {kind}")
        rows.append(row)
        previous = row
    return _grey_rows(width, height, channels, rows)


def read_pnm(path):
    """A binary PGM (P5) or PPM (P6) file with 8-bit samples, as pdftoppm writes."""
    data = Path(path).read_bytes()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1  # the one whitespace byte before the samples
    magic, width, height, maximum = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    channels = {b"P5": 1, b"P6": 3}.get(magic)
    if channels is None or maximum != 255:
        raise ClientError(f"{path}: {magic!r} with maximum {maximum}: not one of the forms read here")
    stride = width * channels
    raw_rows = [data[at + y * stride:at + (y + 1) * stride] for y in range(height)]
    return _grey_rows(width, height, channels, raw_rows)


def grey_pixels(image, box=None):
    """How many pixels of `box` (left, top, right, bottom; right and bottom
    exclusive; the whole picture when None) are neither black nor white."""
    left, top, right, bottom = box or (0, 0, image.width, image.height)
    return sum(1 for y in range(top, bottom) for x in range(left, right)
               if image.rows[y][x] not in (0, 255))


def ink_box(image):
    """The smallest box (left, top, right, bottom; exclusive) holding every
    pixel that is not white, or None on blank paper."""
    xs, ys = [], []
    for y, row in enumerate(image.rows):
        marked = [x for x, level in enumerate(row) if level != 255]
        if marked:
            xs += (marked[0], marked[-1])
            ys.append(y)
    if not ys:
        return None
    return min(xs), ys[0], max(xs) + 1, ys[-1] + 1


def bitmap_ink_box(bitmap):
    """The same box for a bitmap given as rows of '#' (ink) and any other
    character (paper)."""
    xs = [x for row in bitmap for x, pixel in enumerate(row) if pixel == "#"]
    ys = [y for y, row in enumerate(bitmap) if "#" in row]
    if not ys:
        return None
    return min(xs), ys[0], max(xs) + 1, ys[-1] + 1


class InkComparison:
    """The picture against a bitmap enlarged k times: every pixel of the
    picture must be black where the bitmap has ink and white elsewhere."""

    def __init__(self, origin, missing, extra, grey, wrong):
        self.origin, self.missing, self.extra, self.grey, self.wrong = origin, missing, extra, grey, wrong

    @property
    def matches(self):
        return not (self.missing or self.extra or self.grey)

    def __str__(self):
        if self.matches:
            return f"the ink is the bitmap enlarged, at {self.origin}"
        first = ", ".join(f"({x},{y}) {what}" for x, y, what in self.wrong)
        return (f"bitmap placed at {self.origin}: {self.missing} pixels missing, {self.extra} extra, "
                f"{self.grey} grey; first: {first}")


def compare_ink(image, bitmap, k, origin=None, examples=8):
    """Compares `image` with `bitmap` (rows of '#' and '.') enlarged k times,
    its top left corner at `origin` (x, y) in the picture. Without an origin
    the two boxes of ink are made to meet at their top left corners; a
    picture with no ink then fails as all missing."""
    if origin is None:
        found, expected = ink_box(image), bitmap_ink_box(bitmap)
        if found is None or expected is None:
            origin = (0, 0)
        else:
            origin = (found[0] - expected[0] * k, found[1] - expected[1] * k)
    origin_x, origin_y = origin
    missing = extra = grey = 0
    wrong = []
    for y in range(image.height):
        row = image.rows[y]
        source_y = y - origin_y
        bitmap_row = bitmap[source_y // k] if 0 <= source_y < len(bitmap) * k else ""
        for x in range(image.width):
            level = row[x]
            source_x = x - origin_x
            inked = 0 <= source_x < len(bitmap_row) * k and bitmap_row[source_x // k] == "#"
            if level == (0 if inked else 255):
                continue
            if level not in (0, 255):
                grey += 1
                what = f"grey {level}"
            elif inked:
                missing += 1
                what = "white, not ink"
            else:
                extra += 1
                what = "ink, not white"
            if len(wrong) < examples:
                wrong.append((x, y, what))
    return InkComparison(origin, missing, extra, grey, wrong)


# --- Private fontconfig -----------------------------------------------------

def private_fontconfig(folder, fonts=()):
    """A configuration that knows only the `fonts`, copied into a folder of
    their own, and keeps its cache beside them. It includes none of the
    system's rules, so every rendering setting is fontconfig's own default."""
    folder = Path(folder)
    font_folder, cache = folder / "fonts", folder / "cache"
    font_folder.mkdir(parents=True, exist_ok=True)
    cache.mkdir(exist_ok=True)
    for font in fonts:
        shutil.copy(font, font_folder / Path(font).name)
    config = folder / "fonts.conf"
    config.write_text('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                      f"<fontconfig>\n  <dir>{font_folder}</dir>\n  <cachedir>{cache}</cachedir>\n"
                      "</fontconfig>\n", encoding="utf-8")
    return config


def client_environment(folder, fontconfig_file):
    """The environment a client runs in: the private fontconfig, and a home
    and XDG folders of this run so that nothing is read from or left in the
    user's."""
    folder = Path(folder)
    environment = dict(os.environ)
    for name in ("home", "config", "cache", "data", "runtime"):
        (folder / name).mkdir(mode=0o700, exist_ok=True)
    environment.update({
        "FONTCONFIG_FILE": str(fontconfig_file),
        "HOME": str(folder / "home"),
        "XDG_CONFIG_HOME": str(folder / "config"),
        "XDG_CACHE_HOME": str(folder / "cache"),
        "XDG_DATA_HOME": str(folder / "data"),
        "XDG_RUNTIME_DIR": str(folder / "runtime"),
        "LC_ALL": "C.UTF-8",
    })
    environment.pop("FONTCONFIG_PATH", None)
    environment.pop("DISPLAY", None)
    environment.pop("WAYLAND_DISPLAY", None)
    return environment


def run_client(command, environment=None, what=None):
    try:
        result = subprocess.run(command, env=environment, capture_output=True, text=True,
                                timeout=CLIENT_TIMEOUT)
    except FileNotFoundError as error:
        raise ClientError(f"{command[0]} is not installed (scripts/install-deps installs it): {error}")
    except subprocess.TimeoutExpired:
        raise ClientError(f"{what or command[0]} took more than {CLIENT_TIMEOUT} s")
    return result


# --- OTS --------------------------------------------------------------------

def ots_sanitize(path):
    """(True, message) when OTS, the sanitiser every browser runs web fonts
    through, accepts the font (TrueType or WOFF2); (False, message) with its
    reasons otherwise."""
    result = run_client(["ots-sanitize", str(path)])
    message = (result.stdout + result.stderr).strip()
    return result.returncode == 0, message


# --- Chromium ---------------------------------------------------------------

_HAND_OVER = ("import os, sys\n"
               "commands, answers = int(sys.argv[1]), int(sys.argv[2])\n"
               "os.dup2(commands, 3)\nos.dup2(answers, 4)\nos.close(commands)\nos.close(answers)\n"
               "os.execvp(sys.argv[3], sys.argv[3:])\n")


def _off_pipe_numbers(descriptor):
    """The descriptor moved off 3 and 4, where the other pipe will go."""
    while descriptor in (3, 4):
        moved = fcntl.fcntl(descriptor, fcntl.F_DUPFD, 5)
        os.close(descriptor)
        descriptor = moved
    return descriptor


class _DevTools:
    """Chromium driven over its DevTools pipe (messages of JSON, each ended by
    a NUL byte: commands into descriptor 3, answers and events out of 4), so
    that the picture is taken only once the page's fonts have loaded: the
    --screenshot switch alone takes it when the load event fires, and a web
    font is often not decoded by then."""

    def __init__(self, command, environment, log):
        commands_read, self._commands = os.pipe()
        self._answers, answers_write = os.pipe()
        commands_read, answers_write = _off_pipe_numbers(commands_read), _off_pipe_numbers(answers_write)
        # A small interpreter of its own moves the pipes onto 3 and 4 and
        # becomes Chromium, so that nothing of the spawning is left there.
        hand_over = [sys.executable, "-c", _HAND_OVER, str(commands_read), str(answers_write)]
        with open(log, "wb") as log_file:
            # A session of its own: Chromium's helper processes go with it.
            self._process = subprocess.Popen(hand_over + command, env=environment, stdin=subprocess.DEVNULL,
                                             stdout=log_file, stderr=log_file, start_new_session=True,
                                             pass_fds=(commands_read, answers_write))
        os.close(commands_read)
        os.close(answers_write)
        self._log, self._pending, self._next_id = log, b"", 0
        self.events = []
        self._deadline = time.monotonic() + CLIENT_TIMEOUT

    def _receive(self):
        while b"\0" not in self._pending:
            remaining = self._deadline - time.monotonic()
            if remaining <= 0 or not select.select([self._answers], [], [], remaining)[0]:
                raise ClientError(f"chromium took more than {CLIENT_TIMEOUT} s")
            chunk = os.read(self._answers, 65536)
            if not chunk:
                raise ClientError("chromium closed its DevTools pipe: "
                                  + Path(self._log).read_text(errors="replace").strip()[-2000:])
            self._pending += chunk
        message, self._pending = self._pending.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, session=None, **params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self._commands, json.dumps(message).encode() + b"\0")
        while True:
            answer = self._receive()
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise ClientError(f"chromium: {method}: {answer['error'].get('message')}")
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)

    def wait_for(self, event, session):
        while True:
            message = self._receive()
            self.events.append(message)
            if message.get("method") == event and message.get("sessionId") == session:
                return message.get("params", {})

    def close(self):
        try:
            self.send("Browser.close")
        except (ClientError, OSError):
            pass
        os.close(self._commands)
        os.close(self._answers)
        try:
            self._process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(self._process.pid, signal.SIGKILL)
            self._process.wait()


def _console(events):
    """What the page's console received: the browser's own messages (a font
    that fails to load or that OTS rejects is reported there) and the page's."""
    lines = []
    for event in events:
        params = event.get("params", {})
        if event.get("method") == "Log.entryAdded":
            lines.append(params["entry"].get("text", ""))
        elif event.get("method") == "Runtime.consoleAPICalled":
            lines.append(" ".join(str(arg.get("value", arg.get("description", ""))) for arg in params["args"]))
        elif event.get("method") == "Runtime.exceptionThrown":
            lines.append(params["exceptionDetails"].get("text", ""))
    return lines


# Resolves once every font of the page has loaded or failed and two frames
# have been drawn since, to the fonts' states ("loaded", "error", ...).
_FONTS_SETTLED = ("document.fonts.ready.then(() => new Promise(done => requestAnimationFrame(() =>"
                  " requestAnimationFrame(() => done(Array.from(document.fonts, face => face.status)"
                  ".join(' '))))))")


def _chromium(page, size, folder, fontconfig_file):
    """The page as headless Chromium draws it in a window of `size`, and the
    states of the fonts its @font-face rules load."""
    width, height = size
    profile = Path(tempfile.mkdtemp(prefix="profile-", dir=folder))
    command = [
        "chromium", "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        f"--user-data-dir={profile}", "--force-device-scale-factor=1", "--hide-scrollbars",
        f"--window-size={width},{height}", "--remote-debugging-pipe",
    ]
    # The sandbox refuses to start under root; anyone else keeps it.
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    command.append("about:blank")
    if not shutil.which("chromium"):
        raise ClientError("chromium is not installed (scripts/install-deps installs it)")
    browser = _DevTools(command, client_environment(folder, fontconfig_file), Path(folder) / "chromium.log")
    try:
        target = next(info["targetId"] for info in browser.send("Target.getTargets")["targetInfos"]
                      if info["type"] == "page")
        session = browser.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        for domain in ("Page", "Log", "Runtime"):
            browser.send(domain + ".enable", session)
        browser.send("Emulation.setDeviceMetricsOverride", session, width=width, height=height,
                     deviceScaleFactor=1, mobile=False)
        browser.send("Page.navigate", session, url=Path(page).resolve().as_uri())
        browser.wait_for("Page.loadEventFired", session)
        states = browser.send("Runtime.evaluate", session, expression=_FONTS_SETTLED, awaitPromise=True,
                              returnByValue=True)["result"].get("value", "")
        picture = Path(folder) / "screenshot.png"
        picture.write_bytes(base64.b64decode(browser.send("Page.captureScreenshot", session,
                                                          format="png")["data"]))
    finally:
        browser.close()
    return read_png(picture), states.split(), _console(browser.events)


def _escape_html(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def _page(text, px, family_css, font_face=""):
    # One em of white all round the line; the line's box is the font's ascent
    # plus descent, so the text's cells start at (px, px).
    return ("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>\n" + font_face +
            "html, body { margin: 0; padding: 0; background: #fff; }\n"
            f"p {{ position: absolute; left: {px}px; top: {px}px; margin: 0; color: #000;"
            f" font: {px}px/normal {family_css}; white-space: pre;"
            " font-kerning: none; font-variant-ligatures: none; }\n"
            f"</style></head><body><p>{_escape_html(text)}</p></body></html>\n")


def _window(text, px):
    # Wide and tall enough for the text at one em per character, and no
    # smaller than what the browser lays a window out at.
    return max(400, (len(text) + 2) * px), max(200, 4 * px)


def fallback_font():
    """The machine's own sans-serif font file, as its fontconfig picks it."""
    environment = dict(os.environ)
    environment.pop("FONTCONFIG_FILE", None)
    result = run_client(["fc-match", "--format=%{file}", "sans-serif"], environment)
    if result.returncode != 0 or not Path(result.stdout).is_file():
        raise ClientError(f"fc-match finds no sans-serif font: {result.stderr.strip()}")
    return result.stdout


def render_web_font(woff2, text, px, folder):
    """`text` in headless Chromium at `px` CSS pixels, black on white, in the
    WOFF2 font loaded through @font-face from the page's folder.

    Chromium knows one other font, the machine's sans-serif: with none at all
    it gives up on a web font loaded from a file (or from a server) about one
    time in two, its state "error" and nothing said on the console. The
    text's characters are all in the web font and the font must end up
    "loaded", so the fallback font never draws."""
    folder = Path(tempfile.mkdtemp(prefix="web-", dir=folder))
    shutil.copy(woff2, folder / "font.woff2")
    font_face = ('@font-face { font-family: "Client Check Web Font"; font-display: block;'
                 ' src: url("font.woff2") format("woff2"); }\n')
    page = folder / "page.html"
    page.write_text(_page(text, px, '"Client Check Web Font"', font_face), encoding="utf-8")
    config = private_fontconfig(folder / "fontconfig", [fallback_font()])
    image, states, console = _chromium(page, _window(text, px), folder, config)
    if states != ["loaded"]:
        raise ClientError(f"the web font {woff2} did not load in chromium ({' '.join(states)}): "
                          + " / ".join(console))
    return image


def render_installed_font(font, family, text, px, folder):
    """`text` in headless Chromium at `px` CSS pixels, black on white, in the
    font installed in a private fontconfig configuration (the only font it
    lists) and asked for by its family name."""
    folder = Path(tempfile.mkdtemp(prefix="installed-", dir=folder))
    config = private_fontconfig(folder / "fontconfig", [font])
    page = folder / "page.html"
    page.write_text(_page(text, px, '"' + family.replace('"', '\\"') + '"'), encoding="utf-8")
    return _chromium(page, _window(text, px), folder, config)[0]


def render_page(html, size, folder, fonts=(), web_fonts=()):
    """A page of the caller's own in headless Chromium, in a window of `size`
    (width, height): `html` is written into a folder of its own beside
    copies of the `web_fonts`, under their own names, for its @font-face
    rules; the private fontconfig configuration lists the `fonts`, or the
    machine's sans-serif when there are none (see render_web_font). Every
    font the page loads must end up "loaded"."""
    folder = Path(tempfile.mkdtemp(prefix="page-", dir=folder))
    for font in web_fonts:
        shutil.copy(font, folder / Path(font).name)
    page = folder / "page.html"
    page.write_text(html, encoding="utf-8")
    config = private_fontconfig(folder / "fontconfig", list(fonts) or [fallback_font()])
    image, states, console = _chromium(page, size, folder, config)
    if any(state != "loaded" for state in states):
        raise ClientError(f"a web font of the page did not load in chromium ({' '.join(states)}): "
                          + " / ".join(console))
    return image


# --- Pango to PDF, Poppler back to pixels -----------------------------------

def pango_pdf(font, family, text, px, folder):
    """`text` set by pango-view into a PDF at `px` pixels of 1 pt (72 dpi),
    with the font installed in a private fontconfig configuration. Returns
    the PDF's path; the line starts one em in from the page's top left."""
    folder = Path(tempfile.mkdtemp(prefix="pdf-", dir=folder))
    config = private_fontconfig(folder / "fontconfig", [font])
    pdf = folder / "text.pdf"
    result = run_client(["pango-view", "--no-display", "--backend=cairo", "--dpi=72", f"--margin={px}",
                         f"--font={family} {px}px", f"--text={text}", f"--output={pdf}"],
                        client_environment(folder, config), "pango-view")
    if result.returncode != 0 or not pdf.exists():
        raise ClientError(f"pango-view exited {result.returncode}: {result.stderr.strip()}")
    return pdf


def pdf_fonts(pdf):
    """The fonts that pdffonts lists: dicts of name, type, embedded, subset."""
    result = run_client(["pdffonts", str(pdf)])
    if result.returncode != 0:
        raise ClientError(f"pdffonts exited {result.returncode}: {result.stderr.strip()}")
    lines = result.stdout.splitlines()
    # The columns are as wide as the dashes under their titles.
    rule = next(index for index, line in enumerate(lines) if line.startswith("---"))
    spans, at = [], 0
    for dashes in lines[rule].split(" "):
        spans.append((at, at + len(dashes)))
        at += len(dashes) + 1
    fonts = []
    for line in lines[rule + 1:]:
        cells = [line[start:end].strip() for start, end in spans]
        fonts.append({"name": cells[0], "type": cells[1], "embedded": cells[3] == "yes",
                      "subset": cells[4] == "yes"})
    return fonts


# Poppler's resolution for the PDF check: 4 device pixels a point.
PDF_DPI = 288


def render_pdf(pdf, dpi=PDF_DPI):
    """The PDF's first page as Poppler draws it at `dpi`, in grey levels."""
    prefix = Path(pdf).with_suffix("")
    result = run_client(["pdftoppm", "-r", str(dpi), "-gray", "-singlefile", str(pdf), str(prefix)])
    if result.returncode != 0:
        raise ClientError(f"pdftoppm exited {result.returncode}: {result.stderr.strip()}")
    return read_pnm(prefix.with_suffix(".pgm"))


# --- The command line -------------------------------------------------------

def _describe(image, started):
    box = ink_box(image)
    return (f"{image.width}x{image.height} pixels, ink in {box}, "
            f"{grey_pixels(image, box) if box else 0} grey; {time.monotonic() - started:.2f} s")


def _save_png(image, path):
    raw = b"".join(b"\x00" + row for row in image.rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" +
                           chunk(b"IHDR", struct.pack(">IIBBBBB", image.width, image.height, 8, 0, 0, 0, 0)) +
                           chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def save_png(image, path):
    """The picture as an 8-bit grey PNG file."""
    _save_png(image, path)


def main(arguments=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(dest="command", required=True)
    ots = commands.add_parser("ots")
    ots.add_argument("font")
    web = commands.add_parser("chromium-web")
    web.add_argument("font")
    for name in ("chromium-installed", "pdf"):
        command = commands.add_parser(name)
        command.add_argument("font")
        command.add_argument("family")
    for name, command in commands.choices.items():
        if name != "ots":
            command.add_argument("text")
            command.add_argument("px", type=int)
            command.add_argument("--png", help="where to keep the picture (grey levels)")
            command.add_argument("--expect", help="the bitmap the picture must be, enlarged")
            command.add_argument("--origin", help="X,Y of the bitmap's top left corner in the picture")
            command.add_argument("--k", type=int, help="device pixels a bitmap pixel, when not PX / 12")
    options = parser.parse_args(arguments)

    started = time.monotonic()
    try:
        with tempfile.TemporaryDirectory(prefix="pellorin-clients-") as folder:
            if options.command == "ots":
                passed, message = ots_sanitize(options.font)
                print(message)
                return 0 if passed else 1
            if options.command == "chromium-web":
                image = render_web_font(options.font, options.text, options.px, folder)
            elif options.command == "chromium-installed":
                image = render_installed_font(options.font, options.family, options.text, options.px, folder)
            else:
                pdf = pango_pdf(options.font, options.family, options.text, options.px, folder)
                for font in pdf_fonts(pdf):
                    print(f"{font['name']}: {font['type']}, embedded {font['embedded']}")
                image = render_pdf(pdf, PDF_DPI)
            print(_describe(image, started))
            if options.png:
                _save_png(image, options.png)
    except ClientError as error:
        print(error, file=sys.stderr)
        return 1
    if not options.expect:
        return 0
    bitmap = Path(options.expect).read_text(encoding="utf-8").splitlines()
    k = options.k
    if k is None:
        scale = options.px * PDF_DPI // 72 if options.command == "pdf" else options.px
        if scale % 12:
            print(f"{options.px} px is no whole multiple of the 12-pixel bitmap: give --k", file=sys.stderr)
            return 1
        k = scale // 12
    origin = tuple(int(value) for value in options.origin.split(",")) if options.origin else None
    comparison = compare_ink(image, bitmap, k, origin)
    print(comparison)
    return 0 if comparison.matches else 1


if __name__ == "__main__":
    sys.exit(main())
