// RTF reading and writing: the default texts of a document, round trips through the writer and
// through QTextDocument, files written by other editors, and hostile input.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>

#include "app/richtext/richdocument.h"
#include "app/richtext/rtfmodel.h"
#include "core/codepage.h"
#include "core/random.h"
#include "richtext_helpers.h"

using namespace zt;
using namespace zt::richtest;

namespace {

// A run with its font and colours spelled out, so that models with different tables compare.
struct TFlatRun {
  // A run with its formats spelled out; Text is UTF-8 so failures print readably.
  std::string Text;
  std::string Font;
  int Charset = 0;
  int HalfPoints = 0;
  bool Bold = false, Italic = false, Underline = false, Strike = false;
  rtf::TVertical Vertical = rtf::TVertical::Normal;
  int Offset = 0;
  // -1 stands for an automatic colour or a missing table entry.
  int Color = -1, Highlight = -1;  // -1: automatic
  // The defaulted == compares every field, which Flatten uses to merge runs that differ only in
  // text.
  bool operator==(const TFlatRun&) const = default;
};

// A paragraph's alignment, justify flag and merged runs, plus the font and size of its paragraph
// mark.
struct TFlatParagraph {
  TAlignment Align = taLeftJustify;
  bool Justify = false;
  std::vector<TFlatRun> Runs;
  std::string MarkFont;
  int MarkHalfPoints = 0;
  bool operator==(const TFlatParagraph&) const = default;
};

// Resolves a format's font and colour indexes through the text's own tables, so two models whose
// tables are ordered differently still compare; a missing font gives "" and charset -1, and an
// automatic or missing colour gives -1.
TFlatRun FlatFormat(const rtf::TRichText& t, const rtf::TCharFormat& f) {
  TFlatRun r;
  const rtf::TFontEntry* font = t.FontOf(f);
  r.Font = font ? font->Name : "";
  r.Charset = font ? font->Charset : -1;
  r.HalfPoints = f.HalfPoints;
  r.Bold = f.Bold;
  r.Italic = f.Italic;
  r.Underline = f.Underline;
  r.Strike = f.Strike;
  r.Vertical = f.Vertical;
  r.Offset = f.Offset;
  const rtf::TColorEntry* c = t.ColorAt(f.Color);
  r.Color = c && !c->Auto ? c->ToColor() : -1;
  const rtf::TColorEntry* h = t.ColorAt(f.Highlight);
  r.Highlight = h && !h->Auto ? h->ToColor() : -1;
  return r;
}

// A run is appended to the one before it when all fields but Text are equal, e.g. plain "ab"
// followed by plain "c" becomes "abc", so a writer or Qt that splits runs differently still
// compares equal.
std::vector<TFlatParagraph> Flatten(const rtf::TRichText& t) {
  std::vector<TFlatParagraph> out;
  for (const auto& p : t.Paragraphs) {
    TFlatParagraph fp;
    fp.Align = p.Align;
    fp.Justify = p.Justify;
    const TFlatRun mark = FlatFormat(t, p.MarkFormat);
    fp.MarkFont = mark.Font;
    fp.MarkHalfPoints = mark.HalfPoints;
    for (const auto& r : p.Runs) {
      TFlatRun fr = FlatFormat(t, r.Format);
      fr.Text = Utf16ToUtf8(r.Text);
      if (!fp.Runs.empty()) {
        // Copies with Text blanked compare only the formats.
        TFlatRun prev = fp.Runs.back(), cur = fr;
        prev.Text = cur.Text = "";
        if (prev == cur) {
          fp.Runs.back().Text += fr.Text;
          continue;
        }
      }
      fp.Runs.push_back(fr);
    }
    out.push_back(fp);
  }
  return out;
}

// One line per paragraph in a readable form, so a failed comparison of two descriptions prints
// where they differ.
std::string Describe(const std::vector<TFlatParagraph>& ps) {
  std::string s;
  for (const auto& p : ps) {
    s += "[align " + std::to_string(p.Align) + (p.Justify ? " j" : "") + " mark " + p.MarkFont + "/" +
         std::to_string(p.MarkHalfPoints) + "]";
    for (const auto& r : p.Runs)
      s += " {" + r.Text + "|" + r.Font + "/" + std::to_string(r.Charset) + "/" + std::to_string(r.HalfPoints) +
           (r.Bold ? " b" : "") + (r.Italic ? " i" : "") + (r.Underline ? " ul" : "") + (r.Strike ? " s" : "") +
           (r.Vertical == rtf::TVertical::Super ? " sup" : r.Vertical == rtf::TVertical::Sub ? " sub" : "") +
           " off" + std::to_string(r.Offset) + " c" + std::to_string(r.Color) + " h" + std::to_string(r.Highlight) +
           "}";
    // Ending each paragraph with a newline keeps paragraph boundaries in the comparison.
    s += "\n";
  }
  return s;
}

// The whole text as UTF-8, paragraphs joined by CR LF.
std::string Plain(const rtf::TRichText& t) { return Utf16ToUtf8(t.PlainText()); }

// RTF loaded into a QTextDocument and saved back, the path the editors and renderers take, then
// read into the model.
rtf::TRichText ThroughQt(const std::string& rtf) {
  QTextDocument doc;
  LoadRtf(doc, rtf);
  return rtf::ReadRtf(SaveRtf(doc));
}

}  // namespace

