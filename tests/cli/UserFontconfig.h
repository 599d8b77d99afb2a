// A private fontconfig configuration laid out as Debian's for one user, for
// the runs of install: the user's fonts folder and conf.d under the XDG
// folders (and the system's fonts under XDG_DATA_DIRS), bitmap-only faces
// rejected unless a rule accepts them (as 70-no-bitmaps.conf does), and the
// cache in a folder of the test's.
#pragma once

#include <string>

namespace cli_test {

struct UserFontconfigLayout {
  bool looksInUserFonts = true;  // <dir prefix="xdg">fonts</dir>
  bool readsUserConfD = true;    // <include prefix="xdg">fontconfig/conf.d</include>
  std::string moreRules = {};    // after the others
};

inline std::string UserFontconfig(const std::string& cacheFolder, const UserFontconfigLayout& layout = {}) {
  return "<?xml version=\"1.0\"?>\n<fontconfig>\n" +
         std::string(layout.looksInUserFonts ? "  <dir prefix=\"xdg\">fonts</dir>\n" : "") + "  <cachedir>" +
         cacheFolder + "</cachedir>\n" +
         (layout.readsUserConfD
              ? "  <include ignore_missing=\"yes\" prefix=\"xdg\">fontconfig/conf.d</include>\n"
              : "") +
         "  <selectfont><rejectfont><pattern>\n"
         "    <patelt name=\"scalable\"><bool>false</bool></patelt>\n"
         "  </pattern></rejectfont></selectfont>\n" +
         layout.moreRules + "</fontconfig>\n";
}

// The drop-in that install wrote when it took the 12-dot font alone, as it
// stands in the homes where it did: install must count it as its own.
inline constexpr char TwelveDotOnlyDropIn[] =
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

}  // namespace cli_test
