#include "app/docwindow/densitypoints.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QValidator>

#include <cassert>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/analysis/densitypoints_rules.h"
#include "app/bridge/dialogservice.h"
#include "app/bridge/qtmap.h"
#include "app/docwindow/numberfield.h"
#include "core/atomicfile.h"
#include "core/progress.h"
#include "density3d/densjob.h"

namespace zt {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Colours of the table (00BBGGRR): the selection colour $00F0CAA6 made 70 % lighter for the
// cells of selected rows, 1 % darker for their value cells and 30 % darker for the focused cell's
// border.
constexpr TColor kSelectedRow = 0x00FBEFE4;
constexpr TColor kSelectedNumber = 0x006FC0FF;
constexpr TColor kSelectedValue = 0x00EEC8A4;
constexpr TColor kFocusBorder = 0x00A88D74;
constexpr TColor kValueCell = 0x00F0FBFF;

// Typed characters: digits, signs, the point, exponents; everything else is dropped.
class TCellValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    for (QChar c : input)
      if (!(c.isDigit() || c == '+' || c == '-' || c == '.' || c == 'D' || c == 'E' || c == 'd' || c == 'e'))
        return Invalid;
    return Acceptable;
  }
};

// The job's value at a point given in the shown unit (`unit` of them per bohr).
double ValueAtShownPoint(const TDensJob& job, const std::array<double, 3>& p, double unit) {
  return job.CalcDensInPoint(TCoords{p[0] / unit, p[1] / unit, p[2] / unit});
}

bool IsNumericSetKey(int key) {
  return (key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Plus || key == Qt::Key_Minus ||
         key == Qt::Key_Period || key == Qt::Key_D || key == Qt::Key_E || key == Qt::Key_Backspace ||
         key == Qt::Key_Insert || key == Qt::Key_Delete;
}

}  // namespace

// Paints the cells and makes the editors of the coordinate cells.
class TDensityPoints::TCellDelegate : public QStyledItemDelegate {
 public:
  TCellDelegate(TDensityPoints& owner) : QStyledItemDelegate(owner.table_), owner_(owner) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    if (index.column() < 1 || index.column() > 3) return nullptr;
    auto* e = new QLineEdit(parent);
    e->setValidator(new TCellValidator(e));
    e->setFrame(false);
    e->installEventFilter(&owner_);
    owner_.editor_ = e;
    return e;
  }

  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    if (owner_.editor_ == editor) owner_.editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QTableWidget* t = owner_.table_;
    const bool rowSelected = t->selectionModel()->rowIntersectsSelection(index.row(), QModelIndex());
    const bool tableFocused = t->hasFocus() || t->window()->focusWidget() == t;
    const bool focused = t->currentIndex() == index && tableFocused && index.column() > 0;
    QColor fill = Qt::white;
    if (index.column() == 0)
      fill = rowSelected ? ToQColor(kSelectedNumber) : t->palette().color(QPalette::Button);
    else if (index.column() == 4)
      fill = rowSelected ? ToQColor(kSelectedValue) : ToQColor(kValueCell);
    else if (rowSelected)
      fill = ToQColor(kSelectedRow);
    if (focused) fill = Qt::white;
    const QRect r = option.rect;
    p->save();
    p->fillRect(r, fill);
    if (focused) {
      p->setPen(ToQColor(kFocusBorder));
      p->drawRect(r.adjusted(0, 0, -1, -1));
    }
    p->setPen(t->palette().color(QPalette::Text));
    p->setFont(option.font);
    // Right aligned, the blanks that pad a value to its format's width show nothing.
    const QString text = index.column() == 0 ? QString::number(index.row() + 1) : index.data().toString().trimmed();
    // A number wider than its cell keeps its leading digits and shows "…" where it is cut: right
    // aligned whole, it would lose them and read as another number.
    const QRect textRect = r.adjusted(2, 0, -2, 0);
    p->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter,
                ElidedNumber(QFontMetrics(option.font), text, textRect.width()));
    p->restore();
  }

 private:
  TDensityPoints& owner_;
};

