// String resources, their one-argument formatting and the pluggable message box.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "framework/AfxCore.h"
#include "framework/FileException.h"
#include "res/Resource.h"
#include "res/StringTable.h"

namespace {

// The expected text is compared byte for byte with what AfxLoadString returns, so the literals
// below have to stay in the same encoding as the string table.
struct StringCase {
  unsigned id;
  const char* text;
};

// The user sees these texts; a changed byte is a changed program.
const StringCase StringCases[] = {
    {IDS_TTF_WRITE_FAILED, "TTFファイルの書き込みに失敗しました。"},
    {IDS_TTF_CREATE_FAILED, "TTFファイルの作成に失敗しました。"},
    {IDS_BDF_OPEN_FAILED, "BDFファイルのオープンに失敗しました。"},
    {IDS_READING_FILE, "%s を読み込み中..."},
    {IDS_ADDING_GLYPH, "BDF (ShiftJIS：0x%04x) を TTF に追加中..."},
    {IDS_PRESS_CONVERT, "BDF ファイルが用意できたら「変換」ボタンを押して下さい。"},
    {IDS_CONVERSION_DONE, "変換終了：「%s」をコントロールパネルのフォントに追加して下さい。"},
};

// The numbers are pinned as well as the texts. They run 1, 2, 3 and then 6 to 9, and the test
// below expects the gap at 4 and 5 to stay empty.
TEST(AfxLoadString, EveryStringVerbatim) {
  EXPECT_EQ(IDS_TTF_WRITE_FAILED, 1);
  EXPECT_EQ(IDS_TTF_CREATE_FAILED, 2);
  EXPECT_EQ(IDS_BDF_OPEN_FAILED, 3);
  EXPECT_EQ(IDS_READING_FILE, 6);
  EXPECT_EQ(IDS_ADDING_GLYPH, 7);
  EXPECT_EQ(IDS_PRESS_CONVERT, 8);
  EXPECT_EQ(IDS_CONVERSION_DONE, 9);
  // The texts come back unformatted: %s and %04x are still in them, because filling them in is
  // left to the formatting functions.
  for (const StringCase& c : StringCases) {
    EXPECT_EQ(AfxLoadString(c.id), c.text) << "string " << c.id;
  }
}

TEST(AfxLoadString, UnknownIdsAreEmpty) {
  // These are zero, the gap at 4 and 5, the number just after IDS_CONVERSION_DONE, one further off
  // and the largest unsigned value. Giving a new string one of these numbers makes this test fail.
  for (unsigned id : {0u, 4u, 5u, 10u, 102u, 0xFFFFFFFFu}) {
    EXPECT_EQ(AfxLoadString(id), "") << "string " << id;
  }
}

// The framework holds no strings: every lookup goes to the table the program
// handed it, and without one every string is empty.
TEST(AfxSetStringTable, EveryStringComesFromTheTableHandedOver) {
  // This table knows 7 alone, which is IDS_ADDING_GLYPH in the program's own table. Getting "seven
  // %s" back therefore also proves that the program's text is no longer consulted.
  AfxSetStringTable([](unsigned id) -> const char* { return id == 7 ? "seven %s" : nullptr; });
  EXPECT_EQ(AfxLoadString(7), "seven %s");
  EXPECT_EQ(AfxFormatString(7, "x"), "seven x");
  EXPECT_EQ(CStringFormat(7).Format("y"), "seven y");
  // The table answers this id with a null pointer, which has to reach the caller as an empty
  // string.
  EXPECT_EQ(AfxLoadString(IDS_BDF_OPEN_FAILED), "");
  // From here there is no table at all, and loading and both formatting functions must still
  // return an empty string.
  AfxSetStringTable(nullptr);
  EXPECT_EQ(AfxLoadString(7), "");
  EXPECT_EQ(AfxFormatString(IDS_READING_FILE, "a.bdf"), "");
  EXPECT_EQ(AfxFormatString2(IDS_OUTPUT_IS_INPUT, "a", "b"), "");
  // The table is shared by the whole process and other tests here read the program's strings, so
  // it has to be put back. The checks above are EXPECT, not ASSERT, so that a failing one does not
  // skip this line.
  AfxSetStringTable(ResFindString);
  EXPECT_EQ(AfxLoadString(IDS_BDF_OPEN_FAILED), "BDFファイルのオープンに失敗しました。");
}

struct TextFormatCase {
  unsigned id;
  const char* argument;
  const char* expected;
};

TEST(AfxFormatString, TextArgument) {
  const TextFormatCase cases[] = {
      {IDS_READING_FILE, "6x12rk.bdf", "6x12rk.bdf を読み込み中..."},
      {IDS_READING_FILE, "", " を読み込み中..."},
      // The argument is inserted as it is, never read as a format.
      {IDS_READING_FILE, "100%s%04x%.bdf", "100%s%04x%.bdf を読み込み中..."},
      {IDS_CONVERSION_DONE, "/tmp/フォント.ttf",
       "変換終了：「/tmp/フォント.ttf」をコントロールパネルのフォントに追加して下さい。"},
      // A string without a conversion is unchanged.
      {IDS_BDF_OPEN_FAILED, "ignored", "BDFファイルのオープンに失敗しました。"},
  };
  for (const TextFormatCase& c : cases) {
    // The std::string argument selects the text form of AfxFormatString; a std::uint16_t selects
    // the number form tested further down.
    EXPECT_EQ(AfxFormatString(c.id, std::string(c.argument)), c.expected)
        << "string " << c.id << " with \"" << c.argument << '"';
  }
}

// Each text goes where its number stands, as it is, whatever it holds.
TEST(AfxFormatString2, TwoTextsInTheirPlaces) {
  // The marks %1 and %2 name their argument by number, unlike the single %s or %04x of the other
  // strings.
  const std::string text = "出力ファイル「%1」は入力ファイル「%2」と同じファイルです。変換を中止しました。";
  EXPECT_EQ(AfxLoadString(IDS_OUTPUT_IS_INPUT), text);
  struct Case {
    const char* first;
    const char* second;
    const char* expected;
  };
  // Each element spells out Case because the element type of a braced list in a range-for is
  // deduced, and bare inner braces would give it nothing to deduce from.
  for (const Case& c : {
           Case{"a.ttf", "b.bdf",
                "出力ファイル「a.ttf」は入力ファイル「b.bdf」と同じファイルです。変換を中止しました。"},
           Case{"%2", "%1", "出力ファイル「%2」は入力ファイル「%1」と同じファイルです。変換を中止しました。"},
           Case{"", "", "出力ファイル「」は入力ファイル「」と同じファイルです。変換を中止しました。"},
       }) {
    // The pair "%2" and "%1" shows that inserted text is not searched again. Replacing %1 first
    // and then %2 over the whole result would put "%1" in both places, while the expected text has
    // 「%2」 first and 「%1」 second.
    EXPECT_EQ(AfxFormatString2(IDS_OUTPUT_IS_INPUT, c.first, c.second), c.expected);
  }
  // A string without %1 or %2 is unchanged; an unknown id gives nothing.
  EXPECT_EQ(AfxFormatString2(IDS_BDF_OPEN_FAILED, "x", "y"), "BDFファイルのオープンに失敗しました。");
  EXPECT_EQ(AfxFormatString2(9999, "x", "y"), "");
}

struct NumberFormatCase {
  // Sixteen bits always fit the four digits of %04x: 0xFFFF is the largest value, and 0x0007 needs
  // three zeros in front.
  std::uint16_t value;
  const char* expected;
};

TEST(AfxFormatString, FourLowerCaseHexDigitsZeroFilled) {
  const NumberFormatCase cases[] = {
      {0x0041, "BDF (ShiftJIS：0x0041) を TTF に追加中..."},
      {0x8140, "BDF (ShiftJIS：0x8140) を TTF に追加中..."},
      {0x0000, "BDF (ShiftJIS：0x0000) を TTF に追加中..."},
      {0x0007, "BDF (ShiftJIS：0x0007) を TTF に追加中..."},
      {0xABCD, "BDF (ShiftJIS：0xabcd) を TTF に追加中..."},
      {0xFCFC, "BDF (ShiftJIS：0xfcfc) を TTF に追加中..."},
      {0xFFFF, "BDF (ShiftJIS：0xffff) を TTF に追加中..."},
  };
  for (const NumberFormatCase& c : cases) {
    EXPECT_EQ(AfxFormatString(IDS_ADDING_GLYPH, c.value), c.expected) << std::hex << "0x" << c.value;
  }
}

// One format object makes text after text in its one buffer: each is the
// text AfxFormatString makes, whatever came before it (a longer or a shorter
// text, a number after a text).
TEST(CStringFormat, EveryTextAsAfxFormatStringMakesIt) {
  CStringFormat glyph(IDS_ADDING_GLYPH);
  // The loop variable's type turns the int values of the list into std::uint16_t, so the number
  // form is called. 0x8140 comes first and last to show that the values between leave nothing
  // behind.
  for (std::uint16_t value : {0x8140, 0x0000, 0xFFFF, 0x00A0, 0x8140}) {
    EXPECT_EQ(glyph.Format(value), AfxFormatString(IDS_ADDING_GLYPH, value)) << std::hex << value;
  }
  CStringFormat reading(IDS_READING_FILE);
  // The long path is followed by an empty name and then a short one, so any tail left in the
  // buffer would show. The last name looks like a conversion and must come out as it is.
  for (const char* name : {"k12-1.bdf", "/a/much/longer/folder/k12-1.bdf", "", "6x12rk.bdf", "%04x"}) {
    EXPECT_EQ(reading.Format(name), AfxFormatString(IDS_READING_FILE, name)) << '"' << name << '"';
  }
  // One object must accept both kinds of argument in turn. The number has to replace a longer text
  // completely, and the empty text then has to remove the digits.
  CStringFormat both(IDS_ADDING_GLYPH);
  EXPECT_EQ(both.Format("a text of some length"), AfxFormatString(IDS_ADDING_GLYPH, "a text of some length"));
  EXPECT_EQ(both.Format(std::uint16_t{0xabcd}), "BDF (ShiftJIS：0xabcd) を TTF に追加中...");
  EXPECT_EQ(both.Format(""), AfxFormatString(IDS_ADDING_GLYPH, ""));
  // A resource without a conversion gives its text for any argument.
  CStringFormat plain(IDS_BDF_OPEN_FAILED);
  EXPECT_EQ(plain.Format(std::uint16_t{7}), AfxLoadString(IDS_BDF_OPEN_FAILED));
  EXPECT_EQ(plain.Format("x"), AfxLoadString(IDS_BDF_OPEN_FAILED));
}

// Records what would have been shown; restores the previous presenter and
// application name when the test ends.
class MessageBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    // The recorder captures this fixture, so it must not stay installed after the test; the
    // presenter it displaces is kept for TearDown.
    m_previous = AfxSetMessageBoxPresenter(
        [this](const std::string& appName, const std::string& text) { m_shown.emplace_back(appName, text); });
    m_previousAppName = AfxGetAppName();
  }
  void TearDown() override {
    // This also removes whatever presenter a test body installed itself. Moving is fine because
    // each test gets its own fixture object and m_previous is not used again.
    AfxSetMessageBoxPresenter(std::move(m_previous));
    AfxSetAppName(m_previousAppName);
  }
  // Application name first, then text, in the order the messages were shown.
  std::vector<std::pair<std::string, std::string>> m_shown;
  MessageBoxPresenter m_previous;
  std::string m_previousAppName;
};

