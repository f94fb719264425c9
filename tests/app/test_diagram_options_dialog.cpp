// The diagram options dialog on a document window: what it shows for given options, changes
// that show at once with "Preview" (a probe pixel on the HOMO bar of dvb_sp.out), Cancel and
// Apply returning to the right option bytes, spin fields that crop only what is typed, the keys,
// fonts through an answering chooser, and the page kept between openings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include <filesystem>

#include "app/bridge/qtmap.h"
#include "app/docwindow/diagramoptionsdialog.h"
#include "app/docwindow/frchild.h"
#include "app/toolwnd/colorbutton.h"
#include "chart_test_util.h"
#include "document_test_util.h"
#include "orbitals/levelbars.h"
#include "orbitals/workmo.h"
#include "present/documentoptions.h"
#include "present/options.h"

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
#include "import/gaussian.h"
#include "import/gaussianloader.h"
#include "import/moUnitRead.h"
#endif

using namespace zt;
using namespace zt::doctest;

namespace {

// Adds nothing to ISleeper; only its address is handed to the document window in TWin.
struct TNoSleep : ISleeper {};

// Answers every colour request with answer and reports it as chosen, whatever colour the button
// started from, so pickMoreColors finishes without any dialog.
struct TAnswerColor : IColorChooser {
  QColor answer;
  bool ChooseColor(const QColor&, QWidget*, QColor& chosen) override {
    chosen = answer;
    return true;
  }
};

// Counts requests and remembers the font it was offered; when ok is false it leaves chosen
// untouched and returns false, which is how a cancelled choice is reproduced.
struct TAnswerFont : IFontChooser {
  bool ok = true;
  QFont answer;
  QFont lastInitial;
  int asked = 0;
  bool ChooseFont(const QFont& initial, QWidget*, QFont& chosen) override {
    ++asked;
    lastInitial = initial;
    if (ok) chosen = answer;
    return ok;
  }
};

// Serializes all document options to bytes, so comparing two snapshots checks every option at once
// rather than only the fields a test inspects.
std::vector<uint8_t> OptionBytes(const TDocument& d) { return d.Options()->GetInStream()->Bytes(); }

// A document window with one small calculation, laid out offscreen.
struct TWin {
  // Declared before w, so it is constructed first and destroyed after w, which keeps the address w
  // holds valid for the window's whole life.
  TNoSleep sleeper;
  TfrChild w{nullptr, nullptr, &sleeper};
  TMoUnit* unit = nullptr;
  // Pass false for an empty window when a test loads its own calculation.
  explicit TWin(bool withUnit = true) {
    w.resize(700, 560);
    w.show();
    if (withUnit) {
      // Eight levels from -12 to 2; the tests later rely on index 0 being occupied and index 7
      // not, and they assert both.
      unit = w.Document()->AddCalculation(UnitWithLevels({-12, -10, -8, -6, -4, -2, 0, 2}));
      w.Document()->ApplyOptions();
    }
  }
  // Every test changes options, so the document is marked saved before the window is destroyed.
  ~TWin() { w.Document()->FileSaved = true; }
  TDocument& D() { return *w.Document(); }
};

// Joins ZT_FIXTURES_DIR and the relative path with a single slash.
std::string Fixture(const std::string& rel) { return std::string(ZT_FIXTURES_DIR) + "/" + rel; }

}  // namespace

