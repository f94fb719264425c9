// A spectrum chart for the tests of the window layer: the test host's document, a chart widget
// bound to a viewport and a painter, pictures painted for the screen and for export, and the real
// spectrum of the Gaussian fixture dvb_td.out read by the importer.
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>

#include <filesystem>
#include <memory>
#include <string>

#include "app/chart/chartwidget.h"
#include "app/spectrum/spectrumpainter.h"
#include "chart_test_util.h"
#include "document/spectrumviewport.h"
#include "tests/document/spectrum_test_host.h"
#ifdef ZT_SPECTRUM_HAVE_IMPORT
#include "import/gaussian.h"
#endif

namespace zt_test {

struct TSpectrumChart {
  explicit TSpectrumChart(int w = 800, int h = 400) : width(w), height(h) {
    widget.resize(w, h);
    zt::BindSpectrumChart(widget, view, painter);
    widget.Geometry().SetClientSize(w, h);
  }

  // Stores the visible range, recomputes the chart's data and paints once (the layout of the axes
  // is known from then on).
  void Show(double lo, double hi) {
    host.Opt().MinWaveLeng = lo;
    host.Opt().MaxWaveLeng = hi;
    view.SetBasicChartData();
    Screen();
  }
  // The chart as the screen shows it (with its interactive overlays).
  QImage Screen() {
    QImage img(width, height, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    widget.PaintTo(p, false, 1);
    p.end();
    return img;
  }
  // The chart painted for a file, k times larger.
  QImage Export(int k = 1) { return widget.RenderImage(k); }
  QByteArray Svg() { return widget.RenderSvg(); }
  // Writes the screen picture, 1x and 4x bitmaps and the SVG into the build tree.
  void SavePictures(const QString& name) {
    const QString dir = OutputDir() + "/";
    Screen().save(dir + name + "_screen.png");
    Export(1).save(dir + name + "_1x.png");
    Export(4).save(dir + name + "_4x.png");
    QFile f(dir + name + ".svg");
    if (f.open(QIODevice::WriteOnly)) f.write(Svg());
  }

  int width, height;
  TSpectrumTestHost host;
  zt::TChartWidget widget;
  zt::SpectrumViewport view{host, widget.Geometry(), widget.Style()};
  zt::SpectrumPainter painter{view};
};

inline std::string DvbFixture() {
  return std::string(ZT_FIXTURES_DIR) + "/gaussian/dvb_td.out";
}

// The states of dvb_td.out as the Gaussian reader reads them, as a visible Gauss spectrum with
// half-width 0.33 eV on a new calculation of the host; nullptr when the fixture or the importer
// is missing.
inline zt::TCalculatedSpectr* AddDvbSpectrum(TSpectrumTestHost& host) {
#ifdef ZT_SPECTRUM_HAVE_IMPORT
  if (!std::filesystem::exists(DvbFixture())) return nullptr;
  int line = 0;
  std::unique_ptr<zt::TCISCalculatedSpectr> s = zt::TGaussianReader::ReadCISSpectrum(DvbFixture(), line);
  if (!s) return nullptr;
  s->Visible = true;
  s->SpectrShape->ShapeType = zt::TSpectrShape::stGauss;
  s->SpectrShape->HalfWidth = 0.33;
  s->SpectrShape->CurveScale = 1;
  s->Title = u"dvb TD-DFT";
  zt::TCalculatedSpectr* p = s.get();
  host.AddUnit("dvb_td.out")->WorkExS()->CalculatedSpectrs->Add(s.release());
  return p;
#else
  return nullptr;
#endif
}

}  // namespace zt_test
