// The dialog templates of Pellorin, in the framework's shape of a DIALOGEX
// statement (framework/qt/WinResources.h).
#pragma once

#include "framework/qt/WinResources.h"

// The template `id`, or nullptr when there is none.
const DialogTemplate* ResFindDialog(unsigned id);
