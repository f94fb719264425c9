#include "app/chart/chartfonts.h"

#include <QFontDatabase>

#include <cstdlib>
#include <mutex>
#include <utility>

#include "app/bridge/qtmap.h"

namespace zt {
namespace {

struct TSubstitution {
  const char* name;
  QStringList families;
};

const std::vector<TSubstitution>& Table() {
  static const std::vector<TSubstitution> table = {
      {"Arial", {"Liberation Sans", "DejaVu Sans"}},
      {"Arial Narrow", {"Liberation Sans Narrow", "Liberation Sans", "DejaVu Sans"}},
      {"Helvetica", {"Liberation Sans", "DejaVu Sans"}},
      {"Times New Roman", {"Liberation Serif", "DejaVu Serif"}},
      {"Times", {"Liberation Serif", "DejaVu Serif"}},
      {"Courier New", {"Liberation Mono", "DejaVu Sans Mono"}},
      // a monospace font keeps the column layout of the state lists
      {"Lucida Console", {"DejaVu Sans Mono", "Liberation Mono"}},
      {"Tahoma", {"DejaVu Sans", "Liberation Sans"}},
      {"Verdana", {"DejaVu Sans", "Liberation Sans"}},
      {"MS Sans Serif", {"DejaVu Sans", "Liberation Sans"}},
      {"Microsoft Sans Serif", {"DejaVu Sans", "Liberation Sans"}},
      {"Segoe UI", {"DejaVu Sans", "Liberation Sans"}},
  };
  return table;
}

}  // namespace

QStringList FontSubstitutes(const QString& family) {
  for (const TSubstitution& s : Table())
    if (family.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) return s.families;
  return {};
}

QString ResolveFontFamily(const QString& family) {
  const QStringList subs = FontSubstitutes(family);
  if (subs.isEmpty()) return family;
  for (const QString& f : subs)
    if (QFontDatabase::hasFamily(f)) return f;
  return subs.front();
}

void InstallFontSubstitutions() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const TSubstitution& s : Table()) QFont::insertSubstitutions(QLatin1String(s.name), s.families);
  });
}

QFont ChartFont(const TFont& font) {
  InstallFontSubstitutions();
  QFont f = ToQFont(font);
  f.setFamily(ResolveFontFamily(QString::fromStdString(font.Name)));
  // Pixels, not points: the same size on every device (the height is derived at 96 ppi).
  int pixels = std::abs(font.Height);
  if (pixels == 0) pixels = font.Size() > 0 ? (font.Size() * 96 + 36) / 72 : 12;
  f.setPixelSize(pixels);
  return f;
}

QColor ChartFontColor(const TFont& font) { return ToQColor(font.Color); }

}  // namespace zt