TDensityPoints::TDensityPoints(IDensityPointsHost& host, QObject* parent)
    : QObject(parent), host_(host), w_(host.PointsControls()) {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  MonotonicMs = [] { return static_cast<int64_t>(clock.elapsed()); };
  FolderWritable = [](const QString& folder) {
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
  };
  BuildPage();

  // The line's own fields.
  w_.seSteps->setDecimals(kStepFieldDecimals);
  w_.seSteps->setRange(kMinStepField, kMaxStepField);
  w_.seSteps->setSingleStep(0.01);
  w_.seSteps->setValue(0.05);
  w_.seAdditionalSpace->setRange(0, 1000);
  w_.seAdditionalSpace->setSingleStep(0.25);
  w_.seAdditionalSpace->setValue(0.5);
  w_.seAdditionalSpace->setSuffix(QStringLiteral(" angs"));
  w_.eMinValueCut->setText(QStringLiteral("-1"));
  w_.eMaxValueCut->setText(QStringLiteral("1"));
  w_.cbMinValueCut->setChecked(true);
  w_.cbMaxValueCut->setChecked(true);
  auto recut = [this] {
    if (host_.DrawingMode() == TDrawingMode::OneD_Mode) host_.ShowAll();
  };
  connect(w_.cbMinValueCut, &QCheckBox::toggled, this, recut);
  connect(w_.cbMaxValueCut, &QCheckBox::toggled, this, recut);
  for (QLineEdit* e : {w_.eMinValueCut, w_.eMaxValueCut})
    connect(e, &QLineEdit::textChanged, this, [this, recut](const QString& text) {
      if (IsCellNumber(text.toStdString(), false)) recut();
    });

  // Choosing an entry of the "Simple" lists changes the function.
  connect(w_.cbOrbitals, qOverload<int>(&QComboBox::activated), this, [this] { UpdateCustomPoints(); });
  connect(w_.cbOrb, qOverload<int>(&QComboBox::activated), this, [this] { UpdateCustomPoints(); });

  // The line profile is this part's evaluation; other modes keep whatever was installed.
  host_.AddModeEvaluation(TDrawingMode::OneD_Mode, [this](TDensJob& job) { EvaluateProfile(job); });
}

void TDensityPoints::BuildPage() {
  QTabWidget* tabs = w_.pcOutput;
  table_ = w_.pointsTable;
  auto* page = new QWidget(tabs);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QToolBar(page);
  auto act = [this, bar](const char* text, const QString& hint) {
    auto* a = bar->addAction(QString::fromUtf8(text));
    a->setToolTip(hint);
    return a;
  };
  actLoad = act("Load *.xyz", QStringLiteral("Load list of points from *.xyz file"));
  actAdd = act("Add", QStringLiteral("Add point"));
  actPaste = act("Paste from Excel", QStringLiteral("Paste from clipboard\n(e.g., list of point from excel)"));
  actClearPoints = act("Clear", QStringLiteral("Clear all point"));
  actDel = act("Del", QStringLiteral("Delete selected points"));
  actSave = act("Save to *.xyz file", QString());
  actCopy = act("Copy", QStringLiteral("Copy to clipboard"));
  connect(actLoad, &QAction::triggered, this, [this] { LoadXyz(); });
  connect(actAdd, &QAction::triggered, this, [this] { Add(); });
  connect(actPaste, &QAction::triggered, this, [this] { Paste(); });
  connect(actClearPoints, &QAction::triggered, this, [this] { ClearPoints(); });
  connect(actDel, &QAction::triggered, this, [this] { Del(); });
  connect(actSave, &QAction::triggered, this, [this] { SaveXyz(); });
  connect(actCopy, &QAction::triggered, this, [this] { CopyXyz(); });
  // The unit list stands beside the bar, not on it: a narrow page hides the bar's last items,
  // and its overflow menu lists commands, never a list.
  auto* barRow = new QHBoxLayout;
  barRow->setContentsMargins(0, 0, 0, 0);
  // The bar takes what the list leaves and folds the rest into its overflow menu: its own
  // minimum would make the window wider than a small screen.
  bar->setSizePolicy(QSizePolicy::Ignored, bar->sizePolicy().verticalPolicy());
  barRow->addWidget(bar, 1);
  barRow->addWidget(new QLabel(QStringLiteral("X,Y,Z units:"), page));
  w_.cbXYZUnits->setItemText(0, QStringLiteral("Angs."));
  w_.cbXYZUnits->setParent(page);
  barRow->addWidget(w_.cbXYZUnits);
  w_.cbXYZUnits->show();
  layout->addLayout(barRow);
  lCoordinates = new QLabel(QStringLiteral("Coordinates (in Angstroms):"), page);
  layout->addWidget(lCoordinates);

  // The table moves onto the page; the tabs keep their order and their current tab.
  {
    const QSignalBlocker block(tabs);
    const int current = tabs->currentIndex();
    const int at = tabs->indexOf(table_);
    const QString caption = tabs->tabText(at);
    tabs->removeTab(at);
    table_->setParent(page);
    layout->addWidget(table_, 1);
    table_->show();
    tabs->insertTab(at, page, caption);
    tabs->setCurrentIndex(current);
  }
  table_->setColumnCount(5);
  table_->verticalHeader()->hide();
  table_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  table_->setTabKeyNavigation(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->setItemDelegate(new TCellDelegate(*this));
  table_->installEventFilter(this);
  viewport_ = table_->viewport();
  viewport_->installEventFilter(this);
  connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    if (column >= 1 && column <= 3)
      StartEditing(row + 1, column);
    else
      FinishEditing();
  });
  connect(table_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
    if (row >= 0) CellSelected(row + 1, column);
  });
  connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!filling_ && item->column() >= 1 && item->column() <= 3) CommitRow(item->row() + 1);
  });
  connect(w_.cbXYZUnits, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
    RenderPointsHeader();
    UpdateCustomPoints();
  });
  RenderPointsHeader();
  ClearPoints();
}

