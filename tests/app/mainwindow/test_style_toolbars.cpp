// The text, connector and electron style toolbars: what the Format commands send to the editors,
// how pushed editor states show (and what they must not overwrite), size errors, restyling
// selected connectors as one undo step, stored values no list shows, the electron style and
// colours, enabling, the drawn entries, and every Format command in every editor of the program.
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <limits>

#include "app/bridge/qtmap.h"
#include "app/mainwindow/styletoolbars.h"
#include "app/spectrumwindow/spectrumwindow.h"
#include "app/toolwnd/colorbutton.h"
#include "doc_test_util.h"
#include "document/connectors.h"
#include "document/diagramcontroller.h"
#include "document/marks.h"
#include "import/moUnitRead.h"
#include "mainwindow_test_util.h"
#include "present/documentoptions.h"
#include "present/options.h"

using namespace zt;
using namespace zt::mwtest;

namespace {

// An editor that records what the Format toolbar sends.
struct RecEditor : ITextFormatEditor {
  explicit RecEditor(bool visible) : visible(visible) {}
  bool visible;
  std::vector<std::string> log;
  bool Visible() const override { return visible; }
  void SetFontName(const std::string& n) override { log.push_back("name " + n); }
  void SetFontSize(int p) override { log.push_back("size " + std::to_string(p)); }
  void SetFontStyle(uint8_t s) override { log.push_back("style " + std::to_string(s)); }
  void SetFontAlignment(TAlignment a) override { log.push_back("align " + std::to_string(int(a))); }
  void SetCharFormat(TCharacterFormat f) override { log.push_back("char " + std::to_string(int(f))); }
  void SetFontColor(TColor c) override { log.push_back("color " + std::to_string(c)); }
};

struct RecHost : IStyleToolbarsHost {
  TDocument* doc = nullptr;
  TSetOfAct act = SIMPLE_SELECTION;
  RecEditor mark{true}, title{false}, spTitle{false}, spMark{true};
  TDocument* ActiveDocument() const override { return doc; }
  TSetOfAct Act() const override { return act; }
  std::array<ITextFormatEditor*, 4> TextEditors() override { return {&mark, &title, &spTitle, &spMark}; }
  std::vector<RecEditor*> All() { return {&mark, &title, &spTitle, &spMark}; }
  void Clear() {
    for (RecEditor* e : All()) e->log.clear();
  }
};

// The toolbars on their own, with recording editors and a headless document.
struct Bars {
  Bars() {
    host.doc = &doc;
    bars = std::make_unique<TStyleToolbars>(host, &format, &connector, &electron);
  }
  TDocument doc;
  RecHost host;
  QToolBar format, connector, electron;
  std::unique_ptr<TStyleToolbars> bars;
};

using Log = std::vector<std::string>;

void Enter(QComboBox* box, const QString& text) {
  box->lineEdit()->setFocus();
  box->setEditText(text);
  QTest::keyClick(box->lineEdit(), Qt::Key_Return);
}

int ColorIndex(uint32_t color) {
  const auto& p = ColorButton::Palette();
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] == color) return static_cast<int>(i);
  return -1;
}

}  // namespace

TEST(StyleToolbars, FormatCommandsReachTheEditors) {
  Bars b;
  TStyleToolbars& t = *b.bars;
  RecHost& h = b.host;

  // A name goes to all four; an empty one is ignored.
  Enter(t.FontNameBox(), "Arial");
  for (RecEditor* e : h.All()) EXPECT_EQ(e->log, Log{"name Arial"});
  EXPECT_EQ(t.FFontParams.Name, "Arial");
  EXPECT_FALSE(t.SettingName);
  h.Clear();
  Enter(t.FontNameBox(), "  ");
  for (RecEditor* e : h.All()) EXPECT_TRUE(e->log.empty());
  // A list click: the box takes the entry, then it is applied.
  if (t.FontNameBox()->count() > 0) {
    t.FontNameBox()->setCurrentIndex(0);
    emit t.FontNameBox()->activated(0);
    EXPECT_EQ(h.spMark.log, Log{"name " + t.FontNameBox()->itemText(0).toStdString()});
  }
  h.Clear();

  // A size only to the visible ones (mark editor and spectrum mark editor).
  Enter(t.FontSizeBox(), "16");
  EXPECT_EQ(h.mark.log, Log{"size 16"});
  EXPECT_EQ(h.spMark.log, Log{"size 16"});
  EXPECT_TRUE(h.title.log.empty());
  EXPECT_TRUE(h.spTitle.log.empty());
  EXPECT_FALSE(t.SettingSize);
  h.Clear();
  // A list entry: "72" is the last one.
  const int last = t.FontSizeBox()->count() - 1;
  ASSERT_EQ(t.FontSizeBox()->itemText(last), "72");
  emit t.FontSizeBox()->activated(last);
  EXPECT_EQ(h.mark.log, Log{"size 72"});
  h.Clear();

  // Styles: "Bold" then "Strike Out" gives 1 then 9.
  t.BoldAction()->trigger();
  t.StrikeOutAction()->trigger();
  for (RecEditor* e : h.All()) EXPECT_EQ(e->log, (Log{"style 1", "style 9"}));
  h.Clear();
  t.AlignCenterAction()->trigger();
  t.AlignRightAction()->trigger();
  t.AlignLeftAction()->trigger();
  for (RecEditor* e : h.All()) EXPECT_EQ(e->log, (Log{"align 2", "align 1", "align 0"}));
  EXPECT_TRUE(t.AlignLeftAction()->isChecked());
  EXPECT_FALSE(t.AlignRightAction()->isChecked());
  h.Clear();

  // "Super script" then "Sub script": only "Sub script" stays checked; unchecking sends 2.
  t.SuperScriptAction()->trigger();
  t.SubScriptAction()->trigger();
  EXPECT_FALSE(t.SuperScriptAction()->isChecked());
  EXPECT_TRUE(t.SubScriptAction()->isChecked());
  t.SubScriptAction()->trigger();
  for (RecEditor* e : h.All()) EXPECT_EQ(e->log, (Log{"char 0", "char 1", "char 2"}));
  h.Clear();

  // Without an active document every command is inert.
  b.host.doc = nullptr;
  Enter(t.FontNameBox(), "Arial");
  Enter(t.FontSizeBox(), "12");
  t.ItalicAction()->trigger();
  t.FontColorButton()->pickPaletteColor(3);
  for (RecEditor* e : h.All()) EXPECT_TRUE(e->log.empty());
}

