// What fontconfig shows this user's programs, asked the way any of them asks:
// its configuration loaded afresh from where the environment points
// (FONTCONFIG_FILE, HOME and the XDG folders), and its fonts from the caches,
// with the folders whose cache is stale scanned again.
#pragma once

#include <string>
#include <vector>

struct FontconfigView {
  std::vector<std::string> familyFiles;  // the files of the faces of the families asked for
  std::vector<std::string> fontFolders;  // where it looks for fonts
  std::vector<std::string> configFiles;  // the configuration files it read
};

// The faces fontconfig offers under any of `families`, as its programs see
// them, from one load of its configuration (the slow part: it reads every
// cache). Throws CFileException (an output's, naming no file) when
// libfontconfig cannot be loaded or gives no configuration.
FontconfigView AskFontconfig(const std::vector<std::string>& families);
