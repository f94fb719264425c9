/*
 * Builds the command pictures and the program picture at run time by painting shapes, not by
 * loading image files. Make runs one drawing function on a 16 x 16 pixmap and again on a 32 x 32
 * pixmap with the painter scaled by 2, so each picture is written once in 16-unit coordinates.
 * Small helpers draw the parts that several pictures share. CommandIcon looks the registry name up
 * in a table built on its first call, and each entry builds its icon only when asked; some entries
 * take the current style's standard icons instead of drawing.
 */
#include "app/mainwindow/commandicons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include <functional>
#include <map>

namespace zt {

namespace {

using Draw = std::function<void(QPainter&)>;

// Draws on a 16 x 16 grid, at 1x and 2x.
QIcon Make(const Draw& draw) {
  QIcon icon;
  // Both pixmaps go into the same QIcon, so it holds a 1x and a 2x picture of one drawing.
  for (int scale : {1, 2}) {
    QPixmap pm(16 * scale, 16 * scale);
    // The fill comes first because a new QPixmap's contents are undefined, and the area around the
    // shapes must stay see-through.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaling the painter keeps the drawing code in 16-unit coordinates: at scale 2 a line from x
    // 1 to x 10 covers pixels 2 to 20.
    p.scale(scale, scale);
    draw(p);
    // The painter is ended before addPixmap reads the pixmap, so all drawing is finished when the
    // pixmap is copied in.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

const QColor kInk(40, 40, 40);
const QColor kBlue(30, 90, 200);
const QColor kGreen(60, 160, 60);
const QColor kMagenta(190, 40, 170);

// Two pairs of horizontal bars from x1 to x2: green ones low at y 11 and 13, magenta ones high at
// y 4 and 6.
void Levels(QPainter& p, int x1, int x2) {
  p.setPen(QPen(kGreen, 1.5));
  for (int y : {11, 13}) p.drawLine(x1, y, x2, y);
  p.setPen(QPen(kMagenta, 1.5));
  for (int y : {4, 6}) p.drawLine(x1, y, x2, y);
}

// A white lens 9 units wide at the top left, with a thick handle to the bottom right. The blue
// horizontal bar is always drawn; `plus` adds the vertical bar across it.
void Magnifier(QPainter& p, bool plus) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(Qt::white);
  p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
  p.setPen(QPen(kInk, 2.5));
  p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
  p.setPen(QPen(kBlue, 1.5));
  p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
  if (plus) p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
}

// A filled circle of radius 2.6 with a thin dark outline. It leaves the brush set to `colour` for
// whatever is drawn next.
void Atom(QPainter& p, QPointF c, QColor colour) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(colour);
  p.drawEllipse(c, 2.6, 2.6);
}

// Comes from the application's current style, so open, save and the arrows match the platform's
// own pictures.
QIcon Standard(QStyle::StandardPixmap sp) { return QApplication::style()->standardIcon(sp); }

}  // namespace

QIcon ProgramIcon() {
  return Make([](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(38, 70, 120));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setPen(QPen(QColor(250, 200, 80), 1.6));
    for (int y : {10, 13}) p.drawLine(3, y, 8, y);
    p.setPen(QPen(QColor(120, 200, 250), 1.6));
    for (int y : {3, 6}) p.drawLine(8, y, 13, y);
  });
}