TEST(StyleToolbars, PushedStatesShowWithoutWritingBack) {
  Bars b;
  TStyleToolbars& t = *b.bars;
  RecHost& h = b.host;
  EXPECT_EQ(t.FontNameBox()->currentText(), "Times New Roman");
  EXPECT_EQ(t.FontSizeBox()->currentText(), "10");
  QStringList sizes;
  for (int i = 0; i < t.FontSizeBox()->count(); ++i) sizes << t.FontSizeBox()->itemText(i);
  EXPECT_EQ(sizes, (QStringList{"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48",
                                "72"}));

  TFontParams p;
  p.Size = 14;
  p.Style = 1;
  p.Name = "Arial";
  t.SetTextParamsFromMoMarkEditControl(p);
  EXPECT_EQ(t.FontSizeBox()->currentText(), "14");
  EXPECT_EQ(t.FontSizeBox()->currentIndex(), 5);
  EXPECT_TRUE(t.BoldAction()->isChecked());
  EXPECT_FALSE(t.ItalicAction()->isChecked());
  // The name as the editor has it, whether the list holds it or not.
  EXPECT_EQ(t.FontNameBox()->currentText(), "Arial");
  p.Name = "No Such Face Zt";
  p.Size = 13;
  t.SetTextParamsFromMoMarkEditControl(p);
  EXPECT_EQ(t.FontNameBox()->currentText(), "No Such Face Zt");
  EXPECT_EQ(t.FontSizeBox()->currentText(), "13");
  EXPECT_EQ(t.FontSizeBox()->currentIndex(), 5);  // the list stays on "14"
  // An empty name and a size of 0 leave the boxes alone.
  p.Name.clear();
  p.Size = 0;
  t.SetTextParamsFromMoMarkEditControl(p);
  EXPECT_EQ(t.FontNameBox()->currentText(), "No Such Face Zt");
  EXPECT_EQ(t.FontSizeBox()->currentText(), "13");

  // While the user types a size, a pushed one does not overwrite it.
  t.FontSizeBox()->lineEdit()->setFocus();
  QTest::keyClick(t.FontSizeBox()->lineEdit(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(t.FontSizeBox()->lineEdit(), "1");
  EXPECT_TRUE(t.SettingSize);
  p.Size = 14;
  t.SetTextParamsFromMoMarkEditControl(p);
  EXPECT_EQ(t.FontSizeBox()->currentText(), "1");
  // Pushed character formats, alignments and styles.
  p.CharacterFormat = CFSuperscript;
  p.Alignment = taCenter;
  p.Style = 2 | 8;
  t.SetTextParamsFromMoMarkEditControl(p);
  EXPECT_TRUE(t.SuperScriptAction()->isChecked());
  EXPECT_FALSE(t.SubScriptAction()->isChecked());
  EXPECT_TRUE(t.AlignCenterAction()->isChecked());
  EXPECT_FALSE(t.AlignLeftAction()->isChecked());
  EXPECT_FALSE(t.BoldAction()->isChecked());
  EXPECT_TRUE(t.ItalicAction()->isChecked());
  EXPECT_TRUE(t.StrikeOutAction()->isChecked());
  p.CharacterFormat = CFSubscript;
  t.SetTextParamsFromMoMarkEditControl(p);
  EXPECT_FALSE(t.SuperScriptAction()->isChecked());
  EXPECT_TRUE(t.SubScriptAction()->isChecked());
  // Nothing of that was sent to an editor.
  for (RecEditor* e : h.All()) EXPECT_TRUE(e->log.empty());

  // A pushed red reaches the palette, no editor.
  const TColor red = 0x000000FF;
  p.Color = red;
  t.SetTextParamsFromMoMarkEditControl(p);
  EXPECT_EQ(t.FontColorButton()->color(), uint32_t(red));
  EXPECT_FALSE(t.FontColorButton()->defaultAction()->isChecked());
  for (RecEditor* e : h.All()) EXPECT_TRUE(e->log.empty());
  EXPECT_FALSE(t.WasChanged);
  // A palette cell click sends its colour to all four.
  const int blue = ColorIndex(0x00FF0000);
  ASSERT_GE(blue, 0);
  t.FontColorButton()->pickPaletteColor(blue);
  for (RecEditor* e : h.All()) EXPECT_EQ(e->log, Log{"color " + std::to_string(0x00FF0000)});
  EXPECT_FALSE(t.WasChanged);
  h.Clear();
  // "Default": black, "Default" checked, applied.
  t.FontColorButton()->defaultAction()->trigger();
  EXPECT_EQ(t.FontColorButton()->color(), 0u);
  EXPECT_TRUE(t.FontColorButton()->defaultAction()->isChecked());
  for (RecEditor* e : h.All()) EXPECT_EQ(e->log, Log{"color 0"});
  h.Clear();
  // "Default" again (already black): stays checked.
  t.FontColorButton()->defaultAction()->trigger();
  EXPECT_TRUE(t.FontColorButton()->defaultAction()->isChecked());
  // The button itself applies the palette's colour.
  t.FontColorButton()->click();
  for (RecEditor* e : h.All()) EXPECT_EQ(e->log, Log{"color 0"});
}

TEST(StyleToolbars, BadSizesReachTheErrorBoxAndChangeNothing) {
  ScriptedDialogService dialogs;
  Bars b;
  TStyleToolbars& t = *b.bars;
  for (const char* text : {"abc", "0", "5000", "-3", "1639", ""}) {
    dialogs.ClearCalls();
    Enter(t.FontSizeBox(), QString::fromLatin1(text));
    EXPECT_EQ(dialogs.MessageTexts().size(), 1) << text;
    for (RecEditor* e : b.host.All()) EXPECT_TRUE(e->log.empty()) << text;
    EXPECT_FALSE(t.SettingSize) << text;
  }
  dialogs.ClearCalls();
  for (const char* text : {"1", "1638", " 12 "}) {
    b.host.Clear();
    Enter(t.FontSizeBox(), QString::fromLatin1(text));
    EXPECT_EQ(b.host.mark.log.size(), 1u) << text;
  }
  EXPECT_TRUE(dialogs.MessageTexts().isEmpty());
  EXPECT_EQ(b.host.mark.log, Log{"size 12"});
}

TEST(StyleToolbars, DrawnEntries) {
  auto dark = [](const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 128; };
  // Width entry i is i + 1 pixels thick across the middle.
  for (int i = 0; i < 16; ++i) {
    const QImage img = PickerEntryImage(TPickerKind::LineWidth, i, true, false, Qt::white);
    const int x = img.width() / 2;
    int rows = 0;
    for (int y = 0; y < img.height(); ++y) rows += dark(img, x, y);
    EXPECT_NEAR(rows, i + 1, 1) << "width entry " << i;
    EXPECT_TRUE(dark(img, 1, img.height() / 2) && dark(img, img.width() - 2, img.height() / 2)) << i;
  }
  // Arrow entries: 0 a plain line; the others a head at the left (start) or right (end) end.
  auto columnInk = [&](const QImage& img, int x) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y) n += qGray(img.pixel(x, y)) < 220;
    return n;
  };
  for (int i = 0; i < TArrow::ArrowStyleCount(); ++i) {
    const QImage s = PickerEntryImage(TPickerKind::ArrowStart, i, true, false, Qt::white);
    const QImage e = PickerEntryImage(TPickerKind::ArrowEnd, i, true, false, Qt::white);
    const int w = s.width();
    int startHead = 0, endHead = 0;
    for (int x = 5; x < 9; ++x) startHead = std::max(startHead, columnInk(s, x));
    for (int x = w - 9; x < w - 5; ++x) endHead = std::max(endHead, columnInk(e, x));
    const int plainS = columnInk(s, w - 2), plainE = columnInk(e, 1);
    if (i == 0) {
      EXPECT_LE(startHead, 2);
      EXPECT_LE(endHead, 2);
      EXPECT_EQ(columnInk(s, 2), 0);  // starts 4 pixels in
    } else {
      EXPECT_GE(startHead, 3) << "start arrow " << i;
      EXPECT_GE(endHead, 3) << "end arrow " << i;
      EXPECT_LE(plainS, 2) << "start arrow " << i;
      EXPECT_LE(plainE, 2) << "end arrow " << i;
    }
  }
  // Dash entry 1: 5 on, 5 off.
  {
    const QImage img = PickerEntryImage(TPickerKind::LineStyle, 1, true, false, Qt::white);
    const int y = img.height() / 2;
    std::string runs;
    for (int x = 0; x < 20; ++x) runs += dark(img, x, y) ? '#' : '.';
    EXPECT_EQ(runs, "#####.....#####.....");
    const QImage solid = PickerEntryImage(TPickerKind::LineStyle, 0, true, false, Qt::white);
    for (int x = 0; x < solid.width(); ++x) EXPECT_TRUE(dark(solid, x, y)) << x;
  }
  // A disabled width button (width 3): exactly $808080 pixels, none darker.
  {
    const QImage img = PickerEntryImage(TPickerKind::LineWidth, 2, false, true, Qt::white);
    int exact = 0, darker = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, y);
        if ((c & 0xFFFFFF) == 0x808080) ++exact;
        if (qRed(c) < 0x80 || qGreen(c) < 0x80 || qBlue(c) < 0x80) ++darker;
      }
    EXPECT_GT(exact, 0);
    EXPECT_EQ(darker, 0);
  }
  // Electron styles: arrows and dots differ, both drawn.
  {
    const QImage arrows = PickerEntryImage(TPickerKind::ElectronStyle, 0, true, false, Qt::white);
    const QImage dots = PickerEntryImage(TPickerKind::ElectronStyle, 1, true, false, Qt::white);
    EXPECT_EQ(arrows.size(), QSize(27, 27));
    EXPECT_TRUE(dark(dots, 13 - 6, 13) && dark(dots, 13 + 6, 13));  // the dots' middles
    EXPECT_FALSE(dark(dots, 13, 13));
    EXPECT_TRUE(dark(arrows, 13 - 3, 13 + 8) && dark(arrows, 13 + 3, 13 - 8));
  }
  // The "β" button shows pixels in its colour; "no colour" an empty frame.
  {
    const QImage img = ElectronColorPicture(0x000000FF, false).toImage();
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if (c.alpha() == 255 && c.red() == 255 && c.green() == 0 && c.blue() == 0) ++red;
      }
    EXPECT_GT(red, 0);
    const QImage bar = ColorBarPicture(0x0000FF00, true).toImage();
    EXPECT_EQ(bar.pixelColor(8, 14), QColor(0, 255, 0));
  }
  // The button of a disabled picker shows the grey picture.
  {
    TDrawnPicker picker(TPickerKind::LineWidth, 16, 30, 5);
    picker.SetIndex(2);
    const QSize size = PickerEntrySize(TPickerKind::LineWidth);
    EXPECT_EQ(picker.icon().pixmap(size, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              PickerEntryImage(TPickerKind::LineWidth, 2, false, true));
    picker.SetIndex(40);
    EXPECT_EQ(picker.Index(), -1);
  }
  // Nothing chosen: an empty picture.
  const QImage none = PickerEntryImage(TPickerKind::LineWidth, -1, true, true, Qt::white);
  for (int y = 0; y < none.height(); ++y) EXPECT_EQ(none.pixel(15, y), qRgb(255, 255, 255));
}

