#include "UnicodeBitmapFont.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/libraries/FreeTypeFunctions.h"
#include "app/libraries/ZlibFunctions.h"
#include "framework/File.h"
#include "ttf/FontSize.h"

namespace {

constexpr std::size_t ReadChunkBytes = 64 * 1024;
// The most room zlib is given at once: a font's whole text, in one call.
constexpr std::size_t MaxUnpackPieceBytes = std::size_t{16} << 20;
constexpr char ReadFailed[] = "the font cannot be read";

// Whatever split refuses is an input it cannot use.
[[noreturn]] void RefuseSource(const std::string& name, const std::string& what) {
  throw CFileException(CFileException::What::input, what, name);
}

[[noreturn]] void TooLarge(const std::string& name, std::size_t maxBytes) {
  RefuseSource(name, "too large for a font (over " + std::to_string(maxBytes >> 20) + " MiB)");
}

// A text the font itself or a library gives, such as its registry, as part
// of a failure's text, which is a format: its percent signs stay percent signs.
std::string Verbatim(std::string_view text) {
  std::string kept;
  for (char c : text) kept += c == '%' ? std::string("%%") : std::string(1, c);
  return kept;
}

// FreeType's own words for its error codes, from its error list; the
// library keeps them only when built with FT_CONFIG_OPTION_ERROR_STRINGS.
struct FreeTypeErrorText {
  int code;
  const char* text;
};
#undef FTERRORS_H_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST
#define FT_ERROR_END_LIST {0, nullptr},
const FreeTypeErrorText FreeTypeErrorTexts[] = {
#include FT_ERRORS_H
};

std::string FreeTypeErrorMessage(FT_Error error) {
  for (const FreeTypeErrorText& known : FreeTypeErrorTexts) {
    if (known.text && known.code == error) return known.text;
  }
  char code[16];
  std::snprintf(code, sizeof code, "error 0x%02X", static_cast<unsigned>(error));
  return code;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

std::string CodePointName(char32_t unicode) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(unicode));
  return name;
}

// The three ways an X11 font comes compressed, told by the first bytes as
// FreeType's PCF driver tells them (which would otherwise unpack them on its
// own, without a bound).
enum class Packing { None, Gzip, Compress, Bzip2 };

Packing PackingOf(std::string_view bytes) {
  if (bytes.size() < 4) return Packing::None;
  if (bytes.starts_with("\x1F\x8B")) return Packing::Gzip;
  if (bytes.starts_with("\x1F\x9D")) return Packing::Compress;
  if (bytes.starts_with("BZh")) return Packing::Bzip2;
  return Packing::None;
}

// The library's functions, or a refusal that names it and says why it is not there.
const FreeTypeFunctions& FreeTypeFor(const std::string& name) {
  std::string why;
  const FreeTypeFunctions* functions = LoadFreeType(&why);
  if (!functions) RefuseSource(name, "FreeType cannot be loaded (" + Verbatim(why) + ")");
  return *functions;
}

const ZlibFunctions& ZlibFor(const std::string& name) {
  std::string why;
  const ZlibFunctions* functions = LoadZlib(&why);
  if (!functions) RefuseSource(name, "zlib cannot be loaded (" + Verbatim(why) + ")");
  return *functions;
}