TEST(DiagramOptionsDialog, ShowsTheDefaultOptions) {
  TWin win;
  TfrMoChartOptions dlg;
  // Prepare binds the dialog to the window's document and fills the controls; it fails when there
  // is no window (see NoWindowOrNoDocument).
  ASSERT_TRUE(dlg.Prepare(&win.w));
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Options"));
  // Apply starts disabled and is only enabled once something changes (checked after ticking
  // "Enable" below).
  EXPECT_FALSE(dlg.ApplyBtn->isEnabled());
  EXPECT_EQ(dlg.focusWidget(), dlg.OKBtn);
  EXPECT_EQ(dlg.cbOccColor->color(), 0x007AE988u);
  EXPECT_EQ(dlg.cbVirtColor->color(), 0x00FF00FFu);
  EXPECT_TRUE(dlg.rbDynamicSize->isChecked());
  EXPECT_EQ(dlg.rbDynamicSize->text(), QStringLiteral("MOs have dynamic size"));
  EXPECT_EQ(dlg.rgAppearence->title(), QStringLiteral("Appearence"));
  EXPECT_FALSE(dlg.cbUseAccuracy->isChecked());
  // The threshold is shown with five decimals and stays disabled while cbUseAccuracy is unticked.
  EXPECT_EQ(dlg.seAccuracy->text(), QStringLiteral("0.05000"));
  EXPECT_FALSE(dlg.seAccuracy->isEnabled());
  EXPECT_EQ(dlg.seLevelWidth->value(), 1);
  EXPECT_EQ(dlg.seDistance->value(), 50);
  EXPECT_EQ(dlg.cbAngle->currentText(), QStringLiteral("90"));
  EXPECT_EQ(dlg.eAxisTitle->text(), QStringLiteral("Energy (eV)"));
  EXPECT_TRUE(dlg.cbPreview->isChecked());
  EXPECT_EQ(dlg.cbShowTitle->isChecked(), win.D().Options()->TitleFootOptions->Title->Visible);
  EXPECT_FALSE(dlg.gbZoom->isVisible());
  EXPECT_FALSE(dlg.cbUseBorder->isVisible());
  EXPECT_EQ(dlg.Pages->count(), 3);
  EXPECT_EQ(dlg.Pages->tabText(2), QStringLiteral("Panel"));
  // Each page is saved as a PNG in the output directory for inspection by eye; the images are not
  // compared.
  for (int page = 0; page < 3; ++page) {
    dlg.Pages->setCurrentIndex(page);
    dlg.grab().save(zt_test::OutputDir() + QStringLiteral("/options_page%1.png").arg(page));
  }
  dlg.Pages->setCurrentIndex(0);
  // Filling the controls changed nothing and pushed nothing.
  EXPECT_EQ(win.D().UndoRedoActionListMO->Count(), 0);
  // The general group: caption, size and margins written together, the caption shown at once.
  dlg.eCaption->setText("Divinylbenzene");
  // No Apply is needed: each control writes its option as soon as it changes.
  dlg.seMarginLeft->setValue(10);
  EXPECT_EQ(win.D().Options()->GeneralOptions->Name, "Divinylbenzene");
  EXPECT_EQ(win.D().Options()->GeneralOptions->MarginLeft, 10);
  // The caption becomes the document window's title at once.
  EXPECT_EQ(win.w.windowTitle(), QStringLiteral("Divinylbenzene"));
  // "Enable" switches the threshold field.
  dlg.cbUseAccuracy->setChecked(true);
  EXPECT_TRUE(dlg.seAccuracy->isEnabled());
  EXPECT_TRUE(win.D().Options()->MoOptions->UseAccuracy);
  EXPECT_TRUE(dlg.ApplyBtn->isEnabled());
  // reject undoes the live write, so UseAccuracy returns to false.
  dlg.reject();
  EXPECT_FALSE(win.D().Options()->MoOptions->UseAccuracy);
}