TEST_F(MessageBoxTest, ShowsTheStringOnceUnderTheAppName) {
  AfxSetAppName("pellorin-test");
  // The recorder returns nothing, so IDOK comes from AfxMessageBox itself. The three calls cover
  // an id with a style, an id alone and a finished text.
  EXPECT_EQ(AfxMessageBox(IDS_BDF_OPEN_FAILED, MB_OK), IDOK);
  EXPECT_EQ(AfxMessageBox(IDS_TTF_CREATE_FAILED), IDOK);
  EXPECT_EQ(AfxMessageBox(std::string("No space left on device: out.ttf")), IDOK);
  std::vector<std::pair<std::string, std::string>> expected = {
      {"pellorin-test", "BDFファイルのオープンに失敗しました。"},
      {"pellorin-test", "TTFファイルの作成に失敗しました。"},
      {"pellorin-test", "No space left on device: out.ttf"},
  };
  EXPECT_EQ(m_shown, expected);
}

TEST_F(MessageBoxTest, ReplacingReturnsThePreviousPresenter) {
  // The presenter installed next refers to this local vector. TearDown replaces that presenter
  // after the body ends, before another message can reach it.
  std::vector<std::string> second;
  MessageBoxPresenter first =
      AfxSetMessageBoxPresenter([&](const std::string&, const std::string& text) { second.push_back(text); });
  AfxMessageBox(IDS_TTF_WRITE_FAILED);
  // The one handed back is the recorder installed by SetUp.
  ASSERT_TRUE(first);
  // Calling the returned presenter directly must land in m_shown, while the message sent just
  // before went only to the second presenter.
  first("name", "direct");
  EXPECT_EQ(second, std::vector<std::string>{"TTFファイルの書き込みに失敗しました。"});
  ASSERT_EQ(m_shown.size(), 1u);
  EXPECT_EQ(m_shown[0].second, "direct");
}

