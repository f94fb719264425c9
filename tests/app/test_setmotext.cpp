// "Set MO text" on the document of Gaussian's dvb_sp.out: the note of the active level's orbital
// is loaded without being rewritten, what the user types becomes the orbital's RTF and plain
// text (one spectrum refresh per change, the document marked unsaved), Enter is refused, and
// without an active level nothing is written.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <filesystem>

#include "app/docwindow/frchild.h"
#include "app/docwindow/setmotext.h"
#include "app/richtext/richdocument.h"
#include "app/richtext/richeditors.h"
#include "chart_test_util.h"
#include "document/document.h"
#include "document/moviewport.h"
#include "orbitals/levelbars.h"
#include "orbitals/orbital.h"
#include "orbitals/workmo.h"

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
#include "import/gaussianloader.h"
#include "import/moUnitRead.h"
#endif

using namespace zt;

namespace {

// Each UpdateSpectr call counts as one spectrum refresh, so the tests can check that each edit
// refreshes exactly once and that loading or refused input refreshes nothing.
struct TCountingHooks : TChildAppHooks {
  int spectrumRefreshes = 0;
  void UpdateSpectr() override { ++spectrumRefreshes; }
};

std::string Fixture(const std::string& rel) { return std::string(ZT_FIXTURES_DIR) + "/" + rel; }

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT
// Builds an 800 by 600 chart document and loads dvb_sp.out into it; if the fixture is absent or
// reading fails, unit stays null and every test using it skips.
struct TDvbDocument {
  TChartGeometry geometry;
  TChartStyle style;
  std::unique_ptr<TDocument> doc;
  TMoUnit* unit = nullptr;
  TDvbDocument() {
    SetupMoChart(geometry, style);
    geometry.SetClientSize(800, 600);
    doc = std::make_unique<TDocument>(&geometry);
    if (!std::filesystem::exists(Fixture("gaussian/dvb_sp.out"))) return;
    RegisterGaussianLoader();
    auto u = TMoUnit::CreateEmpty();
    if (!ReadFile(Loaders(), *u, Fixture("gaussian/dvb_sp.out"), nullptr, 2)) return;
    unit = doc->AddCalculation(std::move(u));
    doc->ApplyOptions();
    // Marking the freshly loaded document as saved gives a baseline, so a later false can only
    // come from an edit in the window.
    doc->FileSaved = true;
  }
  // Orbital numbers here are 1-based while the series list is 0-based, so Bar(35) reads index 34.
  TMoSeries* Bar(int mo) const { return unit->ListOfMoSeries()->Get(mo - 1); }
};
#endif

// Parses stored RTF through LoadRtf into a throwaway document, so the tests check the bytes
// written to the orbital rather than what the editor shows.
std::string ReadBack(const std::string& rtf) {
  QTextDocument d;
  LoadRtf(d, rtf);
  return d.toPlainText().toStdString();
}

}  // namespace

// With no document the editor shows the placeholder, and typing over it reaches no orbital and
// triggers no refresh.
TEST(SetMOText, NoDocumentNoOrbital) {
  TCountingHooks hooks;
  TfrToolMOData w(&hooks);
  // The window registers itself as the instance when it is constructed.
  EXPECT_EQ(TfrToolMOData::Instance(), &w);
  EXPECT_EQ(w.caption(), QStringLiteral("Set MO Text"));
  w.show();
  w.SetDocument(nullptr);
  EXPECT_EQ(w.reMOText()->toPlainText(), QStringLiteral("Please select orbital"));
  EXPECT_EQ(w.caption(), QStringLiteral("Set MO Text"));
  QTest::keyClicks(w.reMOText(), "abc");
  EXPECT_EQ(hooks.spectrumRefreshes, 0);
  EXPECT_EQ(w.MO(), nullptr);
  EXPECT_EQ(w.actBold()->text(), QStringLiteral("&Bold"));
  EXPECT_EQ(w.actSaveChanges()->toolTip(), QStringLiteral("Set this text to MO"));
  EXPECT_EQ(w.reMOText()->toolTip(), QStringLiteral("This text will be attached to current MO"));
}

#ifdef ZT_MO_DIAGRAM_HAVE_IMPORT