QIcon CommandIcon(const std::string& name) {
  // As a function-local static the table is built once, on the first call. Its values are
  // factories, so an icon is drawn only when its name is asked for, and drawn again on each call.
  static const std::map<std::string, std::function<QIcon()>> table = {
      {"FileOpen1", [] { return Standard(QStyle::SP_DialogOpenButton); }},
      {"FileSave1", [] { return Standard(QStyle::SP_DialogSaveButton); }},
      {"FileAddToChart1", [] {
         return Make([](QPainter& p) {
           Levels(p, 1, 10);
           p.setPen(QPen(kBlue, 2));
           p.drawLine(QPointF(12.5, 6), QPointF(12.5, 15));
           p.drawLine(QPointF(8, 10.5), QPointF(15, 10.5));
         });
       }},
      {"ViewShowAll1", [] {
         return Make([](QPainter& p) {
           Levels(p, 4, 12);
           p.setPen(QPen(kInk, 1.2));
           p.drawLine(QPointF(1.5, 1), QPointF(1.5, 15));
           p.drawLine(QPointF(14.5, 1), QPointF(14.5, 15));
         });
       }},
      {"ViewZoomIn1", [] { return Make([](QPainter& p) { Magnifier(p, true); }); }},
      {"ViewZoomOut1", [] { return Make([](QPainter& p) { Magnifier(p, false); }); }},
      {"FileCopyToClipboard1", [] {
         return Make([](QPainter& p) {
           p.setPen(QPen(kInk, 1));
           p.setBrush(Qt::white);
           p.drawRect(QRectF(1.5, 1.5, 9, 10));
           p.drawRect(QRectF(5.5, 4.5, 9, 10));
           p.setPen(QPen(kGreen, 1.2));
           p.drawLine(QPointF(7.5, 11), QPointF(12.5, 11));
           p.setPen(QPen(kMagenta, 1.2));
           p.drawLine(QPointF(7.5, 7.5), QPointF(12.5, 7.5));
         });
       }},
      {"EditMoChartOptions1", [] {
         return Make([](QPainter& p) {
           p.setPen(QPen(kInk, 1.2));
           for (int y : {3, 8, 13}) p.drawLine(2, y, 14, y);
           p.setBrush(kBlue);
           p.drawRect(QRectF(4, 1, 3, 4));
           p.drawRect(QRectF(9, 6, 3, 4));
           p.drawRect(QRectF(5, 11, 3, 4));
         });
       }},
      {"EditUndo1", [] { return Standard(QStyle::SP_ArrowBack); }},
      {"EditRedo1", [] { return Standard(QStyle::SP_ArrowForward); }},
      {"ViewFragmContr1", [] {
         return Make([](QPainter& p) {
           p.setPen(QPen(kInk, 1));
           p.setBrush(kBlue);
           // drawPie angles are in sixteenths of a degree, counted counter-clockwise from 3
           // o'clock. The slices cover 90 to 220, 220 to 360 and 0 to 90 degrees, 130 + 140 + 90 =
           // 360 in all.
           p.drawPie(QRectF(1.5, 1.5, 13, 13), 90 * 16, 130 * 16);
           p.setBrush(kGreen);
           p.drawPie(QRectF(1.5, 1.5, 13, 13), 220 * 16, 140 * 16);
           p.setBrush(QColor(240, 190, 40));
           p.drawPie(QRectF(1.5, 1.5, 13, 13), 0, 90 * 16);
         });
       }},
      {"EditConfContr1", [] {
         return Make([](QPainter& p) {
           p.setPen(QPen(kInk, 1.2));
           p.drawLine(QPointF(4, 4), QPointF(12, 5));
           p.drawLine(QPointF(4, 4), QPointF(6, 12));
           p.setPen(QPen(kInk, 1, Qt::DashLine));
           p.drawEllipse(QRectF(0.5, 0.5, 15, 8.5));
           Atom(p, {4, 4}, kBlue);
           Atom(p, {12, 5}, kBlue);
           Atom(p, {6, 12}, kGreen);
         });
       }},
      {"ToolsPopulations1", [] {
         return Make([](QPainter& p) {
           p.setPen(Qt::NoPen);
           p.setBrush(kBlue);
           p.drawRect(QRectF(2, 8, 3, 7));
           p.setBrush(kGreen);
           p.drawRect(QRectF(6.5, 3, 3, 12));
           p.setBrush(kMagenta);
           p.drawRect(QRectF(11, 6, 3, 9));
         });
       }},
      {"ToolsAnalyzeBonds1", [] {
         return Make([](QPainter& p) {
           p.setPen(QPen(kInk, 1.2));
           p.drawLine(QPointF(3.5, 11), QPointF(12.5, 4));
           p.drawLine(QPointF(5, 12.5), QPointF(14, 5.5));
           Atom(p, {4, 12}, kBlue);
           Atom(p, {12.5, 4.5}, QColor(220, 60, 60));
         });
       }},
      {"ToolsAOPopulationsInEachMO1", [] {
         return Make([](QPainter& p) {
           p.setPen(QPen(kInk, 1));
           for (int y : {2, 6, 10}) {
             p.setBrush(kGreen);
             p.drawRect(QRectF(1.5, y + 0.5, 7, 3));
             p.setBrush(kBlue);
             // The blue part gets shorter down the rows: 6 - y / 3.0 gives widths of 5.33, 4 and
             // 2.67 for y 2, 6 and 10.
             p.drawRect(QRectF(8.5, y + 0.5, 6 - y / 3.0, 3));
           }
         });
       }},
      {"ToolsSpectrum1", [] {
         return Make([](QPainter& p) {
           QPainterPath curve;
           curve.moveTo(1, 14);
           curve.cubicTo(4, 14, 5, 2, 7, 2);
           curve.cubicTo(9, 2, 9, 12, 11, 12);
           curve.cubicTo(12, 12, 13, 8, 15, 14);
           p.setPen(QPen(kMagenta, 1.5));
           p.drawPath(curve);
           p.setPen(QPen(kInk, 1));
           p.drawLine(1, 15, 15, 15);
         });
       }},
      {"ToolsDensity1", [] {
         return Make([](QPainter& p) {
           p.setPen(QPen(kBlue, 1));
           // Three hollow ellipses around (8, 8), each 0.75 as tall as wide, with radii 7, 5 and
           // 3. The painter is new, so its brush is still empty until the centre dot sets one.
           for (double r : {7.0, 5.0, 3.0}) p.drawEllipse(QPointF(8, 8), r, r * 0.75);
           p.setBrush(kBlue);
           p.drawEllipse(QPointF(8, 8), 1.2, 1.2);
         });
       }},
  };
  const auto it = table.find(name);
  // A name missing from the table, an empty one included, gives a null QIcon.
  return it == table.end() ? QIcon() : it->second();
}

}  // namespace zt
