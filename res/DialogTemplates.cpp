#include "DialogTemplates.h"

#include <iterator>

#include "Resource.h"
#include "VersionInfo.h"
#include "res/Version.h"

namespace {

constexpr std::uint32_t StaticGroup = SS_LEFT | WS_GROUP;
constexpr std::uint32_t FileNameEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;

// IDD_MAIN: the converter. No push button is the default one, so Enter in a
// file-name field reaches the OK handling and ends the dialog.
constexpr DialogControl MainControls[] = {
    {IDC_STATIC, ControlClass::Static, StaticGroup, 10, 5, 260, 30,
     "JIS X0201ローマ, JIS X0201カタカナ, JIS X0213第１面, JIS X0213第２面の４つの BDF "
     "フォントファイルからシフトJIS X0213用 TTF フォントファイルを作成します。\n"
     "注意：目下 12dot BDF 専用です。"},
    {IDC_MESSAGE, ControlClass::Static, StaticGroup, 10, 145, 260, 10, "メッセージを表示"},
    {IDC_CONVERT, ControlClass::Button, BS_PUSHBUTTON | WS_TABSTOP, 20, 165, 65, 20, "変換(&C)"},
    {IDC_FONT_TEST, ControlClass::Button, BS_PUSHBUTTON | WS_TABSTOP, 105, 165, 65, 20, "フォントテスト(&T)"},
    {IDC_EXIT, ControlClass::Button, BS_PUSHBUTTON | WS_TABSTOP, 190, 165, 65, 20, "終了(&X)"},
    {IDC_STATIC, ControlClass::Button, BS_GROUPBOX, 20, 35, 240, 100, "フォントファイル名"},
    {IDC_STATIC, ControlClass::Static, StaticGroup, 30, 52, 125, 8, "JIS X0201ローマ BDF フォントファイル名"},
    {IDC_ROMAN_BDF, ControlClass::Edit, FileNameEdit, 160, 50, 90, 12, ""},
    {IDC_STATIC, ControlClass::Static, StaticGroup, 30, 67, 125, 8,
     "JIS X0201カタカナ BDF フォントファイル名"},
    {IDC_KATAKANA_BDF, ControlClass::Edit, FileNameEdit, 160, 65, 90, 12, ""},
    {IDC_STATIC, ControlClass::Static, StaticGroup, 30, 82, 125, 8, "JIS X0213第１面 BDF フォントファイル名"},
    {IDC_PLANE1_BDF, ControlClass::Edit, FileNameEdit, 160, 80, 90, 12, ""},
    {IDC_STATIC, ControlClass::Static, StaticGroup, 30, 97, 125, 8, "JIS X0213第２面 BDF フォントファイル名"},
    {IDC_PLANE2_BDF, ControlClass::Edit, FileNameEdit, 160, 95, 90, 12, ""},
    {IDC_STATIC, ControlClass::Static, StaticGroup, 30, 117, 125, 10, "作成される TTF フォントファイル名"},
    {IDC_TTF_FILE, ControlClass::Edit, FileNameEdit | ES_READONLY, 160, 115, 90, 12, ""},
};

// IDD_FONT_TEST: drawn in the generated font's own face. The frame's text is
// a placeholder: a template stores Unicode, which cannot carry the Shift_JIS
// X0213 sample, so the dialog puts the sample in when it starts.
constexpr DialogControl FontTestControls[] = {
    {IDC_STATIC, ControlClass::Static, StaticGroup, 10, 10, 280, 30,
     "シフトJIS "
     "X0213フォント「ぜるみお12」が正しくインストールされている時は、以下の枠の中は正しく表示されます。"},
    {IDC_MESSAGE, ControlClass::Static, StaticGroup | WS_BORDER, 10, 45, 280, 105,
     "Windowsのリソースはユニコードで格納されるので、ここに素直にシフトJIS X0213の文字列は書けない。\n"
     "よって、プログラム中にここを書き替えるようにする。"},
    {1 /* IDOK */, ControlClass::Button, BS_DEFPUSHBUTTON | WS_TABSTOP, 125, 160, 50, 15, "OK"},
};

constexpr DialogTemplate DialogTable[] = {
    {IDD_MAIN, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, WS_EX_APPWINDOW,
     0, 0, 279, 199, PellorinVersionInfo.fileDescription, 9, 0, false, 1, "ＭＳ Ｐゴシック", MainControls,
     std::size(MainControls)},
    {IDD_FONT_TEST, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 302, 185,
     "シフトJIS X0213フォント「ぜるみお12」の表示テスト", 9, 0, false, 1, "Zelmio-12", FontTestControls,
     std::size(FontTestControls)},
};

}  // namespace

const DialogTemplate* ResFindDialog(unsigned id) {
  for (const DialogTemplate& dialog : DialogTable) {
    if (dialog.id == id) return &dialog;
  }
  return nullptr;
}
