#include "FontInstaller.h"

#include <ft2build.h>
#include FT_TRUETYPE_IDS_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/charset/SjisVerticalForms.h"
#include "app/libraries/FreeTypeFunctions.h"
#include "framework/File.h"
#include "framework/PathNames.h"
#include "framework/ReplacingFile.h"
#include "ttf/FontMetrics.h"
#include "ttf/NameTable.h"

extern char** environ;

namespace {

constexpr std::uint32_t NameIdFamily = 1;
constexpr std::uint32_t NameIdUniqueIdentifier = 3;
// The drop-in's own mark, by which --remove knows the file is its.
constexpr char DropInMark[] = "<!-- Written by pellorin-cli install,";

constexpr auto Input = CFileException::What::input;
constexpr auto Output = CFileException::What::output;

// An absolute value is the folder; an unset one defaults under HOME. An empty
// or relative value is refused: the XDG rules say to ignore it, fontconfig
// takes it from the current folder (and its includes from the configuration
// file's folder), so no choice would put the font where fontconfig looks.
std::string XdgFolder(const XdgBaseFolder& base, const char* home) {
  const char* value = std::getenv(base.variable);
  if (value && value[0] == '/') return value;
  if (value) {
    throw CFileException(
        Output, std::string(base.variable) + " is '%1', not an absolute folder: set it to one, or unset it",
        value);
  }
  if (!home || home[0] == '\0') {
    throw CFileException(Output, "cannot tell where this user's fonts go: HOME is not set");
  }
  return std::string(home) + base.defaultUnderHome;
}

// The font keeps its own file name in the fonts folder.
std::string InstalledFontName(const std::string& fontFile, const UserFontPlaces& places) {
  return AfxPathInFolder(places.fontsFolder, AfxFileNameOfPath(fontFile));
}

// Creates each missing folder of `folder`, new ones readable by the user
// only, as the XDG rules ask.
void MakeFolders(const std::string& folder) {
  // The folders from the outermost in, each written with one slash after
  // the one before.
  std::string prefix = folder.starts_with('/') ? "/" : "";
  for (std::size_t start = folder.find_first_not_of('/'); start != std::string::npos;) {
    const std::size_t end = std::min(folder.find('/', start), folder.size());
    prefix = AfxPathInFolder(prefix, std::string_view(folder).substr(start, end - start));
    start = folder.find_first_not_of('/', end);

    struct stat status {};
    if (::stat(prefix.c_str(), &status) == 0) {
      if (!S_ISDIR(status.st_mode)) {
        throw CFileException(Output, "cannot create %1", folder, prefix + " is not a folder");
      }
      continue;
    }
    int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      if (::mkdir(prefix.c_str(), 0777) == 0) {
        if (::chmod(prefix.c_str(), S_IRWXU) == 0) continue;
        error = errno;
      } else {
        error = errno;
        // Made by someone else meanwhile: as good as made here.
        if (error == EEXIST && ::stat(prefix.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
      }
    }
    throw CFileException(Output, "cannot create %1", prefix, error);
  }
}

// A failure of the file layer after the open says no more than the file and
// the system's reason: "FILE: REASON".
std::vector<std::uint8_t> ReadWhole(const std::string& path) {
  CFile file;
  CFileException failure;
  if (!file.Open(path, CFile::modeRead, &failure)) {
    failure.m_strPrompt = "cannot read %1";
    throw failure;
  }
  const std::string bytes = file.ReadToEnd();
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

void WriteReplacing(const std::string& target, const void* bytes, std::size_t size) {
  CReplacingFile output(target);
  CFileException failure;
  if (!output.Open(&failure)) {
    failure.m_strPrompt = "cannot create %1";
    throw failure;
  }
  try {
    for (std::size_t done = 0; done < size;) {
      const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size - done, 1u << 30));
      output.Write(static_cast<const std::uint8_t*>(bytes) + done, piece);
      done += piece;
    }
    output.Commit();
  } catch (const CFileException&) {
    output.Discard();
    throw;
  }
}

std::string SfntName(const FreeTypeFunctions& freeType, FT_Face face, std::uint32_t nameId) {
  const FT_UInt count = freeType.FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt index = 0; index < count; ++index) {
    FT_SfntName name;
    if (freeType.FT_Get_Sfnt_Name(face, index, &name) != 0 || name.name_id != nameId) continue;
    if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN) {
      return std::string(reinterpret_cast<const char*>(name.string), name.string_len);
    }
  }
  return {};
}