// gzip through zlib: one member, as gzip files of fonts are.
std::string Gunzipped(const std::string& name, std::string_view bytes, std::size_t maxBytes) {
  const ZlibFunctions& zlib = ZlibFor(name);
  z_stream stream{};
  if (zlib.inflateInit2_(&stream, 16 + MAX_WBITS, ZLIB_VERSION, static_cast<int>(sizeof stream)) != Z_OK)
    RefuseSource(name, "zlib cannot start");
  struct StreamEnd {
    const ZlibFunctions& zlib;
    z_stream* stream;
    ~StreamEnd() { zlib.inflateEnd(stream); }
  } end{zlib, &stream};

  // zlib writes straight into the text, with no buffer between them: all
  // input at once and room for all output let it keep no window of its own.
  // The gzip trailer ends with the unpacked size modulo 2^32: a hint only,
  // held to what deflate can reach from these bytes (about 1032 to 1) and
  // to one byte past the bound, which tells a longer text.
  const auto* last = reinterpret_cast<const unsigned char*>(bytes.data() + bytes.size());
  const std::size_t sizeHint = std::size_t{last[-1]} << 24 | std::size_t{last[-2]} << 16 |
                               std::size_t{last[-3]} << 8 | std::size_t{last[-4]};
  std::string text;
  text.reserve(std::min({sizeHint, bytes.size() * 1032, maxBytes + 1}));
  std::size_t used = 0;
  for (;;) {
    if (stream.avail_in == 0 && !bytes.empty()) {
      const std::size_t piece = std::min<std::size_t>(bytes.size(), UINT_MAX);
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
      stream.avail_in = static_cast<uInt>(piece);
      bytes.remove_prefix(piece);
    }
    if (used == text.size()) {
      // The room the hint gave, in pieces, so that a wrong hint costs no
      // more than the bytes that come; past it, the text grows as a string
      // does.
      const std::size_t grown = text.capacity() > used ? text.capacity() : 2 * used;
      text.resize(std::min({grown, used + MaxUnpackPieceBytes, maxBytes + 1}));
    }
    const std::size_t room = std::min<std::size_t>(text.size() - used, UINT_MAX);
    stream.next_out = reinterpret_cast<Bytef*>(text.data() + used);
    stream.avail_out = static_cast<uInt>(room);
    const int status = zlib.inflate(&stream, Z_FINISH);
    used += room - stream.avail_out;
    if (used > maxBytes) TooLarge(name, maxBytes);
    if (status == Z_STREAM_END) {
      text.resize(used);
      return text;
    }
    if (status == Z_OK) continue;
    // Short of room, or of input that is still to come; with room left and
    // no input to come, the stream ends too soon.
    if (status == Z_BUF_ERROR && (stream.avail_out == 0 || !bytes.empty())) continue;
    if (status == Z_BUF_ERROR) RefuseSource(name, "a gzip file that ends too soon");
    RefuseSource(
        name, "a broken gzip file (zlib: " + Verbatim(stream.msg ? stream.msg : zlib.zError(status)) + ")");
  }
}

// FreeType's streams allocate through the source stream's memory object;
// these are the C library's, as FreeType's own default is.
void* AllocateBlock(FT_Memory, long size) {
  return std::malloc(static_cast<std::size_t>(size));
}
void FreeBlock(FT_Memory, void* block) {
  std::free(block);
}
void* ReallocateBlock(FT_Memory, long, long newSize, void* block) {
  return std::realloc(block, static_cast<std::size_t>(newSize));
}

// Closes a FreeType stream however the unpacking ends.
struct StreamCloser {
  FT_Stream stream;
  ~StreamCloser() {
    if (stream->close) stream->close(stream);
  }
};

// compress's .Z and bzip2 through FreeType's own streams (zlib knows
// neither), read in order and never past one byte beyond the bound.
std::string UnpackedThroughFreeType(const std::string& name, std::string_view bytes, const char* format,
                                    FT_Error (*openStream)(FT_Stream, FT_Stream), std::size_t maxBytes) {
  FT_MemoryRec_ memory{nullptr, AllocateBlock, FreeBlock, ReallocateBlock};
  FT_StreamRec source{};
  source.base = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
  source.size = bytes.size();
  source.memory = &memory;
  FT_StreamRec unpacked{};
  if (FT_Error error = openStream(&unpacked, &source)) {
    RefuseSource(name, std::string("a ") + format + " file FreeType cannot unpack (FreeType: " +
                           Verbatim(FreeTypeErrorMessage(error)) + ")");
  }
  StreamCloser closer{&unpacked};

  std::string text;
  unsigned char chunk[ReadChunkBytes];
  for (;;) {
    const unsigned long wanted = std::min<std::size_t>(sizeof chunk, maxBytes + 1 - text.size());
    unsigned long got = 0;
    if (unpacked.read) {
      got = unpacked.read(&unpacked, text.size(), chunk, wanted);
    } else if (text.size() < unpacked.size) {
      // A stream that holds its whole unpacked text in memory.
      got = std::min<unsigned long>(wanted, unpacked.size - text.size());
      std::copy_n(unpacked.base + text.size(), got, chunk);
    }
    if (got == 0) break;
    text.append(reinterpret_cast<const char*>(chunk), got);
    if (text.size() > maxBytes) TooLarge(name, maxBytes);
  }
  return text;
}

