#include "TtfBuilder.h"