// ---- with the program's main window -------------------------------------------------------------

namespace {

TfrChild* ChildWithUnits(TfrMain& m, const QString& caption, int count = 2) {
  TfrChild* c = m.CreateChildForm(caption);
  for (int i = 0; i < count; ++i) c->Document()->AddToChart1(doctest::SmallUnit(6, -12 + i), true);
  c->Document()->FileSaved = true;
  return c;
}

std::shared_ptr<TMoConnector> AddConnector(TDocument& d, int unit1, int bar1, int unit2, int bar2) {
  TMoSeries* a = d.WorkMo->ListOfMoUnit()->Get(unit1)->ListOfMoSeries()->Get(bar1);
  TMoSeries* b = d.WorkMo->ListOfMoUnit()->Get(unit2)->ListOfMoSeries()->Get(bar2);
  auto c = TMoConnector::Create(a, b, d.MoChart, d.WorkMo.get(), d.AllGraphicTools.get());
  d.MoConnectors->Add(c);
  return c;
}

struct AdvancedSpectrum : ISpectrumWindow {
  bool IsAdvancedPageActive() const override { return true; }
  bool ShowsDocument(const TDocument&) const override { return true; }
  int repaints = 0;
  void RepaintChart(TDocument&) override { ++repaints; }
};

}  // namespace

TEST(StyleToolbarsApp, ConnectorsRestyledAsOneUndoStep) {
  AppSession app;
  TfrMain& m = app.Main();
  TStyleToolbars* t = m.StyleToolbars();
  ASSERT_NE(t, nullptr);
  TfrChild* c = ChildWithUnits(m, "connectors");
  TDocument& d = *c->Document();
  auto c1 = AddConnector(d, 0, 0, 1, 1);
  auto c2 = AddConnector(d, 0, 2, 1, 3);
  auto c3 = AddConnector(d, 0, 4, 1, 5);
  auto unselected = AddConnector(d, 0, 1, 1, 2);
  for (auto* x : {c1.get(), c2.get(), c3.get()}) d.AllGraphicTools->SelectedToolComponents.Add(x);
  const int before = d.UndoRedoActionListMO->Count();

  t->LineWidthPicker()->Choose(3);
  for (auto* x : {c1.get(), c2.get(), c3.get()}) EXPECT_EQ(x->PenSize, 4);
  EXPECT_EQ(unselected->PenSize, 1);
  EXPECT_EQ(d.UndoRedoActionListMO->Count(), before + 1);
  EXPECT_FALSE(d.FileSaved);
  d.Undo();
  for (auto* x : {c1.get(), c2.get(), c3.get()}) EXPECT_EQ(x->PenSize, 1);
  d.Redo();
  EXPECT_EQ(c2->PenSize, 4);
  // Undo and redo clear the selection.
  for (auto* x : {c1.get(), c2.get(), c3.get()}) d.AllGraphicTools->SelectedToolComponents.Add(x);

  // A colour change writes all five fields (the toolbar's width included).
  c1->PenSize = 7;
  const int green = ColorIndex(0x00008000);
  ASSERT_GE(green, 0);
  t->LineColorButton()->pickPaletteColor(green);
  EXPECT_EQ(c1->Color, 0x00008000);
  EXPECT_EQ(c1->PenSize, 4);
  EXPECT_EQ(d.UndoRedoActionListMO->Count(), before + 2);

  // Loading a connector: PenSize 2.5 selects entry 2, no undo step, nothing written back.
  c2->PenSize = 2.5;
  c2->ArrowEndStyle = 5;
  m.SetConnectorFormat(*c2);
  EXPECT_EQ(t->LineWidthPicker()->Index(), 2);
  EXPECT_EQ(t->ArrowEndPicker()->Index(), 5);
  EXPECT_EQ(c2->PenSize, 2.5);
  EXPECT_EQ(d.UndoRedoActionListMO->Count(), before + 2);

  // Stored values no list shows select nothing and are kept by the next application.
  c3->LineStyle = 7;
  c3->ArrowStartStyle = 20;
  c3->PenSize = 40;
  m.SetConnectorFormat(*c3);
  EXPECT_EQ(t->LineStylePicker()->Index(), -1);
  EXPECT_EQ(t->ArrowStartPicker()->Index(), -1);
  EXPECT_EQ(t->LineWidthPicker()->Index(), -1);
  t->LineColorButton()->pickPaletteColor(ColorIndex(0x000000FF));
  EXPECT_EQ(c3->LineStyle, 7);
  EXPECT_EQ(c3->ArrowStartStyle, 20);
  EXPECT_EQ(c3->PenSize, 40);
  EXPECT_EQ(c3->Color, 0x000000FF);
  EXPECT_EQ(c1->PenSize, 4);  // the others keep their width too: no entry chosen
  for (double pen : {std::numeric_limits<double>::quiet_NaN(), -5.0, 0.4, 1e300, 1.4, 15.5, 16.5, 17.0}) {
    c3->PenSize = pen;
    m.SetConnectorFormat(*c3);
    // halves to even: 15.5 - 1 = 14.5 gives entry 14; 16.5 - 1 = 15.5 gives 16, past the list
    const int want = pen == 1.4 ? 0 : pen == 15.5 ? 14 : -1;
    EXPECT_EQ(t->LineWidthPicker()->Index(), want) << pen;
  }

  // A selected connector whose end is gone is skipped; an empty group leaves no step.
  auto gone = doctest::NewMark(d, 20, 10, 100, -10, false);
  auto orphan = TMoConnector::Create(gone.get(), d.WorkMo->ListOfMoUnit()->Get(0)->ListOfMoSeries()->Get(5), d.MoChart,
                                     d.WorkMo.get(), d.AllGraphicTools.get());
  d.MoConnectors->Add(orphan);
  d.AllGraphicTools->SelectedToolComponents.Clear();
  d.AllGraphicTools->SelectedToolComponents.Add(orphan.get());
  gone.reset();
  ASSERT_EQ(orphan->FirstGrMoComp(), nullptr);
  const int count = d.UndoRedoActionListMO->Count();
  t->LineWidthPicker()->Choose(5);
  EXPECT_EQ(d.UndoRedoActionListMO->Count(), count);
  d.FileSaved = true;
}