// ---- cells ------------------------------------------------------------------------------------

int TDensityPoints::RowCount() const { return table_->rowCount() + 1; }

void TDensityPoints::SetRowCount(int rows) { table_->setRowCount(std::max(1, rows) - 1); }

QString TDensityPoints::Cell(int row, int column) const {
  const QTableWidgetItem* item = table_->item(row - 1, column);
  return item ? item->text() : QString();
}

void TDensityPoints::SetCell(int row, int column, const QString& text) {
  if (row < 1 || row >= RowCount()) return;
  const bool was = filling_;
  filling_ = true;
  QTableWidgetItem* item = table_->item(row - 1, column);
  if (!item) {
    item = new QTableWidgetItem;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (column >= 1 && column <= 3) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->setItem(row - 1, column, item);
  }
  item->setText(text);
  filling_ = was;
}

QStringList TDensityPoints::HeaderTexts() const {
  QStringList out;
  for (int c = 0; c < table_->columnCount(); ++c)
    out << (table_->horizontalHeaderItem(c) ? table_->horizontalHeaderItem(c)->text() : QString());
  return out;
}

void TDensityPoints::RenderPointsHeader() {
  const QString unit = w_.cbXYZUnits->currentIndex() == 1 ? QStringLiteral(" (a.u.)") : QStringLiteral(" (angs.)");
  table_->setHorizontalHeaderLabels(
      {QStringLiteral("#"), QStringLiteral("X") + unit, QStringLiteral("Y") + unit, QStringLiteral("Z") + unit,
       QStringLiteral("Value")});
}

void TDensityPoints::ResizeColumns() {
  const QFontMetrics fm(table_->font());
  const int first = fm.horizontalAdvance(QString::number(RowCount()) + QStringLiteral("w"));
  table_->setColumnWidth(0, first);
  const int rest = std::max(20, (table_->viewport()->width() - first) / 4 - 10);
  // Each column is as wide as its widest number (and its caption), at least its share of the
  // table; a table too narrow for them scrolls sideways.
  const QFontMetrics header(table_->horizontalHeader()->font());
  for (int c = 1; c < 5; ++c) {
    int need = 0;
    if (const QTableWidgetItem* h = table_->horizontalHeaderItem(c)) need = header.horizontalAdvance(h->text()) + 12;
    for (int r = 1; r < RowCount(); ++r) need = std::max(need, fm.horizontalAdvance(Cell(r, c).trimmed()) + 8);
    table_->setColumnWidth(c, std::max(rest, need));
  }
}

bool TDensityPoints::Editing() const { return editor_ != nullptr; }