// The built-in default title and footer texts: their byte sizes are pinned, the generators must
// return exactly the constants, and each title must read as one centred navy 16 pt run, both
// through the model and through QTextDocument.
TEST(RichTextRtf, DefaultTitlesAndFooter) {
  EXPECT_EQ(kMoTitle.size(), 275u);
  EXPECT_EQ(kSpectrumTitle.size(), 265u);
  EXPECT_EQ(kFooter.size(), 171u);
  EXPECT_EQ(rtf::DefaultMoTitleRtf(), kMoTitle);
  EXPECT_EQ(rtf::DefaultSpectrumTitleRtf(), kSpectrumTitle);
  EXPECT_EQ(rtf::DefaultFootRtf(), kFooter);

  // Both titles share one layout and differ only in their text.
  for (const auto& [rtfText, text] : {std::pair{kMoTitle, "Molecular Orbitals"}, std::pair{kSpectrumTitle, "Spectrum"}}) {
    const rtf::TRichText t = rtf::ReadRtf(rtfText);
    EXPECT_EQ(t.CodePage, 1251);
    ASSERT_EQ(t.Paragraphs.size(), 1u);
    const rtf::TParagraph& p = t.Paragraphs[0];
    EXPECT_EQ(p.Align, taCenter);
    ASSERT_EQ(p.Runs.size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(p.Runs[0].Text), text);
    const TFlatRun r = FlatFormat(t, p.Runs[0].Format);
    EXPECT_EQ(r.Font, "Tahoma");
    EXPECT_EQ(r.Charset, 0);
    // 32 half-points is 16 pt, the fontPointSize checked on the Qt side below.
    EXPECT_EQ(r.HalfPoints, 32);
    EXPECT_EQ(r.Color, RGBToColor(0, 0, 128));
    EXPECT_FALSE(r.Bold || r.Italic || r.Underline || r.Strike);
    // The paragraph mark is in the Cyrillic Tahoma.
    EXPECT_EQ(FlatFormat(t, p.MarkFormat).Charset, 204);

    // The same through the document that editors and renderers use.
    QTextDocument doc;
    LoadRtf(doc, rtfText);
    EXPECT_EQ(doc.blockCount(), 1);
    EXPECT_EQ(doc.toPlainText().toStdString(), text);
    const QTextBlock b = doc.begin();
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat f = b.begin().fragment().charFormat();
    EXPECT_EQ(f.foreground().color(), QColor(0, 0, 128));
    EXPECT_EQ(f.fontPointSize(), 16);
    EXPECT_EQ(f.fontFamilies().toStringList().value(0), "Tahoma");
    // Loading must not mark the document modified, since an unmodified document is what keeps its
    // bytes unedited.
    EXPECT_FALSE(doc.isModified());
  }

  // The footer is one empty paragraph whose only format is its mark's.
  const rtf::TRichText foot = rtf::ReadRtf(kFooter);
  ASSERT_EQ(foot.Paragraphs.size(), 1u);
  EXPECT_TRUE(foot.Paragraphs[0].Runs.empty());
  const TFlatRun mark = FlatFormat(foot, foot.Paragraphs[0].MarkFormat);
  EXPECT_EQ(mark.Font, "Arial");  // the face name, not the charset-tagged "Arial CYR"
  EXPECT_EQ(mark.Charset, 204);
  // 20 half-points is 10 pt, matching Qt's 10 below.
  EXPECT_EQ(mark.HalfPoints, 20);
  QTextDocument doc;
  LoadRtf(doc, kFooter);
  EXPECT_EQ(doc.blockCount(), 1);
  EXPECT_TRUE(doc.toPlainText().isEmpty());
  EXPECT_EQ(doc.begin().charFormat().fontPointSize(), 10);
  EXPECT_EQ(doc.begin().charFormat().fontFamilies().toStringList().value(0), "Arial");
}