TEST(DiagramOptionsDialog, StoredValuesShownAsTheyAreAndTypedOnesCropped) {
  TWin win;
  TDocumentOptions& o = *win.D().Options();
  o.PanelOptions->SumDistanceBetweenMoUnits = 1.2;
  o.AxisOptions->TitleAngle = 45;
  o.MoOptions->Width = 40;
  o.Preview = false;
  TfrMoChartOptions dlg;
  ASSERT_TRUE(dlg.Prepare(&win.w));
  dlg.show();
  // The stored 1.2 is shown as 100 and the title angle 45 as "0", yet the two checks below show
  // that showing them writes nothing back.
  EXPECT_EQ(dlg.seDistance->text(), QStringLiteral("100"));
  EXPECT_EQ(dlg.cbAngle->currentText(), QStringLiteral("0"));
  EXPECT_EQ(dlg.seLevelWidth->value(), 40);  // not cropped by filling
  EXPECT_FALSE(dlg.cbPreview->isChecked());
  EXPECT_EQ(o.AxisOptions->TitleAngle, 45);
  EXPECT_DOUBLE_EQ(o.PanelOptions->SumDistanceBetweenMoUnits, 1.2);

  // 99 % is stored as 0.99; a typed 100 is cropped to 99 when editing ends.
  dlg.seDistance->setValue(99);
  // The field is a percentage divided by 100 on writing: 99 gives 0.99 and 20 gives 0.2.
  EXPECT_DOUBLE_EQ(win.D().Options()->PanelOptions->SumDistanceBetweenMoUnits, 0.99);
  dlg.seDistance->setValue(20);
  EXPECT_DOUBLE_EQ(win.D().Options()->PanelOptions->SumDistanceBetweenMoUnits, 0.2);
  dlg.seHeight->setFocus();
  dlg.seHeight->selectAll();
  // While typing, 5000 is accepted as it stands; only Crop cuts it to the 2000 limit and writes it
  // to Heigh.
  QTest::keyClicks(dlg.seHeight, "5000");
  EXPECT_EQ(dlg.seHeight->value(), 5000);
  QTest::keyClick(dlg.seHeight, Qt::Key_Tab);
  dlg.seHeight->Crop();  // what leaving the field does
  EXPECT_EQ(dlg.seHeight->value(), 2000);
  EXPECT_EQ(win.D().Options()->GeneralOptions->Heigh, 2000);
  // The arrows stop at the limits.
  dlg.seLevelWidth->setValue(20);
  // Stepping up from 20 stays at 20, stepping down from 0 stays at 0, and a step from 95 stops at
  // 99, below the 100 shown for the stored 1.2.
  dlg.seLevelWidth->stepBy(3);
  EXPECT_EQ(dlg.seLevelWidth->value(), 20);
  dlg.seMarginTop->setValue(0);
  dlg.seMarginTop->stepBy(-1);
  EXPECT_EQ(dlg.seMarginTop->value(), 0);
  dlg.seDistance->setValue(95);
  dlg.seDistance->stepBy(1);
  EXPECT_EQ(dlg.seDistance->value(), 99);
  // Choosing an angle writes it.
  dlg.cbAngle->setCurrentIndex(3);
  EXPECT_EQ(win.D().Options()->AxisOptions->TitleAngle, 270);
  // 10 000 characters into the caption: taken, nothing breaks.
  dlg.eCaption->setText(QString(10000, QLatin1Char('A')));
  EXPECT_EQ(win.D().Options()->GeneralOptions->Name.size(), 10000u);
  // Cancel brings back 45, although the combo had shown 0 and written 270.
  dlg.reject();
  EXPECT_EQ(win.D().Options()->AxisOptions->TitleAngle, 45);
}

