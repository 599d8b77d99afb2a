#include "FontInstaller.h"

#include <ft2build.h>
#include FT_TRUETYPE_IDS_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "FontconfigView.h"
#include "app/charset/SjisVerticalForms.h"
#include "app/libraries/FreeTypeFunctions.h"
#include "framework/File.h"
#include "framework/PathNames.h"
#include "framework/ReplacingFile.h"
#include "ttf/FontMetrics.h"
#include "ttf/FontSize.h"
#include "ttf/NameTable.h"

extern char** environ;

namespace {

constexpr std::uint32_t NameIdFamily = 1;
constexpr std::uint32_t NameIdUniqueIdentifier = 3;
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

// The texts of every font of ours: of each size, then of several sizes.
const std::vector<std::array<std::string, FontNameStringCount>>& OurNameTexts() {
  static const std::vector<std::array<std::string, FontNameStringCount>> texts = [] {
    std::vector<std::array<std::string, FontNameStringCount>> all;
    for (unsigned pixels = MinFontPixels; pixels <= MaxFontPixels; pixels += 2) {
      all.push_back(FontNameTexts(MakeFontSize(pixels)));
    }
    all.push_back(MergedFontNameTexts());
    return all;
  }();
  return texts;
}

// The family and the unique identifier of one font of ours, not one of each.
bool AreOurNames(const std::string& family, const std::string& uniqueIdentifier) {
  return std::any_of(OurNameTexts().begin(), OurNameTexts().end(), [&](const auto& texts) {
    return texts[NameIdFamily] == family && texts[NameIdUniqueIdentifier] == uniqueIdentifier;
  });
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

std::vector<std::string> OurFamilies() {
  std::vector<std::string> families;
  for (const auto& texts : OurNameTexts()) families.push_back(texts[NameIdFamily]);
  return families;
}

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

  check.kind = FontFileKind::NotOurs;
  check.problem = CFileException(
      Input, "%1 is not a font made by pellorin (a Zelmio bitmap TrueType file that convert or merge writes)",
      path);
  // Without FreeType nothing can tell whose font it is.
  std::string whyNotLoaded;
  const FreeTypeFunctions* freeType = LoadFreeType(&whyNotLoaded);
  if (!freeType) {
    check.problem =
        CFileException(Input, "cannot read %1", path, "the font engine cannot be loaded: " + whyNotLoaded);
    return check;
  }
  FT_Library library = nullptr;
  if (freeType->FT_Init_FreeType(&library) != 0) return check;
  FT_Face face = nullptr;
  if (freeType->FT_New_Face(library, path.c_str(), 0, &face) == 0) {
    // The outline edition is ours too: outlines beside the same strikes.
    // The editions that map Unicode have their vertical forms after the
    // default font's glyphs; every size has the same glyphs, and a font of
    // several sizes those of its first.
    const bool ourGlyphCount =
        face->num_glyphs == static_cast<FT_Long>(FontGlyphCount) ||
        face->num_glyphs == static_cast<FT_Long>(FontGlyphCount + SjisX0213VerticalFormCount);
    const std::string family = SfntName(*freeType, face, NameIdFamily);
    const bool ours = FT_IS_SFNT(face) && FT_HAS_FIXED_SIZES(face) && ourGlyphCount &&
                      AreOurNames(family, SfntName(*freeType, face, NameIdUniqueIdentifier));
    if (ours) {
      check.kind = FontFileKind::Ours;
      check.family = family;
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
  std::string patterns;
  for (const std::string& family : OurFamilies()) {
    patterns +=
        "      <pattern>\n"
        "        <patelt name=\"family\"><string>" +
        family +
        "</string></patelt>\n"
        "      </pattern>\n";
  }
  return std::string(
             "<?xml version=\"1.0\"?>\n"
             "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n") +
         "<!-- Written by pellorin-cli install, which takes it away again when asked to remove the last of "
         "these fonts. -->\n"
         "<!-- The Zelmio fonts have bitmaps only; this lets fontconfig offer them all the same. -->\n"
         "<fontconfig>\n"
         "  <selectfont>\n"
         "    <acceptfont>\n" +
         patterns +
         "    </acceptfont>\n"
         "  </selectfont>\n"
         "</fontconfig>\n";
}

namespace {

enum class DropInState { Absent, Ours, NotOurs };

// The drop-in that install wrote when it took the 12-dot font alone, which
// is install's too: an upgrade replaces it, --remove takes it away.
constexpr char TwelveDotDropIn[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
    "<!-- Written by pellorin-cli install, which takes it away again when asked to remove the font. -->\n"
    "<!-- Zelmio-12 has bitmaps only; this lets fontconfig offer it all the same. -->\n"
    "<fontconfig>\n"
    "  <selectfont>\n"
    "    <acceptfont>\n"
    "      <pattern>\n"
    "        <patelt name=\"family\"><string>Zelmio-12</string></patelt>\n"
    "      </pattern>\n"
    "    </acceptfont>\n"
    "  </selectfont>\n"
    "</fontconfig>\n";

// Only a regular file that holds exactly a text install writes or wrote is
// install's; anything else at that name is the user's to keep. (A change to
// the text must keep counting the earlier texts as install's.)
DropInState DropInAt(const std::string& path) {
  struct stat status {};
  // A name that cannot be looked at is left for the write to report.
  if (::lstat(path.c_str(), &status) != 0) return DropInState::Absent;
  const std::string texts[] = {FontConfigDropIn(), TwelveDotDropIn};
  const auto size = static_cast<std::uintmax_t>(status.st_size);
  const auto ofTheSize = [size](const std::string& text) { return text.size() == size; };
  if (!S_ISREG(status.st_mode) || std::none_of(std::begin(texts), std::end(texts), ofTheSize)) {
    return DropInState::NotOurs;
  }
  const std::vector<std::uint8_t> bytes = ReadWhole(path);
  const std::string there(bytes.begin(), bytes.end());
  return std::find(std::begin(texts), std::end(texts), there) != std::end(texts) ? DropInState::Ours
                                                                                 : DropInState::NotOurs;
}

// Whether what is at the font's name must go before the new file is
// written: anything but a regular file, so that nothing is ever written
// through a link or into a device or FIFO. Without `force`, a thing there
// that is not a font of ours is refused; a symbolic link always is, even to
// one of our fonts, which would be replaced where the link points.
bool MustClearFontName(const std::string& installedFont, bool force) {
  struct stat status {};
  if (::lstat(installedFont.c_str(), &status) != 0) return false;
  if (!force) {
    if (S_ISLNK(status.st_mode)) {
      throw CFileException(Input, "not replacing %1", installedFont,
                           "it is a symbolic link, which install never writes through; --force replaces "
                           "the link itself");
    }
    // A file of that name that install did not put there is someone else's,
    // as --remove sees it too.
    const FontFileCheck there = CheckFontFile(installedFont);
    if (there.kind != FontFileKind::Ours) {
      throw CFileException(Input, "not replacing %1", installedFont,
                           there.problem.GetErrorMessage() + "; --force replaces it");
    }
  }
  return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

bool AnyIsSameFile(const std::vector<std::string>& names, const std::string& wanted) {
  for (const std::string& name : names) {
    if (IsSameFile(name, wanted)) return true;
  }
  return false;
}

// fontconfig names folders as its configuration spells them.
bool AnyIsSameFolder(const std::vector<std::string>& names, const std::string& wanted) {
  struct stat folder {};
  if (::stat(wanted.c_str(), &folder) != 0) return false;
  for (const std::string& name : names) {
    struct stat status {};
    if (::stat(name.c_str(), &status) == 0 && status.st_dev == folder.st_dev &&
        status.st_ino == folder.st_ino) {
      return true;
    }
  }
  return false;
}

// The copy is done only when fontconfig, asked as the user's programs ask
// it, offers the face: a file can be in place and still be nothing to them.
void ConfirmFontconfigOffersIt(const InstallOutcome& outcome, const std::string& family,
                               const UserFontPlaces& places) {
  const FontconfigView view = AskFontconfig({family});
  if (AnyIsSameFile(view.familyFiles, outcome.installedFont)) return;
  std::string reason;
  if (!AnyIsSameFolder(view.fontFolders, places.fontsFolder)) {
    reason = "it does not look in " + places.fontsFolder;
  } else if (outcome.dropInKept == DropInKept::NotOurs) {
    reason = places.configFile + ", which install did not write, does not accept it";
  } else if (!AnyIsSameFile(view.configFiles, places.configFile)) {
    reason = "it does not read " + places.configFile;
  } else {
    reason = "a rule of its configuration hides it";
  }
  throw CFileException(Output, "%1 is in place, but fontconfig does not offer it", outcome.installedFont,
                       reason);
}

// The other faces of ours, of any family, that fontconfig offers, and so
// accepts through the drop-in: the files that still exist, each once, in the
// order of their names.
std::vector<std::string> OtherFacesOffered(const std::string& installedFont) {
  std::vector<std::string> others;
  for (const std::string& file : AskFontconfig(OurFamilies()).familyFiles) {
    if (::access(file.c_str(), F_OK) == 0 && !IsSameFile(file, installedFont) &&
        !AnyIsSameFile(others, file)) {
      others.push_back(file);
    }
  }
  std::sort(others.begin(), others.end());
  return others;
}

}  // namespace

InstallOutcome InstallFontForUser(const std::string& fontFile, const UserFontPlaces& places, bool force) {
  const FontFileCheck check = CheckFontFile(fontFile);
  if (check.kind != FontFileKind::Ours) throw check.problem;
  const std::vector<std::uint8_t> font = ReadWhole(fontFile);

  InstallOutcome outcome;
  outcome.hasUnicodeMap = check.hasUnicodeMap;
  outcome.installedFont = InstalledFontName(fontFile, places);
  outcome.configFile = places.configFile;
  const bool clearFontName = MustClearFontName(outcome.installedFont, force);
  const DropInState dropIn = DropInAt(places.configFile);

  MakeFolders(places.fontsFolder);
  if (clearFontName) CFile::Remove(outcome.installedFont);
  WriteReplacing(outcome.installedFont, font.data(), font.size());
  if (dropIn == DropInState::NotOurs) {
    outcome.dropInKept = DropInKept::NotOurs;
  } else {
    const std::string text = FontConfigDropIn();
    MakeFolders(AfxFolderOfPath(places.configFile));
    WriteReplacing(places.configFile, text.data(), text.size());
  }
  outcome.cacheProblem = RefreshFontCache(places.fontsFolder);
  ConfirmFontconfigOffersIt(outcome, check.family, places);
  return outcome;
}

InstallOutcome RemoveFontForUser(const std::string& fontFile, const UserFontPlaces& places) {
  InstallOutcome outcome;
  outcome.installedFont = InstalledFontName(fontFile, places);
  outcome.configFile = places.configFile;

  struct stat status {};
  const bool fontThere = ::lstat(outcome.installedFont.c_str(), &status) == 0;
  if (fontThere && S_ISLNK(status.st_mode)) {
    throw CFileException(Input, "not removing %1", outcome.installedFont,
                         "it is a symbolic link, which install never makes");
  }
  if (fontThere) {
    const FontFileCheck check = CheckFontFile(outcome.installedFont);
    if (check.kind != FontFileKind::Ours) {
      throw CFileException(Input, "not removing %1", outcome.installedFont, check.problem.GetErrorMessage());
    }
  }
  bool removeDropIn = false;
  switch (DropInAt(places.configFile)) {
    case DropInState::Absent:
      break;
    case DropInState::NotOurs:
      outcome.dropInKept = DropInKept::NotOurs;
      break;
    case DropInState::Ours:
      // Asked before the font goes: the drop-in accepts every face of ours,
      // and any other that fontconfig offers would vanish with it.
      try {
        outcome.stillNeededBy = OtherFacesOffered(outcome.installedFont);
        if (!outcome.stillNeededBy.empty()) outcome.dropInKept = DropInKept::StillNeeded;
      } catch (const CFileException& failure) {
        outcome.dropInKept = DropInKept::CannotTell;
        outcome.cannotTellWhy = failure.GetErrorMessage();
      }
      removeDropIn = outcome.dropInKept == DropInKept::No;
      break;
  }

  if (fontThere) {
    CFile::Remove(outcome.installedFont);
    outcome.removed.push_back(outcome.installedFont);
  }
  if (removeDropIn) {
    try {
      CFile::Remove(places.configFile);
      outcome.removed.push_back(places.configFile);
    } catch (const CFileException& failure) {
      if (outcome.removed.empty()) throw;
      outcome.removalFailure = failure;
    }
  }
  if (!outcome.removed.empty() && ::access(places.fontsFolder.c_str(), F_OK) == 0) {
    outcome.cacheProblem = RefreshFontCache(places.fontsFolder);
  }
  return outcome;
}