// The value of an integer property; false without one.
bool IntegerProperty(const FreeTypeFunctions& freeType, FT_Face face, const char* name, long* value) {
  BDF_PropertyRec property{};
  if (freeType.FT_Get_BDF_Property(face, name, &property) != 0) return false;
  if (property.type == BDF_PROPERTY_TYPE_INTEGER) {
    *value = property.u.integer;
    return true;
  }
  if (property.type == BDF_PROPERTY_TYPE_CARDINAL) {
    *value = static_cast<long>(property.u.cardinal);
    return true;
  }
  return false;
}

std::string AtomProperty(const FreeTypeFunctions& freeType, FT_Face face, const char* name) {
  BDF_PropertyRec property{};
  if (freeType.FT_Get_BDF_Property(face, name, &property) != 0 || property.type != BDF_PROPERTY_TYPE_ATOM ||
      !property.u.atom) {
    return std::string();
  }
  return property.u.atom;
}

// FreeType keeps a BDF file's FONT line to itself (a PCF file carries the
// name as its FONT property), so the header is looked at for that one line:
// the name then reads the same from a BDF file and from its PCF twin.
std::string BdfFontLine(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    if (line.starts_with("STARTPROPERTIES") || line.starts_with("CHARS") || line.starts_with("STARTCHAR"))
      break;
    if (line.size() > 5 && line.starts_with("FONT") && (line[4] == ' ' || line[4] == '\t')) {
      line.remove_prefix(5);
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
        line.remove_suffix(1);
      }
      return std::string(line);
    }
  }
  return std::string();
}

}  // namespace

// FreeType's allocator for one source font: the C library's, each block
// led by its size so that a free gives back what it took, and refused once
// the blocks would pass the limit. FreeType then fails with Out_Of_Memory,
// and `exhausted` tells that failure from a real shortage.
struct FreeTypeBudget {
  explicit FreeTypeBudget(std::size_t limitBytes) : limit(limitBytes) {
    memory.user = this;
    memory.alloc = Allocate;
    memory.free = Free;
    memory.realloc = Reallocate;
  }

  FT_MemoryRec_ memory{};
  std::size_t limit;
  std::size_t used = 0;
  bool exhausted = false;

 private:
  static constexpr std::size_t HeaderBytes = alignof(std::max_align_t);

  static FreeTypeBudget& Of(FT_Memory memory) { return *static_cast<FreeTypeBudget*>(memory->user); }
  static std::size_t& SizeOf(void* block) {
    return *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - HeaderBytes);
  }

  bool Reserve(std::size_t bytes) {
    if (bytes > limit - used) {
      exhausted = true;
      return false;
    }
    used += bytes;
    return true;
  }

  static void* Allocate(FT_Memory memory, long size) {
    FreeTypeBudget& budget = Of(memory);
    const auto bytes = static_cast<std::size_t>(size);
    if (!budget.Reserve(bytes)) return nullptr;
    char* start = static_cast<char*>(std::malloc(HeaderBytes + bytes));
    if (!start) {
      budget.used -= bytes;
      return nullptr;
    }
    void* block = start + HeaderBytes;
    SizeOf(block) = bytes;
    return block;
  }

  static void Free(FT_Memory memory, void* block) {
    if (!block) return;
    Of(memory).used -= SizeOf(block);
    std::free(static_cast<char*>(block) - HeaderBytes);
  }

  static void* Reallocate(FT_Memory memory, long, long newSize, void* block) {
    if (!block) return Allocate(memory, newSize);
    FreeTypeBudget& budget = Of(memory);
    const std::size_t oldBytes = SizeOf(block);
    const auto newBytes = static_cast<std::size_t>(newSize);
    if (newBytes > oldBytes && !budget.Reserve(newBytes - oldBytes)) return nullptr;
    char* start =
        static_cast<char*>(std::realloc(static_cast<char*>(block) - HeaderBytes, HeaderBytes + newBytes));
    if (!start) {
      if (newBytes > oldBytes) budget.used -= newBytes - oldBytes;
      return nullptr;
    }
    if (newBytes < oldBytes) budget.used -= oldBytes - newBytes;
    void* moved = start + HeaderBytes;
    SizeOf(moved) = newBytes;
    return moved;
  }
};