TEST(RichTextRtf, OrbitalNotes) {
  // The note of a new orbital is one blank in 10-pt Arial.
  const rtf::TRichText note = rtf::ReadRtf(kOrbitalNote);
  // The note is a single one-blank run.
  ASSERT_EQ(note.Paragraphs.size(), 1u);
  EXPECT_EQ(Plain(note), " ");
  EXPECT_EQ(FlatFormat(note, note.Paragraphs[0].Runs[0].Format).Font, "Arial");
  EXPECT_EQ(note.Paragraphs[0].Runs[0].Format.HalfPoints, 20);
  // A note set from plain text has no font table and no closing \par.
  EXPECT_EQ(Plain(rtf::ReadRtf("{\\rtf1\\ansi\\f0\\pard MO#5a}")), "MO#5a");
  // ... and is not escaped: backslashes and braces in it must not break the reading.
  EXPECT_EQ(Plain(rtf::ReadRtf("{\\rtf1\\ansi\\f0\\pard a{b}\\c d}")), "abd");
}

// Each body after a common head (three fonts, an automatic colour and two more) is read, written,
// and read again, and also taken through Qt; every flattened form must match the first read.
TEST(RichTextRtf, RoundTripsKeepTextAndFormats) {
  const std::string head = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                           "{\\f1\\froman\\fcharset204 Times New Roman;}{\\f2\\fswiss\\fcharset161 Arial;}}"
                           "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\\uc1\\pard ";
  struct TCase {
    std::string Body;
    std::string Text;
  };
  // Each case pairs an RTF body with the plain text it must read as, so reading is checked as well
  // as round trips.
  const TCase cases[] = {
      {"plain \\b bold\\b0  \\i it\\i0  \\ul under\\ulnone  \\strike st\\strike0\\par}", "plain bold it under st"},
      {"H\\sub 2\\nosupersub O x\\super 3\\nosupersub  y\\up6 up\\up0  z\\dn4 dn\\dn0\\par}", "H2O x3 yup zdn"},
      {"\\cf1 red\\cf2\\fs40 green big\\cf0\\fs24  \\highlight1 marked\\highlight0\\par}", "redgreen big marked"},
      {"\\qc centre\\par\\pard\\qr right\\par\\pard\\qj just\\par}", "centre\r\nright\r\njust"},
      {"root \\u8730? x\\par}", "root \xE2\x88\x9A x"},
      {"caf\\'e9\\par}", "caf\xC3\xA9"},
      {"\\f1\\'c0\\'e1\\f0  x\\par}", "\xD0\x90\xD0\xB1 x"},
      {"\\f2\\'e1\\'e2\\par}", "\xCE\xB1\xCE\xB2"},
      {"one\\line two\\tab three \\{\\}\\\\\\~end\\par}", "one\vtwo\tthree {}\\\xC2\xA0" "end"},
  };
  // Plain(first) is compared with the expected text before the round trips, so a reader that drops
  // text consistently still fails.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Body);
    const rtf::TRichText first = rtf::ReadRtf(head + c.Body);
    EXPECT_EQ(Plain(first), c.Text);
    const std::string written = rtf::WriteRtf(first);
    const rtf::TRichText again = rtf::ReadRtf(written);
    // The written RTF is printed when the two reads differ.
    EXPECT_EQ(Describe(Flatten(again)), Describe(Flatten(first))) << written;
    const rtf::TRichText viaQt = ThroughQt(head + c.Body);
    EXPECT_EQ(Describe(Flatten(viaQt)), Describe(Flatten(first)));
  }

  // Spot checks of what the formats are, not only that they survive.
  const auto sub = Flatten(rtf::ReadRtf(head + cases[1].Body))[0].Runs;
  ASSERT_GE(sub.size(), 7u);
  EXPECT_EQ(sub[1].Text, "2");
  EXPECT_EQ(sub[1].Vertical, rtf::TVertical::Sub);
  EXPECT_EQ(sub[3].Text, "3");
  EXPECT_EQ(sub[3].Vertical, rtf::TVertical::Super);
  EXPECT_EQ(sub[5].Offset, 6);
  EXPECT_EQ(sub[7].Offset, -4);
  // Case 2 merges to "red" (\cf1), "green big" (\cf2, \fs40), " " (\cf0) and "marked" with
  // highlight index 1, which is the red entry.
  const auto colours = Flatten(rtf::ReadRtf(head + cases[2].Body))[0].Runs;
  EXPECT_EQ(colours[0].Color, RGBToColor(255, 0, 0));
  EXPECT_EQ(colours[1].Color, RGBToColor(0, 128, 0));
  EXPECT_EQ(colours[1].HalfPoints, 40);
  EXPECT_EQ(colours[3].Highlight, RGBToColor(255, 0, 0));
  const auto aligned = Flatten(rtf::ReadRtf(head + cases[3].Body));
  EXPECT_EQ(aligned[0].Align, taCenter);
  EXPECT_EQ(aligned[1].Align, taRightJustify);
  // \qj sets the Justify flag rather than an Align value; each \pard resets alignment for the next
  // paragraph.
  EXPECT_TRUE(aligned[2].Justify);
}

