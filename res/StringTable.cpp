/*
 * Looks up the program's texts and one framework text in a single constant array, scanned from the
 * front by ResFindString. Ids from both headers share that array, so a repeated id would return
 * the earlier entry's text.
 */
#include "StringTable.h"

#include <cstddef>

#include "Resource.h"
#include "framework/AfxRes.h"

namespace {

struct StringResource {
  unsigned id;
  const char* text;
};

// Placeholders belong to the entry: printf-style %s and %04x, or %1 and %2 in IDS_OUTPUT_IS_INPUT.
constexpr StringResource StringTable[] = {
    {IDS_TTF_WRITE_FAILED, "TTFファイルの書き込みに失敗しました。"},
    {IDS_TTF_CREATE_FAILED, "TTFファイルの作成に失敗しました。"},
    {IDS_BDF_OPEN_FAILED, "BDFファイルのオープンに失敗しました。"},
    {IDS_READING_FILE, "%s を読み込み中..."},
    {IDS_ADDING_GLYPH, "BDF (ShiftJIS：0x%04x) を TTF に追加中..."},
    {IDS_PRESS_CONVERT, "BDF ファイルが用意できたら「変換」ボタンを押して下さい。"},
    {IDS_CONVERSION_DONE, "変換終了：「%s」をコントロールパネルのフォントに追加して下さい。"},
    {IDS_FACE_NOT_INSTALLED, "フォント「%s」はインストールされていません。"},
    {IDS_BDF_FILE_FILTER, "BDF フォントファイル (*.bdf);;すべてのファイル (*)"},
    {IDS_TTF_FILE_FILTER, "TTF フォントファイル (*.ttf);;すべてのファイル (*)"},
    {AFX_IDP_FAILED_IO_ERROR_READ, "ファイルの読み込み中にエラーが発生しました。"},
    {IDS_OUTPUT_IS_INPUT, "出力ファイル「%1」は入力ファイル「%2」と同じファイルです。変換を中止しました。"},
};

}  // namespace

const char* ResFindString(unsigned id) {
  for (const StringResource& entry : StringTable) {
    if (entry.id == id) return entry.text;
  }
  return nullptr;
}
