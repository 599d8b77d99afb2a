// Installing a converted font for the current user, the way fontconfig finds
// fonts on Linux: the file in $XDG_DATA_HOME/fonts, one drop-in file in
// $XDG_CONFIG_HOME/fontconfig/conf.d that accepts the bitmap-only face
// (Debian rejects bitmap-only fonts by default), and the cache of that folder
// refreshed. The user's own fonts.conf is never touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The folders of the XDG rules that install writes under: the variable's
// value, or the default under HOME when the variable is unset.
struct XdgBaseFolder {
  const char* variable;
  const char* defaultUnderHome;
};
inline constexpr XdgBaseFolder XdgDataHome = {"XDG_DATA_HOME", "/.local/share"};
inline constexpr XdgBaseFolder XdgConfigHome = {"XDG_CONFIG_HOME", "/.config"};

// Where in them the font and the drop-in go. fontconfig reads only the files
// of conf.d whose names begin with a digit; 70 puts it beside Debian's
// 70-no-bitmaps.conf, whose rejection it lifts (an acceptfont rule wins over
// a rejectfont rule whatever their order). The drop-in accepts every size,
// but keeps the name it had when install took the 12-dot font alone, so
// that the one that stands in a home is the one install replaces and
// --remove takes away.
inline constexpr char FontsFolderInDataHome[] = "/fonts";
inline constexpr char DropInFileInConfigHome[] = "/fontconfig/conf.d/70-zelmio-12.conf";
#include "framework/FileException.h"

struct UserFontPlaces {
  std::string fontsFolder;  // with no trailing slash
  std::string configFile;   // the drop-in
};

// From XDG_DATA_HOME and XDG_CONFIG_HOME, each defaulting under HOME when
// unset. Throws CFileException (an output's: there is no place for the font)
// when one of them is empty or relative (fontconfig and the XDG rules
// disagree on what that means), or when the default is wanted and HOME is
// not set.
UserFontPlaces UserFontPlacesFromEnvironment();

enum class FontFileKind { Unreadable, NotOurs, Ours };

struct FontFileCheck {
  FontFileKind kind = FontFileKind::Unreadable;
  bool hasUnicodeMap = false;
  std::string family;      // Ours: the family it is offered under
  CFileException problem;  // why the file is unreadable or not ours: an input's failure
};

// The largest file taken for a font: ours are a few megabytes, even of
// every size or with outlines; past this it is not read at all.
inline constexpr std::uintmax_t MaxInstalledFontBytes = std::uintmax_t{64} << 20;

// The families of the fonts that convert and merge make: Zelmio-N for each
// size N, and Zelmio for a font of several sizes.
std::vector<std::string> OurFamilies();

// Whether `path` is a font this converter made: a regular file of at most
// MaxInstalledFontBytes holding a TrueType face with strikes whose family
// and unique identifier are those of one font of ours (of one size, or
// merged) and whose glyph count is the converter's, as FreeType reads it.
FontFileCheck CheckFontFile(const std::string& path);

// Why the drop-in stays as it is, when install or --remove leaves it.
enum class DropInKept {
  No,
  NotOurs,      // it is not the file install writes: edited, or a link, and so the user's
  StillNeeded,  // --remove: fontconfig offers other faces of ours, which it accepts
  CannotTell,   // --remove: fontconfig could not be asked whether other faces need it
};

struct InstallOutcome {
  std::string installedFont;
  std::string configFile;
  bool hasUnicodeMap = false;  // install: what the font carries
  // --remove: what was taken away, in that order.
  std::vector<std::string> removed;
  DropInKept dropInKept = DropInKept::No;
  std::vector<std::string> stillNeededBy;  // StillNeeded: the files of those faces
  std::string cannotTellWhy;               // CannotTell: fontconfig's failure
  // --remove: a removal that failed after another had been done; what was
  // removed is reported before it.
  std::optional<CFileException> removalFailure;
  // Why fc-cache did not refresh the folder, when it did not: the files are
  // in place all the same, and programs see them after the next refresh.
  std::optional<std::string> cacheProblem;
};

// Copies `fontFile` (read whole first, so even a file already in place is
// safe) into the fonts folder under its own name and writes the drop-in,
// each through a replacing file, then asks fontconfig whether it offers the
// face under its family. Nothing is copied unless the file is ours. What is at the font's
// name and is not a font of ours, a symbolic link included, is replaced
// only with `force`, and then the thing itself, never what a link names. A
// drop-in that is not the file install writes (edited, or a link) is the
// user's: it is kept, and said so in the outcome. Throws CFileException: an
// input's when the font is missing or not ours, or the file in its place is
// not ours; an output's when a folder or file cannot be written, or when
// fontconfig, asked afresh, does not offer the installed face (the files
// stay in place).
InstallOutcome InstallFontForUser(const std::string& fontFile, const UserFontPlaces& places,
                                  bool force = false);

// Takes away the font of that name from the fonts folder, if it is ours (a
// regular file install could have written), and the drop-in, if it is the
// one install writes (or wrote) and fontconfig offers no other face of ours,
// of any family, through it.
// Throws CFileException: an input's when the file at the font's name is not
// ours, an output's when the first removal fails (a later one is the
// outcome's removalFailure).
InstallOutcome RemoveFontForUser(const std::string& fontFile, const UserFontPlaces& places);

// The drop-in's text: accepts every family of ours by its name, so that
// fonts of several sizes installed side by side share it. A drop-in is
// install's only when it holds exactly this text, or the one install wrote
// for the 12-dot font alone.
std::string FontConfigDropIn();
