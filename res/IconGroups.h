// The icon groups of Pellorin, in the framework's shape
// (framework/qt/WinResources.h).
#pragma once

#include "framework/qt/WinResources.h"

// The icon group `id`, or nullptr when there is none.
const IconGroup* ResFindIconGroup(unsigned id);