TEST(StyleToolbarsApp, ConnectorToolAndEnabling) {
  AppSession app;
  TfrMain& m = app.Main();
  TStyleToolbars* t = m.StyleToolbars();
  auto enabled = [&] {
    t->UpdateEnabling();
    return t->LineWidthPicker()->isEnabled();
  };
  EXPECT_FALSE(enabled());  // no document
  TfrChild* c = ChildWithUnits(m, "tool");
  TDocument& d = *c->Document();
  EXPECT_FALSE(enabled());  // nothing selected
  auto mark = doctest::NewMark(d, 20, 10, 100, -10);
  d.AllGraphicTools->SelectedToolComponents.Add(mark.get());
  EXPECT_FALSE(enabled());  // a mark
  auto conn = AddConnector(d, 0, 0, 1, 1);
  d.AllGraphicTools->SelectedToolComponents.Add(conn.get());
  EXPECT_TRUE(enabled());  // a connector among the selection
  d.AllGraphicTools->SelectedToolComponents.Clear();
  m.SetAct(DRAW_CONNECTOR);
  EXPECT_TRUE(enabled());  // the connector tool

  // Nothing selected with the connector tool: nothing changes, but the next connector takes it.
  const int before = d.UndoRedoActionListMO->Count();
  t->LineWidthPicker()->Choose(3);
  t->ArrowEndPicker()->Choose(2);
  t->LineStylePicker()->Choose(1);
  t->LineColorButton()->pickPaletteColor(ColorIndex(0x000000FF));
  EXPECT_EQ(d.UndoRedoActionListMO->Count(), before);
  EXPECT_EQ(conn->PenSize, 1);
  auto fresh = TMoConnector::Create(d.WorkMo->ListOfMoUnit()->Get(0)->ListOfMoSeries()->Get(3),
                                    d.WorkMo->ListOfMoUnit()->Get(1)->ListOfMoSeries()->Get(3), d.MoChart,
                                    d.WorkMo.get(), d.AllGraphicTools.get());
  m.SetConnectorFormatToConnector(*fresh);
  EXPECT_EQ(fresh->PenSize, 4);
  EXPECT_EQ(fresh->ArrowEndStyle, 2);
  EXPECT_EQ(fresh->ArrowStartStyle, 0);
  EXPECT_EQ(fresh->LineStyle, 1);
  EXPECT_EQ(fresh->Color, 0x000000FF);
  // Drawn with the mouse in the window: the window asks the toolbar for the format.
  c->show();
  QApplication::processEvents();
  c->ShowAll(false, false);
  c->MoChart()->repaint();  // the painter lays the bars out on the screen
  auto mid = [&](int unit, int bar) {
    const TPoint p = d.WorkMo->ListOfMoUnit()->Get(unit)->ListOfMoSeries()->Get(bar)->GetMiddleScreenPoint();
    return QPoint(p.X, p.Y);
  };
  const int connectors = d.MoConnectors->Count();
  QTest::mouseClick(c->MoChart(), Qt::LeftButton, Qt::NoModifier, mid(0, 2));
  QTest::mouseClick(c->MoChart(), Qt::LeftButton, Qt::NoModifier, mid(1, 4));
  ASSERT_EQ(d.MoConnectors->Count(), connectors + 1);
  TMoConnector* drawn = d.MoConnectors->Get(connectors);
  EXPECT_EQ(drawn->PenSize, 4);
  EXPECT_EQ(drawn->ArrowEndStyle, 2);
  EXPECT_EQ(drawn->LineStyle, 1);
  EXPECT_EQ(drawn->Color, 0x000000FF);
  m.SetAct(SIMPLE_SELECTION);

  // The Format toolbar needs an open editor.
  t->UpdateEnabling();
  EXPECT_FALSE(t->FontSizeBox()->isEnabled());
  EXPECT_FALSE(t->BoldAction()->isEnabled());
  c->EditTitle();
  t->UpdateEnabling();
  EXPECT_TRUE(t->FontSizeBox()->isEnabled());
  EXPECT_TRUE(t->BoldAction()->isEnabled());
  c->StopEditChartText();
  d.FileSaved = true;
}

