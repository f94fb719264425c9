/*
 * Turns a molecule's atoms into a flat overlay for a density map on a plane, and paints it on a
 * chart. BuildPlaneOverlay takes each atom's signed depth from the plane and keeps the bonds and
 * atoms inside a depth band set by the filter. When which is 2 it shortens or drops bonds that
 * pass behind the plane, and it lists atoms back to front. PaintPlaneOverlay maps plane
 * coordinates through the bottom and left axes and draws the bonds first, then the atoms in list
 * order, so nearer atoms cover farther ones.
 */
#include "app/docwindow/planeoverlay.h"

#include <QFont>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "app/bridge/qtmap.h"
#include "app/chart/chartcanvas.h"
#include "chem/atoms.h"
#include "chem/molecule3d.h"
#include "core/format.h"
#include "core/textutil.h"
#include "orbitals/atomgroups.h"
#include "present/colors.h"
#include "present/densityoptions.h"

namespace zt {

namespace {

// Atoms at least this far behind the plane (bohr) are hidden by the map in front of them.
constexpr double kBehindPlane = 0.05;

// Coordinates relative to the origin O are projected on the A and B1 axes and scaled by
// kPlaneBohr; depth along the normal is dropped.
TRealPoint InPlane(const TPlaneFrame& f, double x, double y, double z) {
  const double dx = x - f.O.X, dy = y - f.O.Y, dz = z - f.O.Z;
  return {kPlaneBohr * (dx * f.A.vx + dy * f.A.vy + dz * f.A.vz), kPlaneBohr * (dx * f.B1.vx + dy * f.B1.vy + dz * f.B1.vz)};
}

}  // namespace

TPlaneOverlay BuildPlaneOverlay(const TAtoms& atoms, const TPlaneFrame& frame, const TDensityAtomsOptions& o, int which,
                                int filter) {
  TPlaneOverlay out;
  T3DVector ab;
  CrossProduct(frame.A, frame.B, ab);
  // A zero or NaN cross product means A and B span no plane, so the overlay stays empty.
  if (!(VectorSqrNorm(ab) >= 1e-12)) return out;
  const int n = atoms.Count();
  const double L = frame.Leng1;
  // Example: filter 99 keeps everything within Leng1 of the plane; filter 33 keeps a third of
  // that.
  const double maxDistance = L * filter / 99.0;
  std::vector<double> depth(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const TAtom& a = *atoms.Get(i);
    depth[static_cast<size_t>(i)] = frame.Depth({a.X, a.Y, a.Z});
  }

  if (!o.HideBonds) {
    const bool cut = which == 2;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const TAtom& ai = *atoms.Get(i);
        const TAtom& aj = *atoms.Get(j);
        const double di = depth[static_cast<size_t>(i)], dj = depth[static_cast<size_t>(j)];
        // Both ends must lie inside the band, and the pair must also pass IsBondBetweenAtoms.
        if (!(std::abs(di) <= maxDistance && std::abs(dj) <= maxDistance)) continue;
        if (!IsBondBetweenAtoms(ai, aj)) continue;
        TOverlayBond b;
        b.Atom1 = i;
        b.Atom2 = j;
        b.From = InPlane(frame, ai.X, ai.Y, ai.Z);
        b.To = InPlane(frame, aj.X, aj.Y, aj.Z);
        if (cut) {
          const bool iBack = di <= -kBehindPlane, jBack = dj <= -kBehindPlane;
          if (iBack && jBack) continue;
          // A bond with one end behind is redrawn from the front atom, along the bond towards the
          // back atom, for a length equal to the front atom's depth. The front atom becomes Atom1.
          if (iBack != jBack) {
            // From the front atom F a length d_F along the bond towards the back atom K.
            const TAtom& F = iBack ? aj : ai;
            const TAtom& K = iBack ? ai : aj;
            const double dF = iBack ? dj : di;
            const double kx = K.X - F.X, ky = K.Y - F.Y, kz = K.Z - F.Z;
            const double len = std::sqrt(kx * kx + ky * ky + kz * kz);
            const double t = len > 0 ? dF / len : 0;
            b.From = InPlane(frame, F.X, F.Y, F.Z);
            b.To = InPlane(frame, F.X + kx * t, F.Y + ky * t, F.Z + kz * t);
            b.Atom1 = iBack ? j : i;
            b.Atom2 = iBack ? i : j;
          }
        }
        out.Bonds.push_back(b);
      }
  }