std::array<double, 3> TDensityPoints::RowPoint(int row, bool fortranD, bool& ok) const {
  std::array<double, 3> p{};
  ok = true;
  for (int k = 0; k < 3; ++k) ok = ok && CellNumber(Cell(row, k + 1).toStdString(), fortranD, p[k]);
  return p;
}

void TDensityPoints::UpdateCustomPoints() {
  if (host_.DrawingMode() != TDrawingMode::NullD_Mode) return;
  std::unique_ptr<TDensJob> job = host_.GetDensJob(false);
  if (!job) {
    for (int r = 1; r < RowCount(); ++r) SetCell(r, 4, QString());
    return;
  }
  w_.mJobInfo->setPlainText(Q(job->AsString()));
  const double f = host_.AtomicUnit();
  for (int r = 1; r < RowCount(); ++r) {
    bool ok = false;
    const std::array<double, 3> p = RowPoint(r, true, ok);
    SetCell(r, 4, ok ? Q(PointValueText(ValueAtShownPoint(*job, p, f))) : QString());
  }
  ResizeColumns();
}

void TDensityPoints::CommitRow(int row) {
  if (row < 1 || row >= RowCount()) return;
  SetCell(row, 4, QString());
  if (!host_.MoUnit()) return;
  std::unique_ptr<TDensJob> job = host_.GetDensJob(false);
  if (!job) return;
  w_.mJobInfo->setPlainText(Q(job->AsString()));
  bool ok = false;
  const std::array<double, 3> p = RowPoint(row, false, ok);
  const double f = host_.AtomicUnit();
  if (ok) SetCell(row, 4, Q(PointValueText(ValueAtShownPoint(*job, p, f))));
  ResizeColumns();
}

void TDensityPoints::CellSelected(int row, int column) {
  if (row < 1) return;
  w_.statusPoint->setText(QStringLiteral("Custom point #") + QString::number(row));
  ColS = column;
  RowS = row;
}

void TDensityPoints::StartEditing(int row, int column) {
  if (row < 1 || row >= RowCount() || column < 1 || column > 3) return;
  SetCell(row, column, Cell(row, column));  // the cell needs an item to be edited
  table_->setCurrentCell(row - 1, column);
  table_->edit(table_->model()->index(row - 1, column));
}

void TDensityPoints::FinishEditing() {
  if (QWidget* editor = editor_) {
    // Leaving the cell commits what was typed.
    auto* delegate = static_cast<QAbstractItemDelegate*>(table_->itemDelegate());
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  table_->setFocus();
}

void TDensityPoints::EnterPressed() {
  FinishEditing();
  const int row = table_->currentRow() + 1;
  if (row >= RowCount() - 1) {
    // The last row: a new row, its X cell selected, no editor.
    SetRowCount(RowCount() + 1);
    table_->setCurrentCell(RowCount() - 2, 1);
    ResizeColumns();
  } else {
    table_->setCurrentCell(row, std::max(1, table_->currentColumn()));
  }
}

bool TDensityPoints::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::Wheel && type != QEvent::Resize)
    return QObject::eventFilter(watched, event);
  const bool isEditor = watched != table_ && watched != viewport_;
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return true;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      EnterPressed();
      return true;
    }
    if (isEditor) {
      if (key->key() == Qt::Key_Escape) {
        auto* delegate = static_cast<QAbstractItemDelegate*>(table_->itemDelegate());
        emit delegate->closeEditor(static_cast<QWidget*>(watched), QAbstractItemDelegate::RevertModelCache);
        table_->setFocus();
        return true;
      }
      return false;
    }
    if (watched == table_ && !Editing() && IsNumericSetKey(key->key())) {
      const int column = table_->currentColumn();
      if (table_->currentRow() >= 0 && column >= 1 && column <= 3) {
        StartEditing(table_->currentRow() + 1, column);
        if (QWidget* editor = editor_) {
          auto* line = qobject_cast<QLineEdit*>(editor);
          if (line && key->key() != Qt::Key_Backspace && key->key() != Qt::Key_Delete &&
              key->key() != Qt::Key_Insert)
            line->clear();
          QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
          QApplication::sendEvent(editor, &copy);
        }
        return true;
      }
    }
    if (watched == table_ && !Editing() && !key->text().isEmpty() && key->text().at(0).isPrint()) return true;
  }
  if (event->type() == QEvent::Wheel && watched == viewport_) {
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    QScrollBar* bar = table_->verticalScrollBar();
    if (delta != 0) bar->setValue(bar->value() + (delta > 0 ? -1 : 1));
    return true;
  }
  if (event->type() == QEvent::Resize && watched == viewport_) ResizeColumns();
  return QObject::eventFilter(watched, event);
}