TEST(RichTextRtf, WriterEncodesPerFontCodePage) {
  rtf::TRichText t;
  t.CodePage = 1252;
  // The third field of each font entry appears as \fprq in the written font table.
  t.Fonts = {{"Arial", 0, 2, "swiss"}, {"Arial", 204, 2, "swiss"}};
  t.Colors = {rtf::TColorEntry{}};
  rtf::TParagraph p;
  rtf::TCharFormat latin, cyrillic;
  latin.Font = 0;
  cyrillic.Font = 1;
  p.Runs = {{u"é√А", latin}, {u"А", cyrillic}};
  p.MarkFormat = latin;
  t.Paragraphs = {p};
  const std::string out = rtf::WriteRtf(t);
  EXPECT_NE(out.find("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}"), std::string::npos)
      << out;
  EXPECT_NE(out.find("\\'e9\\u8730?\\u1040?"), std::string::npos) << out;
  EXPECT_NE(out.find("\\f1 \\'c0"), std::string::npos) << out;
  EXPECT_EQ(Utf16ToUtf8(rtf::ReadRtf(out).PlainText()), "é√АА");
  // Characters beyond the basic plane are written as their two UTF-16 units.
  t.Paragraphs[0].Runs = {{u"\U0001D49C", latin}};
  EXPECT_EQ(rtf::ReadRtf(rtf::WriteRtf(t)).PlainText(), u"\U0001D49C");
}