TEST(SetMOText, WithoutActiveLevelTypingChangesNoOrbital) {
  TDvbDocument d;
  if (!d.unit) GTEST_SKIP() << "fixture or importer missing";
  TCountingHooks hooks;
  TfrToolMOData w(&hooks);
  w.show();
  // A null ActiveSer means no level is active, even though the calculation is loaded.
  d.doc->ActiveSer = nullptr;
  // Snapshot taken before SetDocument so the test can prove that neither loading nor typing
  // touched the stored RTF.
  const std::vector<uint8_t> before = d.Bar(35)->ParentMo->TextData.Bytes();
  w.SetDocument(d.doc.get());
  EXPECT_EQ(w.caption(), QStringLiteral("Set MO Text"));
  EXPECT_EQ(w.reMOText()->toPlainText(), QStringLiteral("Please select orbital"));
  QTest::keyClicks(w.reMOText(), "note");
  EXPECT_EQ(hooks.spectrumRefreshes, 0);
  EXPECT_TRUE(d.doc->FileSaved);
  // Every orbital is scanned, not just the HOMO, so a write to any level would be caught.
  for (int mo = 1; mo <= d.unit->ListOfMoSeries()->Count(); ++mo)
    EXPECT_EQ(d.Bar(mo)->ParentMo->Text.find(u"note"), std::u16string::npos);
  EXPECT_EQ(d.Bar(35)->ParentMo->TextData.Bytes(), before);
}