// ---- commands ---------------------------------------------------------------------------------

void TDensityPoints::Add() {
  SetRowCount(RowCount() + 1);
  ResizeColumns();
  StartEditing(RowCount() - 1, 1);
}

void TDensityPoints::Del() {
  FinishEditing();
  const QList<QTableWidgetSelectionRange> ranges = table_->selectedRanges();
  int first = table_->currentRow() + 1, last = first;
  if (!ranges.isEmpty()) {
    first = ranges.front().topRow() + 1;
    last = ranges.front().bottomRow() + 1;
    for (const auto& r : ranges) {
      first = std::min(first, r.topRow() + 1);
      last = std::max(last, r.bottomRow() + 1);
    }
  }
  first = std::max(1, first);
  last = std::max(1, last);
  const int rows = RowCount();
  if (first >= rows) return;
  last = std::min(last, rows - 1);
  const int n = last - first + 1;
  for (int r = first; r + n < rows; ++r)
    for (int c = 1; c <= 3; ++c) SetCell(r, c, Cell(r + n, c));
  for (int r = std::max(1, rows - n); r < rows; ++r)
    for (int c = 1; c <= 4; ++c) SetCell(r, c, QString());
  SetRowCount(std::max(kPointsTableMinRows, rows - n));
  table_->clearSelection();
  const int select = std::min(first, RowCount() - 1);
  table_->setCurrentCell(select - 1, 1);
  ResizeColumns();
  UpdateCustomPoints();
}

void TDensityPoints::ClearPoints() {
  FinishEditing();
  for (int r = 1; r < RowCount(); ++r)
    for (int c = 1; c <= 4; ++c) SetCell(r, c, QString());
  SetRowCount(kPointsTableRows);
  ResizeColumns();
}

void TDensityPoints::PutPoints(int row, const std::vector<std::array<std::string, 3>>& points) {
  for (const auto& p : points) {
    if (row >= RowCount()) SetRowCount(row + 1);
    for (int k = 0; k < 3; ++k) SetCell(row, k + 1, Q(p[k]));
    ++row;
  }
  ResizeColumns();
}

void TDensityPoints::Paste() { PasteText(QApplication::clipboard()->text()); }

void TDensityPoints::PasteText(const QString& text) {
  const std::vector<std::array<std::string, 3>> rows = PastedPoints(text.toStdString());
  int row = 1;
  const QList<QTableWidgetSelectionRange> ranges = table_->selectedRanges();
  if (!ranges.isEmpty())
    row = ranges.front().topRow() + 1;
  else if (table_->currentRow() >= 0)
    row = table_->currentRow() + 1;
  PutPoints(row, rows);
  UpdateCustomPoints();
}

bool TDensityPoints::LoadXyzFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    Dialogs().Error(w_.Window, QStringLiteral("Error"), QStringLiteral("Cannot read the file \"%1\".").arg(fileName));
    return false;
  }
  const std::string text = file.readAll().toStdString();
  const TPointsFile read = LooksBinary(text) ? TPointsFile{} : ReadPointsFile(text);
  if (read.Points.empty()) {
    // The table keeps its points: a wrong file must not wipe what was typed.
    Dialogs().Error(w_.Window, QStringLiteral("Error"),
                    QStringLiteral("The file \"%1\" holds no points (\"x y z\" lines, or an XYZ file of "
                                   "\"El x y z\" lines).")
                        .arg(fileName));
    return false;
  }
  ClearPoints();
  PutPoints(1, read.Points);
  // The values of the points read, as after a paste: a column left empty until some other
  // change would look like points where the job has no value.
  UpdateCustomPoints();
  if (!read.Skipped.empty())
    Dialogs().Information(w_.Window, QStringLiteral("Load *.xyz"),
                          QStringLiteral("%1 point(s) read from \"%2\".\nSkipped lines that hold no point: %3.")
                              .arg(read.Points.size())
                              .arg(fileName, Q(LineRangesText(read.Skipped))));
  return true;
}