TEST(DiagramOptionsDialog, CancelReturnsToTheOpeningOrTheLastApply) {
  TWin win;
  const std::vector<uint8_t> before = OptionBytes(win.D());
  TAnswerColor red;
  red.answer = QColor(255, 0, 0);
  // SetDefaultChooser returns the previous chooser, which is put back at the end so later tests
  // see it again.
  IColorChooser* old = ColorButton::SetDefaultChooser(&red);
  {
    TfrMoChartOptions dlg;
    ASSERT_TRUE(dlg.Prepare(&win.w));
    dlg.show();
    dlg.cbOccColor->pickMoreColors();
    dlg.seLevelWidth->setValue(3);
    dlg.eCaption->setText("changed");
    dlg.cbShowFoot->setChecked(!dlg.cbShowFoot->isChecked());
    dlg.rbConstantSize->setChecked(true);
    dlg.rbGradient->setChecked(true);
    // The chooser's QColor(255, 0, 0) is stored as 0x000000FF; constant size writes MOAppearence 0
    // and the gradient radio writes KindOfPanelColor 1.
    EXPECT_EQ(win.D().Options()->MoOptions->OccOrbsColor, 0x000000FF);
    EXPECT_EQ(win.D().Options()->MoOptions->MOAppearence, 0);
    EXPECT_EQ(win.D().Options()->PanelOptions->KindOfPanelColor, 1);
    // The Cancel button hides the dialog with the Rejected result.
    QTest::mouseClick(dlg.CancelBtn, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }
  // The whole byte image matches the opening snapshot, so the caption, footer, width and radio
  // choices are all rolled back, not only the colour.
  EXPECT_EQ(OptionBytes(win.D()), before);
  EXPECT_EQ(win.D().Options()->MoOptions->OccOrbsColor, 0x007AE988);
  // The calculation's bars have their old colour back.
  TMoSeries* bar = win.unit->ListOfMoSeries()->Get(0);
  EXPECT_EQ(bar->Color(), 0x007AE988);

  // Apply, change, Cancel: the applied state.
  std::vector<uint8_t> applied;
  {
    TfrMoChartOptions dlg;
    ASSERT_TRUE(dlg.Prepare(&win.w));
    dlg.show();
    dlg.seLevelWidth->setValue(5);
    // Apply makes the current bytes the new point to return to and disables the button until the
    // next change.
    QTest::mouseClick(dlg.ApplyBtn, Qt::LeftButton);
    EXPECT_FALSE(dlg.ApplyBtn->isEnabled());
    applied = OptionBytes(win.D());
    EXPECT_NE(applied, before);
    dlg.seLevelWidth->setValue(9);
    dlg.cbVirtColor->pickMoreColors();
    EXPECT_TRUE(dlg.ApplyBtn->isEnabled());
    // Escape returns to the applied bytes, not to the opening ones from the first block.
    QTest::keyClick(&dlg, Qt::Key_Escape);  // Escape is Cancel
    EXPECT_FALSE(dlg.isVisible());
  }
  EXPECT_EQ(OptionBytes(win.D()), applied);
  EXPECT_EQ(win.D().Options()->MoOptions->Width, 5);

  // OK keeps the changes.
  {
    TfrMoChartOptions dlg;
    ASSERT_TRUE(dlg.Prepare(&win.w));
    dlg.show();
    dlg.seLevelWidth->setValue(7);
    QTest::mouseClick(dlg.OKBtn, Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // After OK the dialog's OldDocOpt is null.
    EXPECT_EQ(dlg.OldDocOpt, nullptr);
  }
  EXPECT_EQ(win.D().Options()->MoOptions->Width, 7);
  // Closing the window is a Cancel too.
  {
    const std::vector<uint8_t> now = OptionBytes(win.D());
    TfrMoChartOptions dlg;
    ASSERT_TRUE(dlg.Prepare(&win.w));
    dlg.show();
    dlg.seLevelWidth->setValue(2);
    // Closing the dialog window restores the bytes taken just before it opened.
    dlg.close();
    EXPECT_EQ(OptionBytes(win.D()), now);
  }
  ColorButton::SetDefaultChooser(old);
}

TEST(DiagramOptionsDialog, PreviewOffChangesNothingUntilApply) {
  TWin win;
  TAnswerColor blue;
  blue.answer = QColor(0, 0, 255);
  IColorChooser* old = ColorButton::SetDefaultChooser(&blue);
  TfrMoChartOptions dlg;
  ASSERT_TRUE(dlg.Prepare(&win.w));
  dlg.show();
  // Unticking Preview writes Preview false to the options at once.
  QTest::mouseClick(dlg.cbPreview, Qt::LeftButton);
  ASSERT_FALSE(dlg.cbPreview->isChecked());
  EXPECT_FALSE(win.D().Options()->Preview);
  TMoSeries* bar = win.unit->ListOfMoSeries()->Get(0);  // occupied
  ASSERT_TRUE(bar->IsOccupied());
  dlg.cbOccColor->pickMoreColors();
  // The chooser's QColor(0, 0, 255) is stored as 0x00FF0000, but the occupied bar keeps its drawn
  // colour while Preview is off.
  EXPECT_EQ(win.D().Options()->MoOptions->OccOrbsColor, 0x00FF0000);  // the option is written...
  EXPECT_EQ(bar->Color(), 0x007AE988);                           // ...but not shown
  // ApplyClick pushes the pending options to the drawing even with Preview off.
  dlg.ApplyClick();
  EXPECT_EQ(bar->Color(), 0x00FF0000);
  // Ticking Preview again shows the pending state at once.
  dlg.cbVirtColor->pickMoreColors();
  TMoSeries* virt = win.unit->ListOfMoSeries()->Get(7);
  ASSERT_FALSE(virt->IsOccupied());
  EXPECT_NE(virt->Color(), 0x00FF0000);
  // Ticking Preview redraws from the pending options without an Apply.
  dlg.cbPreview->setChecked(true);
  EXPECT_EQ(virt->Color(), 0x00FF0000);
  // OK keeps Preview true because it was ticked again before closing.
  dlg.OkClick();
  EXPECT_TRUE(win.D().Options()->Preview);
  ColorButton::SetDefaultChooser(old);
}

TEST(DiagramOptionsDialog, EnterIsOkButNotInTheAxisTitle) {
  TWin win;
  TfrMoChartOptions dlg;
  ASSERT_TRUE(dlg.Prepare(&win.w));
  dlg.show();
  // The axis title is on the Panel page, and that page is remembered for the next opening.
  dlg.Pages->setCurrentIndex(kOptionsPagePanel);
  dlg.eAxisTitle->setFocus();
  dlg.eAxisTitle->selectAll();
  QTest::keyClicks(dlg.eAxisTitle, "E / eV");
  // Return inside the axis title closes nothing, but the typed text has already been written.
  QTest::keyClick(dlg.eAxisTitle, Qt::Key_Return);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(win.D().Options()->AxisOptions->TitleText, "E / eV");
  // Enter on a colour button or on "Preview" does nothing either.
  QTest::keyClick(dlg.cbAxisColor, Qt::Key_Return);
  QTest::keyClick(dlg.cbPreview, Qt::Key_Enter);
  EXPECT_TRUE(dlg.isVisible());
  // Enter in a spin field or on "Apply" is OK.
  QTest::keyClick(dlg.ApplyBtn, Qt::Key_Return);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(win.D().Options()->AxisOptions->TitleText, "E / eV");

  // Escape in the axis title is Cancel.
  TfrMoChartOptions dlg2;
  ASSERT_TRUE(dlg2.Prepare(&win.w));
  dlg2.show();
  // The page survives across dialog objects, through the static LastPage.
  EXPECT_EQ(dlg2.Pages->currentIndex(), kOptionsPagePanel);  // the last page stays
  dlg2.eAxisTitle->setText("other");
  // Escape inside the line edit cancels the dialog, so the title written by "other" is rolled
  // back.
  QTest::keyClick(dlg2.eAxisTitle, Qt::Key_Escape);
  EXPECT_FALSE(dlg2.isVisible());
  EXPECT_EQ(win.D().Options()->AxisOptions->TitleText, "E / eV");
  // Changing the tab of a hidden dialog still updates LastPage.
  dlg2.Pages->setCurrentIndex(kOptionsPageGeneral);
  EXPECT_EQ(TfrMoChartOptions::LastPage(), kOptionsPageGeneral);
}

TEST(DiagramOptionsDialog, FontsThroughTheChooser) {
  TWin win;
  TAnswerFont fonts;
  fonts.answer = QFont(QStringLiteral("DejaVu Serif"));
  fonts.answer.setPointSize(20);
  fonts.answer.setBold(true);
  // SetFontChooser returns the chooser it replaces, and that chooser is put back at the end.
  IFontChooser* old = SetFontChooser(&fonts);
  TDocumentOptions& o = *win.D().Options();
  // A title colour set beforehand must survive a font choice, because the chooser returns no
  // colour.
  o.AxisOptions->TitleFont.Color = 0x00123456;
  TfrMoChartOptions dlg;
  ASSERT_TRUE(dlg.Prepare(&win.w));
  dlg.show();
  const QString family = ToQFont(o.AxisOptions->TitleFont).family();
  // The chooser is asked once and offered the stored title font converted by ToQFont, not the font
  // of a widget.
  QTest::mouseClick(dlg.btnTitleFont, Qt::LeftButton);
  EXPECT_EQ(fonts.asked, 1);
  EXPECT_EQ(fonts.lastInitial.family(), family);
  const TFont& t = win.D().Options()->AxisOptions->TitleFont;
  EXPECT_EQ(t.Name, "DejaVu Serif");
  EXPECT_EQ(t.Size(), 20);
  EXPECT_TRUE(t.Style & fsBold);
  EXPECT_EQ(t.Color, 0x00123456);  // the dialog has no colour: it stays
  // The chosen font is stored in the options; the edit's own font stays at 8 points.
  EXPECT_EQ(dlg.eAxisTitle->font().pointSize(), 8);
  EXPECT_TRUE(dlg.ApplyBtn->isEnabled());
  // A second choice starts from the stored font, not from the 8-point edit: confirming it
  // unchanged keeps the size.
  fonts.answer = QFont();
  // TConfirm returns exactly what it is offered, so the stored size after the click shows which
  // font was offered.
  struct TConfirm : IFontChooser {
    bool ChooseFont(const QFont& initial, QWidget*, QFont& chosen) override {
      chosen = initial;
      return true;
    }
  } confirm;
  SetFontChooser(&confirm);
  dlg.btnTitleFont->click();
  EXPECT_EQ(win.D().Options()->AxisOptions->TitleFont.Size(), 20);
  EXPECT_EQ(win.D().Options()->AxisOptions->TitleFont.Name, "DejaVu Serif");
  // fonts is installed again with a fresh family, and its size and weight are set on the next
  // lines.
  SetFontChooser(&fonts);
  fonts.answer = QFont(QStringLiteral("DejaVu Serif"));
  // The labels font; a cancelled choice changes nothing.
  fonts.answer.setPointSize(9);
  fonts.answer.setBold(false);
  // The labels font takes its size 9 from the answer.
  dlg.btnLabelsFont->click();
  EXPECT_EQ(win.D().Options()->AxisOptions->LabelsFont.Size(), 9);
  // With ok false the chooser returns false, and neither font button changes a byte of the
  // options.
  fonts.ok = false;
  const std::vector<uint8_t> now = OptionBytes(win.D());
  dlg.btnLabelsFont->click();
  dlg.btnTitleFont->click();
  EXPECT_EQ(OptionBytes(win.D()), now);
  dlg.OkClick();
  SetFontChooser(old);
}

TEST(DiagramOptionsDialog, NoWindowOrNoDocument) {
  TfrMoChartOptions dlg;
  // Without a window Prepare fails and Show returns Rejected.
  EXPECT_FALSE(dlg.Prepare(nullptr));
  EXPECT_EQ(dlg.Show(nullptr), QDialog::Rejected);
  ShowDiagramOptionsDialog(nullptr, kOptionsPagePanel, nullptr);  // nothing happens
  // Handlers and buttons without a document do nothing.
  dlg.seLevelWidth->setValue(4);
  dlg.ApplyClick();
  dlg.CancelClick();
  // The window goes away while the dialog is open: closing touches nothing.
  auto win = std::make_unique<TWin>();
  TfrMoChartOptions dlg2;
  ASSERT_TRUE(dlg2.Prepare(&win->w));
  dlg2.show();
  // Destroying the window clears the dialog's ParentForm, so the later setValue and reject reach
  // no document.
  win.reset();
  dlg2.seLevelWidth->setValue(6);
  dlg2.reject();
  EXPECT_EQ(dlg2.ParentForm, nullptr);
}

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
TEST(DiagramOptionsDialog, PreviewShowsOnTheHomoBarAtOnce) {
  // The test is skipped, not failed, when the Gaussian output file is not present.
  if (!std::filesystem::exists(Fixture("gaussian/dvb_sp.out"))) GTEST_SKIP() << "fixture missing";
  // Registering the loader lets ReadFile find it through Loaders().
  RegisterGaussianLoader();
  TWin win(false);
  win.w.resize(800, 640);
  auto u = TMoUnit::CreateEmpty();
  ASSERT_TRUE(ReadFile(Loaders(), *u, Fixture("gaussian/dvb_sp.out"), nullptr, 2));
  TMoUnit* unit = win.D().AddCalculation(std::move(u));
  win.D().ApplyOptions();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&win.w));
  // The view is fixed before probing, so every render puts the bars at the same screen points.
  win.w.Viewport().SetScroll(win.w.Viewport().AxisMinimum(), win.w.Viewport().AxisMaximum(), -12, 6, false, 1, false);
  // Index 34 is the HOMO; the test asserts that it is occupied and that its energy is within 0.01
  // of -4.17.
  TMoSeries* homo = unit->ListOfMoSeries()->Get(34);
  ASSERT_TRUE(homo->IsOccupied());
  ASSERT_NEAR(homo->ParentMo->Energy, -4.17, 0.01);
  // Each call renders a fresh image, so the probe sees the current options; it samples 20 pixels
  // right of the bar's midpoint, on the bar's row plus dy.
  auto probe = [&](int dy) {
    const QImage img = win.w.Painter().RenderImage(1, false);
    const TPoint a = homo->GetFirstScreenPoint(), b = homo->GetLastScreenPoint();
    const int x = (a.X + b.X) / 2 + 20;  // clear of the electrons in the middle
    return img.pixelColor(x, a.Y + dy);
  };
  const QColor occ = ToQColor(0x007AE988);
  // Before the change the bar's row has the occupied colour and the row below it is white, so at
  // width 1 the bar is one pixel thick.
  EXPECT_EQ(probe(0), occ);
  EXPECT_EQ(probe(1), QColor(Qt::white));
  const std::vector<uint8_t> before = OptionBytes(win.D());

  TAnswerColor red;
  red.answer = QColor(200, 30, 40);
  IColorChooser* old = ColorButton::SetDefaultChooser(&red);
  TfrMoChartOptions dlg;
  ASSERT_TRUE(dlg.Prepare(&win.w));
  dlg.show();
  dlg.cbOccColor->pickMoreColors();
  // The new colour and the new width show without Apply because Preview is ticked by default.
  dlg.seLevelWidth->setValue(3);
  win.w.Painter().RenderImage(1, false).save(zt_test::OutputDir() + "/options_preview_homo.png");
  EXPECT_EQ(probe(0), red.answer);
  // Three pixels thick: one of the rows beside the bar's own row is the new colour too.
  EXPECT_TRUE(probe(1) == red.answer || probe(-1) == red.answer);
  dlg.reject();
  // reject restores both the option bytes and the drawn pixels, including the white row below the
  // bar.
  EXPECT_EQ(OptionBytes(win.D()), before);
  EXPECT_EQ(probe(0), occ);
  EXPECT_EQ(probe(1), QColor(Qt::white));
  ColorButton::SetDefaultChooser(old);
}
#endif