TEST_F(MessageBoxTest, EmptyPresenterRestoresStandardError) {
  AfxSetMessageBoxPresenter(nullptr);
  AfxSetAppName("pellorin");
  // Capturing has to start before the message is shown, or the line would go to the real standard
  // error.
  testing::internal::CaptureStderr();
  EXPECT_EQ(AfxMessageBox(IDS_BDF_OPEN_FAILED), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "pellorin: BDFファイルのオープンに失敗しました。\n");
  EXPECT_TRUE(m_shown.empty());
}

// A failure on a file: the main text stays the string table's; the line
// form puts the file before it and the reason after it, the box form gives
// file and reason as its detail text.
TEST_F(MessageBoxTest, AFailureOnAFileCarriesTheFileAndTheReason) {
  AfxSetAppName("pellorin");
  // ReportError goes through the installed presenter. The recorder takes only a name and a text,
  // so neither file nor reason may be mixed into the text it gets.
  EXPECT_EQ(
      CFileException(CFileException::What::input, IDS_BDF_OPEN_FAILED, "k12-1.bdf", ENOENT).ReportError(),
      IDOK);
  ASSERT_EQ(m_shown.size(), 1u);
  EXPECT_EQ(m_shown[0].second, "BDFファイルのオープンに失敗しました。") << "presenters of the text alone";

  AfxMessage message(AfxLoadString(IDS_BDF_OPEN_FAILED), "k12-1.bdf", AfxOsErrorText(ENOENT));
  EXPECT_EQ(AfxMessageLine(message),
            "k12-1.bdf: BDFファイルのオープンに失敗しました。 (No such file or directory)");
  EXPECT_EQ(AfxMessageDetail(message), "k12-1.bdf: No such file or directory");

  // Without a presenter the same kind of failure is written in the line form, with the application
  // name in front.
  AfxSetMessageBoxPresenter(nullptr);
  testing::internal::CaptureStderr();
  CFileException(CFileException::What::output, IDS_TTF_WRITE_FAILED, "out.ttf", ENOSPC).ReportError();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "pellorin: out.ttf: TTFファイルの書き込みに失敗しました。 (No space left on device)\n");
}

