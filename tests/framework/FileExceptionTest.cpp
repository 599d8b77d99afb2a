// The one failure type as the front ends show it: the message box's main
// text and detail, and pellorin-cli's line, from each way a layer fills it in.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "framework/FileException.h"
#include "res/Resource.h"

namespace {

using What = CFileException::What;

// The constructors used here take one file name, so the second is set afterwards. Working on a
// copy and returning it lets a failure with two files be written inside the table of cases.
CFileException WithOtherFile(CFileException failure, std::string otherFile) {
  failure.m_strOtherFileName = std::move(otherFile);
  return failure;
}

TEST(CFileException, EachFormAsTheBoxAndTheLineShowIt) {
  const struct {
    const char* name;
    CFileException failure;
    // The id of the string to use when the failure has no text of its own, or 0 for none.
    // CFileException(EIO, "a.bdf") has an empty text with 0 and the reading error's text with
    // AFX_IDP_FAILED_IO_ERROR_READ; a failure that has a text ignores it.
    unsigned fallback;
    // File and reason normally stay in their own fields. When the text places the file with %1,
    // the file field is empty and the reason, if there is one, is joined to the text after a
    // colon, as in "cannot read missing.ttf: No such file or directory".
    AfxMessage box;
    // A file name is escaped and shortened here but stays whole in the box's file field: the 200 n
    // are complete in box.fileName, while the line holds what AfxDisplayFileName makes of them.
    std::string line;
  } cases[] = {
      {"a string of the table, the file and errno",
       CFileException(What::input, IDS_BDF_OPEN_FAILED, "k12-1.bdf", ENOENT), 0,
       AfxMessage("BDFファイルのオープンに失敗しました。", "k12-1.bdf", "No such file or directory"),
       "k12-1.bdf: BDFファイルのオープンに失敗しました。 (No such file or directory)"},
      {"a file's failure as CFile raises it: no text", CFileException(EIO, "a.bdf"), 0,
       AfxMessage("", "a.bdf", "Input/output error"), "a.bdf: Input/output error"},
      {"the same with the framework's text for a failed command", CFileException(EIO, "a.bdf"),
       AFX_IDP_FAILED_IO_ERROR_READ,
       AfxMessage("ファイルの読み込み中にエラーが発生しました。", "a.bdf", "Input/output error"),
       "a.bdf: ファイルの読み込み中にエラーが発生しました。 (Input/output error)"},
      {"a text of its own takes no fallback",
       CFileException(What::output, "the picture cannot be written", "p.png", ENOSPC),
       AFX_IDP_FAILED_IO_ERROR_READ,
       AfxMessage("the picture cannot be written", "p.png", "No space left on device"),
       "p.png: the picture cannot be written (No space left on device)"},
      {"a reason that is not the system's",
       CFileException(What::input, "the font cannot be used", "f.ttf", "not a font file that can be read"), 0,
       AfxMessage("the font cannot be used", "f.ttf", "not a font file that can be read"),
       "f.ttf: the font cannot be used (not a font file that can be read)"},
      {"no file", CFileException(What::input, "the text is too large for one picture"), 0,
       AfxMessage("the text is too large for one picture"), "the text is too large for one picture"},
      {"a text that places its file, with the system's reason",
       CFileException(What::input, "cannot read %1", "missing.ttf", ENOENT), 0,
       AfxMessage("cannot read missing.ttf: No such file or directory"),
       "cannot read missing.ttf: No such file or directory"},
      {"a text that places its file, without a reason",
       CFileException(What::input, "%1 is not a font made by pellorin", "notes.ttf"), 0,
       AfxMessage("notes.ttf is not a font made by pellorin"), "notes.ttf is not a font made by pellorin"},
      {"a string of the table that places two files",
       WithOtherFile(CFileException(What::request, IDS_OUTPUT_IS_INPUT, "k12-1.bdf"), "./k12-1.bdf"), 0,
       AfxMessage(
           "出力ファイル「k12-1.bdf」は入力ファイル「./k12-1.bdf」と同じファイルです。変換を中止しました。"),
       "出力ファイル「k12-1.bdf」は入力ファイル「./k12-1.bdf」と同じファイルです。変換を中止しました。"},
      // The names are shown as every message shows them; a percent sign in
      // a name is never read as a format, %% in a text is one sign.
      {"names shown escaped, and not as formats",
       WithOtherFile(CFileException(What::request, "the picture %1 is %% the font %2", "a%2\x1B.png"),
                     "%1.ttf"),
       0, AfxMessage("the picture a%2\\x1b.png is % the font %1.ttf"),
       "the picture a%2\\x1b.png is % the font %1.ttf"},
      {"a name that does not fit, shortened",
       CFileException(What::output, IDS_TTF_CREATE_FAILED, std::string(200, 'n'), EACCES), 0,
       AfxMessage("TTFファイルの作成に失敗しました。", std::string(200, 'n'), "Permission denied"),
       AfxDisplayFileName(std::string(200, 'n')) + ": TTFファイルの作成に失敗しました。 (Permission denied)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AfxMessage box = c.failure.GetMessage(c.fallback);
    // The three parts are compared one by one, so a failing case tells which of them differs.
    EXPECT_EQ(box.text, c.box.text);
    EXPECT_EQ(box.fileName, c.box.fileName);
    EXPECT_EQ(box.reason, c.box.reason);
    // The line has to be built with the same fallback as the box, or the two forms could disagree
    // about the text.
    EXPECT_EQ(c.failure.GetErrorMessage(c.fallback), c.line);
  }
}

// The errno wins over a reason of its own: the system's is the one the user
// can act on.
TEST(CFileException, TheSystemsReasonFirst) {
  CFileException failure(What::output, "cannot create %1", "x", EACCES);
  // Both reasons are now set, and the text for EACCES has to win.
  failure.m_strReason = "another reason";
  EXPECT_EQ(failure.GetReason(), "Permission denied");
  // Zero means that there is no system error, and only then does the failure's own reason come
  // through.
  failure.m_lOsError = 0;
  EXPECT_EQ(failure.GetReason(), "another reason");
}

}  // namespace
