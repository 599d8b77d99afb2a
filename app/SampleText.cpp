/*
 * Holds the sample bytes that the font test dialog displays.
 */
#include "SampleText.h"
const char SampleText[] = "";
