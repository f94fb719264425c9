// RTF writer in the form rich-edit controls write: header, font table, colour table, then the
// paragraphs with only the attribute changes between runs.
#include <string>

#include "app/richtext/rtfmodel.h"
#include "core/codepage.h"

namespace zt::rtf {

namespace {

class TRtfWriter {
 public:
  explicit TRtfWriter(const TRichText& text) : t_(text) {
    // Unknown code pages fall back to 1252. This value is written as \ansicpg and is the fallback
    // in CharsetToCodePage.
    codePage_ = IsKnownCodePage(t_.CodePage) ? t_.CodePage : 1252;
  }

  std::string Write() {
    out_ = "{\\rtf1\\ansi\\ansicpg" + std::to_string(codePage_);
    if (!t_.Fonts.empty()) {
      out_ += "\\deff0{\\fonttbl";
      for (size_t i = 0; i < t_.Fonts.size(); ++i) {
        const TFontEntry& f = t_.Fonts[i];
        // The index i is the font number that Switch later writes as \fN. An empty family is
        // written as \fnil.
        out_ += "{\\f" + std::to_string(i) + "\\f" + (f.Family.empty() ? std::string("nil") : f.Family);
        if (f.Pitch > 0) out_ += "\\fprq" + std::to_string(f.Pitch);
        out_ += "\\fcharset" + std::to_string(f.Charset) + " ";
        // The entry already ends with the blank after \fcharset, so the name needs no separator.
        pendingSpace_ = false;
        std::u16string name = Utf8ToUtf16(f.Name);
        std::erase(name, u';');  // it would end the entry
        // The name is encoded in the code page of the font's own charset.
        Text(name, CharsetToCodePage(f.Charset, codePage_));
        out_ += ";}";
      }
      out_ += "}";
    }
    if (!t_.Colors.empty()) {
      out_ += "{\\colortbl ";
      for (const TColorEntry& c : t_.Colors) {
        // An Auto entry writes only the ";", leaving that index to the reader's default. \cf and
        // \highlight refer to these positions.
        if (!c.Auto)
          out_ += "\\red" + std::to_string(c.R) + "\\green" + std::to_string(c.G) + "\\blue" + std::to_string(c.B);
        out_ += ";";
      }
      out_ += "}";
    }
    out_ += "\r\n\\viewkind4\\uc1";
    state_ = TCharFormat{};
    // With \deff0, font 0 is already in force, so runs in font 0 write no \f. Without a font
    // table, the font starts as -1.
    state_.Font = t_.Fonts.empty() ? -1 : 0;
    for (const TParagraph& p : t_.Paragraphs) {
      // \pard resets paragraph properties only; the character state carries across paragraphs.
      out_ += "\\pard";
      if (p.Justify) out_ += "\\qj";
      else if (p.Align == taCenter) out_ += "\\qc";
      else if (p.Align == taRightJustify) out_ += "\\qr";
      pendingSpace_ = true;
      for (const TRun& r : p.Runs) {
        // Empty runs are skipped, so their format changes are never written.
        if (r.Text.empty()) continue;
        Switch(r.Format);
        // The code page is the one a reader will use: that of the font in force, which for a run
        // without a font of its own is the previous one (or the default font).
        const TFontEntry* font = state_.Font >= 0 && state_.Font < static_cast<int>(t_.Fonts.size())
                                     ? &t_.Fonts[state_.Font]
                                     : nullptr;
        Text(r.Text, CharsetToCodePage(font ? font->Charset : 1, codePage_));
      }
      // The paragraph mark's own format goes in just before \par.
      Switch(p.MarkFormat);
      out_ += "\\par\r\n";
      pendingSpace_ = false;
    }
    out_ += "}";
    return std::move(out_);
  }

 private:
  // The flag makes the next text character start with a blank, so that for example \b followed by
  // "old" does not read as \bold.
  void Word(const std::string& w) {
    out_ += w;
    pendingSpace_ = true;
  }

  // Writes only the attributes that differ from the state. Offset -6 gives \dn6, and a Font below
  // 0 writes no \f.
  void Switch(const TCharFormat& f) {
    TCharFormat& s = state_;
    if (f.Font != s.Font && f.Font >= 0) Word("\\f" + std::to_string(f.Font));
    if (f.HalfPoints != s.HalfPoints) Word("\\fs" + std::to_string(f.HalfPoints));
    if (f.Bold != s.Bold) Word(f.Bold ? "\\b" : "\\b0");
    if (f.Italic != s.Italic) Word(f.Italic ? "\\i" : "\\i0");
    if (f.Underline != s.Underline) Word(f.Underline ? "\\ul" : "\\ulnone");
    if (f.Strike != s.Strike) Word(f.Strike ? "\\strike" : "\\strike0");
    if (f.Vertical != s.Vertical)
      Word(f.Vertical == TVertical::Super ? "\\super" : f.Vertical == TVertical::Sub ? "\\sub" : "\\nosupersub");
    if (f.Offset != s.Offset)
      Word(f.Offset >= 0 ? "\\up" + std::to_string(f.Offset) : "\\dn" + std::to_string(-f.Offset));
    if (f.Color != s.Color) Word("\\cf" + std::to_string(f.Color));
    if (f.Highlight != s.Highlight) Word("\\highlight" + std::to_string(f.Highlight));
    const int font = s.Font;
    s = f;
    // A run without its own font keeps the font in force.
    if (f.Font < 0) s.Font = font;
  }

  void Text(const std::u16string& text, int codePage) {
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c == u'\t') {
        Word("\\tab");
        continue;
      }
      if (c == u'\u2028' || c == u'\v') {
        Word("\\line");
        continue;
      }
      if (c == u'\u00A0') {
        out_ += "\\~";
        pendingSpace_ = false;
        continue;
      }
      // Other control characters and U+FFFF are dropped.
      if (c < 0x20 || c == 0xFFFF) continue;
      std::string piece;
      if (c == u'\\' || c == u'{' || c == u'}') {
        piece = std::string("\\") + static_cast<char>(c);
      } else if (c < 0x80) {
        piece = std::string(1, static_cast<char>(c));
      } else {
        uint8_t b = 0;
        if (EncodeChar(codePage, c, b)) {
          static const char kHex[] = "0123456789abcdef";
          piece = std::string("\\'") + kHex[b >> 4] + kHex[b & 15];
        } else {
          piece = "\\u" + std::to_string(static_cast<int16_t>(c)) + "?";
        }
      }
      // Text after a control word starts after the word's delimiting blank.
      if (pendingSpace_) {
        out_ += ' ';
        pendingSpace_ = false;
      }
      out_ += piece;
    }
  }

  // A reference, so the text must outlive the writer.
  const TRichText& t_;
  int codePage_ = 1252;
  std::string out_;
  TCharFormat state_;
  bool pendingSpace_ = false;
};

}  // namespace

std::string WriteRtf(const TRichText& text) { return TRtfWriter(text).Write(); }

}  // namespace zt::rtf