void TDensityPoints::LoadXyz() {
  FileDialogRequest request;
  request.Caption = QStringLiteral("Load *.xyz");
  const FileDialogResult result = Dialogs().OpenFiles(w_.Window, request);
  if (!result.Accepted || result.Files.isEmpty()) return;
  LoadXyzFile(result.Files.first());
}

bool TDensityPoints::SaveXyzFile(const QString& fileName) {
  std::string text;
  if (host_.MoUnit()) {
    if (std::unique_ptr<TDensJob> job = host_.GetDensJob(false)) {
      w_.mJobInfo->setPlainText(Q(job->AsString()));
      text = " Function: " + job->AsString() + "\n\n";
      const double f = host_.AtomicUnit();
      for (int r = 1; r < RowCount(); ++r) {
        bool ok = false;
        const std::array<double, 3> p = RowPoint(r, false, ok);
        if (!ok) continue;
        text += PointFileLine(p[0], p[1], p[2], ValueAtShownPoint(*job, p, f)) + "\n";
      }
    }
  }
  // Written whole or not at all: a full disk leaves the old points file as it was.
  try {
    AtomicWriteFile(fileName.toStdString(), text);
  } catch (const std::exception& e) {
    Dialogs().Error(w_.Window, QStringLiteral("Error"),
                    QStringLiteral("Cannot write the file \"%1\".").arg(fileName) + QStringLiteral("\n") +
                        QString::fromStdString(e.what()));
    return false;
  }
  return true;
}

void TDensityPoints::SaveXyz() {
  FileDialogRequest request;
  request.Caption = QStringLiteral("Save to *.xyz file");
  request.FileName.clear();
  const FileDialogResult result = Dialogs().SaveFile(w_.Window, request);
  if (!result.Accepted || result.Files.isEmpty()) return;
  SaveXyzFile(result.Files.first());
}

QString TDensityPoints::CopyText() const {
  if (!host_.MoUnit()) return QString();
  std::unique_ptr<TDensJob> job = host_.GetDensJob(false);
  if (!job) return QString();
  std::string text;
  const double f = host_.AtomicUnit();
  for (int r = 1; r < RowCount(); ++r) {
    if (!table_->selectionModel()->rowIntersectsSelection(r - 1, QModelIndex())) continue;
    bool ok = false;
    const std::array<double, 3> p = RowPoint(r, true, ok);
    if (!ok) continue;
    text += PointFileLine(p[0], p[1], p[2], ValueAtShownPoint(*job, p, f)) + "\r\n";
  }
  return Q(text);
}

void TDensityPoints::CopyXyz() { QApplication::clipboard()->setText(CopyText()); }

void TDensityPoints::CalculateQuickPoint() {
  if (!host_.MoUnit()) return;
  std::unique_ptr<TDensJob> job = host_.GetDensJob(false);
  if (!job) return;
  std::array<double, 3> p{};
  for (int k = 0; k < 3; ++k)
    if (!CellNumber(w_.ePoint[k]->text().toStdString(), false, p[k])) return;
  w_.ePointValue->setText(Q(QuickPointValueText(ValueAtShownPoint(*job, p, host_.AtomicUnit()))));
}

// ---- the line profile -------------------------------------------------------------------------

// The text of "OneDdata.txt", built and written on a thread of its own while the next block of
// points is evaluated: the lines of a long profile take about as long to format as the values
// take to compute.  It reads the samples where the profile keeps them (their values; the points
// it works out again) up to the count published to it.  The text is kept whole as well.
class TProfileTextWriter {
 public:
  // `values` (the y of the profile's points, reserved for every sample, not moved while the
  // writer reads it); `fileName` empty: the text is built but not written.
  TProfileTextWriter(std::string header, const TProfileLine& line, double h, int64_t lines, const QPointF* values,
                     QString fileName)
      : text_(std::move(header)), line_(line), h_(h), values_(values), fileName_(std::move(fileName)) {
    // Lines of ordinary numbers take 89 bytes.
    text_.reserve(text_.size() + static_cast<size_t>(lines) * 90);
    thread_ = std::thread([this] { Run(); });
  }
  // Waits for the file to be closed.
  ~TProfileTextWriter() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    ready_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  TProfileTextWriter(const TProfileTextWriter&) = delete;
  TProfileTextWriter& operator=(const TProfileTextWriter&) = delete;