TEST(StyleToolbarsApp, SpectrumSelectionWhileTheSpectrumIsEdited) {
  AppSession app;
  TfrMain& m = app.Main();
  TStyleToolbars* t = m.StyleToolbars();
  TfrChild* c = ChildWithUnits(m, "spectrum");
  TDocument& d = *c->Document();
  // Spectrum annotations are drawn (and restyled) only while the spectrum chart shows.
  // (the chart sits on a page of the spectrum window that is not shown offscreen: it is marked
  // visible here as the window does when the page shows).
  ASSERT_NE(d.SpectrGeometry(), nullptr);
  const bool chartVisible = d.SpectrGeometry()->Visible;
  d.SpectrGeometry()->Visible = true;
  ISpectrumWindow* saved = d.SpectrWindow;
  AdvancedSpectrum window;
  d.SpectrWindow = &window;
  d.SetISEditingSpectr(true);
  ASSERT_TRUE(d.ISEditingSpectr());

  auto mark = [&](double x) {
    auto s = TSpectrMark::CreateForLoad(d.WorkMo.get(), d.AllSpectrGraphicTools.get(), d.SpectrChart);
    s->SetMetaFile(std::make_unique<TStoredChartPicture>(20, 10));
    s->FMiddleX = x;
    s->FCenterY = 0.5;
    d.SpectrMarks->Add(s);
    return s;
  };
  auto m1 = mark(3), m2 = mark(4);
  auto sc = TMoConnector::Create(m1.get(), m2.get(), d.SpectrChart, d.WorkMo.get(), d.AllSpectrGraphicTools.get());
  d.SpectrConnectors->Add(sc);
  auto mo = AddConnector(d, 0, 0, 1, 1);
  d.AllGraphicTools->SelectedToolComponents.Add(mo.get());
  d.AllSpectrGraphicTools->SelectedToolComponents.Add(sc.get());
  const int moSteps = d.UndoRedoActionListMO->Count(), spSteps = d.UndoRedoActionListSpectr->Count();
  ASSERT_TRUE(sc->IsCanBeDrawn());
  t->UpdateEnabling();
  EXPECT_TRUE(t->LineWidthPicker()->isEnabled());
  t->LineWidthPicker()->Choose(2);
  EXPECT_EQ(sc->PenSize, 3);
  EXPECT_EQ(d.UndoRedoActionListSpectr->Count(), spSteps + 1);
  EXPECT_GT(window.repaints, 0);
  EXPECT_EQ(mo->PenSize, 1);
  EXPECT_EQ(d.UndoRedoActionListMO->Count(), moSteps);

  // Electron commands are inert meanwhile.
  TElectronOptions& eo = *d.Options()->MoOptions->ElectronOptions;
  const TColor up = eo.UpColor;
  d.FileSaved = true;
  t->AlphaColorButton()->pickPaletteColor(ColorIndex(0x000000FF));
  t->ElectronStylePicker()->Choose(1);
  EXPECT_EQ(eo.UpColor, up);
  EXPECT_EQ(eo.Style, 0);
  EXPECT_TRUE(d.FileSaved);

  d.SetISEditingSpectr(false);
  d.SpectrWindow = saved;
  d.SpectrGeometry()->Visible = chartVisible;
  d.FileSaved = true;
}

TEST(StyleToolbarsApp, ElectronStyleAndColours) {
  AppSession app;
  TfrMain& m = app.Main();
  TStyleToolbars* t = m.StyleToolbars();
  TfrChild* a = ChildWithUnits(m, "first");
  TDocument& da = *a->Document();
  TElectronOptions& ea = *da.Options()->MoOptions->ElectronOptions;
  t->UpdateEnabling();
  EXPECT_TRUE(t->ElectronStylePicker()->isEnabled());

  t->ElectronStylePicker()->Choose(1);
  EXPECT_EQ(ea.Style, 1);
  EXPECT_FALSE(da.FileSaved);
  da.FileSaved = true;
  t->AlphaColorButton()->pickPaletteColor(ColorIndex(0x000000FF));
  EXPECT_EQ(ea.UpColor, 0x000000FF);
  EXPECT_FALSE(da.FileSaved);
  t->BetaColorButton()->pickPaletteColor(ColorIndex(0x00FF0000));
  EXPECT_EQ(ea.DownColor, 0x00FF0000);
  // "Default" re-applies the style and leaves the colour as it is.
  t->AlphaColorButton()->defaultAction()->trigger();
  EXPECT_EQ(ea.UpColor, 0x000000FF);
  EXPECT_EQ(t->AlphaColorButton()->color(), 0x000000FFu);
  EXPECT_FALSE(t->AlphaColorButton()->defaultAction()->isChecked());
  EXPECT_EQ(ea.Style, 1);
  da.FileSaved = true;

  // Another window: the toolbar shows its options and changes neither document.
  TfrChild* b = ChildWithUnits(m, "second");
  TDocument& db = *b->Document();
  TElectronOptions& eb = *db.Options()->MoOptions->ElectronOptions;
  eb.Style = 0;
  eb.UpColor = 0x0000FF00;
  eb.DownColor = 0;
  m.MdiArea()->setActiveSubWindow(m.SubWindowOf(a));
  m.MdiArea()->setActiveSubWindow(m.SubWindowOf(b));
  m.UpdateElectrons();
  EXPECT_EQ(t->ElectronStylePicker()->Index(), 0);
  EXPECT_EQ(t->AlphaColorButton()->color(), 0x0000FF00u);
  EXPECT_EQ(t->BetaColorButton()->color(), 0u);
  EXPECT_TRUE(t->BetaColorButton()->defaultAction()->isChecked());
  EXPECT_TRUE(da.FileSaved);
  EXPECT_TRUE(db.FileSaved);
  EXPECT_EQ(ea.Style, 1);
  EXPECT_EQ(eb.UpColor, 0x0000FF00);
  m.MdiArea()->setActiveSubWindow(m.SubWindowOf(a));
  EXPECT_EQ(t->ElectronStylePicker()->Index(), 1);
  EXPECT_EQ(t->AlphaColorButton()->color(), 0x000000FFu);
  EXPECT_TRUE(da.FileSaved);
  db.FileSaved = true;
}

TEST(StyleToolbarsApp, RealEditorsAndBadNames) {
  AppSession app;
  TfrMain& m = app.Main();
  TStyleToolbars* t = m.StyleToolbars();
  TfrChild* c = ChildWithUnits(m, "editors");
  c->show();
  c->ShowAll(false, false);
  ClickWithTextTool(m, c);
  ASSERT_TRUE(c->Controller().MarkEditorOpen());
  TMoMarkEditControl* mark = c->MoMarkEditControl();
  QTest::keyClicks(mark->Editor(), "Ab");
  mark->Editor()->selectAll();

  // "16" + Enter reaches the open mark editor (the title editor is closed).
  Enter(t->FontSizeBox(), "16");
  EXPECT_EQ(mark->GetFontParams().Size, 16);
  // The caret's state pushed back shows in the toolbar.
  t->SetTextParamsFromMoMarkEditControl(mark->GetFontParams());
  EXPECT_EQ(t->FontSizeBox()->currentText(), "16");

  // Names: "Arial" stays "Arial" in the editor's state and in the box; a 10 000-character name
  // and an empty one do not break anything.
  Enter(t->FontNameBox(), "Arial");
  EXPECT_EQ(mark->GetFontParams().Name, "Arial");
  t->SetTextParamsFromMoMarkEditControl(mark->GetFontParams());
  EXPECT_EQ(t->FontNameBox()->currentText(), "Arial");
  Enter(t->FontNameBox(), QString(10000, QChar('x')));
  Enter(t->FontNameBox(), "");
  t->SetTextParamsFromMoMarkEditControl(mark->GetFontParams());
  m.SetAct(SIMPLE_SELECTION);
  EXPECT_FALSE(c->Controller().MarkEditorOpen());
  c->Document()->FileSaved = true;
}

