// The in-place editors driven by simulated keys: typing, format commands, Esc, the sizes they
// take, and the rule that an unedited text keeps its RTF bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>

#include "app/richtext/richdocument.h"
#include "app/richtext/richeditors.h"
#include "app/richtext/rtfmodel.h"
#include "core/codepage.h"
#include "richtext_helpers.h"

using namespace zt;
using namespace zt::richtest;

namespace {

// Holds a 600 by 400 chart widget, shown so the editors placed on it get real geometry, plus every
// TFontParams an editor reports through its callback, in call order, so reports.back() is always
// the latest.
struct TChartFixture {
  TChartFixture() {
    chart.resize(600, 400);
    chart.show();
  }
  QWidget chart;
  std::vector<TFontParams> reports;
  // The lambda captures this; each test declares the fixture before the editor, so the editor is
  // destroyed first and never calls into a dead fixture.
  TFontParamsCallBack Recorder() {
    return [this](const TFontParams& p) { reports.push_back(p); };
  }
};

// Types text as a keyboard with that layout would (QTest's key helpers know ASCII only).
void Type(QWidget* w, const QString& text) {
  // Each character goes out as a press and a release with key code 0 and the character as the
  // event text, so the editor inserts exactly that text whatever the character is.
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

// Writes a rich-text picture onto white as a PNG for looking at by eye; a picture of another kind
// or an empty one is skipped quietly, so this never fails a test.
void SavePicture(const TChartPicture* p, const QString& name) {
  const auto* r = dynamic_cast<const TRichTextPicture*>(p);
  if (!r || r->IsEmpty()) return;
  QImage image(r->Size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  r->Draw(painter, QPointF(0, 0));
  painter.end();
  image.save(OutputPath(name));
}

// Copies the picture's raw bytes so a render before an edit can be compared with one after;
// anything that is not a TRichTextPicture gives an empty array.
QByteArray PictureBytes(const TChartPicture* p) {
  const auto* r = dynamic_cast<const TRichTextPicture*>(p);
  return r ? QByteArray(r->Picture.data(), static_cast<qsizetype>(r->Picture.size())) : QByteArray();
}

}  // namespace

// A title is opened, typed into, selected whole and made bold, given a second paragraph and closed
// with Esc when no handler is set; the test checks the reported format, how the editor and title
// grow, and the stored RTF.
TEST(RichTextEditors, TitleEditTypeBoldEsc) {
  TChartFixture fx;
  TTextEditControl editor(&fx.chart, fx.Recorder());
  TTestChartText title;
  title.UpToDown = true;
  SetRichTextBytes(title.TextData, kMoTitle);
  title.Text = u"Molecular Orbitals";
  editor.PrintRTFToMoMarkMetaFile(title);
  // The height and picture of the first render are the baseline for the growth and changed-picture
  // checks below.
  const int height0 = title.Height();
  const QByteArray picture0 = PictureBytes(title.MetaFile.get());

  editor.ShowForEdit(&title);
  ASSERT_TRUE(editor.Visible());
  EXPECT_EQ(editor.EditingChartText(), &title);
  QTextEdit* edit = editor.Editor();
  // The editor covers exactly the rectangle the rendered title took before any typing.
  EXPECT_EQ(edit->geometry(), QRect(title.LeftPx, title.TopPx, title.WidthPx, height0));
  EXPECT_FALSE(edit->textCursor().hasSelection());  // a chart text is not selected
  ASSERT_FALSE(fx.reports.empty());
  // The report at opening describes the format at the caret: 16 pt, which at 96 pixels per inch is
  // 16 * 96 / 72 = 21.3, so Height is 21 with a negative sign.
  const TFontParams p = fx.reports.back();
  EXPECT_EQ(p.Name, "Tahoma");
  EXPECT_EQ(p.Size, 16);
  EXPECT_EQ(p.Height, -21);
  EXPECT_EQ(p.Color, RGBToColor(0, 0, 128));
  EXPECT_EQ(p.Alignment, taCenter);
  EXPECT_EQ(p.Charset, 0);
  EXPECT_EQ(p.Pitch, fpVariable);
  EXPECT_EQ(p.Style, 0);
  EXPECT_EQ(p.CharacterFormat, CFNormal);

  // With no selection the caret starts before the existing text, which is why the stored text
  // below begins with these two characters.
  Type(edit, QString::fromUtf8("σ*"));
  // Ctrl+A selects everything, so the Ctrl+B that follows bolds the typed characters too, and it
  // must add at least one report.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  const size_t before = fx.reports.size();
  QTest::keyClick(edit, Qt::Key_B, Qt::ControlModifier);
  EXPECT_GT(fx.reports.size(), before);
  EXPECT_EQ(fx.reports.back().Style, fsBold);
  // Ctrl+End, then Return and "x", add a second paragraph, which forces the editor to grow by a
  // line.
  QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClicks(edit, "x");
  fx.chart.grab().save(OutputPath("title_editor_open.png"));
  EXPECT_GT(edit->height(), height0);  // the editor follows its content
  EXPECT_EQ(edit->width(), title.WidthPx);
  // The title's height follows the editor while it is still open, not only once it is closed.
  EXPECT_EQ(title.Height(), edit->height());  // so does the room the title takes
  const int editorHeight = edit->height();

  QTest::keyClick(edit, Qt::Key_Escape);  // no window handler: the editor closes itself
  EXPECT_FALSE(editor.Visible());
  EXPECT_EQ(editor.EditingChartText(), nullptr);
  EXPECT_NE(RichTextBytes(title.TextData), kMoTitle);
  // Paragraphs in the plain Text are joined by CR LF.
  EXPECT_EQ(title.Text, u"σ*Molecular Orbitals\r\nx");
  EXPECT_EQ(title.Height(), editorHeight);
  EXPECT_NE(PictureBytes(title.MetaFile.get()), picture0);
  SavePicture(title.MetaFile.get(), "title_edited.png");

  // After a re-read of the stored bytes, every run of the first paragraph must be bold from Ctrl+B
  // and still keep 32 half-points (16 pt), navy and the title's font.
  const rtf::TRichText t = rtf::ReadRtf(RichTextBytes(title.TextData));
  ASSERT_EQ(t.Paragraphs.size(), 2u);
  EXPECT_EQ(Utf16ToUtf8(t.Paragraphs[0].PlainText()), "σ*Molecular Orbitals");
  EXPECT_EQ(t.Paragraphs[0].Align, taCenter);
  for (const auto& r : t.Paragraphs[0].Runs) {
    EXPECT_TRUE(r.Format.Bold);
    EXPECT_EQ(r.Format.HalfPoints, 32);
    EXPECT_EQ(t.ColorAt(r.Format.Color)->ToColor(), RGBToColor(0, 0, 128));
    EXPECT_EQ(t.FontOf(r.Format)->Name, "Tahoma");
  }
  // The document's code page and the fonts' charsets survive the edit.
  EXPECT_EQ(t.CodePage, 1251);
  // Runs[0] is the first run of the first paragraph; its font entry keeps charset 0.
  EXPECT_EQ(t.FontOf(t.Paragraphs[0].Runs[0].Format)->Charset, 0);
}

// A mark editor with its own Esc handler: the mark's text is selected on opening, the editor sits
// at the mark's Left and Top, and superscript set at the end applies to a typed "2".
TEST(RichTextEditors, SuperscriptIntoMarkAndWindowEsc) {
  TChartFixture fx;
  TMoMarkEditControl editor(&fx.chart, fx.Recorder());
  TTestMark mark;
  mark.Left = 50;
  mark.Top = 60;
  SetRichTextBytes(mark.Data, "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs20 E=mc\\par}");
  int escapes = 0;
  // The handler counts calls and closes the editor itself; escapes == 1 shows that Esc went to the
  // handler once and did not also run a close of its own.
  editor.SetEscapeHandler([&] {
    ++escapes;
    editor.HideEdit();
  });

  editor.ShowForEdit(&mark);
  QTextEdit* edit = editor.Editor();
  EXPECT_TRUE(edit->textCursor().hasSelection());  // a mark's text is selected
  EXPECT_EQ(edit->pos(), QPoint(50, 60));
  const int width0 = edit->width();
  // End drops the selection, so SetCharFormat changes only the insertion format: "E=mc" stays
  // normal and "2" becomes a second, superscript run.
  QTest::keyClick(edit, Qt::Key_End);
  editor.SetCharFormat(CFSuperscript);
  // FontParams right after the command and GetFontParams after typing both report superscript, so
  // the format set before typing stays on the typed character.
  EXPECT_EQ(editor.FontParams().CharacterFormat, CFSuperscript);
  QTest::keyClicks(edit, "2");
  EXPECT_EQ(editor.GetFontParams().CharacterFormat, CFSuperscript);
  EXPECT_GT(edit->width(), width0);
  // A mark editor is sized exactly to the measured content, in height as well as width.
  EXPECT_EQ(edit->size(), MeasureRichText(*edit->document()));

  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(escapes, 1);
  EXPECT_FALSE(editor.Visible());
  EXPECT_EQ(editor.EditingMoMark(), nullptr);
  // Closing keeps the mark shown and where it was.
  EXPECT_TRUE(mark.Shown);
  EXPECT_EQ(mark.Left, 50);
  EXPECT_EQ(mark.Top, 60);
  EXPECT_EQ(mark.Text, u"E=mc2");
  const std::string rtf = RichTextBytes(mark.Data);
  EXPECT_NE(rtf.find("\\super"), std::string::npos) << rtf;
  const rtf::TRichText t = rtf::ReadRtf(rtf);
  ASSERT_EQ(t.Paragraphs.size(), 1u);
  ASSERT_EQ(t.Paragraphs[0].Runs.size(), 2u);
  EXPECT_EQ(t.Paragraphs[0].Runs[0].Format.Vertical, rtf::TVertical::Normal);
  EXPECT_EQ(t.Paragraphs[0].Runs[1].Text, u"2");
  EXPECT_EQ(t.Paragraphs[0].Runs[1].Format.Vertical, rtf::TVertical::Super);
  ASSERT_NE(mark.Rendered(), nullptr);
  // The picture made on closing has the editor's size at that moment.
  EXPECT_EQ(mark.Rendered()->Size, QSize(edit->size()));
  SavePicture(mark.Picture.get(), "mark_superscript.png");
}

// An empty mark opens at kEmptyWidth, grows past 40 pixels with eleven typed characters and
// shrinks back once all eleven are deleted.
TEST(RichTextEditors, EmptyMarkEditorIsFifteenPixelsWide) {
  TChartFixture fx;
  // A null callback: the editor must work with nothing to report to.
  TMoMarkEditControl editor(&fx.chart, nullptr);
  TTestMark mark;  // no RTF at all
  editor.ShowForEdit(&mark);
  EXPECT_EQ(editor.Editor()->width(), TMoMarkEditControl::kEmptyWidth);
  QTest::keyClicks(editor.Editor(), "Hello world");
  EXPECT_GT(editor.Editor()->width(), 40);
  // Eleven backspaces, the length of "Hello world", empty the editor again.
  for (int i = 0; i < 11; ++i) QTest::keyClick(editor.Editor(), Qt::Key_Backspace);
  EXPECT_EQ(editor.Editor()->width(), TMoMarkEditControl::kEmptyWidth);
  editor.HideEdit();
  EXPECT_EQ(mark.Text, u"");
}

// For each sample, an unedited chart text and mark must keep their RTF bytes through a render, an
// open and a close, and the mark's plain Text must not be rewritten.
TEST(RichTextEditors, UneditedTextsKeepTheirBytes) {
  TChartFixture fx;
  TTextEditControl textEditor(&fx.chart, nullptr);
  TMoMarkEditControl markEditor(&fx.chart, nullptr);
  // Files with much that we do not model (spacing, languages, styles, page setup).
  for (const std::string& original :
       {ReadFile(DataFile("wordpad.rtf")), ReadFile(DataFile("libreoffice.rtf")), kMoTitle, kFooter, kOrbitalNote}) {
    // Stored and read back as a document does, then rendered, opened and closed.
    TTestChartText saved;
    SetRichTextBytes(saved.TextData, original);
    TTestChartText text;
    // The text is loaded from the stream of a stored copy, the path a document load takes; the
    // ASSERT makes sure the bytes match before any editor touches them.
    text.GetFromStream(*saved.GetInStream());
    ASSERT_EQ(RichTextBytes(text.TextData), original);
    textEditor.PrintRTFToMoMarkMetaFile(text);
    textEditor.ShowForEdit(&text);
    // A caret move changes no content, so closing must not write new RTF.
    QTest::keyClick(textEditor.Editor(), Qt::Key_Right);  // moving the caret is no edit
    QTest::keyClick(textEditor.Editor(), Qt::Key_Escape);
    EXPECT_EQ(RichTextBytes(text.TextData), original);
    EXPECT_NE(text.MetaFile, nullptr);

    TTestMark mark;
    SetRichTextBytes(mark.Data, original);
    // Text is set to something unlike the RTF content, so any rewrite on close would show.
    mark.Text = u"kept";
    markEditor.PrintRTFToMoMarkMetaFile(mark);
    markEditor.ShowForEdit(&mark);
    markEditor.HideEdit();
    EXPECT_EQ(RichTextBytes(mark.Data), original);
    EXPECT_EQ(mark.Text, u"kept");
  }
}

// A footer with UpToDown false is anchored at its bottom, ChartHeight - 10, and as two typed lines
// make it taller its top moves up while the bottom stays put.
TEST(RichTextEditors, FooterGrowsUpwards) {
  TChartFixture fx;
  TTextEditControl editor(&fx.chart, nullptr);
  TTestChartText foot;
  foot.UpToDown = false;
  SetRichTextBytes(foot.TextData, kFooter);
  editor.PrintRTFToMoMarkMetaFile(foot);
  const int bottom = foot.Bottom();
  EXPECT_EQ(bottom, foot.ChartHeight - 10);
  editor.ShowForEdit(&foot);
  QTextEdit* edit = editor.Editor();
  const int height0 = edit->height();
  QTest::keyClicks(edit, "first");
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClicks(edit, "second");
  EXPECT_GT(edit->height(), height0);
  // The editor's bottom edge stays on the footer's bottom while its height grows.
  EXPECT_EQ(edit->y() + edit->height(), bottom);
  editor.HideEdit();
  EXPECT_EQ(foot.Bottom(), bottom);
  EXPECT_EQ(foot.Text, u"first\r\nsecond");
}

// Format commands given before ShowForEdit change nothing and report nothing; once the editor is
// open each one applies to the selection.
TEST(RichTextEditors, CommandsNeedAnOpenEditor) {
  TChartFixture fx;
  TTextEditControl editor(&fx.chart, fx.Recorder());
  TTestChartText title;
  title.UpToDown = true;
  SetRichTextBytes(title.TextData, kMoTitle);
  editor.PrintRTFToMoMarkMetaFile(title);
  // The parameters after a render but before opening are the baseline that the ignored commands
  // must leave alone.
  const TFontParams before = editor.FontParams();
  editor.SetFontStyle(fsBold | fsItalic);
  editor.SetFontSize(30);
  editor.SetFontName("Courier");
  editor.SetFontColor(RGBToColor(255, 0, 0));
  editor.SetFontAlignment(taRightJustify);
  editor.SetCharFormat(CFSubscript);
  EXPECT_EQ(editor.FontParams(), before);
  // A recorder is attached, so an empty list proves none of the six commands reported.
  EXPECT_TRUE(fx.reports.empty());
  EXPECT_EQ(RichTextBytes(title.TextData), kMoTitle);

  // Opened, every command applies to the selection and is reported.
  editor.ShowForEdit(&title);
  QTextEdit* edit = editor.Editor();
  // Select all so that each command covers the whole title.
  edit->selectAll();
  editor.SetFontSize(20);
  editor.SetFontName("DejaVu Serif");
  editor.SetFontColor(RGBToColor(255, 0, 0));
  editor.SetFontAlignment(taRightJustify);
  editor.SetFontStyle(fsItalic | fsUnderline);
  EXPECT_TRUE(edit->textCursor().hasSelection());  // the selection is kept
  // The last report reflects all five commands together.
  const TFontParams p = fx.reports.back();
  EXPECT_EQ(p.Size, 20);
  EXPECT_EQ(p.Name, "DejaVu Serif");
  EXPECT_EQ(p.Color, RGBToColor(255, 0, 0));
  EXPECT_EQ(p.Alignment, taRightJustify);
  EXPECT_EQ(p.Style, fsItalic | fsUnderline);
  editor.HideEdit();
  const rtf::TRichText t = rtf::ReadRtf(RichTextBytes(title.TextData));
  EXPECT_EQ(t.Paragraphs[0].Align, taRightJustify);
  const rtf::TCharFormat& f = t.Paragraphs[0].Runs[0].Format;
  // 20 pt is stored as 40 half-points.
  EXPECT_EQ(f.HalfPoints, 40);
  EXPECT_TRUE(f.Italic && f.Underline && !f.Bold);
  EXPECT_EQ(t.FontOf(f)->Name, "DejaVu Serif");
  EXPECT_EQ(t.ColorAt(f.Color)->ToColor(), RGBToColor(255, 0, 0));
}

// Opening a second text while one is open first commits the first, then switches to the second.
TEST(RichTextEditors, OpeningAnotherTextClosesTheFirst) {
  TChartFixture fx;
  TTextEditControl editor(&fx.chart, nullptr);
  TTestChartText title, foot;
  title.UpToDown = true;
  SetRichTextBytes(title.TextData, kMoTitle);
  SetRichTextBytes(foot.TextData, kFooter);
  editor.ShowForEdit(&title);
  QTest::keyClicks(editor.Editor(), "A ");
  editor.ShowForEdit(&foot);  // commits the title first
  // "A " went in before the existing text, where the caret starts.
  EXPECT_EQ(title.Text, u"A Molecular Orbitals");
  EXPECT_EQ(editor.EditingChartText(), &foot);
  editor.HideEdit();
  // The footer, opened and closed unedited, keeps its bytes.
  EXPECT_EQ(RichTextBytes(foot.TextData), kFooter);
}

TEST(RichTextEditors, SetSelStartAtLine) {
  QTextEdit edit;
  edit.setPlainText("ab\ncd\nef");
  SetSelStartAtLine(&edit, 2, 1);
  EXPECT_EQ(edit.textCursor().position(), 7);
  SetSelStartAtLine(&edit, 1, 0);
  EXPECT_EQ(edit.textCursor().position(), 3);
  SetSelStartAtLine(&edit, 9, 5);  // past the end: the end
  EXPECT_EQ(edit.textCursor().position(), 8);
}
