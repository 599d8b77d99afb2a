#include "SjisTextRenderer.h"