TEST(StyleToolbarsApp, PictureOfTheToolbars) {
  AppSession app;
  TfrMain& m = app.Main();
  TStyleToolbars* t = m.StyleToolbars();
  TfrChild* c = ChildWithUnits(m, "picture");
  auto conn = AddConnector(*c->Document(), 0, 0, 1, 1);
  c->Document()->AllGraphicTools->SelectedToolComponents.Add(conn.get());
  t->LineWidthPicker()->SetIndex(2);
  t->ArrowEndPicker()->SetIndex(3);
  t->LineStylePicker()->SetIndex(3);
  t->AlphaColorButton()->setColor(0x000000FF);
  c->show();
  c->EditTitle();
  t->UpdateEnabling();
  m.show();
  QApplication::processEvents();
  std::vector<QImage> parts;
  for (const char* title : {"Format", "Connector style", "Electron style"})
    ASSERT_NE(m.Toolbar(title), nullptr) << title;
  EXPECT_TRUE(t->FontNameBox()->isEnabled());
  EXPECT_TRUE(t->LineColorButton()->isEnabled());
  EXPECT_TRUE(t->AlphaColorButton()->isEnabled());
  // The main window shares one row among six toolbars offscreen; the picture shows the same
  // toolbars on their own, at their full width, in the state the window's show.
  Bars own;
  own.bars->SetTextParamsFromMoMarkEditControl(t->FFontParams);
  own.bars->LineWidthPicker()->SetIndex(2);
  own.bars->ArrowEndPicker()->SetIndex(3);
  own.bars->LineStylePicker()->SetIndex(3);
  own.doc.Options()->MoOptions->ElectronOptions->UpColor = 0x000000FF;
  own.doc.Options()->MoOptions->ElectronOptions->DownColor = 0x00FF0000;
  own.bars->UpdateElectrons();
  own.host.act = DRAW_CONNECTOR;
  own.bars->UpdateEnabling();
  for (QToolBar* bar : {&own.format, &own.connector, &own.electron}) {
    bar->show();
    bar->resize(std::max(bar->sizeHint().width() + 40, 600), bar->sizeHint().height());
    QApplication::processEvents();
    parts.push_back(bar->grab(QRect(QPoint(0, 0), bar->sizeHint() + QSize(40, 0))).toImage());
  }
  // The width list dropped down.
  QListWidget* list = own.bars->LineWidthPicker()->List();
  list->adjustSize();
  parts.push_back(list->grab().toImage());
  // A disabled connector toolbar (grey entries).
  own.host.doc = nullptr;
  own.host.act = SIMPLE_SELECTION;
  own.bars->UpdateEnabling();
  QApplication::processEvents();
  parts.push_back(own.connector.grab().toImage());
  int w = 0, h = 0;
  for (const QImage& p : parts) {
    w = std::max(w, p.width());
    h += p.height() + 4;
  }
  QImage out(w, h, QImage::Format_ARGB32);
  out.fill(Qt::white);
  QPainter painter(&out);
  int top = 0;
  for (const QImage& p : parts) {
    painter.drawImage(0, top, p);
    top += p.height() + 4;
  }
  painter.end();
  const std::string path = OutputDir() + "/style_toolbars.png";
  EXPECT_TRUE(out.save(QString::fromStdString(path)));
  c->StopEditChartText();
  c->Document()->FileSaved = true;
}

// ---- every Format command in every rich-text editor of the program ------------------------------

