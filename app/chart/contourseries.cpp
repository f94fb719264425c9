/*
 * Holds a regular lattice of values and turns it into isolines and band pictures for a chart.
 * SetData checks the shape and caches the range of the finite data, and CreateAutoLevels spreads
 * its levels over that range. IsolinesOf runs CollectSegments, which makes segments per cell and
 * crossed level keyed by lattice edge, then JoinSegments, which chains segments through the edges
 * that neighbouring cells share; EdgePoint turns edges into data points only at that last step.
 * BandImage samples ValueAt once per device pixel. Draw paints the bands, a selection of isolines
 * and non-overlapping value marks through the canvas, and keeps the marks' rectangles in
 * markRects_, which each Draw clears first.
 */
#include "app/chart/contourseries.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "app/bridge/qtmap.h"
#include "app/chart/chartcanvas.h"
#include "app/chart/chartwidget.h"
#include "core/format.h"
#include "present/chartgeometry.h"
#include "present/colors.h"
#include "present/floatmask.h"

namespace zt {

namespace {

// Adds the rounded share of the difference, so t = 0 gives `from` exactly; from 0 to 255 at t =
// 0.5 gives 127.5, which rounds to the even 128.
int MixChannel(int from, int to, double t) {
  return from + static_cast<int>(RoundHalfEven(t * (to - from)));
}

// Each channel is mixed on its own; t = 0 is `from` and t = 1 is `to`.
TColor Mix(TColor from, TColor to, double t) {
  return RGBToColor(MixChannel(GetRValue(from), GetRValue(to), t), MixChannel(GetGValue(from), GetGValue(to), t),
                    MixChannel(GetBValue(from), GetBValue(to), t));
}

// Edge numbering: the edge from node (i, j) to (i+1, j) is 2*(i*NY + j), the edge from (i, j) to
// (i, j+1) is 2*(i*NY + j) + 1.  A crossing is computed from its edge alone, so the two cells that
// share an edge produce the same point and the segments join exactly.
inline int64_t HEdge(int i, int j, int ny) { return 2 * (static_cast<int64_t>(i) * ny + j); }
// The edge index is 64-bit so that 2*(i*NY + j) cannot overflow int on large lattices.
inline int64_t VEdge(int i, int j, int ny) { return 2 * (static_cast<int64_t>(i) * ny + j) + 1; }

}  // namespace

// Without a middle colour the mix runs from End to Start over all of t; with one, each half of t
// is stretched over its own pair, so t = 0.25 lies halfway from End to Middle.
TColor MixLevelColors(const TContourPalette& palette, double t) {
  if (palette.Middle == clNone) return Mix(palette.End, palette.Start, t);
  if (t < 0.5) return Mix(palette.End, palette.Middle, 2 * t);
  return Mix(palette.Middle, palette.Start, 2 * (t - 0.5));
}

TColor LevelColor(const TContourPalette& palette, double x, double lo, double hi) {
  // A range narrower than 1e-12 keeps k as the width itself rather than its inverse, and an empty
  // range gives k = 0 and so the end colour. Example: lo 0, hi 10 and x 2.5 give k 0.1 and t 0.25.
  double k = std::fabs(hi - lo) < 1e-12 ? hi - lo : 1 / (hi - lo);
  if (k == 0 || x < lo) return palette.End;
  if (x > hi) return palette.Start;
  return MixLevelColors(palette, std::min(k * (x - lo), 1.0));
}

void TContourSeries::Clear() {
  NX = NY = 0;
  Values.clear();
  Levels.clear();
  dataMin_ = dataMax_ = 0;
  hasFinite_ = false;
}

void TContourSeries::SetData(double x0, double y0, double step, int nx, int ny, std::vector<double> values) {
  X0 = x0;
  Y0 = y0;
  Step = step;
  // A size other than nx*ny, a negative count or a step that is not positive (NaN included) leaves
  // an empty lattice, though the origin and step are still stored.
  if (nx < 0 || ny < 0 || values.size() != static_cast<size_t>(nx) * static_cast<size_t>(ny) || !(step > 0)) {
    nx = ny = 0;
    values.clear();
  }
  NX = nx;
  NY = ny;
  Values = std::move(values);
  hasFinite_ = false;
  dataMin_ = dataMax_ = 0;
  // Non-finite values are skipped; the first finite one seeds both ends of the range.
  for (double v : Values) {
    if (!std::isfinite(v)) continue;
    if (!hasFinite_) {
      dataMin_ = dataMax_ = v;
      hasFinite_ = true;
    } else {
      dataMin_ = std::min(dataMin_, v);
      dataMax_ = std::max(dataMax_, v);
    }
  }
}

double TContourSeries::ValueAt(double x, double y) const {
  if (IsEmpty()) return std::nan("");
  double u = (x - X0) / Step, w = (y - Y0) / Step;
  // The test is written as a negation so that a NaN coordinate also fails; the far border u = NX-1
  // still counts as inside.
  if (!(u >= 0 && w >= 0 && u <= NX - 1 && w <= NY - 1)) return std::nan("");
  // Clamping to the last cell keeps i+1 in range on the far border: with NX = 3 and u = 2, i = 1
  // and fu = 1, so the result is the border node's own value.
  int i = std::min(static_cast<int>(u), NX - 2), j = std::min(static_cast<int>(w), NY - 2);
  double fu = u - i, fw = w - j;
  double v00 = Value(i, j), v10 = Value(i + 1, j), v01 = Value(i, j + 1), v11 = Value(i + 1, j + 1);
  // A non-finite corner makes the result non-finite even when its weight is 0, since inf*0 is NaN.
  return (v00 * (1 - fu) + v10 * fu) * (1 - fw) + (v01 * (1 - fu) + v11 * fu) * fw;
}

void TContourSeries::CreateAutoLevels() {
  Levels.clear();
  // There is always at least one level, and a single one sits at the minimum. Example: a range of
  // 0..9 and NumLevels 10 give levels 0, 1, ..., 9, the lowest in the End colour and the highest
  // in Start. Without finite data the range is 0..0, so every level is 0 and takes the end colour.
  int n = std::max(NumLevels, 1);
  double lo = dataMin_, hi = dataMax_;
  for (int k = 0; k < n; ++k) {
    double v = n == 1 ? lo : lo + (hi - lo) * k / (n - 1);
    Levels.push_back({v, LevelColor(Palette, v, lo, hi), false});
  }
}

int TContourSeries::BandLevel(double value) const {
  // Infinite values find no band either; the search is linear and in list order, so an unsorted
  // list is honoured as it stands.
  if (!std::isfinite(value)) return -1;
  for (size_t k = 0; k < Levels.size(); ++k)
    if (Levels[k].UpToValue >= value) return static_cast<int>(k);
  return -1;
}

TRealPoint TContourSeries::EdgePoint(int64_t edge, double level) const {
  // Inverts HEdge and VEdge: half the edge index is the node index i*NY + j, and the low bit gives
  // the direction.
  int64_t node = edge / 2;
  int i = static_cast<int>(node / NY), j = static_cast<int>(node % NY);
  bool vertical = edge % 2 != 0;
  double a = Value(i, j);
  double b = vertical ? Value(i, j + 1) : Value(i + 1, j);
  // Interpolates linearly along the edge; equal ends give the midpoint, and the clamp keeps the
  // point on the edge. Example: ends 1 and 3 with level 2.5 give t = 0.75.
  double t = b == a ? 0.5 : (level - a) / (b - a);
  t = std::clamp(t, 0.0, 1.0);
  if (vertical) return {X0 + i * Step, Y0 + (j + t) * Step};
  return {X0 + (i + t) * Step, Y0 + j * Step};
}

void TContourSeries::CollectSegments(const std::vector<int>& wanted,
                                     std::vector<std::vector<std::pair<int64_t, int64_t>>>& out) const {
  // Every level gets a slot so that the result is indexed like Levels; only the wanted ones
  // receive segments.
  out.assign(Levels.size(), {});
  if (IsEmpty() || wanted.empty()) return;
  // The wanted levels sorted by value, so that a cell finds the ones it spans by binary search.
  std::vector<int> order = wanted;
  std::stable_sort(order.begin(), order.end(),
                   [this](int a, int b) { return Levels[a].UpToValue < Levels[b].UpToValue; });
  std::vector<double> vals(order.size());
  for (size_t k = 0; k < order.size(); ++k) vals[k] = Levels[order[k]].UpToValue;

  for (int i = 0; i + 1 < NX; ++i) {
    for (int j = 0; j + 1 < NY; ++j) {
      // Corners run counter-clockwise from (i, j), and edge e[k] below joins corner k to corner
      // k+1 (mod 4), so a segment that cuts off corner k joins edges k-1 and k.
      const double c[4] = {Value(i, j), Value(i + 1, j), Value(i + 1, j + 1), Value(i, j + 1)};
      if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]) || !std::isfinite(c[3])) continue;
      double lo = std::min(std::min(c[0], c[1]), std::min(c[2], c[3]));
      double hi = std::max(std::max(c[0], c[1]), std::max(c[2], c[3]));
      // A level crosses the cell when lo < level <= hi.
      auto first = std::upper_bound(vals.begin(), vals.end(), lo);
      auto last = std::upper_bound(first, vals.end(), hi);
      if (first == last) continue;
      const int64_t e[4] = {HEdge(i, j, NY), VEdge(i + 1, j, NY), HEdge(i, j + 1, NY), VEdge(i, j, NY)};
      double centre = (c[0] + c[1] + c[2] + c[3]) / 4;
      for (auto it = first; it != last; ++it) {
        double level = *it;
        int index = order[it - vals.begin()];
        // Because lo < level <= hi, at least one corner is above the level and one is below, so
        // the code is never 0 or 15; a code and its complement need the same segment.
        int code = (c[0] >= level ? 1 : 0) | (c[1] >= level ? 2 : 0) | (c[2] >= level ? 4 : 0) | (c[3] >= level ? 8 : 0);
        auto& segs = out[index];
        auto add = [&](int a, int b) { segs.emplace_back(e[a], e[b]); };
        switch (code) {
          case 1: case 14: add(3, 0); break;
          case 2: case 13: add(0, 1); break;
          case 4: case 11: add(1, 2); break;
          case 8: case 7: add(2, 3); break;
          case 3: case 12: add(3, 1); break;
          case 6: case 9: add(0, 2); break;
          case 5:  // corners 0 and 2 above
            // With the centre above, the two above corners connect through the middle, so the
            // segments cut off the below corners 1 and 3; otherwise they cut off corners 0 and 2.
            if (centre >= level) { add(0, 1); add(2, 3); } else { add(3, 0); add(1, 2); }
            break;
          case 10:  // corners 1 and 3 above
            if (centre >= level) { add(3, 0); add(1, 2); } else { add(0, 1); add(2, 3); }
            break;
          default: break;
        }
      }
    }
  }
}