TEST(SetMOText, HomoLoadedUntouchedThenTyped) {
  TDvbDocument d;
  if (!d.unit) GTEST_SKIP() << "fixture or importer missing";
  TCountingHooks hooks;
  TfrToolMOData w(&hooks);
  w.show();
  TMoSeries* homo = d.Bar(35);
  TCustomOrbital* mo = homo->ParentMo;
  d.doc->SetActiveMoUnit(d.unit);
  d.doc->ActiveSer = homo;
  // Both forms of the note are copied before loading, because loading must leave the RTF bytes and
  // the plain text exactly as they were.
  const std::vector<uint8_t> bytes = mo->TextData.Bytes();
  const std::u16string text = mo->Text;
  w.SetDocument(d.doc.get());
  EXPECT_EQ(w.caption(), QStringLiteral("Set MO Text - 35"));
  EXPECT_EQ(w.MO(), mo);
  EXPECT_EQ(mo->TextData.Bytes(), bytes);  // loading writes nothing back
  EXPECT_EQ(mo->Text, text);
  EXPECT_EQ(hooks.spectrumRefreshes, 0);
  EXPECT_TRUE(d.doc->FileSaved);
  EXPECT_EQ(w.reMOText()->toPlainText().toStdU16String(), text);

  // Start from an empty note, then type "π".
  w.reMOText()->selectAll();
  // Clearing the text is itself a change, so the counter and the saved flag are reset afterwards;
  // the checks below then count only the typed character.
  QTest::keyClick(w.reMOText(), Qt::Key_Delete);
  hooks.spectrumRefreshes = 0;
  d.doc->FileSaved = true;
  // A key that types "π" (the keyboard layout's, not an ASCII key).
  QTest::sendKeyEvent(QTest::Click, w.reMOText(), Qt::Key_unknown, QStringLiteral(u"π"), Qt::NoModifier);
  EXPECT_EQ(mo->Text, std::u16string(u"π"));
  EXPECT_EQ(ReadBack(RichTextBytes(mo->TextData)), "π");
  EXPECT_EQ(hooks.spectrumRefreshes, 1);
  EXPECT_FALSE(d.doc->FileSaved);

  // Enter is refused: still one line, nothing written.
  QTest::keyClick(w.reMOText(), Qt::Key_Return);
  QTest::keyClick(w.reMOText(), Qt::Key_Enter);
  // A single block means neither Return nor Enter inserted a paragraph break.
  EXPECT_EQ(w.reMOText()->document()->blockCount(), 1);
  EXPECT_EQ(hooks.spectrumRefreshes, 1);

  // Bold on the selection: one more change, the RTF carries it.
  QTest::keyClicks(w.reMOText(), "*");
  EXPECT_EQ(hooks.spectrumRefreshes, 2);
  w.reMOText()->selectAll();
  w.actBold()->trigger();
  EXPECT_EQ(hooks.spectrumRefreshes, 3);
  EXPECT_EQ(mo->Text, std::u16string(u"π*"));
  const std::string rtf = RichTextBytes(mo->TextData);
  // \b is the RTF control word for bold.
  EXPECT_NE(rtf.find("\\b"), std::string::npos) << rtf;
  {
    QTextDocument back;
    LoadRtf(back, rtf);
    EXPECT_EQ(back.toPlainText(), QStringLiteral(u"π*"));
    QTextCursor c(&back);
    // A cursor's charFormat is the format of the character before its position, so position 1
    // inspects the "π".
    c.setPosition(1);
    EXPECT_GE(c.charFormat().fontWeight(), QFont::Bold);
  }
  w.reMOText()->moveCursor(QTextCursor::End);
  // With the caret after the bold "*", the Bold action reflects the format at the caret and shows
  // as checked.
  EXPECT_TRUE(w.actBold()->isChecked());
  w.actItalic()->trigger();
  w.actUnderline()->trigger();
  w.actStrikeout()->trigger();
  QTest::keyClicks(w.reMOText(), "x");
  const QTextCharFormat f = w.reMOText()->currentCharFormat();
  EXPECT_TRUE(f.fontItalic());
  EXPECT_TRUE(f.fontUnderline());
  EXPECT_TRUE(f.fontStrikeOut());

  // Refreshing for the same level keeps the caret's column; the bytes stay as written.
  QTextCursor caret = w.reMOText()->textCursor();
  // The caret moves to column 1 so the refresh below can show that it keeps its place instead of
  // jumping to the start or end.
  caret.setPosition(1);
  w.reMOText()->setTextCursor(caret);
  const std::vector<uint8_t> written = mo->TextData.Bytes();
  const int refreshes = hooks.spectrumRefreshes;
  w.SetDocument(d.doc.get());
  EXPECT_EQ(w.reMOText()->textCursor().position(), 1);
  EXPECT_EQ(mo->TextData.Bytes(), written);
  EXPECT_EQ(hooks.spectrumRefreshes, refreshes);

  // A long paste is one change and lands whole.
  w.reMOText()->selectAll();
  // Replacing the whole text with one insertPlainText call must reach the orbital complete, both
  // as 10000 UTF-16 units and after an RTF round trip.
  w.reMOText()->insertPlainText(QString(10000, QLatin1Char('x')));
  EXPECT_EQ(mo->Text.size(), 10000u);
  EXPECT_EQ(ReadBack(RichTextBytes(mo->TextData)).size(), 10000u);

  // Another level: its own note; a hidden window loads nothing.
  d.doc->ActiveSer = d.Bar(36);
  w.SetDocument(d.doc.get());
  EXPECT_EQ(w.caption(), QStringLiteral("Set MO Text - 36"));
  w.hide();
  // When the window is hidden, SetDocument clears the orbital and the caption instead of loading
  // the new level.
  w.SetDocument(d.doc.get());
  EXPECT_EQ(w.MO(), nullptr);
  EXPECT_EQ(w.caption(), QStringLiteral("Set MO Text"));
  // A document going away is forgotten; another one's going away changes nothing.
  w.show();
  w.SetDocument(d.doc.get());
  // A null document is not the one being shown, so forgetting it leaves the current document in
  // place.
  w.ForgetDocument(nullptr);
  EXPECT_EQ(w.Document(), d.doc.get());
  w.ForgetDocument(d.doc.get());
  EXPECT_EQ(w.Document(), nullptr);
  EXPECT_EQ(w.MO(), nullptr);
  EXPECT_EQ(w.reMOText()->toPlainText(), QStringLiteral("Please select orbital"));
  d.doc->FileSaved = true;
}

TEST(SetMOText, OpenForFocusesTheEditor) {
  TDvbDocument d;
  if (!d.unit) GTEST_SKIP() << "fixture or importer missing";
  // Built without hooks, which is enough to test opening and focus.
  TfrToolMOData w;
  d.doc->SetActiveMoUnit(d.unit);
  d.doc->ActiveSer = d.Bar(35);
  EXPECT_TRUE(w.WantsOpen());
  w.OpenFor(d.doc.get());
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.caption(), QStringLiteral("Set MO Text - 35"));
  // Focus only settles once the window is active, so the test waits for that before checking the
  // editor.
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_TRUE(w.reMOText()->hasFocus());
  EXPECT_FALSE(w.WantsOpen());
  const QImage picture = w.grab().toImage();
  EXPECT_TRUE(picture.save(zt_test::OutputDir() + "/setmotext.png"));
}

#endif
