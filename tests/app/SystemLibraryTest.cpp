// The tables of functions taken from a library opened by its SONAME: what a
// table holds when the library is there, and what the caller hears when the
// library or one of its functions is not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/libraries/FreeTypeFunctions.h"
#include "app/libraries/PngFunctions.h"
#include "app/libraries/SystemLibrary.h"
#include "app/libraries/ZlibFunctions.h"

namespace {

// Each table type keeps its first result for the process, so every case
// has a type of its own.
struct ParsingFunctions {
  decltype(&std::strtol) strtol;
};
struct FunctionsWithOneMissing {
  decltype(&std::strtol) strtol;
  decltype(&std::strtol) missing;
};
struct FunctionsOfAnAbsentLibrary {
  decltype(&std::strtol) strtol;
};

TEST(SystemLibrary, TableHoldsTheLibrarysOwnFunctions) {
  std::string why = "untouched";
  const ParsingFunctions* functions = LoadSystemFunctions<ParsingFunctions>(
      "libc.so.6",
      [](CFunctionResolver& resolve, ParsingFunctions& table) { resolve("strtol", table.strtol); }, &why);
  ASSERT_NE(functions, nullptr) << why;
  EXPECT_EQ(why, "untouched");
  EXPECT_EQ(functions->strtol("-42", nullptr, 10), -42);
}

TEST(SystemLibrary, MissingFunctionIsNamedAndTheTableRefused) {
  const auto resolveAll = [](CFunctionResolver& resolve, FunctionsWithOneMissing& table) {
    resolve("strtol", table.strtol);
    resolve("pellorin_no_such_function", table.missing);
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt == 0 ? "first load" : "the same answer again");
    std::string why;
    EXPECT_EQ(LoadSystemFunctions<FunctionsWithOneMissing>("libc.so.6", resolveAll, &why), nullptr);
    EXPECT_EQ(why, "libc.so.6 lacks pellorin_no_such_function");
  }
}

TEST(SystemLibrary, AbsentLibraryGivesTheLoadersReason) {
  std::string why;
  EXPECT_EQ(LoadSystemFunctions<FunctionsOfAnAbsentLibrary>(
                "libpellorin-absent.so.0",
                [](CFunctionResolver& resolve, FunctionsOfAnAbsentLibrary& table) {
                  resolve("strtol", table.strtol);
                },
                &why),
            nullptr);
  EXPECT_NE(why.find("libpellorin-absent.so.0"), std::string::npos) << why;
  EXPECT_NE(why.find("No such file"), std::string::npos) << why;
}

// The three the program uses load from the names the build found.
TEST(SystemLibrary, FreeTypeLibpngAndZlibLoad) {
  std::string why;
  const FreeTypeFunctions* freeType = LoadFreeType(&why);
  ASSERT_NE(freeType, nullptr) << why;
  FT_Library library = nullptr;
  ASSERT_EQ(freeType->FT_Init_FreeType(&library), 0);
  freeType->FT_Done_FreeType(library);

  const PngFunctions* png = LoadPng(&why);
  ASSERT_NE(png, nullptr) << why;
  png_structp writer = png->png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  ASSERT_NE(writer, nullptr) << "the library's version differs from its header's";
  png->png_destroy_write_struct(&writer, nullptr);

  const ZlibFunctions* zlib = LoadZlib(&why);
  ASSERT_NE(zlib, nullptr) << why;
  EXPECT_STREQ(zlib->zError(Z_DATA_ERROR), "data error");
}

}  // namespace
