// FreeType, for the commands that read or draw fonts (preview, split,
// install, the font test dialog), loaded when one of them first needs it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_BZIP2_H
#include FT_FONT_FORMATS_H
#include FT_LZW_H
#include FT_MODULE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H

#include <string>

// Every FreeType function the program calls.
#define PELLORIN_FREETYPE_FUNCTIONS(X) \
  X(FT_Init_FreeType)                  \
  X(FT_Done_FreeType)                  \
  X(FT_New_Library)                    \
  X(FT_Done_Library)                   \
  X(FT_Add_Default_Modules)            \
  X(FT_Get_Module)                     \
  X(FT_New_Face)                       \
  X(FT_Open_Face)                      \
  X(FT_Done_Face)                      \
  X(FT_Select_Charmap)                 \
  X(FT_Set_Charmap)                    \
  X(FT_Select_Size)                    \
  X(FT_Set_Pixel_Sizes)                \
  X(FT_Get_Char_Index)                 \
  X(FT_Get_First_Char)                 \
  X(FT_Get_Next_Char)                  \
  X(FT_Load_Glyph)                     \
  X(FT_Load_Sfnt_Table)                \
  X(FT_Get_Sfnt_Name_Count)            \
  X(FT_Get_Sfnt_Name)                  \
  X(FT_Get_Font_Format)                \
  X(FT_Get_BDF_Property)               \
  X(FT_Get_BDF_Charset_ID)             \
  X(FT_Stream_OpenLZW)                 \
  X(FT_Stream_OpenBzip2)

struct FreeTypeFunctions {
#define PELLORIN_FREETYPE_FUNCTION(name) decltype(&::name) name;
  PELLORIN_FREETYPE_FUNCTIONS(PELLORIN_FREETYPE_FUNCTION)
#undef PELLORIN_FREETYPE_FUNCTION
};

// FreeType's functions; null when the library cannot be loaded, with the
// reason in `why` when it is given.
const FreeTypeFunctions* LoadFreeType(std::string* why = nullptr);
