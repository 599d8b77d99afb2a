// Dialog units and template fonts.
//
// A template gives positions in dialog units so that a dialog grows with its
// font: a horizontal unit is a quarter of the font's average character width,
// a vertical unit an eighth of its height. The templates were laid out on
// 96-dpi screens, so points become pixels at 96 dpi; Qt's device pixel ratio
// scales the whole window on denser screens.
#include <QFont>
#include <QFontMetrics>
#include <QString>

#include "AfxWin.h"

namespace {

constexpr int TemplateDpi = 96;

// Windows' MulDiv: a * b / c rounded to nearest, halves away from zero.
int MulDiv(int a, int b, int c) {
  long long product = static_cast<long long>(a) * b;
  long long half = c / 2;
  return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

// Faces that the templates name and that a Linux desktop does not have, with
// the installed faces that stand in for them.
struct FaceSubstitute {
  const char* templateFace;
  const char* installedFaces[2];
};

constexpr FaceSubstitute FaceSubstitutes[] = {
    // The proportional Japanese gothic of Windows; Debian's fonts-ipafont-gothic
    // has the proportional IPA gothic and its fixed-pitch sibling.
    {"ＭＳ Ｐゴシック", {"IPAPGothic", "IPAGothic"}},
    {"ＭＳ ゴシック", {"IPAGothic", "IPAPGothic"}},
};

void InsertFaceSubstitutes() {
  static const bool inserted = [] {
    for (const FaceSubstitute& face : FaceSubstitutes) {
      QStringList installed;
      for (const char* name : face.installedFaces) installed << QString::fromUtf8(name);
      QFont::insertSubstitutions(QString::fromUtf8(face.templateFace), installed);
    }
    return true;
  }();
  (void)inserted;
}

}  // namespace

int AfxPointsToPixels(int points) {
  return MulDiv(points, TemplateDpi, 72);
}

QFont AfxTemplateFont(const DialogTemplate& dialog) {
  InsertFaceSubstitutes();
  QFont font(QString::fromUtf8(dialog.faceName));
  font.setPixelSize(AfxPointsToPixels(dialog.pointSize));
  // FW_ weights run 100..900 like CSS weights; 0 asks for the default.
  if (dialog.weight != 0) font.setWeight(static_cast<QFont::Weight>(dialog.weight));
  font.setItalic(dialog.italic);
  return font;
}

QSize AfxBaseUnits(int lettersWidth, int lineHeight) {
  // The average over 26 letter widths of a pair, rounded: Windows' formula.
  constexpr int LetterPairs = (sizeof AfxBaseUnitLetters - 1) / 2;
  return QSize((lettersWidth / LetterPairs + 1) / 2, lineHeight);
}

QSize AfxFontBaseUnits(const QFont& font) {
  QFontMetrics metrics(font);
  return AfxBaseUnits(metrics.horizontalAdvance(QString::fromLatin1(AfxBaseUnitLetters)), metrics.height());
}

QRect AfxMapDialogRect(int x, int y, int cx, int cy, QSize baseUnits) {
  int left = MulDiv(x, baseUnits.width(), 4);
  int top = MulDiv(y, baseUnits.height(), 8);
  int right = MulDiv(x + cx, baseUnits.width(), 4);
  int bottom = MulDiv(y + cy, baseUnits.height(), 8);
  return QRect(left, top, right - left, bottom - top);
}