// Asks fc-cache to rescan the one folder; why it did not, when it did not.
std::optional<std::string> RefreshFontCache(const std::string& folder) {
  std::string program = "fc-cache";
  std::string force = "-f";
  std::string target = folder;
  char* argv[] = {program.data(), force.data(), target.data(), nullptr};
  pid_t child = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // fc-cache's own chatter would only repeat what the caller reports.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawnError = ::posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawnError != 0) return std::string("cannot run fc-cache: ") + std::strerror(spawnError);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::string("fc-cache: ") + std::strerror(errno);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  return "fc-cache " + folder + " failed";
}

}  // namespace

UserFontPlaces UserFontPlacesFromEnvironment() {
  const char* home = std::getenv("HOME");
  UserFontPlaces places;
  places.fontsFolder = XdgFolder(XdgDataHome, home) + FontsFolderInDataHome;
  places.configFile = XdgFolder(XdgConfigHome, home) + DropInFileInConfigHome;
  return places;
}

FontFileCheck CheckFontFile(const std::string& path) {
  FontFileCheck check;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    const int osError = errno;
    check.problem = CFileException(Input, "cannot read %1", path, osError);
    return check;
  }
  if (S_ISDIR(status.st_mode)) {
    check.problem = CFileException(Input, "cannot read %1", path, "it is a folder");
    return check;
  }
  // A FIFO would hold FreeType's open until someone writes into it, and a
  // device such as /dev/null is no font to copy.
  if (!S_ISREG(status.st_mode)) {
    check.problem = CFileException(Input, "cannot read %1", path, "it is not a regular file");
    return check;
  }
  if (static_cast<std::uintmax_t>(status.st_size) > MaxInstalledFontBytes) {
    check.kind = FontFileKind::NotOurs;
    check.problem = CFileException(
        Input,
        "%1 is not a font made by pellorin (over " + std::to_string(MaxInstalledFontBytes >> 20) + " MiB)",
        path);
    return check;
  }
  if (::access(path.c_str(), R_OK) != 0) {
    const int osError = errno;
    check.problem = CFileException(Input, "cannot read %1", path, osError);
    return check;
  }

  // Without FreeType nothing can tell whose font it is.
  std::string whyNotLoaded;
  const FreeTypeFunctions* freeType = LoadFreeType(&whyNotLoaded);
  if (!freeType) {
    check.problem =
        CFileException(Input, "cannot read %1", path, "the font engine cannot be loaded: " + whyNotLoaded);
    return check;
  }
  check.kind = FontFileKind::NotOurs;
  check.problem =
      CFileException(Input, "%1 is not a font made by pellorin (a Zelmio-12 bitmap TrueType file)", path);
  FT_Library library = nullptr;
  if (freeType->FT_Init_FreeType(&library) != 0) return check;
  FT_Face face = nullptr;
  if (freeType->FT_New_Face(library, path.c_str(), 0, &face) == 0) {
    // The outline edition is ours too: outlines beside the same strikes.
    // The editions that map Unicode have their vertical forms after the
    // default font's glyphs.
    const bool ourGlyphCount =
        face->num_glyphs == static_cast<FT_Long>(FontGlyphCount) ||
        face->num_glyphs == static_cast<FT_Long>(FontGlyphCount + SjisX0213VerticalFormCount);
    const bool ours =
        FT_IS_SFNT(face) && FT_HAS_FIXED_SIZES(face) && ourGlyphCount &&
        SfntName(*freeType, face, NameIdFamily) == FontNameStrings[NameIdFamily] &&
        SfntName(*freeType, face, NameIdUniqueIdentifier) == FontNameStrings[NameIdUniqueIdentifier];
    if (ours) {
      check.kind = FontFileKind::Ours;
      check.problem = CFileException();
      for (int map = 0; map < face->num_charmaps; ++map) {
        if (face->charmaps[map]->encoding == FT_ENCODING_UNICODE) check.hasUnicodeMap = true;
      }
    }
    freeType->FT_Done_Face(face);
  }
  freeType->FT_Done_FreeType(library);
  return check;
}