TEST(DiagramOptionsDialog, EntryOpensOnTheAskedPage) {
  TWin win;
  int page = -2;
  bool okFocused = false;
  // ShowDiagramOptionsDialog blocks in a modal loop; this zero-delay timer runs inside that loop,
  // reads the page and the focus, and presses OK. Without a modal dialog, page stays -2 and the
  // checks fail.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<TfrMoChartOptions*>(QApplication::activeModalWidget());
    if (!d) return;
    page = d->Pages->currentIndex();
    okFocused = d->focusWidget() == d->OKBtn;
    d->seLevelWidth->setValue(4);
    d->OkClick();
  });
  // The Panel page is asked for, and the timer above sets the width to 4 and presses OK.
  ShowDiagramOptionsDialog(&win.w, kOptionsPagePanel, &win.w);
  EXPECT_EQ(page, kOptionsPagePanel);
  EXPECT_TRUE(okFocused);
  EXPECT_EQ(win.D().Options()->MoOptions->Width, 4);
  // kOptionsPageLast keeps it; Escape cancels.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<TfrMoChartOptions*>(QApplication::activeModalWidget());
    if (!d) return;
    page = d->Pages->currentIndex();
    d->seLevelWidth->setValue(8);
    QTest::keyClick(d, Qt::Key_Escape);
  });
  ShowDiagramOptionsDialog(&win.w, kOptionsPageLast, &win.w);
  EXPECT_EQ(page, kOptionsPagePanel);
  EXPECT_EQ(win.D().Options()->MoOptions->Width, 4);
}