std::string ReadSourceFontFile(const std::string& fileName) {
  CFile file;
  CFileException failure;
  if (!file.Open(fileName, CFile::modeRead | CFile::shareDenyWrite, &failure)) {
    failure.m_strPrompt = ReadFailed;
    throw failure;
  }
  std::string bytes;
  try {
    bytes = file.ReadToEnd(MaxSourceFontBytes + 1);
  } catch (CFileException& error) {
    error.m_strPrompt = ReadFailed;
    throw;
  }
  if (bytes.size() > MaxSourceFontBytes) TooLarge(fileName, MaxSourceFontBytes);
  // A source that is no regular file (a pipe) was read in growing pieces,
  // into a buffer of up to twice its size, which is held while the font is
  // unpacked beside it; a file's buffer has its size.
  if (bytes.capacity() - bytes.size() > ReadChunkBytes) bytes.shrink_to_fit();
  return bytes;
}

std::string UnpackedSourceFont(const std::string& name, std::string bytes, std::size_t maxBytes) {
  std::string text;
  switch (PackingOf(bytes)) {
    case Packing::None:
      return bytes;
    case Packing::Gzip:
      text = Gunzipped(name, bytes, maxBytes);
      break;
    case Packing::Compress:
      text = UnpackedThroughFreeType(name, bytes, "compress (.Z)", FreeTypeFor(name).FT_Stream_OpenLZW,
                                     maxBytes);
      break;
    case Packing::Bzip2:
      text = UnpackedThroughFreeType(name, bytes, "bzip2", FreeTypeFor(name).FT_Stream_OpenBzip2, maxBytes);
      break;
  }
  // FreeType's drivers would unpack the inner file too, without a bound and
  // seeking back through it for minutes.
  if (PackingOf(text) != Packing::None) {
    RefuseSource(name, "a compressed file inside a compressed file; split unpacks one layer");
  }
  return text;
}

CUnicodeBitmapFont::CUnicodeBitmapFont(std::string name, std::string bytes, std::size_t maxFreeTypeBytes)
    : m_name(std::move(name)),
      m_bytes(std::move(bytes)),
      m_budget(std::make_unique<FreeTypeBudget>(maxFreeTypeBytes)),
      m_freeType(FreeTypeFor(m_name)) {
  if (m_freeType.FT_New_Library(&m_budget->memory, &m_library) != 0) {
    m_library = nullptr;
    RefuseSource(m_name, "FreeType cannot start");
  }
  m_freeType.FT_Add_Default_Modules(m_library);
  try {
    OpenFace();
    CheckUnicode();
    CheckPixelSize();
    ReadNamesAndAscent();
  } catch (...) {
    if (m_face) m_freeType.FT_Done_Face(m_face);
    m_freeType.FT_Done_Library(m_library);
    throw;
  }
}

CUnicodeBitmapFont::~CUnicodeBitmapFont() {
  if (m_face) m_freeType.FT_Done_Face(m_face);
  m_freeType.FT_Done_Library(m_library);
}

void CUnicodeBitmapFont::Refuse(const std::string& what) const {
  RefuseSource(m_name, what);
}

// `what` failed with FreeType's `error`: said as the budget when that is
// what ran out.
void CUnicodeBitmapFont::RefuseFreeTypeFailure(const std::string& what, int error) const {
  if (error == FT_Err_Out_Of_Memory && m_budget->exhausted) {
    Refuse(what + " (FreeType would need more than " + std::to_string(m_budget->limit >> 20) +
           " MiB for it: glyph boxes far larger than 12 pixels?)");
  }
  Refuse(what + " (FreeType: " + FreeTypeErrorMessage(error) + ")");
}

void CUnicodeBitmapFont::OpenFace() {
  // Only the two drivers for X11 bitmap fonts see the bytes: an outline
  // font or anything else is not a source split can take.
  FT_Error error = FT_Err_Unknown_File_Format;
  for (const char* driver : {"pcf", "bdf"}) {
    FT_Module module = m_freeType.FT_Get_Module(m_library, driver);
    if (!module) continue;
    FT_Open_Args arguments{};
    arguments.flags = FT_OPEN_MEMORY | FT_OPEN_DRIVER;
    arguments.memory_base = reinterpret_cast<const FT_Byte*>(m_bytes.data());
    arguments.memory_size = static_cast<FT_Long>(m_bytes.size());
    arguments.driver = module;
    FT_Error opened = m_freeType.FT_Open_Face(m_library, &arguments, 0, &m_face);
    if (opened == 0) return;
    m_face = nullptr;
    // A driver that knew the format says more than one that did not.
    if (error == FT_Err_Unknown_File_Format) error = opened;
  }
  if (error == FT_Err_Unknown_File_Format) Refuse("not a BDF or PCF font");
  RefuseFreeTypeFailure("a broken BDF or PCF font", error);
}

