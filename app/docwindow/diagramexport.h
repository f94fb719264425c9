// Pictures of a document window's MO diagram: SVG files, bitmaps at the chart's size or k times
// larger (the vector drawing painted again at k times with anti-aliasing, never enlarged pixels),
// and the clipboard.  Every picture is painted by the window's one render call in export mode, so
// no hover highlight, selection frame, active-level marker or gesture overlay gets into it.
//
// Files are written through QSaveFile: the bytes go to a temporary file that replaces the target
// only when all were written, so a failed write leaves the previous file as it was and no partial
// file behind.  Failures raise the project's exceptions with a message for the error box.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

#include "app/docwindow/filefilters.h"

namespace zt {

class TfrChild;

// The chart's size in pixels (at least 1 x 1).
QSize DiagramSize(const TfrChild& window);

// The diagram as a bitmap of k times the chart's size on a white ground, painted for export.
// Raises Exception naming the pixel size when the bitmap cannot be had (k < 1 counts as 1).
QImage DiagramImage(TfrChild& window, int k, bool forExport = true);
// The diagram as an SVG document at the chart's size (width, height and view box in pixels).
QByteArray DiagramSvg(TfrChild& window);

// Writes the picture of a save-as choice (SVG or bitmap; see SaveAsChoiceOf) under its file name:
// the active level's highlight is dropped while the picture is taken and given back afterwards,
// also when writing fails, and the chart is repainted.  Raises EInOutError "Cannot create file
// ..." when the file cannot be written, Exception for a bitmap too large to allocate.
void ExportDiagram(TfrChild& window, const TSaveAsChoice& choice);
// The same from the name typed in the save-as dialog and its 1-based row (2 to 9); returns the
// name written.  A row that is not a picture row writes nothing and returns an empty name.
QString ExportDiagram(TfrChild& window, const QString& chosenName, int saveAsRow);

// "Copy image to clipboard": a PNG and an SVG of the diagram, painted for export but with the
// active level's highlight kept.
void CopyDiagramToClipboard(TfrChild& window);

// Where bitmaps come from (tests put in one that fails).  Returns the one in use before; an empty
// function puts back the default (a QImage of that size).
using TDiagramImageAllocator = std::function<QImage(QSize size)>;
TDiagramImageAllocator SetDiagramImageAllocator(TDiagramImageAllocator allocator);

}  // namespace zt