std::vector<TContourLine> TContourSeries::JoinSegments(const std::vector<std::pair<int64_t, int64_t>>& segs,
                                                      double level) const {
  std::vector<TContourLine> lines;
  if (segs.empty()) return lines;
  // Each crossing belongs to at most two segments (the two cells beside its edge).
  std::unordered_map<int64_t, std::pair<int, int>> at;
  at.reserve(segs.size() * 2);
  for (int s = 0; s < static_cast<int>(segs.size()); ++s) {
    for (int64_t e : {segs[s].first, segs[s].second}) {
      // Each edge maps to its first segment and its second, which stays -1 until one appears; an
      // edge left at -1 is an end of an open line.
      auto [it, fresh] = at.try_emplace(e, s, -1);
      if (!fresh) it->second.second = s;
    }
  }
  std::vector<char> used(segs.size(), 0);
  auto other = [&](int64_t e, int s) {
    const auto& p = at[e];
    return p.first == s ? p.second : p.first;
  };
  // Follows segments from startEdge, leaving each one through its other edge into the segment that
  // shares that edge, until there is no neighbour or the neighbour is already used.
  auto walk = [&](int s, int64_t startEdge) {
    TContourLine line;
    int64_t edge = startEdge;
    std::vector<int64_t> edges{edge};
    while (s >= 0 && !used[s]) {
      used[s] = 1;
      int64_t next = segs[s].first == edge ? segs[s].second : segs[s].first;
      edges.push_back(next);
      edge = next;
      s = other(edge, s);
    }
    // A walk that ends on its starting edge went round a loop; the repeated edge is dropped, so
    // closed lines do not repeat their first point.
    if (edges.size() > 2 && edges.front() == edges.back()) {
      line.Closed = true;
      edges.pop_back();
    }
    line.Points.reserve(edges.size());
    for (int64_t e : edges) line.Points.push_back(EdgePoint(e, level));
    return line;
  };
  // Open lines start at a crossing that only one segment has (the lattice border or a cell
  // left out); what remains are closed loops.
  for (int s = 0; s < static_cast<int>(segs.size()); ++s) {
    if (used[s]) continue;
    for (int64_t e : {segs[s].first, segs[s].second}) {
      if (at[e].second < 0) {
        lines.push_back(walk(s, e));
        break;
      }
    }
  }
  // Only loops are left unused at this point, and a walk from any of their segments covers the
  // whole loop.
  for (int s = 0; s < static_cast<int>(segs.size()); ++s)
    if (!used[s]) lines.push_back(walk(s, segs[s].first));
  return lines;
}

