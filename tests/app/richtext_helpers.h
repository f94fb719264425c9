// Shared pieces of the rich-text tests: the default texts of a new document, a chart text that
// can stand in for a document's title or footer, and file helpers.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include <QDir>
#include <QImage>
#include <QString>

#include "app/richtext/richdocument.h"
#include "app/richtext/richeditors.h"
#include "core/iostream.h"
#include "present/chartitems.h"

namespace zt::richtest {

inline const std::string kMoTitle =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Tahoma;}"
    "{\\f1\\fswiss\\fprq2\\fcharset204 Tahoma;}}{\\colortbl ;\\red0\\green0\\blue128;}"
    "{\\*\\generator Msftedit 5.41.15.1515;}\\viewkind4\\uc1\\pard\\qc\\cf1\\lang1033\\f0\\fs32 Molecular "
    "Orbitals\\lang1049\\f1\\par}";
inline const std::string kSpectrumTitle =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Tahoma;}"
    "{\\f1\\fswiss\\fprq2\\fcharset204 Tahoma;}}{\\colortbl ;\\red0\\green0\\blue128;}"
    "{\\*\\generator Msftedit 5.41.15.1515;}\\viewkind4\\uc1\\pard\\qc\\cf1\\lang1033\\f0\\fs32 "
    "Spectrum\\lang1049\\f1\\par}";
inline const std::string kFooter =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fswiss\\fcharset204{\\*\\fname Arial;}"
    "Arial CYR;}}{\\*\\generator Msftedit 5.41.15.1515;}\\viewkind4\\uc1\\pard\\f0\\fs20\\par}";
// The note of a new orbital.
inline const std::string kOrbitalNote =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\fswiss\\fcharset204{\\*\\fname Arial;}Arial CYR;}}{\\*\\generator Msftedit 5.41.15.1515;}"
    "\\viewkind4\\uc1\\pard\\lang1033\\f0\\fs20  \\lang1049\\f1\\par}";

// A title (UpToDown) or a footer on a chart of a given height: the title hangs from TopPx, the
// footer sits 10 pixels above the chart's bottom and grows upwards.  Saved as the RTF bytes with
// an Int64 count, as documents store their texts.
class TTestChartText : public TSimpleChartText {
 public:
  ZT_SAVING_CLASS(TTestChartText)
  int TopPx = 10, LeftPx = 20, WidthPx = 400, ChartHeight = 300;
  int UpdateCount = 0;

  int Top() const override { return UpToDown ? TopPx : ChartHeight - 10 - Height(); }
  int Bottom() const override { return Top() + Height(); }
  int Left() const override { return LeftPx; }
  int Width() const override { return WidthPx; }
  int Height() const override { return MetaFile ? MetaFile->Height() : 0; }
  void Update() override { ++UpdateCount; }

  void WriteParams(TMemoryStream& stream, TIOStream& sw) const override {
    sw.WriteInt64(TextData.Size());
    sw.WriteRaw(TextData.Memory(), TextData.Size());
  }
  void ReadParams(TMemoryStream& stream, TIOStream& sw) override {
    int64_t n = 0;
    sw.ReadInt64(n);
    std::string bytes(static_cast<size_t>(n), '\0');
    sw.ReadRaw(bytes.data(), n);
    SetRichTextBytes(TextData, bytes);
  }
};

// A level mark stand-in: positioned freely, hidden while edited.
class TTestMark : public IRichTextTarget {
 public:
  int Left = 30, Top = 40;
  bool Shown = true;
  int UpdateCount = 0;
  TMemoryStream Data;
  std::u16string Text;
  std::unique_ptr<TChartPicture> Picture;

  int ScreenLeft() const override { return Left; }
  int ScreenTop() const override { return Top; }
  TMemoryStream& RichTextData() override { return Data; }
  void SetPlainText(const std::u16string& text) override { Text = text; }
  void SetPicture(std::unique_ptr<TChartPicture> picture) override { Picture = std::move(picture); }
  void MoveTo(int left, int top) override {
    Left = left;
    Top = top;
  }
  void SetVisibleAfterEdit() override { Shown = true; }
  void UpdateGeometry() override { ++UpdateCount; }
  const TRichTextPicture* Rendered() const { return dynamic_cast<const TRichTextPicture*>(Picture.get()); }
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

inline std::string DataFile(const std::string& name) { return std::string(ZT_TEST_DATA_DIR) + "/app/" + name; }

// Where the render tests leave their pictures for a look.
inline QString OutputPath(const QString& name) {
  const QString dir = QStringLiteral(ZT_TEST_OUTPUT_DIR "/richtext");
  QDir().mkpath(dir);
  return dir + "/" + name;
}

// The ink (pixels that differ from the background) of an image: its bounding box.
inline QRect InkBox(const QImage& image, QRgb background) {
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace zt::richtest
