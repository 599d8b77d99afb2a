// pellorin-cli preview: the font test without a display. The sample (or the
// user's text) is drawn with the font's Shift_JIS character map at the size of
// its 12-pixel strike and saved as a PNG picture.
#include <getopt.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "Commands.h"
#include "app/charset/Iconv.h"
#include "app/convert/ConversionDriver.h"
#include "app/libraries/PngFunctions.h"
#include "app/render/SampleText.h"
#include "app/render/SjisTextRenderer.h"
#include "framework/AfxCore.h"
#include "framework/File.h"
#include "framework/ReplacingFile.h"

namespace {

// Paper around the text, in font pixels before scaling.
constexpr int PreviewMargin = 4;
constexpr int MaxScale = 16;
// Beyond this a picture is no longer something to look at, and the PNG
// writer's row arithmetic stays far from its limits.
constexpr long MaxPictureSide = 32767;

constexpr std::uint8_t InkGrey = 0x00;
constexpr std::uint8_t PaperGrey = 0xFF;

}  // namespace

const char PreviewUsage[] =
    "usage: pellorin-cli preview [FONT] [-o FILE.png] [--scale N] [--text TEXT] [--vertical]\n";

namespace {

constexpr char DefaultPictureFile[] = "zelmio12-test.png";

// The font's default is the converter's output.
std::string PreviewHelp() {
  return "\n"
         "Draws the font test's sample with FONT (default " +
         ConversionFiles{}.ttfFile +
         ") at 12 pixels\n"
         "(a font of another size at its own), black on white, into a PNG picture\n"
         "(default " +
         DefaultPictureFile +
         ").\n"
         "  -o, --output FILE  the picture to write; - for standard output\n"
         "  --scale N          draw each font pixel N x N times, 1 to 16 (default 2)\n"
         "  --text TEXT        draw TEXT, given in UTF-8, in place of the sample\n"
         "  --vertical         set the text top to bottom, its lines right to left, with\n"
         "                     the font's vertical forms (the Unicode and outline\n"
         "                     editions have them); half-width characters lie sideways\n"
         "\n"
         "Exit status: 0 done; 1 the font or the text cannot be used; 2 the picture\n"
         "could not be written; 64 a bad command line.\n";
}

struct PreviewOptions {
  std::string fontFile = ConversionFiles{}.ttfFile;
  std::string pictureFile = DefaultPictureFile;
  int scale = 2;
  bool hasText = false;
  std::string utf8Text;
  bool vertical = false;
};

// Values above any character, for the options without a short form.
enum LongOnlyOption { OptionScale = 0x100, OptionText, OptionVertical };

const option PreviewLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"scale", required_argument, nullptr, OptionScale},
    {"text", required_argument, nullptr, OptionText},
    {"vertical", no_argument, nullptr, OptionVertical},
    {"help", no_argument, nullptr, 'h'},
    {nullptr, 0, nullptr, 0},
};

ParseResult BadCommandLine(const std::string& problem) {
  return ::BadCommandLine("preview", PreviewUsage, problem);
}

bool ParseScale(std::string_view text, int* scale) {
  if (text.empty() || text.size() > 2) return false;
  int value = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + (digit - '0');
  }
  if (value < 1 || value > MaxScale) return false;
  *scale = value;
  return true;
}

ParseResult ParsePreviewOptions(int argc, char** argv, PreviewOptions& options) {
  BeginOptionParse();
  for (;;) {
    int choice = getopt_long(argc, argv, ":o:h", PreviewLongOptions, nullptr);
    if (choice == -1) break;
    if (choice != OptionText && optarg && *optarg == '\0')
      return BadCommandLine(EmptyValueProblem(choice, PreviewLongOptions));
    switch (choice) {
      case 'o':
        options.pictureFile = optarg;
        break;
      case OptionScale:
        if (!ParseScale(optarg, &options.scale)) {
          return BadCommandLine(std::string("the scale must be a whole number from 1 to ") +
                                std::to_string(MaxScale) + ", not '" + optarg + "'");
        }
        break;
      case OptionText:
        options.hasText = true;
        options.utf8Text = optarg;
        break;
      case OptionVertical:
        options.vertical = true;
        break;
      case 'h':
        return ParseResult::Help;
      default:
        return BadCommandLine(OptionProblem(choice, argv, "a value"));
    }
  }
  if (optind < argc) {
    if (*argv[optind] == '\0') return BadCommandLine("the font's name is empty");
    options.fontFile = argv[optind++];
  }
  if (optind < argc) return BadCommandLine(std::string("unexpected argument '") + argv[optind] + "'");
  return ParseResult::Run;
}

