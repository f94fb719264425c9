/*
 * Paints the spectrum layer over a chart whose ground, grid and axes are already drawn, and
 * connects a chart widget's input to a SpectrumViewport. Hooks gives the chart a before-draw that
 * defers to the viewport and an after-draw that runs AfterDraw. AfterDraw draws the title and foot
 * pictures, then DrawSpectra, then the dragged-range rectangle. DrawSpectra stacks its layers in a
 * fixed order, so later ones cover earlier ones: continued peaks, each visible calculated
 * spectrum's sticks and envelope, experimental curves, the active-state arrow and the legend.
 * Positions come from the viewport's and the canvas geometry's value-to-pixel mappings, and each
 * curve drawn through Curve is reported to OnCurve when it is set.
 */
#include "app/spectrum/spectrumpainter.h"

#include <QFontMetricsF>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

#include "app/chart/chartfonts.h"
#include "app/chart/chartwidget.h"
#include "app/richtext/richdocument.h"
#include "core/energy.h"
#include "core/format.h"
#include "orbitals/calculation.h"
#include "orbitals/spectra.h"
#include "present/colors.h"
#include "present/linetype.h"
#include "present/spectrumoptions.h"

namespace zt {

namespace {

constexpr TColor kRangeDragColor = 0x00F0CAA6;  // sky blue
constexpr int kContinuedPeakLighten = 60;
constexpr size_t kEnvelopeChain = 799;  // 3 * 266 + 1: the first 799 grid points

QString ToQString(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

QPointF Pt(int x, int y) { return QPointF(x, y); }

// A curve point on the whole pixel of the output: a chart pixel on the screen, a k-th of one in a
// k-times bitmap (so that large exports stay smooth); the same as the axes' own rounding at 1x.
double OnPixel(double px, double scale) {
  // Scales below 1 count as 1, so a point is never coarser than a chart pixel. Example: px = 10.3
  // at scale 2 gives RoundHalfEven(20.6) = 21, and 21 / 2 = 10.5.
  const double k = scale > 1 ? scale : 1;
  return static_cast<double>(RoundHalfEven(px * k)) / k;
}

// Maps a data point to the canvas: x through the bottom axis, y through the left axis, each
// snapped by OnPixel at the canvas scale. The whole-pixel offset is added after snapping, so
// lifted points stay on the same grid.
QPointF CurvePoint(const TChartCanvas& canvas, double xValue, double yValue, int offset) {
  const TChartGeometry& g = canvas.Geometry();
  return QPointF(OnPixel(g.ValueToPixelF(TAxisSide::Bottom, xValue), canvas.Scale()),
                 OnPixel(g.ValueToPixelF(TAxisSide::Left, yValue), canvas.Scale()) + offset);
}

}  // namespace

// MeasureLegendText measures with this same font, so widths the viewport lays out match what
// DrawLegend prints.
TFont SpectrumPainter::LegendFont() {
  TFont f;
  f.Name = "Times New Roman";
  f.SetHeight(-10);
  f.Color = clBlack;
  f.Style = 0;
  return f;
}

// Static, so BindSpectrumChart can hand it to the viewport as a plain function pointer.
double SpectrumPainter::MeasureLegendText(const std::u16string& text) {
  return QFontMetricsF(ChartFont(LegendFont())).horizontalAdvance(ToQString(text));
}

// Both lambdas capture this, so the painter must outlive any chart holding these hooks.
TChartHooks SpectrumPainter::Hooks() {
  TChartHooks hooks;
  hooks.BeforeDraw = [this](TChartCanvas&) { viewport_.BeforeDraw(); };
  hooks.AfterDraw = [this](TChartCanvas& canvas) { AfterDraw(canvas); };
  return hooks;
}

void SpectrumPainter::AfterDraw(TChartCanvas& canvas) {
  SpectrumHost& host = viewport_.Host();
  // Nothing is drawn over the chart when there is no document, while one is loading, while the
  // chart is hidden, or when there are no spectrum options.
  if (!host.HasDocument() || host.IsLoading() || !viewport_.ChartVisible() || !host.SpectrumOptions()) return;
  DrawChartText(canvas, host.SpectrumTitle());
  DrawChartText(canvas, host.SpectrumFoot());
  DrawSpectra(canvas);
  // The range rectangle is an interactive overlay, so exports leave it out.
  if (viewport_.IsDraggingRange() && !canvas.ForExport()) {
    const TChartGeometry& g = canvas.Geometry();
    // The clip is the plot rectangle raised at the top by the options' AdditionFreeSpace and grown
    // by one pixel at the right and bottom edges.
    TRect clip = g.PlotRect();
    clip.Top -= host.SpectrumOptions()->AdditionFreeSpace;
    clip.Right += 1;
    clip.Bottom += 1;
    canvas.ClipRect(clip);
    const TRect r = viewport_.RangeDragRect();
    // The 2-pixel border is drawn without antialiasing and with no fill, so the spectra under it
    // stay visible.
    canvas.SetAntialias(false);
    canvas.SetPen(kRangeDragColor, 2);
    canvas.SetNoBrush();
    canvas.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    canvas.ResetClip();
  }
}

void SpectrumPainter::DrawChartText(TChartCanvas& canvas, const TSimpleChartText* text) {
  // A text is drawn only if it is visible and carries a non-empty rich-text picture; a MetaFile of
  // any other type is skipped.
  if (!text || !text->GetVisible() || !text->MetaFile) return;
  const auto* picture = dynamic_cast<const TRichTextPicture*>(text->MetaFile.get());
  if (!picture || picture->IsEmpty()) return;
  // Placed at the left margin and the text's own Top, independent of the plot's position.
  canvas.DrawPicture(picture->Picture, QPointF(canvas.Geometry().MarginLeft, text->Top()));
}

void SpectrumPainter::DrawSpectra(TChartCanvas& canvas) {
  SpectrumHost& host = viewport_.Host();
  const TSpectrumDiagramOptions* o = host.SpectrumOptions();
  if (!host.HasDocument() || host.IsLoading() || !o) return;
  const TChartGeometry& g = canvas.Geometry();
  const TAxisRange& left = g.Axis(TAxisSide::Left);
  // Screen rows of the left axis' maximum and minimum, together with the model's largest
  // oscillator shift, are computed once and passed to each DrawCalculated for the envelope offset.
  const int topRow = viewport_.ValueToScreenY(left.Maximum), bottomRow = viewport_.ValueToScreenY(left.Minimum);
  const double maxShift = viewport_.Model().MaxOscillShift();

  // Continued peaks go first, so sticks, envelopes and overlays paint over them.
  if (o->ContinuePicks) DrawContinuedPeaks(canvas);
  for (TCalculatedSpectr* s : viewport_.Model().VisibleCalculatedSpectra()) DrawCalculated(canvas, *s, topRow, bottomRow, maxShift);
  DrawExperimental(canvas);
  if (!canvas.ForExport()) DrawActiveStateArrow(canvas);
  if (o->SpectrLegend->Visible) DrawLegend(canvas);
  // Leaves the canvas unclipped after the layers, whichever of them set a clip last.
  canvas.ResetClip();
}

// For each visible calculated spectrum that shows sticks, draws a line from just above each
// stick's top up to the row above the plot.
void SpectrumPainter::DrawContinuedPeaks(TChartCanvas& canvas) {
  canvas.ClipToPlot();
  canvas.SetAntialias(false);
  const int plotTop = canvas.Geometry().PlotRect().Top;
  for (TCalculatedSpectr* s : viewport_.Model().VisibleCalculatedSpectra()) {
    // Spectra with hidden verticals get no continuation, just as DrawCalculated draws no sticks
    // for them.
    if (s->SpectrShape->HideVerticals) continue;
    // One pixel wide, in the stick colour lightened by kContinuedPeakLighten, without
    // antialiasing.
    canvas.SetPen(LightenColor(s->SpectrBandsLineType->PenColor, kContinuedPeakLighten), 1);
    for (const SpectrumStick& st : SpectrumSticks(*s)) {
      const int x = viewport_.EnergyToScreenX(st.Energy);
      const int top = viewport_.ValueToScreenY(st.Strength);
      canvas.Line(x, top - 1, x, plotTop - 1);  // from above the stick up to the plot's top row
    }
  }
  canvas.ResetClip();
}

void SpectrumPainter::DrawCalculated(TChartCanvas& canvas, const TCalculatedSpectr& s, int topRow, int bottomRow,
                                     double maxShift) {
  canvas.ClipToPlot();
  // Sticks: from the strength down to two pixels above the zero line; a dark state (f = 0) has
  // a negative height and draws nothing.
  if (!s.SpectrShape->HideVerticals) {
    canvas.SetAntialias(false);
    const TLineTyp& line = *s.SpectrBandsLineType;
    canvas.SetNoPen();
    canvas.SetBrush(line.PenColor);
    // Stick width in whole columns from the band line's width, at least 1: a width of 2.6 gives 3
    // columns, and a width of 0 gives 1.
    const int cols = std::max(1, RoundToInt(std::fabs(line.Width)));
    const int zero = viewport_.ValueToScreenY(0);
    for (const SpectrumStick& st : SpectrumSticks(s)) {
      const int x = viewport_.EnergyToScreenX(st.Energy);
      const int top = viewport_.ValueToScreenY(st.Strength);
      // Example: zero = 300 and top = 200 give h = 98, and the filled rectangle runs from row 200
      // to top + h + 1 = 299.
      const int h = zero - top - 2;
      if (h < 0) continue;
      // Centres the columns on x: 3 columns at x = 50 span 49 to 52, and 2 columns span 49 to 51.
      const int x0 = x - cols / 2;
      canvas.FillRect(x0, top, x0 + cols, top + h + 1);
    }
  }
  // The envelope, lifted by the spectrum's offset.
  const SpectrumBandSum sum(s);
  // A spectrum without an envelope draws only its sticks.
  if (!sum.HasEnvelope()) return;
  const TAxisRange& bottom = canvas.Geometry().Axis(TAxisSide::Bottom);
  // The envelope is sampled on a grid spanning the visible bottom-axis range, so zooming or
  // panning resamples it.
  const std::vector<double> grid = SpectrumGrid(bottom.Minimum, bottom.Maximum);
  const int unit = viewport_.Model().DisplayUnit();
  // d is the pixel lift derived from this spectrum's oscillator shift relative to the largest
  // shift and the axis rows; it is added to every envelope point.
  const int d = SpectrumModel::EnvelopeOffset(s.OscillShift, topRow, bottomRow, maxShift);
  std::vector<QPointF> points;
  points.reserve(grid.size());
  for (double x : grid) {
    // Grid values are in the display unit: each is converted to eV to evaluate the band sum, and
    // back to the display unit for the x position.
    const double e = ConvertEnergy(unit, euEV, x);
    points.push_back(CurvePoint(canvas, ConvertEnergy(euEV, unit, e), sum.Value(e), d));
  }
  const TLineTyp& shape = *s.SpectrShape->ShapeLineType;
  canvas.SetAntialias(true);
  canvas.SetPen(shape.PenColor, shape.Width, shape.LineStyle);  // a fresh pen: solid for style 0
  canvas.SetNoBrush();
  // envelope = true, so Curve first tries a bezier chain over at most kEnvelopeChain points.
  Curve(canvas, true, points, true);
  canvas.ResetClip();
}

// Tries to draw a bezier chain, falling back to a polyline, then reports what was drawn. A false
// result from DrawBeziers means that point count did not form a chain, so the next form is tried.
void SpectrumPainter::Curve(TChartCanvas& canvas, bool envelope, const std::vector<QPointF>& points, bool smooth) {
  CurveRecord record;
  record.Envelope = envelope;
  // Stores the points of the accepted call, not the input list, so OnCurve sees exactly what the
  // canvas drew.
  auto accept = [&](std::vector<QPointF> pts, CurveForm form) {
    if (!OnCurve) return;
    record.Points = std::move(pts);
    record.Form = form;
    OnCurve(record);
  };
  if (smooth) {
    // The envelope goes as a chain of its first 799 points (the 800th is left out), a smooth
    // experiment as a chain of all its points; when the count does not make a chain, one point
    // fewer is tried, then a polyline.
    std::vector<QPointF> first(points.begin(), points.begin() + std::min(points.size(), envelope ? kEnvelopeChain : points.size()));
    if (canvas.DrawBeziers(first)) return accept(std::move(first), CurveForm::BezierChain);
    // Second try: the full list for the envelope, all but the last point for an experiment. For
    // example, 10 experiment points try 10, then 9, then a polyline of all 10.
    std::vector<QPointF> second = envelope ? points : std::vector<QPointF>(points.begin(), points.end() - (points.empty() ? 0 : 1));
    if (canvas.DrawBeziers(second)) return accept(std::move(second), CurveForm::BezierChain);
  }
  // The non-smooth path and the final fallback, where the polyline receives every point.
  canvas.DrawPolyline(points);
  accept(points, CurveForm::Polyline);
}

// Draws each drawable experimental spectrum of every available calculation, scaled by a factor
// taken against the calculation's reference, in its own line type; IsSmooth chooses whether Curve
// tries beziers.
void SpectrumPainter::DrawExperimental(TChartCanvas& canvas) {
  canvas.ClipToPlot();
  for (TMoUnit* u : viewport_.Host().AvailableCalculations()) {
    // Calculations without WorkExS, or without a visible experimental spectrum, are skipped.
    if (!u || !u->WorkExS() || !u->WorkExS()->IsHaveVisibleExpSpectrum()) continue;
    const double reference = SpectrumModel::ExperimentReference(*u);
    const TExperimentalSpectrs& list = *u->WorkExS()->ExperimentalSpectrs;
    for (int i = 0; i < list.Count(); ++i) {
      const TExperimentalSpectr& e = *list.Get(i);
      if (!SpectrumModel::IsExperimentDrawn(e)) continue;
      const double factor = SpectrumModel::ExperimentFactor(e, reference);
      std::vector<QPointF> points;
      const int unit = viewport_.Model().DisplayUnit();
      // Only finite points are plotted: energies go from eV to the display unit, values are
      // multiplied by factor, and no offset is added.
      for (const SpectrumPoint& p : SpectrumFinitePoints(e))
        points.push_back(CurvePoint(canvas, ConvertEnergy(euEV, unit, p.Energy), p.Value * factor, 0));
      canvas.SetAntialias(true);
      canvas.SetPen(e.LineTyp->PenColor, e.LineTyp->Width, e.LineTyp->LineStyle);
      canvas.SetNoBrush();
      Curve(canvas, false, points, e.IsSmooth);
    }
  }
  canvas.ResetClip();
}

// Draws a short arrow above the plot at the active excited state's energy, including the
// spectrum's energy shift, in that spectrum's stick colour.
void SpectrumPainter::DrawActiveStateArrow(TChartCanvas& canvas) {
  TMoUnit* u = viewport_.Host().ActiveMoUnit();
  if (!u || !u->WorkExS()) return;
  TCalculatedSpectr* s = u->WorkExS()->ActiveCalculatedSpectr();
  TExcitedState* state = s ? s->ActiveExcitedState() : nullptr;
  if (!state) return;
  const double e = state->Energy() + s->EnergyShift();
  // A non-finite energy draws no arrow.
  if (!std::isfinite(e)) return;
  const TChartGeometry& g = canvas.Geometry();
  const TRect plot = g.PlotRect();
  // The clip spans the plot's columns over the whole client height, so the arrow above the plot's
  // top shows, while anything left or right of the plot is cut.
  canvas.ClipRect(TRect{plot.Left, 0, plot.Right + 1, g.ClientHeight});
  const int x = viewport_.EnergyToScreenX(e);
  canvas.SetAntialias(true);
  canvas.SetPen(s->SpectrBandsLineType->PenColor, 1.2);
  canvas.SetBrush(s->SpectrBandsLineType->PenColor);
  const TArrowCap head{true, 4, 3, true};
  // Runs from 15 down to 2 pixels above the plot's top row, with a head only at the end, so it
  // points down at the plot.
  canvas.DrawLine(Pt(x, plot.Top - 15), Pt(x, plot.Top - 2), TArrowCap{}, head, 1);
  canvas.ResetClip();
}

// Lists the model's legend entries in rows right of the plot. Each row has its text and, to the
// left of it, a 25-pixel sample: a filled bar for a calculated spectrum with sticks, otherwise a
// line in the spectrum's line type.
void SpectrumPainter::DrawLegend(TChartCanvas& canvas) {
  canvas.ResetClip();
  const TChartGeometry& g = canvas.Geometry();
  const TRect plot = g.PlotRect();
  const TFont font = LegendFont();
  canvas.SetFont(font);
  int r = 0;
  for (const SpectrumLegendEntry& entry : viewport_.Model().LegendEntries()) {
    const QString text = ToQString(entry.Text);
    const int h = canvas.TextHeight(text);
    // Calculated entries' text starts 32 pixels, experimental ones 37 pixels, past the start of
    // the right margin; the sample starts 28 pixels left of the text.
    const int x = g.ClientWidth - g.MarginRight + (entry.Calculated ? 32 : 37);
    // Rows are spaced by the text height plus 3: with h = 14, row 2 sits at the plot's top + 34.
    const int y = plot.Top + r * (h + 3);
    canvas.SetFont(font);
    canvas.TextOut(x, y, text);
    const int left = x - 28, top = y + 3;
    canvas.SetAntialias(false);
    const TLineTyp* lineType = nullptr;
    if (entry.Calculated) {
      // The cast relies on Calculated marking the entry's Spectrum as a calculated spectrum; the
      // branch below relies on the opposite.
      const auto* s = static_cast<const TCalculatedSpectr*>(entry.Spectrum);
      if (!s->SpectrShape->HideVerticals) {
        canvas.SetNoPen();
        canvas.SetBrush(s->SpectrBandsLineType->PenColor);
        // Bar height is h - 6, clamped at 0 for very small text heights.
        canvas.FillRect(left, top, left + 25, top + std::max(h - 6, 0));
      } else {
        lineType = s->SpectrShape->ShapeLineType.get();
      }
    } else {
      lineType = static_cast<const TExperimentalSpectr*>(entry.Spectrum)->LineTyp.get();
    }
    if (lineType) {
      // The line sits halfway down the bar area that a calculated entry would fill.
      const double mid = top + (h - 6) / 2.0;
      // A line type width of 0 becomes 0.01 here.
      canvas.SetPen(lineType->PenColor, lineType->Width + 0.01, lineType->LineStyle);
      canvas.DrawLine(QPointF(left, mid), QPointF(left + 25, mid));
    }
    ++r;
  }
}

// ---- binding to a chart widget ------------------------------------------------------------------

void BindSpectrumChart(TChartWidget& widget, SpectrumViewport& viewport, SpectrumPainter& painter) {
  // The lambdas below hold viewport and widget by reference, so both must outlive the widget's
  // connections; the widget is the context object, so the connections end with it.
  SetupSpectrumChart(widget.Geometry(), widget.Style());
  viewport.SetLegendMeasure(&SpectrumPainter::MeasureLegendText);
  widget.Hooks() = painter.Hooks();
  QObject::connect(&widget, &TChartWidget::MouseDown, &widget, [&viewport, &widget](QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    // Read before MouseDown, so a press that finds a drag in progress also repaints, even when no
    // new drag starts.
    const bool wasDragging = viewport.IsDraggingRange();
    const bool started = viewport.MouseDown(p.x(), p.y(), e->buttons() & Qt::LeftButton, e->buttons() & Qt::RightButton);
    if (started || wasDragging) widget.update();
  });
  QObject::connect(&widget, &TChartWidget::MouseMove, &widget, [&viewport, &widget](QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (viewport.MouseMove(p.x(), p.y())) widget.update();
    // The cursor is set on every move: a horizontal-resize cursor over the energy axis, the arrow
    // elsewhere.
    widget.setCursor(viewport.IsOverEnergyAxis(p.x(), p.y()) ? Qt::SizeHorCursor : Qt::ArrowCursor);
  });
  QObject::connect(&widget, &TChartWidget::MouseUp, &widget, [&viewport](QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    viewport.MouseUp(p.x(), p.y());
  });
  QObject::connect(&widget, &TChartWidget::Wheel, &widget, [&viewport](QWheelEvent* e) {
    viewport.Wheel(e->angleDelta().y());
    // Accepted so the wheel event does not propagate to parent widgets.
    e->accept();
  });
  QObject::connect(&widget, &TChartWidget::KeyDown, &widget, [&viewport](QKeyEvent* e) {
    const bool keypad = e->modifiers() & Qt::KeypadModifier;
    const bool plain = !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    // Only keypad keys without Shift or Control zoom; the main keyboard's plus and minus are
    // ignored.
    if (!keypad || !plain) return;
    if (e->key() == Qt::Key_Plus) viewport.ZoomIn();
    if (e->key() == Qt::Key_Minus) viewport.ZoomOut();
  });
}

}  // namespace zt