std::string FontConfigDropIn() {
  return std::string(
             "<?xml version=\"1.0\"?>\n"
             "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n") +
         DropInMark +
         " which takes it away again when asked to remove the font. -->\n"
         "<!-- Zelmio-12 has bitmaps only; this lets fontconfig offer it all the same. -->\n"
         "<fontconfig>\n"
         "  <selectfont>\n"
         "    <acceptfont>\n"
         "      <pattern>\n"
         "        <patelt name=\"family\"><string>" +
         FontNameStrings[NameIdFamily] +
         "</string></patelt>\n"
         "      </pattern>\n"
         "    </acceptfont>\n"
         "  </selectfont>\n"
         "</fontconfig>\n";
}

InstallOutcome InstallFontForUser(const std::string& fontFile, const UserFontPlaces& places, bool force) {
  const FontFileCheck check = CheckFontFile(fontFile);
  if (check.kind != FontFileKind::Ours) throw check.problem;
  const std::vector<std::uint8_t> font = ReadWhole(fontFile);

  InstallOutcome outcome;
  outcome.hasUnicodeMap = check.hasUnicodeMap;
  outcome.installedFont = InstalledFontName(fontFile, places);
  // A file of that name that install did not put there is someone else's, as
  // --remove sees it too.
  struct stat status {};
  if (!force && ::lstat(outcome.installedFont.c_str(), &status) == 0) {
    const FontFileCheck there = CheckFontFile(outcome.installedFont);
    if (there.kind != FontFileKind::Ours) {
      throw CFileException(Input, "not replacing %1", outcome.installedFont,
                           there.problem.GetErrorMessage() + "; --force replaces it");
    }
  }
  outcome.configFile = places.configFile;
  const std::string dropIn = FontConfigDropIn();
  const std::string configFolder = AfxFolderOfPath(places.configFile);
  MakeFolders(places.fontsFolder);
  WriteReplacing(outcome.installedFont, font.data(), font.size());
  MakeFolders(configFolder);
  WriteReplacing(places.configFile, dropIn.data(), dropIn.size());
  outcome.cacheProblem = RefreshFontCache(places.fontsFolder);
  return outcome;
}

InstallOutcome RemoveFontForUser(const std::string& fontFile, const UserFontPlaces& places) {
  InstallOutcome outcome;
  outcome.installedFont = InstalledFontName(fontFile, places);
  outcome.configFile = places.configFile;

  const FontFileCheck check = CheckFontFile(outcome.installedFont);
  const bool fontThere = ::access(outcome.installedFont.c_str(), F_OK) == 0;
  if (fontThere && check.kind != FontFileKind::Ours) {
    throw CFileException(Input, "not removing %1", outcome.installedFont, check.problem.GetErrorMessage());
  }
  const bool dropInThere = ::access(places.configFile.c_str(), F_OK) == 0;
  if (dropInThere) {
    const std::vector<std::uint8_t> dropIn = ReadWhole(places.configFile);
    const std::string text(dropIn.begin(), dropIn.end());
    if (text.find(DropInMark) == std::string::npos)
      throw CFileException(Input, "not removing %1", places.configFile,
                           "it is not the file that install writes");
  }
  if (check.kind == FontFileKind::Ours) {
    CFile::Remove(outcome.installedFont);
    outcome.somethingRemoved = true;
  }
  if (dropInThere) {
    CFile::Remove(places.configFile);
    outcome.somethingRemoved = true;
  }
  if (outcome.somethingRemoved && ::access(places.fontsFolder.c_str(), F_OK) == 0) {
    outcome.cacheProblem = RefreshFontCache(places.fontsFolder);
  }
  return outcome;
}
