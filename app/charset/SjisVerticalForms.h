// Which characters of the font get a vertical form in the Unicode editions,
// and how it is made (ttf/VerticalForms.h): those whose vertical orientation,
// in Unicode's property, is Tr, and the small kana and punctuation among the
// Tu ones. The table is source data (SjisVerticalForms.inc), which
// scripts/vertical-forms takes again from the property file; a test compares
// it with the file wherever Debian's unicode-data is installed.
#pragma once

#include <cstddef>
#include <span>

#include "ttf/VerticalForms.h"

// The forms in Shift_JIS code order, which is the order of their glyph ids.
std::span<const VerticalForm> SjisX0213VerticalForms();

// How many there are: the Unicode editions have as many glyphs more than the
// default font. A new table that changes it changes the fonts' glyph count,
// which is meant to be a deliberate step: the build stops until this is
// changed too.
constexpr std::size_t SjisX0213VerticalFormCount = 82;
