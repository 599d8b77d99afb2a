// Finds an installed font face by its family name through fontconfig, the
// way the desktop's own programs see installed fonts.
#pragma once

#include <string>

// The file of an installed face whose family is exactly `family`; empty when
// none is installed.
std::string FindInstalledFaceFile(const std::string& family);

// Whether any installed face covers the language `lang` ("ja"), as
// fontconfig judges it from the face's characters.
bool IsLanguageCovered(const std::string& lang);