std::vector<TContourLine> TContourSeries::Isolines(int index) const {
  // An index out of range gives no lines.
  if (index < 0 || index >= static_cast<int>(Levels.size())) return {};
  return IsolinesOf({index})[index];
}

std::vector<std::vector<TContourLine>> TContourSeries::AllIsolines() const {
  std::vector<int> all(Levels.size());
  for (size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k);
  return IsolinesOf(all);
}

std::vector<std::vector<TContourLine>> TContourSeries::IsolinesOf(const std::vector<int>& indices) const {
  std::vector<std::vector<std::pair<int64_t, int64_t>>> segs;
  std::vector<int> wanted;
  for (int k : indices)
    if (k >= 0 && k < static_cast<int>(Levels.size()) && std::isfinite(Levels[k].UpToValue)) wanted.push_back(k);
  CollectSegments(wanted, segs);
  std::vector<std::vector<TContourLine>> out(Levels.size());
  for (int k : wanted)
    if (out[k].empty()) out[k] = JoinSegments(segs[k], Levels[k].UpToValue);
  return out;
}

QImage TContourSeries::BandImage(const TChartGeometry& g, double scale, QRectF& at) const {
  at = QRectF();
  if (IsEmpty() || Levels.empty() || !(scale > 0)) return QImage();
  TRect plot = g.PlotRect();
  // Chart pixels are centred on integers: the plot covers [Left - 0.5, Right + 0.5].
  double px0 = g.ValueToPixelF(TAxisSide::Bottom, X0), px1 = g.ValueToPixelF(TAxisSide::Bottom, X0 + (NX - 1) * Step);
  double py0 = g.ValueToPixelF(TAxisSide::Left, Y0), py1 = g.ValueToPixelF(TAxisSide::Left, Y0 + (NY - 1) * Step);
  // Either end of the lattice may map to the smaller pixel, as on an inverted axis, so min and max
  // are taken before the extent is clipped to the plot.
  double left = std::max<double>(plot.Left - 0.5, std::min(px0, px1));
  double right = std::min<double>(plot.Right + 0.5, std::max(px0, px1));
  double top = std::max<double>(plot.Top - 0.5, std::min(py0, py1));
  double bottom = std::min<double>(plot.Bottom + 0.5, std::max(py0, py1));
  if (!(right > left && bottom > top)) return QImage();
  // The size is rounded up so that the picture covers the whole extent; 100.3 chart pixels at
  // scale 2 give 201 device pixels, and `at` then spans 100.5.
  int w = static_cast<int>(std::ceil((right - left) * scale)), h = static_cast<int>(std::ceil((bottom - top) * scale));
  if (w <= 0 || h <= 0) return QImage();
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) return img;
  img.fill(Qt::transparent);
  // 0 % is opaque (255); 50 % gives 255 - 128 = 127, because 127.5 rounds to the even 128.
  int alpha = std::clamp(255 - static_cast<int>(RoundHalfEven(TransparencyPercent * 2.55)), 0, 255);
  // The colours are premultiplied to match the image's premultiplied ARGB format.
  std::vector<QRgb> colors(Levels.size());
  for (size_t k = 0; k < Levels.size(); ++k) {
    QColor c = ToQColor(Levels[k].Color);
    c.setAlpha(alpha);
    colors[k] = c.rgba();
    // premultiply
    colors[k] = qPremultiply(colors[k]);
  }
  // For a list sorted by value, with equal values allowed, lower_bound finds the same first level
  // with UpToValue >= v as BandLevel, in logarithmic time per pixel.
  bool sorted = std::is_sorted(Levels.begin(), Levels.end(),
                               [](const TContourLevel& a, const TContourLevel& b) { return a.UpToValue < b.UpToValue; });
  std::vector<double> vals(Levels.size());
  for (size_t k = 0; k < Levels.size(); ++k) vals[k] = Levels[k].UpToValue;
  std::vector<double> xs(w);
  // Each device pixel is sampled at its centre; the column values are computed once and reused for
  // every row.
  for (int c = 0; c < w; ++c) xs[c] = g.PixelToValue(TAxisSide::Bottom, left + (c + 0.5) / scale);
  for (int r = 0; r < h; ++r) {
    double y = g.PixelToValue(TAxisSide::Left, top + (r + 0.5) / scale);
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(r));
    for (int c = 0; c < w; ++c) {
      double v = ValueAt(xs[c], y);
      if (!std::isfinite(v)) continue;
      int k;
      if (sorted) {
        auto it = std::lower_bound(vals.begin(), vals.end(), v);
        k = it == vals.end() ? -1 : static_cast<int>(it - vals.begin());
      } else {
        k = BandLevel(v);
      }
      // Pixels with a non-finite value or above every level stay transparent.
      if (k >= 0) line[c] = colors[k];
    }
  }
  at = QRectF(left, top, w / scale, h / scale);
  return img;
}