  // Back to front; atoms at the same depth keep their list order.
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int x, int y) { return depth[static_cast<size_t>(x)] < depth[static_cast<size_t>(y)]; });
  for (int i : order) {
    const double d = depth[static_cast<size_t>(i)];
    // which 0 takes every atom, 1 only atoms behind the plane, and 2 atoms in front or less than
    // kBehindPlane behind.
    const bool pass = which == 0 || (which == 1 && d < 0) || (which == 2 && d >= -kBehindPlane);
    if (!pass || !(std::abs(d) <= maxDistance)) continue;
    const TAtom& a = *atoms.Get(i);
    const TAtomData data = GetAtomDataOfAtom(a);
    TOverlayAtom v;
    v.Index = i;
    v.Depth = d;
    v.Centre = InPlane(frame, a.X, a.Y, a.Z);
    // The radius is linear in depth: depth 0 gives MidRadius, and depth L gives
    // (MaxRadius+MidRadius)/2.
    const double r = L == 0 ? o.MidRadius : d * (o.MaxRadius - o.MidRadius) / L * 0.5 + o.MidRadius;
    v.Size = r * data.VDWRadius / 1.5;
    v.Sphere = !o.HideSphere;
    v.FocusBase = o.MaxRadius;
    if (o.HideAtomsIndividualColors) {
      v.SurroundColor = o.AtomsColor1;
      v.CentreColor = o.AtomsColor2;
      v.Focus = {o.MaxRadius / 2.0, o.MaxRadius / 2.0};
    } else {
      const TColor element = data.Color & 0x00FFFFFF;
      v.SurroundColor = DarkenColor(element, 40);
      v.CentreColor = LightenColor(element, 70);
      v.Focus = {35, 15};
    }
    v.Clean = o.CleanAroundAtoms;
    v.CleanHalf = kPlaneBohr * o.CleanAroundAtomsRadius;
    v.CleanColor = o.CleanAroundAtomsColor;
    if (o.ShowSymbols) v.Label = Trim(a.Name);
    if (o.ShowNumbers) v.Label += IntToStr(a.Number);
    out.Atoms.push_back(std::move(v));
  }
  return out;
}

void PaintPlaneOverlay(TChartCanvas& canvas, const TPlaneOverlay& overlay, const TDensityAtomsOptions& o) {
  const TChartGeometry& g = canvas.Geometry();
  auto px = [&](const TRealPoint& p) {
    return QPointF(g.ValueToPixelF(TAxisSide::Bottom, p.X), g.ValueToPixelF(TAxisSide::Left, p.Y));
  };
  canvas.Save();
  canvas.ClipToPlot();
  const bool wasAntialias = canvas.Antialias();
  canvas.SetAntialias(true);
  for (const TOverlayBond& b : overlay.Bonds) {
    canvas.SetPen(b.Color, b.Width);
    canvas.DrawLine(px(b.From), px(b.To));
  }
  canvas.SetFont(o.Font);
  for (const TOverlayAtom& a : overlay.Atoms) {
    const QPointF c = px(a.Centre);
    if (!std::isfinite(c.x()) || !std::isfinite(c.y())) continue;
    if (a.Clean) {
      // The clean disc maps CleanHalf through both axes, so it becomes an ellipse on screen when
      // the axis scales differ.
      const double x0 = g.ValueToPixelF(TAxisSide::Bottom, a.Centre.X - a.CleanHalf);
      const double x1 = g.ValueToPixelF(TAxisSide::Bottom, a.Centre.X + a.CleanHalf);
      const double y0 = g.ValueToPixelF(TAxisSide::Left, a.Centre.Y - a.CleanHalf);
      const double y1 = g.ValueToPixelF(TAxisSide::Left, a.Centre.Y + a.CleanHalf);
      const double w = std::abs(x1 - x0), h = std::abs(y1 - y0);
      canvas.SetNoPen();
      canvas.SetBrush(a.CleanColor);
      canvas.DrawEllipse(c.x() - w / 2, c.y() - h / 2, w, h);
    }
    const double side = a.Size;
    if (a.Sphere && side > 0) {
      // Focus is an offset from the top-left corner for a sphere of side FocusBase. k rescales it,
      // so the highlight keeps its proportional place on any side.
      const double k = a.FocusBase > 0 ? side / a.FocusBase : 1;
      const QPointF topLeft(c.x() - side / 2, c.y() - side / 2);
      QRadialGradient grad(c, side / 2, topLeft + QPointF(a.Focus.X * k, a.Focus.Y * k));
      grad.setColorAt(0, ToQColor(a.CentreColor));
      grad.setColorAt(1, ToQColor(a.SurroundColor));
      canvas.SetNoPen();
      canvas.SetBrush(QBrush(grad));
      canvas.DrawEllipse(topLeft.x(), topLeft.y(), side, side);
    }
    if (!a.Label.empty()) {
      const QString text = QString::fromStdString(a.Label);
      canvas.TextOut(c.x() - canvas.TextWidth(text) / 2.0, c.y() - canvas.TextHeight(text) / 2.0, text);
    }
  }
  canvas.SetAntialias(wasAntialias);
  canvas.ResetClip();
  canvas.Restore();
}

}  // namespace zt