namespace {

// One command of the Format toolbar as the user gives it, and what the text must show after it.
struct FormatCommand {
  const char* name;
  std::function<void(TStyleToolbars&)> give;
  std::function<bool(const TFontParams&)> applied;
};

std::vector<FormatCommand> FormatCommands() {
  auto pick = [](uint32_t color) {
    return [color](TStyleToolbars& t) { t.FontColorButton()->pickPaletteColor(ColorIndex(color)); };
  };
  return {
      {"colour from the drop-down", pick(0x000000FF), [](const TFontParams& p) { return p.Color == 0x000000FF; }},
      {"colour button", [](TStyleToolbars& t) {
         t.FontColorButton()->setColor(0x00008000);
         t.FontColorButton()->click();
       }, [](const TFontParams& p) { return p.Color == 0x00008000; }},
      {"font name", [](TStyleToolbars& t) { Enter(t.FontNameBox(), "Liberation Mono"); },
       [](const TFontParams& p) { return p.Name == "Liberation Mono"; }},
      {"font size", [](TStyleToolbars& t) { Enter(t.FontSizeBox(), "22"); },
       [](const TFontParams& p) { return p.Size == 22; }},
      {"bold", [](TStyleToolbars& t) { t.BoldAction()->trigger(); }, [](const TFontParams& p) { return (p.Style & 1) != 0; }},
      {"italic", [](TStyleToolbars& t) { t.ItalicAction()->trigger(); }, [](const TFontParams& p) { return (p.Style & 2) != 0; }},
      {"underline", [](TStyleToolbars& t) { t.UnderlineAction()->trigger(); },
       [](const TFontParams& p) { return (p.Style & 4) != 0; }},
      {"strike out", [](TStyleToolbars& t) { t.StrikeOutAction()->trigger(); },
       [](const TFontParams& p) { return (p.Style & 8) != 0; }},
      {"superscript", [](TStyleToolbars& t) { t.SuperScriptAction()->trigger(); },
       [](const TFontParams& p) { return p.CharacterFormat == CFSuperscript; }},
      {"subscript", [](TStyleToolbars& t) { t.SubScriptAction()->trigger(); },
       [](const TFontParams& p) { return p.CharacterFormat == CFSubscript; }},
      {"align centre", [](TStyleToolbars& t) { t.AlignCenterAction()->trigger(); },
       [](const TFontParams& p) { return p.Alignment == taCenter; }},
      {"align right", [](TStyleToolbars& t) { t.AlignRightAction()->trigger(); },
       [](const TFontParams& p) { return p.Alignment == taRightJustify; }},
  };
}

// An editor of the program as the user opens and closes it.
struct EditorRoad {
  const char* name;
  std::function<TRichEditControl*()> open;  // nullptr: it could not be opened
  std::function<void()> close;              // commits what was typed
  std::function<std::string()> stored;      // the stored text's bytes after closing
  std::function<void()> undo;
};

// An output with excited states, so that the spectrum window has its chart and texts; nullptr
// when no such fixture is there.
TfrChild* OpenExcitedStates(TfrMain& m) {
  for (const auto& [rel, code] : {std::pair<const char*, int>{"gamess/dvb_td.out", kFileTypeGamess},
                                  {"qchem/dvb_td.out", kFileTypeQchem}, {"nwchem/dvb_td.out", kFileTypeNWChem}}) {
    if (HaveFixture(rel) && m.OpenCalculation(Fixture(rel), code, false)) return m.ActiveChild();
  }
  return nullptr;
}

std::string Bytes(const TMemoryStream& s) {
  return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// The program's six editors as the user opens and closes them: the diagram's title, foot and a
// new mark, the spectrum's title, foot and a new mark (on its advanced page).
std::vector<EditorRoad> EditorRoads(TfrMain& m, TfrChild& child, TfrToolSpectr& spectrumWindow) {
  // The pointers are copied into the roads; the main window and the document outlive them.
  TfrChild* c = &child;
  TfrToolSpectr* spectrum = &spectrumWindow;
  TDocument& d = *c->Document();
  return {
      {"diagram title", [=, &m, &d]() -> TRichEditControl* { c->EditTitle(); return c->TextEditControl(); },
       [=, &m, &d] { c->StopEditChartText(); }, [=, &m, &d] { return Bytes(d.Title->TextData); }, [=, &m, &d] { d.Undo(); }},
      {"diagram foot", [=, &m, &d]() -> TRichEditControl* { c->EditFoot(); return c->TextEditControl(); },
       [=, &m, &d] { c->StopEditChartText(); }, [=, &m, &d] { return Bytes(d.Foot->TextData); }, [=, &m, &d] { d.Undo(); }},
      {"diagram mark", [=, &m, &d]() -> TRichEditControl* {
         ClickWithTextTool(m, c);
         return c->Controller().MarkEditorOpen() ? c->MoMarkEditControl() : nullptr;
       },
       [=, &m, &d] {
         c->StopAddingMoMark();
         m.SetAct(SIMPLE_SELECTION);
       },
       [=, &m, &d] {
         // An undone creation stays in the list, no longer drawn.
         std::string shown;
         for (int i = 0; i < d.MoMarks->Count(); ++i)
           if (d.MoMarks->Get(i)->IsCanBeDrawn()) shown += Bytes(d.MoMarks->Get(i)->TextData) + "\n";
         return shown;
       },
       [=, &m, &d] { d.Undo(); }},
      {"spectrum title", [=, &m, &d]() -> TRichEditControl* { spectrum->EditTitle(); return spectrum->TextSpectrEditControl(); },
       [=, &m, &d] { spectrum->StopEditSpectrChartText(); }, [=, &m, &d] { return Bytes(d.TitleSpectr->TextData); },
       [=, &m, &d] { TSpectrumEditScope scope(&d); d.Undo(); }},
      {"spectrum foot", [=, &m, &d]() -> TRichEditControl* { spectrum->EditFoot(); return spectrum->TextSpectrEditControl(); },
       [=, &m, &d] { spectrum->StopEditSpectrChartText(); }, [=, &m, &d] { return Bytes(d.FootSpectr->TextData); },
       [=, &m, &d] { TSpectrumEditScope scope(&d); d.Undo(); }},
      {"spectrum mark", [=, &m, &d]() -> TRichEditControl* {
         // The text tool on the middle of the spectrum's plot (its advanced page shows the chart).
         spectrum->show();
         spectrum->pgSpectr()->setCurrentIndex(1);
         QApplication::processEvents();
         m.SetAct(DRAW_TEXT);
         const TRect r = spectrum->SpectrChart()->Geometry().PlotRect();
         const QPoint p((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
         QTest::mouseClick(spectrum->SpectrChart(), Qt::LeftButton, Qt::NoModifier, p);
         return spectrum->SpectrMarkEditControl()->Visible() ? spectrum->SpectrMarkEditControl() : nullptr;
       },
       [=, &m, &d] {
         spectrum->StopAddingSpectrMark();
         m.SetAct(SIMPLE_SELECTION);
       },
       [=, &m, &d] {
         std::string shown;
         for (int i = 0; i < d.SpectrMarks->Count(); ++i)
           if (d.SpectrMarks->Get(i)->IsCanBeDrawn()) shown += Bytes(d.SpectrMarks->Get(i)->TextData) + "\n";
         return shown;
       },
       [=, &m, &d] { TSpectrumEditScope scope(&d); d.Undo(); }},
  };
}

}  // namespace

// Each command on a selection and at an empty caret (then typing), in the diagram's title, foot
// and marks and the spectrum's title, foot and marks: the program stays up, the text takes the
// format, and one undo brings the stored text back.
TEST(StyleToolbarsApp, EveryFormatCommandInEveryEditor) {
  AppSession app;
  TfrMain& m = app.Main();
  TStyleToolbars* t = m.StyleToolbars();
  ASSERT_NE(t, nullptr);
  TfrChild* c = OpenExcitedStates(m);
  if (!c) GTEST_SKIP() << "fixtures absent";
  c->show();
  c->ShowAll(false, false);
  TDocument& d = *c->Document();
  auto* spectrum = dynamic_cast<TfrToolSpectr*>(m.ToolWidget(ToolWindowId::Spectrum));
  ASSERT_NE(spectrum, nullptr);
  QApplication::processEvents();

  const std::vector<EditorRoad> roads = EditorRoads(m, *c, *spectrum);

  for (const EditorRoad& road : roads) {
    for (const FormatCommand& command : FormatCommands()) {
      for (const bool selection : {true, false}) {
        SCOPED_TRACE(std::string(road.name) + ", " + command.name + (selection ? ", on a selection" : ", at an empty caret"));
        const std::string before = road.stored();
        TRichEditControl* editor = road.open();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->Visible());
        t->UpdateEnabling();
        QTextEdit* e = editor->Editor();
        e->selectAll();
        QTest::keyClicks(e, "Ab");
        if (selection) {
          e->selectAll();
        } else {
          QTextCursor caret = e->textCursor();
          caret.movePosition(QTextCursor::End);
          e->setTextCursor(caret);
        }
        command.give(*t);
        if (!selection) QTest::keyClicks(e, "x");
        // The caret's state after the command: the last character typed or selected.
        EXPECT_TRUE(command.applied(editor->GetFontParams()));
        EXPECT_EQ(e->toPlainText(), selection ? "Ab" : "Abx");
        road.close();
        EXPECT_NE(road.stored(), before);
        road.undo();
        EXPECT_EQ(road.stored(), before);
        // The toolbar starts each case from plain text.
        for (QAction* a : {t->BoldAction(), t->ItalicAction(), t->UnderlineAction(), t->StrikeOutAction(),
                           t->SuperScriptAction(), t->SubScriptAction()})
          a->setChecked(false);
        t->AlignLeftAction()->setChecked(true);
        t->AlignCenterAction()->setChecked(false);
        t->AlignRightAction()->setChecked(false);
      }
    }
  }
  d.FileSaved = true;
}

namespace {

// What a click on another window does first: the window manager makes it the active one (the
// application's active window, not only one that counts as active beside its owner).
void Activate(QWidget* w) {
  w->activateWindow();
  QApplication::setActiveWindow(w);
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), w);
}

// The keyboard as the user has it: keys go to the focus widget.
void Type(const QString& text) {
  QWidget* f = QApplication::focusWidget();
  ASSERT_NE(f, nullptr);
  QTest::keyClicks(f, text);
}

QToolButton* ButtonOf(QAction* a) {
  for (QObject* o : a->associatedObjects())
    if (auto* bar = qobject_cast<QToolBar*>(o))
      if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) return b;
  return nullptr;
}

// A size picked with the mouse from the size box's list.
void PickSize(QComboBox* box, const QString& size) {
  box->showPopup();
  QAbstractItemView* view = box->view();
  const int row = box->findText(size);
  ASSERT_GE(row, 0);
  // Scrolled into the list's view first, as a person would.
  view->scrollTo(view->model()->index(row, 0));
  const QRect r = view->visualRect(view->model()->index(row, 0));
  ASSERT_TRUE(view->viewport()->rect().contains(r.center()));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

bool Bold(QTextEdit* e) { return e->textCursor().charFormat().fontWeight() >= QFont::DemiBold; }

}  // namespace