void TContourSeries::Draw(TChartCanvas& canvas) const {
  // The rectangles are cleared even when nothing is drawn, so MarkRects never reports an earlier
  // Draw.
  markRects_.clear();
  // The overlay hooks run even when the map itself is empty.
  if (BeforeSeries) BeforeSeries(canvas);
  TChartGeometry& g = canvas.Geometry();
  if (!IsEmpty() && !Levels.empty() && !g.IsPlotEmpty()) {
    canvas.Save();
    canvas.ClipToPlot();
    QPaintEngine* engine = canvas.Painter().paintEngine();
    bool svg = engine && engine->type() == QPaintEngine::SVG;
    if (Filled) {
      // An SVG has no device resolution to match, so the bands are embedded at four times the
      // chart size; bitmaps use the export factor, and never less than 1.
      double scale = svg ? 4.0 : std::max(1.0, canvas.Scale());
      QRectF at;
      QImage img = BandImage(g, scale, at);
      if (!img.isNull()) canvas.DrawImage(img, at.topLeft(), at.width(), at.height());
    }
    if (LinesVisible) {
      // With more levels than the plot has pixels the lines would lie on one another: draw an
      // even selection of them, never more than about two per pixel of the plot's larger side.
      TRect plot = g.PlotRect();
      size_t cap = static_cast<size_t>(2 * std::max(plot.Right - plot.Left, plot.Bottom - plot.Top) + 2);
      std::vector<int> pick;
      size_t n = Levels.size();
      // Example: a 400 x 300 plot gives a cap of 802, and 2000 levels give a stride of 3, so
      // levels 0, 3, 6, ... up to 1998 are drawn, 667 in all.
      size_t stride = n > cap ? (n + cap - 1) / cap : 1;
      for (size_t k = 0; k < n; k += stride) pick.push_back(static_cast<int>(k));
      auto lines = IsolinesOf(pick);
      canvas.SetAntialias(true);
      std::vector<QPointF> pts;
      for (int k : pick) {
        const TContourLevel& level = Levels[k];
        // Over bands the lines take LinePenColor unless LinesInLevelColor is set; on an unfilled
        // map the level colour is always used.
        TColor color = (LinesInLevelColor || !Filled) ? level.Color : LinePenColor;
        canvas.SetPen(color, LineWidth, level.Dashed ? 1 : 0);
        for (const TContourLine& line : lines[k]) {
          pts.clear();
          for (const TRealPoint& p : line.Points)
            pts.emplace_back(g.ValueToPixelF(TAxisSide::Bottom, p.X), g.ValueToPixelF(TAxisSide::Left, p.Y));
          // A stored closed line lacks its repeated first point, so that point is appended here to
          // close the polyline.
          if (line.Closed && !pts.empty()) pts.push_back(pts.front());
          canvas.DrawPolyline(pts);
        }
      }
      if (MarksVisible && MarkSpacing > 0) {
        canvas.SetFont(MarksFont);
        for (int k : pick) {
          QString text = QString::fromStdString(FormatFloatMask(MarksFormat, Levels[k].UpToValue));
          double tw = canvas.TextWidth(text), th = canvas.TextHeight(text);
          for (const TContourLine& line : lines[k]) {
            // Starting at half the spacing puts the first mark about half a spacing along the
            // line; marks sit on vertices, at the first vertex where the accumulated length
            // reaches MarkSpacing.
            double run = MarkSpacing / 2.0;
            for (size_t p = 1; p < line.Points.size(); ++p) {
              QPointF a(g.ValueToPixelF(TAxisSide::Bottom, line.Points[p - 1].X),
                        g.ValueToPixelF(TAxisSide::Left, line.Points[p - 1].Y));
              QPointF b(g.ValueToPixelF(TAxisSide::Bottom, line.Points[p].X),
                        g.ValueToPixelF(TAxisSide::Left, line.Points[p].Y));
              run += std::hypot(b.x() - a.x(), b.y() - a.y());
              if (run < MarkSpacing) continue;
              QRectF r(b.x() - tw / 2, b.y() - th / 2, tw, th);
              // A mark must lie wholly inside the plot and clear of every mark drawn so far, of
              // any level; a rejected spot leaves run growing, so the next vertex is tried.
              bool clash = !QRectF(plot.Left, plot.Top, plot.Right - plot.Left, plot.Bottom - plot.Top).contains(r);
              for (const QRectF& o : markRects_)
                if (o.intersects(r)) {
                  clash = true;
                  break;
                }
              if (clash) continue;
              run = 0;
              markRects_.push_back(r);
              canvas.TextOut(r.left(), r.top(), text);
            }
          }
        }
      }
    }
    canvas.Restore();
  }
  if (AfterSeries) AfterSeries(canvas);
}

void TContourSeries::DrawLegend(TChartCanvas& canvas, int left, int top) const {
  canvas.SetFont(MarksFont);
  int y = top;
  for (const TContourLevel& level : Levels) {
    QString text = QString::fromStdString(FormatFloatMask(MarksFormat, level.UpToValue));
    int th = canvas.TextHeight(text);
    canvas.SetPen(clBlack);
    canvas.SetBrush(level.Color);
    // The swatch is a square of side th - 2 beside the text, and the rows step down by the text's
    // height in list order.
    canvas.Rectangle(left, y + 2, left + th - 2, y + th);
    canvas.TextOut(left + th + 2, y, text);
    y += th;
  }
}

void InstallContourSeries(TChartWidget& chart, std::function<const TContourSeries*()> series) {
  // Replaces any earlier BeforeDrawSeries hook; `series` is asked at each paint, so the series
  // shown may change between paints.
  chart.Hooks().BeforeDrawSeries = [series = std::move(series)](TChartCanvas& canvas) {
    if (const TContourSeries* s = series ? series() : nullptr) s->Draw(canvas);
  };
}

}  // namespace zt