// Two sample files saved by other editors, each checked for paragraph count, plain text and a spot
// check of each format.
TEST(RichTextRtf, FilesOfOtherEditors) {
  {
    SCOPED_TRACE("WordPad");
    const rtf::TRichText t = rtf::ReadRtf(ReadFile(DataFile("wordpad.rtf")));
    const auto f = Flatten(t);
    // Describe(f) is printed so a wrong paragraph count shows what was read.
    ASSERT_EQ(f.size(), 3u) << Describe(f);
    EXPECT_EQ(Plain(t), "Plain bold and italic and red text.\r\nCentred underlined\r\n\xD0\x90\xD0\xB1\xD0\xB2 H2O");
    ASSERT_GE(f[0].Runs.size(), 6u);
    EXPECT_EQ(f[0].Runs[0].Font, "Calibri");
    EXPECT_EQ(f[0].Runs[0].HalfPoints, 22);
    EXPECT_EQ(f[0].Runs[1].Text, "bold");
    EXPECT_TRUE(f[0].Runs[1].Bold);
    EXPECT_EQ(f[0].Runs[3].Text, "italic");
    EXPECT_TRUE(f[0].Runs[3].Italic);
    EXPECT_EQ(f[0].Runs[5].Text, "red");
    EXPECT_EQ(f[0].Runs[5].Color, RGBToColor(255, 0, 0));
    EXPECT_EQ(f[1].Align, taCenter);
    EXPECT_TRUE(f[1].Runs[0].Underline);
    EXPECT_EQ(f[1].Runs[0].Color, RGBToColor(0, 77, 187));
    EXPECT_EQ(f[2].Align, taCenter);  // paragraph formats carry on until \pard
    EXPECT_EQ(f[2].Runs[0].Font, "Times New Roman");
    EXPECT_EQ(f[2].Runs[2].Vertical, rtf::TVertical::Sub);
  }
  {
    SCOPED_TRACE("LibreOffice");
    const rtf::TRichText t = rtf::ReadRtf(ReadFile(DataFile("libreoffice.rtf")));
    const auto f = Flatten(t);
    ASSERT_EQ(f.size(), 2u) << Describe(f);
    // The second file's last paragraph ends with a superscript run, checked below.
    EXPECT_EQ(Plain(t), "LibreOffice bold italic coloured \xCE\xB4\xE2\x88\x9A\r\nE = mc2");
    ASSERT_EQ(f[0].Runs.size(), 7u) << Describe(f);
    EXPECT_EQ(f[0].Runs[0].Font, "Liberation Serif");
    EXPECT_EQ(f[0].Runs[1].Text, "bold");
    EXPECT_TRUE(f[0].Runs[1].Bold);
    EXPECT_EQ(f[0].Runs[3].Text, "italic");
    EXPECT_TRUE(f[0].Runs[3].Italic);
    EXPECT_EQ(f[0].Runs[5].Text, "coloured");
    EXPECT_EQ(f[0].Runs[5].Color, RGBToColor(201, 33, 30));
    EXPECT_EQ(f[0].Runs[6].Text, " \xCE\xB4\xE2\x88\x9A");
    EXPECT_EQ(f[1].Align, taRightJustify);
    EXPECT_EQ(f[1].Runs.back().Text, "2");
    EXPECT_EQ(f[1].Runs.back().Vertical, rtf::TVertical::Super);
  }
}