void CUnicodeBitmapFont::CheckUnicode() const {
  const char* encoding = nullptr;
  const char* charsetRegistry = nullptr;
  std::string registry;
  if (m_freeType.FT_Get_BDF_Charset_ID(m_face, &encoding, &charsetRegistry) == 0 && charsetRegistry) {
    registry = charsetRegistry;
  } else {
    // FreeType's BDF driver gives the pair only when CHARSET_ENCODING is
    // there too; the registry alone says as much about the codes.
    registry = AtomProperty(m_freeType, m_face, "CHARSET_REGISTRY");
  }
  const std::string needed = "split needs a Unicode font (CHARSET_REGISTRY ISO10646)";
  if (registry.empty()) Refuse("font without CHARSET_REGISTRY; " + needed);
  if (!SameLetters(registry, "ISO10646")) Refuse(Verbatim(registry) + " font; " + needed);
  // Without CHARSET_ENCODING the driver's one character map is not marked
  // as Unicode, but its codes are the file's ENCODING values, which the
  // registry makes Unicode code points.
  if (m_freeType.FT_Select_Charmap(m_face, FT_ENCODING_UNICODE) != 0 &&
      (m_face->num_charmaps < 1 || m_freeType.FT_Set_Charmap(m_face, m_face->charmaps[0]) != 0)) {
    Refuse("no character map; " + needed);
  }
}

void CUnicodeBitmapFont::CheckPixelSize() {
  if (m_face->num_fixed_sizes < 1) Refuse("no bitmap strike");
  long pixels = 0;
  if (!IntegerProperty(m_freeType, m_face, "PIXEL_SIZE", &pixels)) pixels = m_face->available_sizes[0].height;
  if (!IsFontPixelSize(pixels)) {
    Refuse(std::to_string(pixels) + "-pixel font; split needs an even number of pixels from " +
           std::to_string(MinFontPixels) + " to " + std::to_string(MaxFontPixels));
  }
  m_pixelSize = static_cast<int>(pixels);
  if (m_freeType.FT_Select_Size(m_face, 0) != 0) Refuse("FreeType cannot select its strike");
}

void CUnicodeBitmapFont::ReadNamesAndAscent() {
  m_fontName = AtomProperty(m_freeType, m_face, "FONT");
  const char* format = m_freeType.FT_Get_Font_Format(m_face);
  if (m_fontName.empty() && format && std::string_view(format) == "BDF") m_fontName = BdfFontLine(m_bytes);
  m_familyName = AtomProperty(m_freeType, m_face, "FAMILY_NAME");
  long ascent = 0;
  if (!IntegerProperty(m_freeType, m_face, "FONT_ASCENT", &ascent))
    ascent = m_face->size->metrics.ascender >> 6;
  m_ascent = static_cast<int>(ascent);
}

bool CUnicodeBitmapFont::HasGlyph(char32_t unicode) const {
  return m_freeType.FT_Get_Char_Index(m_face, unicode) != 0;
}

bool CUnicodeBitmapFont::LoadGlyph(char32_t unicode, SourceGlyphImage* image) {
  FT_UInt index = m_freeType.FT_Get_Char_Index(m_face, unicode);
  if (index == 0) return false;
  FT_Error error = m_freeType.FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT);
  if (error != 0) {
    RefuseFreeTypeFailure("the glyph of " + CodePointName(unicode) + " cannot be loaded", error);
  }
  const FT_GlyphSlot slot = m_face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.width != 0 && bitmap.rows != 0 && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
    Refuse("the glyph of " + CodePointName(unicode) +
           " has more than one bit per pixel; split needs a 1-bit font");
  }
  image->advance = static_cast<int>(slot->advance.x >> 6);
  image->left = slot->bitmap_left;
  image->top = slot->bitmap_top;
  // FreeType's BDF driver gives a glyph that has a BBX but no BITMAP its
  // box's size and no pixels at all: a blank glyph.
  const bool hasPixels = bitmap.buffer != nullptr && bitmap.pitch > 0;
  image->width = hasPixels ? bitmap.width : 0;
  image->rows = hasPixels ? bitmap.rows : 0;
  image->pitch = bitmap.pitch;
  image->buffer = bitmap.buffer;
  return true;
}

std::string CUnicodeBitmapFont::TakeBytes() && {
  if (m_face) m_freeType.FT_Done_Face(m_face);
  m_face = nullptr;
  return std::move(m_bytes);
}