// The spectrum's title as the user writes it: a double click opens it, Ctrl+A selects all, and
// the main window's Format bar (whose click first makes the main window active) formats the
// selection and hands the keyboard back, so that what is typed next goes into the title; Ctrl+B
// is the editor's bold, not the main window's image copy.  A size picked from the list leaves the
// typing in the text, in the spectrum's title and in the diagram's.
TEST(StyleToolbarsApp, FormatBarAndKeysWhileWritingTheSpectrumTitle) {
  AppSession app;
  TfrMain& m = app.Main();
  TStyleToolbars* t = m.StyleToolbars();
  ASSERT_NE(t, nullptr);
  TfrChild* c = OpenExcitedStates(m);
  if (!c) GTEST_SKIP() << "fixtures absent";
  TDocument& d = *c->Document();
  auto* spectrum = dynamic_cast<TfrToolSpectr*>(m.ToolWidget(ToolWindowId::Spectrum));
  ASSERT_NE(spectrum, nullptr);
  m.Action("ToolsSpectrum1")->trigger();
  spectrum->pgSpectr()->setCurrentIndex(1);
  QApplication::processEvents();
  ASSERT_TRUE(spectrum->SpectrChart()->isVisible());
  Activate(spectrum);

  TChartWidget* chart = spectrum->SpectrChart();
  const TDocumentSpectrChartText& title = *d.TitleSpectr;
  ASSERT_TRUE(title.GetVisible());
  ASSERT_GT(title.Height(), 0);
  QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, QPoint(chart->width() / 2, title.Top() + title.Height() / 2));
  TRichEditControl* editor = spectrum->TextSpectrEditControl();
  ASSERT_TRUE(editor->Visible());
  QTextEdit* e = editor->Editor();
  ASSERT_EQ(QApplication::focusWidget(), e);
  const QString before = e->toPlainText();
  ASSERT_FALSE(before.isEmpty());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(e->textCursor().selectedText(), before);

  // B on the Format bar.
  Activate(&m);
  t->UpdateEnabling();
  QToolButton* bold = ButtonOf(t->BoldAction());
  ASSERT_NE(bold, nullptr);
  ASSERT_TRUE(bold->isEnabled());
  const bool wasBold = Bold(e);
  QTest::mouseClick(bold, Qt::LeftButton);
  ASSERT_TRUE(editor->Visible()) << "the edit ended";
  EXPECT_NE(Bold(e), wasBold);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == e; }, 2000));
  EXPECT_TRUE(spectrum->isActiveWindow());

  // Ctrl+B on the selection: the editor's own bold.
  QAction* copy = m.Action("FileCopyToClipboard1");
  int copies = 0;
  QObject::connect(copy, &QAction::triggered, [&copies] { ++copies; });
  e->selectAll();
  const bool boldNow = Bold(e);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_NE(Bold(e), boldNow);
  EXPECT_EQ(copies, 0);

  // A colour from the drop-down's palette.
  Activate(&m);
  ColorButton* colour = t->FontColorButton();
  const int red = ColorIndex(0x000000FF);
  ASSERT_GE(red, 0);
  colour->colorMenu()->popup(colour->mapToGlobal(QPoint(0, colour->height())));
  QTest::mouseClick(colour->paletteButtons()[static_cast<size_t>(red)], Qt::LeftButton);
  colour->colorMenu()->hide();
  ASSERT_TRUE(editor->Visible()) << "the edit ended";
  EXPECT_EQ(FromQColor(e->textCursor().charFormat().foreground().color()), 0x000000FFu);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == e; }, 2000));

  // Typed after the commands: into the title.
  QTextCursor end = e->textCursor();
  end.movePosition(QTextCursor::End);
  e->setTextCursor(end);
  Type("Q");
  EXPECT_EQ(e->toPlainText(), before + "Q");

  // A size from the list, then typing.
  Activate(&m);
  QComboBox* size = t->FontSizeBox();
  PickSize(size, "14");
  EXPECT_EQ(editor->GetFontParams().Size, 14);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == e; }, 2000));
  Type("Z");
  EXPECT_EQ(e->toPlainText(), before + "QZ");
  EXPECT_EQ(size->currentText(), "14");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(editor->Visible());
  EXPECT_EQ(QString::fromStdU16String(title.Text), before + "QZ");

  // The diagram's title: a size from the list, then typing.
  Activate(&m);
  const TDocumentChartText& diagramTitle = *d.Title;
  ASSERT_TRUE(diagramTitle.GetVisible());
  QTest::mouseDClick(c->MoChart(), Qt::LeftButton, Qt::NoModifier,
                     QPoint(c->MoChart()->width() / 2, diagramTitle.Top() + diagramTitle.Height() / 2));
  TRichEditControl* diagramEditor = c->TextEditControl();
  ASSERT_TRUE(diagramEditor->Visible());
  QTextEdit* de = diagramEditor->Editor();
  const QString diagramBefore = de->toPlainText();
  PickSize(size, "18");
  EXPECT_EQ(diagramEditor->GetFontParams().Size, 18);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == de; }, 2000));
  Type("W");
  EXPECT_EQ(de->toPlainText().size(), diagramBefore.size() + 1);
  EXPECT_TRUE(de->toPlainText().contains('W'));
  EXPECT_EQ(size->currentText(), "18");
  c->StopEditChartText();
  d.FileSaved = true;
}

// The Format bar serves an editor from the moment it opens, not from the toolbar's next periodic
// check: that check came last while no editor was open (and greyed the bar), and a size picked
// from the list right after the editor opened still reaches the editor being written in, which
// keeps the keyboard.  In the diagram's title, foot and marks and the spectrum's title and foot.
TEST(StyleToolbarsApp, SizePickedAsSoonAsAnEditorOpensReachesIt) {
  AppSession app;
  TfrMain& m = app.Main();
  TStyleToolbars* t = m.StyleToolbars();
  ASSERT_NE(t, nullptr);
  TfrChild* c = OpenExcitedStates(m);
  if (!c) GTEST_SKIP() << "fixtures absent";
  c->show();
  c->ShowAll(false, false);
  TDocument& d = *c->Document();
  auto* spectrum = dynamic_cast<TfrToolSpectr*>(m.ToolWidget(ToolWindowId::Spectrum));
  ASSERT_NE(spectrum, nullptr);
  m.Action("ToolsSpectrum1")->trigger();
  spectrum->pgSpectr()->setCurrentIndex(1);
  QApplication::processEvents();
  ASSERT_TRUE(spectrum->SpectrChart()->isVisible());
  // The periodic check runs only where this test calls it, so that it cannot hide the fault.
  t->EnablingTimer()->stop();
  QComboBox* size = t->FontSizeBox();

  for (const EditorRoad& road : EditorRoads(m, *c, *spectrum)) {
    // A new mark of the spectrum does not keep its editor once the main window is clicked; the
    // bar reaches it only while its own window stays active (the test of every command).
    if (std::string(road.name) == "spectrum mark") continue;
    SCOPED_TRACE(road.name);
    const std::string before = road.stored();
    t->UpdateEnabling();
    ASSERT_FALSE(size->isEnabled()) << "an editor is still open";
    TRichEditControl* editor = road.open();
    ASSERT_NE(editor, nullptr);
    QTextEdit* e = editor->Editor();
    EXPECT_TRUE(size->isEnabled());
    EXPECT_TRUE(t->BoldAction()->isEnabled());
    QApplication::processEvents();  // the editor's window has become the active one
    Activate(&m);                   // the click on the bar makes the main window active first
    PickSize(size, "28");
    EXPECT_EQ(editor->GetFontParams().Size, 28);
    EXPECT_EQ(size->currentText(), "28");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == e; }, 120000));
    Type("W");
    EXPECT_TRUE(e->toPlainText().contains('W'));
    road.close();
    EXPECT_NE(road.stored(), before);
    road.undo();
    EXPECT_EQ(road.stored(), before);
  }
  d.FileSaved = true;
}