// Each case maps an RTF fragment to the plain text it must read as.
TEST(RichTextRtf, ReaderDetails) {
  struct TCase {
    std::string Rtf, Text;
  } cases[] = {
      // \uc2 skips two bytes of fallback, \'hh counting as one; groups end the skipping.
      {"{\\rtf1\\uc2\\u945\\'e1\\'e1b{\\u946}c\\par}", "\xCE\xB1" "b\xCE\xB2" "c"},
      // Negative \u values are units above 32767.
      {"{\\rtf1\\u-3\\par}", "\xEF\xBF\xBD"},
      // Surrogate pairs.
      {"{\\rtf1\\u-10187?\\u-9060?\\par}", "\xF0\x9D\x92\x9C"},
      // Ignorable destinations and known non-text destinations are skipped; unknown words too.
      {"{\\rtf1{\\*\\unknowndest junk}{\\info{\\title t}}\\foo123 a{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}\\par}",
       "alink"},
      // Text after the document's closing brace is not part of it.
      {"{\\rtf1 a\\par}trailing", "a"},
      // The last paragraph does not need a \par; its alignment is the one in force at the end.
      {"{\\rtf1\\qc Hello}", "Hello"},
      // Special characters.
      {"{\\rtf1\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\par}",
       "\xE2\x80\x94\xE2\x80\x93\xE2\x80\xA2\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D"},
      // A line break in the source is no text; \<newline> is a paragraph.
      {"{\\rtf1 a\r\nb\\\nc\\par}", "ab\r\nc"},
      // Binary data is never text.
      {"{\\rtf1 a{\\bin3 \\{}x}b\\par}", "axb"},
      // Plain text without an RTF header is read as Windows-1252 lines.
      {"plain caf\xE9\r\nline 2", "plain caf\xC3\xA9\r\nline 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rtf);
    EXPECT_EQ(Plain(rtf::ReadRtf(c.Rtf)), c.Text);
  }
  // A last paragraph with no closing \par still takes the alignment in force at the end.
  EXPECT_EQ(rtf::ReadRtf("{\\rtf1\\qc Hello}").Paragraphs[0].Align, taCenter);
  // Code pages: the font's charset wins over \ansicpg, DEFAULT_CHARSET follows \ansicpg.
  EXPECT_EQ(Plain(rtf::ReadRtf("{\\rtf1\\ansicpg1251{\\fonttbl{\\f0\\fcharset1 A;}{\\f1\\fcharset0 B;}}\\'c0\\f1\\'c0}")),
            "\xD0\x90\xC3\x80");
  // CharsetToCodePage(charset, document code page): charset 0 gives 1252 even in a 1251 document,
  // 204 gives 1251, 161 gives 1253, and 1 falls back to the document's page.
  EXPECT_EQ(rtf::CharsetToCodePage(0, 1251), 1252);
  EXPECT_EQ(rtf::CharsetToCodePage(204, 1252), 1251);
  EXPECT_EQ(rtf::CharsetToCodePage(161, 1252), 1253);
  EXPECT_EQ(rtf::CharsetToCodePage(1, 1250), 1250);
  EXPECT_EQ(rtf::DecodeByte(1253, 0xE1), u'α');
  EXPECT_EQ(rtf::DecodeByte(1251, 0xC0), u'А');
  EXPECT_EQ(rtf::DecodeByte(1252, 0x81), u'\u0081');  // every byte reads
  EXPECT_EQ(rtf::DecodeByte(932, 0xE9), u'é');        // no table of ours: read as Windows-1252
  // An empty or RTF-less input gives one empty paragraph.
  EXPECT_EQ(rtf::ReadRtf("").Paragraphs.size(), 1u);
  EXPECT_EQ(rtf::ReadRtf("{\\rtf1}").Paragraphs.size(), 1u);
}

// Damaged input must never leave a model without paragraphs: every prefix of each sample, from
// empty to whole, is read by the model and loaded into Qt.
TEST(RichTextRtf, BadInputIsReadSafely) {
  const std::string samples[] = {kMoTitle, kFooter, ReadFile(DataFile("wordpad.rtf")),
                                 ReadFile(DataFile("libreoffice.rtf"))};
  // Every truncation of the samples, also through QTextDocument.
  for (const std::string& s : samples)
    for (size_t n = 0; n <= s.size(); ++n) {
      const rtf::TRichText t = rtf::ReadRtf(s.substr(0, n));
      ASSERT_FALSE(t.Paragraphs.empty());
      QTextDocument doc;
      LoadRtf(doc, s.substr(0, n));
      ASSERT_GE(doc.blockCount(), 1);
    }
  // Cutting just before "Orbitals" keeps the text up to that point.
  EXPECT_EQ(Plain(rtf::ReadRtf(kMoTitle.substr(0, kMoTitle.find("Orbitals")))), "Molecular ");

  // Unbalanced braces.
  EXPECT_EQ(Plain(rtf::ReadRtf("{\\rtf1 a{\\b b")), "ab");
  // Extra closing braces end the document; " b" after them is dropped.
  EXPECT_EQ(Plain(rtf::ReadRtf("{\\rtf1 a}}}} b")), "a");
  // Groups left open at the end are closed, and the \par in them still ends the paragraph.
  EXPECT_EQ(Plain(rtf::ReadRtf("{\\rtf1 a{{{{\\par}")), "a");

  // A huge \bin count skips to the end and no further.
  EXPECT_EQ(Plain(rtf::ReadRtf("{\\rtf1 a\\bin999999999999999999 bcd}")), "a");
  // A negative \bin count reads no binary data, so "b" stays text.
  EXPECT_EQ(Plain(rtf::ReadRtf("{\\rtf1 a\\bin-5 b}")), "ab");

  // Deep nesting does not recurse; formats deep inside do not leak out of their groups.
  {
    // 10000 nested groups with \b inside: "deep" is bold and " after", past all the closing
    // braces, is not.
    const std::string deep = "{\\rtf1 " + std::string(10000, '{') + "\\b deep" + std::string(10000, '}') + " after}";
    const rtf::TRichText t = rtf::ReadRtf(deep);
    EXPECT_EQ(Plain(t), "deep after");
    EXPECT_TRUE(t.Paragraphs[0].Runs.front().Format.Bold);
    EXPECT_FALSE(t.Paragraphs[0].Runs.back().Format.Bold);
    // 100000 unclosed groups before the text must still read it.
    EXPECT_EQ(Plain(rtf::ReadRtf("{\\rtf1 " + std::string(100000, '{') + "x")), "x");
  }

  // 10 MB of RTF: read, but the model stays bounded.
  {
    // About 10 MB of repeated paragraphs; the test requires at most 65537 paragraphs and at least
    // 1000.
    std::string big = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
    const std::string para = "Hello \\b world\\b0  caf\\'e9 \\u8730?\\par ";
    while (big.size() < 10'000'000) big += para;
    big += "}";
    const rtf::TRichText t = rtf::ReadRtf(big);
    EXPECT_LE(t.Paragraphs.size(), 65537u);
    EXPECT_GE(t.Paragraphs.size(), 1000u);
    // One 10-million-character line; the first run's text must stay within 2^21 units.
    std::string oneLine = "{\\rtf1 " + std::string(10'000'000, 'x') + "}";
    const rtf::TRichText l = rtf::ReadRtf(oneLine);
    ASSERT_EQ(l.Paragraphs.size(), 1u);
    EXPECT_LE(l.Paragraphs[0].Runs[0].Text.size(), size_t{1} << 21);
    // Bold switched on and off every character; the paragraph must keep at most 2^17 runs.
    std::string flips = "{\\rtf1 ";
    while (flips.size() < 10'000'000) flips += "\\b a\\b0 a";
    const rtf::TRichText r = rtf::ReadRtf(flips + "}");
    EXPECT_LE(r.Paragraphs[0].Runs.size(), size_t{1} << 17);
  }

  // Binary garbage, with and without an RTF header.
  SetRandomSeed(29);
  // 1 MiB of random bytes from the seed set just above, read bare and behind an RTF header.
  std::string garbage(1 << 20, '\0');
  for (char& c : garbage) c = static_cast<char>(RandomInt(256));
  EXPECT_FALSE(rtf::ReadRtf(garbage).Paragraphs.empty());
  EXPECT_FALSE(rtf::ReadRtf("{\\rtf1 " + garbage).Paragraphs.empty());
}

// 3000 random mutations of the samples: each picks a sample and applies 1 to 8 edits (overwrite a
// byte, insert a token from pieces, erase up to 19 bytes, duplicate up to 39), then requires a
// non-empty model whose plain text survives write and re-read.
TEST(RichTextRtf, FuzzedSamples) {
  const std::string samples[] = {kMoTitle, kFooter, kOrbitalNote, ReadFile(DataFile("wordpad.rtf")),
                                 ReadFile(DataFile("libreoffice.rtf"))};
  // Tokens that stress the reader: unbalanced braces, escapes cut short, huge numbers, table
  // keywords and out-of-range indexes.
  const char* const pieces[] = {"{", "}", "\\", "\\'", "\\u", "\\bin", "\\uc9", "\\*", "\\par", "9999999999",
                                "-", "\\fonttbl", "\\colortbl", ";", "\\f", "\\'zz", "\xFF", "\\fs0", "\\cf99"};
  SetRandomSeed(2901);
  for (int iteration = 0; iteration < 3000; ++iteration) {
    std::string s = samples[RandomInt(5)];
    const int edits = 1 + RandomInt(8);
    // Edits stop if erasing has emptied the string, since no position would be left to pick.
    for (int e = 0; e < edits && !s.empty(); ++e) {
      const size_t at = static_cast<size_t>(RandomInt(static_cast<int>(s.size())));
      switch (RandomInt(4)) {
        case 0: s[at] = static_cast<char>(RandomInt(256)); break;
        case 1: s.insert(at, pieces[RandomInt(static_cast<int>(std::size(pieces)))]); break;
        case 2: s.erase(at, static_cast<size_t>(RandomInt(20))); break;
        // Duplicating a slice right after itself repeats a stretch of structure, such as nested
        // groups.
        default: s.insert(at, s.substr(at, static_cast<size_t>(RandomInt(40)))); break;
      }
    }
    const rtf::TRichText t = rtf::ReadRtf(s);
    ASSERT_FALSE(t.Paragraphs.empty());
    // Whatever was read writes and reads back to the same text.
    const rtf::TRichText again = rtf::ReadRtf(rtf::WriteRtf(t));
    ASSERT_EQ(again.PlainText(), t.PlainText()) << s;
    // One iteration in ten also goes through Qt: its save, re-read, must give the same plain text
    // as the model's own read.
    if (iteration % 10 == 0) {
      QTextDocument doc;
      LoadRtf(doc, s);
      ASSERT_EQ(rtf::ReadRtf(SaveRtf(doc)).PlainText(), t.PlainText()) << s;
    }
  }
}
