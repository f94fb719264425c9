// Fonts of the charts.  Documents keep the font names of the platform they were written on
// ("Arial", "Times New Roman", "Tahoma", "Lucida Console"); one table maps them onto families
// that every machine running the program has (the set-up installs Liberation and DejaVu), so
// pictures come out the same everywhere.  Chart fonts are sized in pixels (the stored height at
// 96 pixels per inch), so a chart measures its text the same on the screen, in a bitmap and in
// an SVG file.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include "core/records.h"

namespace zt {

// The families a stored font name is drawn with, best first; empty for a name not in the table.
QStringList FontSubstitutes(const QString& family);
// The family actually used for a stored name: the first installed substitute (the first one
// when none is installed), or the name itself when it is not in the table.
QString ResolveFontFamily(const QString& family);
// Registers the table with Qt's own font substitution, so that fonts made anywhere in the
// program (ToQFont) resolve the same way.  Safe to call more than once.
void InstallFontSubstitutions();

// The stored font as a chart font: resolved family, pixel size, style bits, pitch.
QFont ChartFont(const TFont& font);
// The colour a chart writes the font's text in.
QColor ChartFontColor(const TFont& font);

}  // namespace zt