// The text drawn on paper with the margin, every font pixel scale x scale
// times: 8-bit grey, one byte per picture pixel.
std::vector<std::uint8_t> PaintPicture(const InkRaster& raster, int scale, int* width, int* height) {
  *width = (raster.width + 2 * PreviewMargin) * scale;
  *height = (raster.height + 2 * PreviewMargin) * scale;
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(*width) * *height, PaperGrey);
  for (int y = 0; y < raster.height; ++y) {
    for (int x = 0; x < raster.width; ++x) {
      if (!raster.At(x, y)) continue;
      for (int dy = 0; dy < scale; ++dy) {
        std::size_t rowStart = static_cast<std::size_t>((y + PreviewMargin) * scale + dy) * *width;
        for (int dx = 0; dx < scale; ++dx) grey[rowStart + (x + PreviewMargin) * scale + dx] = InkGrey;
      }
    }
  }
  return grey;
}

// libpng reports an error by a long jump back into the call that set it up;
// only the plain values below lie between the two.
struct PngWriteState {
  std::vector<std::uint8_t>* png;
  char message[128];
};

// libpng hands its callbacks their state only through its own functions;
// they run once the library is loaded, so its table is there.
const PngFunctions& LoadedPng() {
  return *LoadPng();
}

void PngError(png_structp writer, png_const_charp message) {
  const PngFunctions& libpng = LoadedPng();
  auto* state = static_cast<PngWriteState*>(libpng.png_get_error_ptr(writer));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  libpng.png_longjmp(writer, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void AppendPngBytes(png_structp writer, png_bytep bytes, png_size_t length) {
  const PngFunctions& libpng = LoadedPng();
  auto* state = static_cast<PngWriteState*>(libpng.png_get_io_ptr(writer));
  try {
    state->png->insert(state->png->end(), bytes, bytes + length);
  } catch (const std::bad_alloc&) {
    libpng.png_error(writer, "out of memory");
  }
}

void FlushNothing(png_structp) {}

// The picture is black text on white, each font pixel repeated: a row is
// mostly the row above it, and what differs comes in runs. So every row is
// stored as its difference from the row above (mostly zeros), and the
// compressor looks for runs only. That keeps the file about as small as
// trying every filter on every row and searching for any repeated string,
// for a fraction of the time, which preview spends almost all in here.
bool WritePngRows(const PngFunctions& libpng, png_structp writer, png_infop info, const std::uint8_t* grey,
                  int width, int height) {
  // What png_jmpbuf(writer) stands for.
  if (setjmp(*libpng.png_set_longjmp_fn(writer, std::longjmp, sizeof(std::jmp_buf)))) return false;
  libpng.png_set_IHDR(writer, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                      PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                      PNG_FILTER_TYPE_BASE);
  libpng.png_set_sRGB(writer, info, PNG_sRGB_INTENT_PERCEPTUAL);
  libpng.png_set_filter(writer, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  libpng.png_set_compression_strategy(writer, Z_RLE);
  libpng.png_write_info(writer, info);
  for (int y = 0; y < height; ++y) libpng.png_write_row(writer, grey + static_cast<std::size_t>(y) * width);
  libpng.png_write_end(writer, nullptr);
  return true;
}

// The picture as a PNG file's bytes, compressed once into a buffer that grows
// as libpng hands it bytes. Throws CFileException when libpng gives up.
std::vector<std::uint8_t> EncodePng(const std::vector<std::uint8_t>& grey, int width, int height) {
  std::string whyNotLoaded;
  const PngFunctions* libpng = LoadPng(&whyNotLoaded);
  if (!libpng) {
    throw CFileException(CFileException::What::output,
                         "the picture cannot be encoded: libpng cannot be loaded (" + whyNotLoaded + ")");
  }
  std::vector<std::uint8_t> bytes;
  PngWriteState state{&bytes, "out of memory"};
  png_structp writer = libpng->png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
  png_infop info = writer ? libpng->png_create_info_struct(writer) : nullptr;
  bool written = false;
  if (info) {
    libpng->png_set_write_fn(writer, &state, AppendPngBytes, FlushNothing);
    written = WritePngRows(*libpng, writer, info, grey.data(), width, height);
  }
  libpng->png_destroy_write_struct(&writer, &info);
  if (!written) {
    throw CFileException(CFileException::What::output,
                         std::string("the picture cannot be encoded: ") + state.message);
  }
  return bytes;
}

// Why `utf8` cannot be drawn, the system's converter having stopped at byte
// `stoppedAt`: the first character that Shift_JIS X0213 does not hold, or the
// first byte that is not UTF-8.
std::string TextProblem(const std::string& utf8, std::size_t stoppedAt) {
  const std::string_view rest = std::string_view(utf8).substr(stoppedAt);
  const std::size_t length = AfxUtf8CharacterLength(rest);
  std::string codePoint;
  if (length == 0 || !CIconv("UTF-32BE", "UTF-8").Convert(rest.substr(0, length), &codePoint)) {
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02x", rest.empty() ? 0u : static_cast<unsigned char>(rest[0]));
    return "the text given by --text is not valid UTF-8 (byte " + std::to_string(stoppedAt + 1) + " is " +
           byte + ")";
  }
  std::size_t characterNumber = 1;
  for (std::size_t at = 0; at < stoppedAt;
       at += std::max<std::size_t>(1, AfxUtf8CharacterLength(std::string_view(utf8).substr(at))))
    ++characterNumber;
  unsigned value = 0;
  for (unsigned char byte : codePoint) value = value << 8 | byte;
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", value);
  return "the text given by --text has a character that Shift_JIS X0213 cannot hold: " +
         AfxDisplayFileName(rest.substr(0, length)) + " (" + code + ", character " +
         std::to_string(characterNumber) + ")";
}

// `utf8` as the Shift_JIS X0213 text to draw. Throws CFileException when it
// cannot be drawn, naming the first character that Shift_JIS X0213 does not
// hold, or the first byte that is not UTF-8.
std::string SjisTextOf(const std::string& utf8) {
  std::string sjis;
  std::size_t stoppedAt = 0;
  if (CIconv("SHIFT_JISX0213", "UTF-8").Convert(utf8, &sjis, &stoppedAt)) return sjis;
  throw CFileException(CFileException::What::input, TextProblem(utf8, stoppedAt));
}

constexpr char StandardOutputName[] = "-";

// Draws the picture and writes it; throws CFileException for whatever
// keeps it from being done.
void Preview(const PreviewOptions& options) {
  if (IsSameFile(options.pictureFile, options.fontFile)) {
    CFileException failure(CFileException::What::request, "the picture %1 is the same file as the font %2",
                           options.pictureFile);
    failure.m_strOtherFileName = options.fontFile;
    throw failure;
  }

  const std::string sjisText = options.hasText ? SjisTextOf(options.utf8Text) : std::string(SampleText);

  CSjisTextRenderer renderer;
  CFileException failure;
  if (!renderer.Open(options.fontFile, CSjisTextRenderer::OwnSize, &failure)) {
    failure.m_strPrompt = "the font cannot be used";
    throw failure;
  }
  InkRaster raster = options.vertical ? renderer.RenderVertical(sjisText) : renderer.Render(sjisText);
  // Blank paper alone does not tell a font without ink (one converted from
  // inputs that could not be read) from a text without it.
  if (std::find(raster.pixels.begin(), raster.pixels.end(), 1) == raster.pixels.end() &&
      !renderer.HasInkedGlyph()) {
    std::fprintf(stderr, "pellorin-cli: %s\n",
                 AfxMessageLine(AfxMessage("warning: the font has no glyph with ink: the picture is blank",
                                           options.fontFile, ""))
                     .c_str());
  }

  if ((raster.width + 2L * PreviewMargin) * options.scale > MaxPictureSide ||
      (raster.height + 2L * PreviewMargin) * options.scale > MaxPictureSide) {
    throw CFileException(CFileException::What::input, "the text is too large for one picture");
  }
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> grey = PaintPicture(raster, options.scale, &width, &height);
  const std::vector<std::uint8_t> png = EncodePng(grey, width, height);

  if (options.pictureFile == StandardOutputName) {
    if (int osError = WriteAll(STDOUT_FILENO, png.data(), png.size())) {
      throw CFileException(CFileException::What::output, "the picture cannot be written", "standard output",
                           osError);
    }
    return;
  }
  CReplacingFile picture(options.pictureFile);
  if (!picture.Open(&failure)) {
    failure.m_strPrompt = "the picture cannot be created";
    throw failure;
  }
  try {
    picture.Write(png.data(), static_cast<unsigned>(png.size()));
    picture.Commit();
  } catch (CFileException& error) {
    error.m_what = CFileException::What::output;
    error.m_strFileName = options.pictureFile;
    error.m_strPrompt = "the picture cannot be written";
    throw;
  }
  // A picture on standard output, however named, keeps the status out of it.
  std::FILE* const status = IsStandardOutput(options.pictureFile) ? stderr : stdout;
  std::fprintf(status, "wrote %s (%d x %d pixels)\n", AfxDisplayFileName(options.pictureFile).c_str(), width,
               height);
}

}  // namespace

int RunPreview(int argc, char** argv) {
  PreviewOptions options;
  switch (ParsePreviewOptions(argc, argv, options)) {
    case ParseResult::Help:
      std::fputs(PreviewUsage, stdout);
      std::fputs(PreviewHelp().c_str(), stdout);
      return ExitSuccess;
    case ParseResult::Bad:
      return ExitUsage;
    case ParseResult::Run:
      break;
  }

  try {
    Preview(options);
  } catch (const CFileException& failure) {
    return Fail(failure);
  }
  return ExitSuccess;
}
