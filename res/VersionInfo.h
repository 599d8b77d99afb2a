// The version resource: what the desktop shows about the program (the Qt
// application version, the main dialog's caption). Its numbers and text come
// from the project's version (res/Version.h, made by CMake).
#pragma once

#include "framework/qt/WinResources.h"
#include "res/Version.h"

inline constexpr VersionInfo PellorinVersionInfo = {{PELLORIN_VERSION_MAJOR, PELLORIN_VERSION_MINOR, 0, 0},
                                                    PELLORIN_VERSION_TEXT,
                                                    "Pellorin ver." PELLORIN_VERSION_TEXT};
