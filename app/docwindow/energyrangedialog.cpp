/*
 * Runs the "Select energy range" dialog on one document window. ShowEnergyRangeDialog builds a
 * TfrOrbitalsCount on the stack, hands it the window and runs it modally. Each showing calls
 * Prepare, which refills the calculation list and fills the fields from the chosen calculation's
 * counts and the window's current axis limits; picking another calculation refills them through
 * OnUnitChosen. OK, Enter and Apply all reach Accept, which parses and range-checks the two limits
 * and hands them to the window's viewport before the document applies its options. OK closes only
 * when Accept succeeds, so a refused value leaves the dialog open.
 */
#include "app/docwindow/energyrangedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>

#include "app/docwindow/frchild.h"
#include "core/format.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "orbitals/calculation.h"
#include "orbitals/workmo.h"

namespace zt {

namespace {

constexpr const char* kErrorCaption = "Error";

// The box comes first and the focus is set after it closes, so the user lands on the field to
// correct; a null field only shows the box.
void Refuse(const std::string& text, QLineEdit* focus) {
  ShowMessageBox(text, kErrorCaption, TMessageKind::Error);
  if (focus) focus->setFocus(Qt::OtherFocusReason);
}

// A typed limit: "." as decimal separator, and a finite number (an "inf" or "nan" would put the
// axis out of reach).
bool ParseLimit(const QString& text, double& value) {
  // IsEditFloat vets the text's form before GetEditFloat reads it; the finiteness test then
  // rejects text that parses to an infinity or a NaN.
  const std::string t = text.toStdString();
  if (!IsEditFloat(t)) return false;
  value = GetEditFloat(t);
  return std::isfinite(value);
}

QLabel* Label(const char* text, QWidget* parent, int x, int y) {
  auto* l = new QLabel(QString::fromLatin1(text), parent);
  l->move(x, y);
  l->adjustSize();
  return l;
}

}  // namespace

// SetChild must precede exec: exec shows the dialog, and showEvent runs Prepare, which reads
// Child.
void ShowEnergyRangeDialog(TfrChild* child, QWidget* parent) {
  TfrOrbitalsCount dialog(parent);
  dialog.SetChild(child);
  dialog.exec();
}

std::string TfrOrbitalsCount::EnergyText(double value) {
  // Seven significant digits, never more than two decimals, then padded to two.
  if (!std::isfinite(value)) return FloatToStr(value);
  const double mag = std::fabs(value);
  // Worked cases: 1234.5678 has 4 integer digits and gets 2 decimals, "1234.57"; 123456.7 has 6
  // and gets 1 decimal, padded to "123456.70"; 1234567.8 has 7 and gets 0 decimals, then ".00" is
  // appended; magnitudes below 1 count as one digit.
  const int intDigits = mag < 1 ? 1 : static_cast<int>(std::floor(std::log10(mag))) + 1;
  if (intDigits > 7) return FloatToStr(value, 7);
  const int decimals = std::min(2, 7 - intDigits);
  std::string s = FloatToStrFixed(value, decimals);
  if (decimals < 2) s += decimals == 0 ? ".00" : "0";
  return s;
}

void TfrOrbitalsCount::AllowedRange(const TfrChild& child, double& a, double& b) {
  const TDocument& d = *child.Document();
  double zoom = d.ZoomCoef;
  // A zero, negative, NaN or infinite zoom is taken as 1, so the division below never divides by
  // zero.
  if (!(zoom > 0) || !std::isfinite(zoom)) zoom = 1;
  const double delta = d.WorkMo->GlobalVisibleDeltaE();
  // Each side is widened by a tenth of GlobalVisibleDeltaE over the zoom: with 20 and zoom 2 the
  // margin is 1, so extremes -25 and 5 give [-26..6].
  a = d.WorkMo->GlobalMinVisMoEnergy() - 0.1 * delta / zoom;
  b = d.WorkMo->GlobalMaxVisMoEnergy() + 0.1 * delta / zoom;
}

TfrOrbitalsCount::TfrOrbitalsCount(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Select energy range"));
  // Wide enough for the whole caption beside a window manager's icon and three caption buttons
  // (the caption font is about the bold dialog font); the controls keep their 240-pixel places.
  QFont caption = font();
  caption.setBold(true);
  const int width = std::max(240, QFontMetrics(caption).horizontalAdvance(windowTitle()) + kCaptionExtras);
  setFixedSize(width, 109);
  // Worked: a 150-pixel caption gives max(240, 150 + 130) = 280, so extra is 40 and the energy
  // edits move from x 122 to 162 while the labels stay at x 10.
  const int extra = width - 240;  // the edits and buttons keep to the right edge

  GroupBox1 = new QGroupBox(this);
  GroupBox1->setGeometry(4, 2, width - 8, 70);
  Label("Min energy (eV):", GroupBox1, 10, 16);
  Label("Max energy (eV):", GroupBox1, 10, 43);
  eMinEnergy = new QLineEdit(GroupBox1);
  eMinEnergy->setGeometry(122 + extra, 12, 100, 22);
  eMinEnergy->setToolTip(QStringLiteral("define minimum visible energy value"));
  eMaxEnergy = new QLineEdit(GroupBox1);
  eMaxEnergy->setGeometry(122 + extra, 39, 100, 22);
  eMaxEnergy->setToolTip(QStringLiteral("define maximum visible energy value"));

  // Below the group's visible area: kept for their values, not seen.
  Label("Number of occupied MO:", GroupBox1, 10, 80);
  Label("Number of virtual MO:", GroupBox1, 10, 106);
  Label("Please Select MoUnit:", GroupBox1, 10, 132);
  auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
  eCountOfOccMO = new QLineEdit(GroupBox1);
  eCountOfOccMO->setGeometry(150, 76, 72, 22);
  eCountOfOccMO->setMaxLength(6);
  eCountOfOccMO->setValidator(digits);
  eCountOfVitrMO = new QLineEdit(GroupBox1);
  eCountOfVitrMO->setGeometry(150, 102, 72, 22);
  eCountOfVitrMO->setMaxLength(6);
  eCountOfVitrMO->setValidator(digits);
  cbListOfMoUnits = new QComboBox(GroupBox1);
  cbListOfMoUnits->setGeometry(10, 150, 212, 22);
  cbUseCustomEnLev = new QCheckBox(QStringLiteral("Use custom min/max energy levels"), GroupBox1);
  cbUseCustomEnLev->setGeometry(10, 178, 212, 20);
  cbUseCustomEnLev->setChecked(true);
  // Not seen, so not reached by Tab either.
  for (QWidget* hidden : std::initializer_list<QWidget*>{eCountOfOccMO, eCountOfVitrMO, cbListOfMoUnits, cbUseCustomEnLev})
    hidden->setFocusPolicy(Qt::NoFocus);

  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setGeometry(78 + extra, 78, 75, 25);
  ApplyBtn = new QPushButton(QStringLiteral("Apply"), this);
  ApplyBtn->setGeometry(159 + extra, 78, 75, 25);
  // Enter is handled in keyPressEvent (it presses "OK"); no button is pressed by default.
  OKBtn->setAutoDefault(false);
  ApplyBtn->setAutoDefault(false);

  connect(OKBtn, &QPushButton::clicked, this, &TfrOrbitalsCount::OkClick);
  connect(ApplyBtn, &QPushButton::clicked, this, &TfrOrbitalsCount::ApplyClick);
  connect(cbUseCustomEnLev, &QCheckBox::toggled, this, [this](bool on) {
    eMinEnergy->setEnabled(on);
    eMaxEnergy->setEnabled(on);
  });
  // textEdited fires only for typing, not for setText, so SetValues filling the fields leaves
  // Apply as Prepare set it.
  for (QLineEdit* e : {eMinEnergy, eMaxEnergy, eCountOfOccMO, eCountOfVitrMO})
    connect(e, &QLineEdit::textEdited, this, [this] { ApplyBtn->setEnabled(true); });
  connect(cbListOfMoUnits, &QComboBox::activated, this, &TfrOrbitalsCount::OnUnitChosen);
}

TfrOrbitalsCount::~TfrOrbitalsCount() = default;

void TfrOrbitalsCount::showEvent(QShowEvent* event) {
  Prepare();
  QDialog::showEvent(event);
}

void TfrOrbitalsCount::Prepare() {
  eMinEnergy->setEnabled(cbUseCustomEnLev->isChecked());
  eMaxEnergy->setEnabled(cbUseCustomEnLev->isChecked());
  // Without a window or document, the list, the fields and MoUnit keep what they last held; only
  // the enabling and Apply's state are reset.
  if (TfrChild* child = Child(); child && child->Document()) {
    TDocument& d = *child->Document();
    cbListOfMoUnits->clear();
    FUnits.clear();
    const TListOfMoUnit& list = *d.WorkMo->ListOfMoUnit();
    for (int i = 0; i < list.Count(); ++i) {
      FUnits.push_back(list.Get(i));
      cbListOfMoUnits->addItem(QString::fromStdString(list.Get(i)->Name()));
    }
    MoUnit = d.ActiveMoUnit();
    // Without an active calculation the first visible one is taken; if it is not in the list the
    // combo shows no selection (index -1) while MoUnit keeps the pointer.
    if (!MoUnit) MoUnit = d.WorkMo->GetNextVisibleMoUnit(nullptr);
    const auto it = std::find(FUnits.begin(), FUnits.end(), MoUnit);
    cbListOfMoUnits->setCurrentIndex(it == FUnits.end() ? -1 : static_cast<int>(it - FUnits.begin()));
    SetValues(MoUnit);
  }
  ApplyBtn->setEnabled(false);
}

void TfrOrbitalsCount::OnUnitChosen(int index) {
  if (index < 0 || index >= static_cast<int>(FUnits.size())) return;
  MoUnit = FUnits[static_cast<size_t>(index)];
  SetValues(MoUnit);
}

void TfrOrbitalsCount::SetValues(TMoUnit* unit) {
  TfrChild* child = Child();
  if (!child || !child->Document()) return;
  if (unit) {
    eCountOfOccMO->setText(QString::number(std::max(0, unit->CountOfNonVirtMO())));
    eCountOfVitrMO->setText(QString::number(std::max(0, unit->CountOfVirtMO())));
  }
  // The limits come from the viewport, not the calculation, so choosing another calculation
  // changes only the counts.
  eMinEnergy->setText(QString::fromStdString(EnergyText(child->Viewport().AxisMinimum())));
  eMaxEnergy->setText(QString::fromStdString(EnergyText(child->Viewport().AxisMaximum())));
}

bool TfrOrbitalsCount::Accept() {
  TfrChild* child = Child();
  if (!child || !child->Document()) return false;
  double lo = 0, hi = 0;
  const bool custom = cbUseCustomEnLev->isChecked();
  if (custom) {
    if (!ParseLimit(eMinEnergy->text(), lo) || !ParseLimit(eMaxEnergy->text(), hi)) {
      Refuse("Check Values", eMinEnergy);
      return false;
    }
    if (lo >= hi) {
      Refuse("Max Energy must be > then Min energy", eMinEnergy);
      return false;
    }
    double a = 0, b = 0;
    AllowedRange(*child, a, b);
    const std::string range = "[" + EnergyText(a) + ".." + EnergyText(b) + "]";
    // Each limit may lie up to 1 eV outside the allowed interval: with a = -20, a min of -20.9
    // passes (-20 > -19.9 is false) and -21.5 is refused (-20 > -20.5).
    if (a > lo + 1) {
      Refuse("Min Energy must be in " + range, eMinEnergy);
      return false;
    }
    if (b < hi - 1) {
      Refuse("Max Energy must be in " + range, eMaxEnergy);
      return false;
    }
    MoViewport& v = child->Viewport();
    v.SetScroll(v.AxisMinimum(), v.AxisMaximum(), lo, hi, false, 1, true);
    child->Document()->ApplyOptions();
  }
  ApplyBtn->setEnabled(false);
  return true;
}

bool TfrOrbitalsCount::AcceptValues() {
  try {
    return Accept();
  } catch (...) {
    ShowMessageBox("Check Values", kErrorCaption, TMessageKind::Error);
    return false;
  }
}

void TfrOrbitalsCount::ApplyClick() {
  try {
    // After success the fields are refilled from the viewport, so they show the limits as the
    // window now holds them, in EnergyText's format.
    if (Accept()) SetValues(MoUnit);
  } catch (...) {
    ShowMessageBox("Check Values", kErrorCaption, TMessageKind::Error);
  }
}

void TfrOrbitalsCount::OkClick() {
  if (AcceptValues()) accept();
}

void TfrOrbitalsCount::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    // Escape closes without applying anything, but limits applied earlier with Apply stay applied.
    case Qt::Key_Escape:
      reject();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OkClick();
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

}  // namespace zt
