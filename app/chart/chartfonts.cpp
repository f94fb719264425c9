#include "app/chart/chartfonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QThread>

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

namespace {

QFont ChartFontUncached(const TFont& font);

QString ResolveFontFamilyUncached(const QString& family) {
  const QStringList subs = FontSubstitutes(family);
  if (subs.isEmpty()) return family;
  for (const QString& f : subs)
    if (QFontDatabase::hasFamily(f)) return f;
  return subs.front();
}

// Asking the font database goes through fontconfig's substitution every time (a fraction of a
// millisecond), and a chart sets its fonts many times a paint; the answers hold until the
// installed fonts change.
struct TFamilyCache {
  std::mutex Lock;
  QHash<QString, QString> Resolved;
  // Whole chart fonts by their description: copies of one QFont share the loaded glyph metrics,
  // where a freshly built QFont looks its font up again for every measurement.
  QHash<QString, QFont> Fonts;
  bool Watching = false;
};

TFamilyCache& FamilyCache() {
  static TFamilyCache cache;
  return cache;
}

// The cached answer for `key` in `table`, made by `make` the first time.  Answers are kept only
// once the cache hears of font changes (with an application, asked on its thread).
template <class V, class Make>
V Cached(QHash<QString, V> TFamilyCache::*table, const QString& key, Make make) {
  TFamilyCache& cache = FamilyCache();
  {
    const std::lock_guard<std::mutex> lock(cache.Lock);
    if (!cache.Watching && qGuiApp && QThread::currentThread() == qGuiApp->thread()) {
      QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] {
        const std::lock_guard<std::mutex> relock(FamilyCache().Lock);
        FamilyCache().Resolved.clear();
        FamilyCache().Fonts.clear();
      });
      cache.Watching = true;
    }
    const auto found = (cache.*table).constFind(key);
    if (found != (cache.*table).constEnd()) return found.value();
  }
  V value = make();
  const std::lock_guard<std::mutex> lock(cache.Lock);
  if (cache.Watching) (cache.*table).insert(key, value);
  return value;
}

}  // namespace

QString ResolveFontFamily(const QString& family) {
  return Cached(&TFamilyCache::Resolved, family, [&] { return ResolveFontFamilyUncached(family); });
}

void InstallFontSubstitutions() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (const TSubstitution& s : Table()) QFont::insertSubstitutions(QLatin1String(s.name), s.families);
  });
}

QFont ChartFont(const TFont& font) {
  const QString key = QString::fromStdString(font.Name) + QLatin1Char('/') + QString::number(font.Height) +
                      QLatin1Char('/') + QString::number(font.Size()) + QLatin1Char('/') +
                      QString::number(static_cast<int>(font.Style)) + QLatin1Char('/') +
                      QString::number(static_cast<int>(font.Pitch));
  return Cached(&TFamilyCache::Fonts, key, [&] { return ChartFontUncached(font); });
}

namespace {

QFont ChartFontUncached(const TFont& font) {
  InstallFontSubstitutions();
  QFont f = ToQFont(font);
  f.setFamily(ResolveFontFamily(QString::fromStdString(font.Name)));
  // Pixels, not points: the same size on every device (the height is derived at 96 ppi).
  int pixels = std::abs(font.Height);
  if (pixels == 0) pixels = font.Size() > 0 ? (font.Size() * 96 + 36) / 72 : 12;
  f.setPixelSize(pixels);
  return f;
}

}  // namespace

QColor ChartFontColor(const TFont& font) { return ToQColor(font.Color); }

}  // namespace zt