  // Samples 0 .. count - 1 are in place.
  void Publish(int64_t count) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      published_ = count;
    }
    ready_.notify_all();
  }

  // Waits until every published sample is in the text and written out (the file is closed
  // after that, on the writer's thread: reading it needs only the written bytes).
  void Finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    closing_ = true;
    ready_.notify_all();
    ready_.wait(lock, [this] { return done_; });
  }
  // After Finish.
  std::string& Text() { return text_; }
  bool Written() const { return written_; }
  // The system's reason when the text could not be written.
  const std::string& Failure() const { return failure_; }

 private:
  void Run() {
    // A profile that cannot be written is still shown; the status line says why.  The text is
    // written once it is complete, whole or not at all.
    int64_t formatted = 0;
    for (;;) {
      int64_t until = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return closing_ || published_ > formatted; });
        if (published_ == formatted) break;
        until = published_;
      }
      for (; formatted < until; ++formatted)
        AppendProfileFileLine(text_, ProfilePoint(line_, formatted, h_), static_cast<double>(formatted) * h_,
                              values_[formatted].y());
    }
    bool written = false;
    std::string failure;
    if (!fileName_.isEmpty()) {
      try {
        AtomicWriteFile(fileName_.toStdString(), text_);
        written = true;
      } catch (const EFileWriteFailed& e) {
        failure = e.Reason();
      } catch (const std::exception& e) {
        failure = e.what();
      }
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      written_ = written;
      failure_ = failure;
      done_ = true;
    }
    ready_.notify_all();
  }

  std::string text_;
  const TProfileLine line_;
  const double h_;
  const QPointF* values_;
  QString fileName_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ready_;
  int64_t published_ = 0;
  bool closing_ = false;
  bool done_ = false;
  bool written_ = false;
  std::string failure_;
};

TDensityPoints::~TDensityPoints() = default;