TEST(AfxMessageForms, EachPartOnlyWhenItIsThere) {
  // The parentheses around the reason appear only when there is a text before it: "TEXT (Why)",
  // but "a.bdf: Why" without one. The detail never contains the text, so it is empty when the text
  // is all there is.
  const struct {
    const char* name;
    AfxMessage message;
    std::string line;
    std::string detail;
  } cases[] = {
      {"text only", AfxMessage("TEXT"), "TEXT", ""},
      {"text and file", AfxMessage("TEXT", "a.bdf", ""), "a.bdf: TEXT", "a.bdf"},
      {"text and reason", AfxMessage("TEXT", "", "Why"), "TEXT (Why)", "Why"},
      {"all three", AfxMessage("TEXT", "a.bdf", "Why"), "a.bdf: TEXT (Why)", "a.bdf: Why"},
      {"file and reason without a text", AfxMessage("", "a.bdf", "Why"), "a.bdf: Why", "a.bdf: Why"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AfxMessageLine(c.message), c.line);
    EXPECT_EQ(AfxMessageDetail(c.message), c.detail);
  }
}

TEST(AfxDisplayFileName, EscapesWhatIsNotTextAndShortensWhatIsTooLong) {
  // The prefix has 11 characters, so 9989 more make 10000. The shown form keeps the first 40,
  // which are the prefix and 29 x, then the ellipsis and the last 79: 120 characters in all.
  const std::string longName = "/home/user/" + std::string(9989, 'x');  // 10000 characters
  std::string kana;
  // Each あ takes three bytes in UTF-8, so this name has 200 characters in 600 bytes and a cut
  // counted in bytes would fall elsewhere.
  for (int i = 0; i < 200; ++i) kana += "あ";
  // Some literals below are split before a "b" because a hex escape in C++ takes every hex digit
  // that follows, and "\xAFb" would be read as one escape.
  const struct {
    const char* name;
    std::string fileName;
    std::string shown;
  } cases[] = {
      {"plain", "k12-1.bdf", "k12-1.bdf"},
      {"Japanese UTF-8", "フォント/東雲.bdf", "フォント/東雲.bdf"},
      {"a byte that is not UTF-8", "bad\xFFname", "bad\\xffname"},
      {"Shift_JIS bytes: the trail bytes are ASCII here", "\x83\x74\x83\x48", "\\x83t\\x83H"},
      {"a cut-off sequence", "end\xE3\x81", "end\\xe3\\x81"},
      {"an overlong slash",
       "a\xC0\xAF"
       "b",
       "a\\xc0\\xafb"},
      {"a surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
      {"escape and newline", "a\x1B[2J\nb", "a\\x1b[2J\\x0ab"},
      {"a C1 control",
       "a\xC2\x9B"
       "b",
       "a\\xc2\\x9bb"},
      {"120 characters stay whole", std::string(120, 'y'), std::string(120, 'y')},
      {"10000 characters: the start and the end", longName,
       "/home/user/" + std::string(29, 'x') + "…" + std::string(79, 'x')},
      {"shortened by characters, not bytes", kana,
       [&] {
         std::string shown;
         for (int i = 0; i < 40; ++i) shown += "あ";
         shown += "…";
         for (int i = 0; i < 79; ++i) shown += "あ";
         return shown;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AfxDisplayFileName(c.fileName), c.shown);
  }
}

}  // namespace