void TDensityPoints::EvaluateProfile(TDensJob& job) {
  lastSamples_ = 0;
  host_.SetIs1DImageBuilded(false);
  const double au = host_.AtomicUnit();
  std::array<double, 3> a{}, b{};
  for (int k = 0; k < 3; ++k) {
    CellNumber(w_.eElem[0][k]->text().toStdString(), false, a[k]);
    CellNumber(w_.eElem[1][k]->text().toStdString(), false, b[k]);
  }
  TProfileLine line;
  if (!BuildProfileLine(TCoords{a[0] / au, a[1] / au, a[2] / au}, TCoords{b[0] / au, b[1] / au, b[2] / au},
                        w_.seAdditionalSpace->value() / au, line)) {
    Dialogs().Error(w_.Window, QStringLiteral("Error"), Q(kCoincidentPointsMessage));
    return;
  }
  if (!w_.cbCustomSteps->isChecked()) {
    const int64_t start = MonotonicMs();
    for (int i = 0; i < kTimingEvaluations; ++i) job.CalcDensInPoint(TCoords{0, 0, 0});
    const int64_t elapsed = MonotonicMs() - start;
    const double n = AutomaticSampleCount(elapsed);
    // Through the field, which rounds to its decimals and keeps to its range.
    w_.seSteps->setValue(StepFieldValue(au * line.Leng / n));
  }
  const double h = w_.seSteps->value() / au;
  assert(h > 0);
  if (!(h > 0)) return;
  const int64_t count = ProfileSampleCount(line.Leng, h);
  const int64_t available = AvailableMemoryMB ? AvailableMemoryMB() : GetAvailableMemoryMB();
  if (!ProfileFitsMemory(count, available)) {
    Dialogs().Error(w_.Window, QStringLiteral("Error"), Q(TooManyPointsMessage(count)));
    return;
  }

  w_.ProgressBar1->setRange(0, 100);
  w_.ProgressBar1->setValue(0);
  w_.ProgressBar1->setVisible(true);
  const QString fileName = ProfileFileName();
  std::vector<QPointF> profile;
  profile.reserve(static_cast<size_t>(count));  // never grows: the writer reads it in place
  profileWriter_.reset();  // the last profile's file is closed before it is written again
  profileWriter_ = std::make_unique<TProfileTextWriter>(ProfileFileHeader(job.AsString(), line, h), line, h, count,
                                                        profile.data(), fileName);
  TProfileTextWriter& writer = *profileWriter_;
  // An evaluation that raises leaves the lines so far written and the file complete.
  struct TFinishOnExit {
    TProfileTextWriter& Writer;
    ~TFinishOnExit() { Writer.Finish(); }
  } finishOnExit{writer};

  // Values in blocks of points, each evaluated back to back in runs of 64 by the prepared
  // evaluator on this thread, then taken one by one so that a stop lands between two points.
  // The clock, the progress bar and the events are seen once a block.
  const TDensJobEvaluator evaluator(job);
  constexpr int64_t kRun = 64;
  constexpr int64_t kBlock = 16 * kRun;
  std::vector<TCoords> points(static_cast<size_t>(kBlock));
  std::vector<double> values(static_cast<size_t>(kBlock)), scratch;
  int64_t lastEvents = MonotonicMs();
  int shownPercent = 0;
  for (int64_t i0 = 0; i0 < count && !host_.NewTask(); i0 += kBlock) {
    const int64_t n = std::min(kBlock, count - i0);
    for (int64_t j = 0; j < n; ++j) points[j] = ProfilePoint(line, i0 + j, h);
    for (int64_t r = 0; r < n; r += kRun)
      evaluator.Evaluate(points.data() + r, static_cast<size_t>(std::min(kRun, n - r)), values.data() + r, scratch);
    int64_t done = 0;
    for (int64_t j = 0; j < n; ++j) {
      if (host_.NewTask()) break;
      const int64_t i = i0 + j;
      profile.emplace_back(au * (static_cast<double>(i) * h), values[j]);
      ++lastSamples_;
      ++done;
      if (OnSample) OnSample(static_cast<int>(i + 1));
    }
    if (done == 0) break;
    writer.Publish(static_cast<int64_t>(profile.size()));
    const int percent = ProfileProgress(static_cast<double>(i0 + done - 1) * h, h, line.Leng);
    // The window stays responsive (Stop, zoom) without paying for events at every point; a
    // progress bar redraws at once on a new value, which costs milliseconds, so both are seen
    // ten times a second at most (a profile done within 0.1 s shows no progress).
    const int64_t now = MonotonicMs();
    if (now - lastEvents >= 100) {
      lastEvents = now;
      if (percent != shownPercent) w_.ProgressBar1->setValue(shownPercent = percent);
      QApplication::processEvents();
    }
  }
  // The chart is shown (fitted to the data) while the writer formats the last lines; the
  // points keep their place in memory when the window takes them.
  host_.SetProfile(std::move(profile));
  host_.SetIs1DImageBuilded(true);
  writer.Finish();
  lastProfileText_ = std::move(writer.Text());
  lastProfileFile_ = writer.Written() ? fileName : QString();
  // The file is written as a side effect of every profile: the user is told where it went.
  const QString shown = QDir::toNativeSeparators(fileName);
  w_.statusFile->setText(ProfileFileStatus(lastProfileFile_, fileName, QString::fromStdString(writer.Failure())));
  w_.statusFile->setToolTip(lastProfileFile_.isEmpty() ? QString() : shown);
  w_.ProgressBar1->setVisible(false);
}

QString ProfileFileStatus(const QString& written, const QString& tried, const QString& reason) {
  if (!written.isEmpty())
    return QStringLiteral("Profile written to %1").arg(QDir::toNativeSeparators(written));
  if (tried.isEmpty())
    return QStringLiteral("The profile was not saved: no writable folder for %1").arg(QString::fromUtf8(kProfileFileName));
  const QString text = QStringLiteral("The profile could not be written to %1").arg(QDir::toNativeSeparators(tried));
  return reason.isEmpty() ? text : text + QStringLiteral(": ") + reason;
}

QString TDensityPoints::ProfileFileName() const {
  QString folder = ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : ProgramFolder;
  if (!FolderWritable(folder)) {
    folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) return {};
    QDir().mkpath(folder);
    if (!FolderWritable(folder)) return {};
  }
  return QDir(folder).filePath(QString::fromUtf8(kProfileFileName));
}

}  // namespace zt
