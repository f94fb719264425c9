// RTF reader: a single pass over the bytes with an explicit group stack (no recursion, so deep
// nesting cannot exhaust the call stack).  Destinations we do not show are read past; unknown
// control words are ignored.  Output size is capped so that a huge or hostile input cannot make
// the model grow without bound.
#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

#include "app/richtext/rtfmodel.h"
#include "core/codepage.h"

namespace zt::rtf {

namespace {

// Counts characters that AddChar accepted in the whole document; once reached, Full ends the parse
// and AddChar drops anything further.
constexpr size_t kMaxChars = size_t{1} << 21;     // UTF-16 units of text kept
constexpr size_t kMaxRuns = size_t{1} << 17;
constexpr size_t kMaxParagraphs = size_t{1} << 16;
// Past this depth OpenGroup only counts overflow_ and CloseGroup uncounts it, so state changes
// inside those groups are not undone when they close.
constexpr size_t kMaxDepth = 4096;                // groups deeper than this share one state
constexpr size_t kMaxFonts = 4096;
constexpr size_t kMaxColors = 4096;
// Parameters are clamped to INT_MIN/2..INT_MAX/2 before use, so an explicit \fN can never collide
// with this marker.
constexpr int kDefaultFont = INT_MIN;             // "the \deff font" before the table is known

// FontAltName is the \*\fname group inside the font table; Skip swallows everything until the
// group that entered it closes, since nested groups copy it.
enum class TDest : uint8_t { Text, FontTable, FontAltName, ColorTable, Skip };

// Pushed on each '{' and restored on the matching '}', so formatting set inside a group does not
// outlive it.
struct TState {
  TDest Dest = TDest::Text;
  // Character format with the font given by its RTF number (resolved when text is added).
  TCharFormat Fmt;
  int FontNum = kDefaultFont;
  TAlignment Align = taLeftJustify;
  bool Justify = false;
  int Uc = 1;
};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Destinations whose content is not text of the document.
bool IsSkippedDestination(std::string_view w) {
  static const char* const kNames[] = {
      "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf", "footer",
      "footerl", "footerr", "footerf", "footnote", "listtable", "listoverridetable", "revtbl",
      "rsidtbl", "fldinst", "xmlnstbl", "themedata", "colorschememapping", "latentstyles",
      "datastore", "generator", "filetbl", "pn", "pntext", "listtext", "bkmkstart", "bkmkend",
      "comment", "annotation", "atnid", "atnauthor", "author", "operator", "title", "subject",
      "keywords", "doccomm", "nonshppict", "shp", "shpinst", "shptxt", "userprops", "xe", "tc",
      "txe", "private", "template", "buptim", "creatim", "printim", "revtim", "company",
      "category", "manager", "hlinkbase", "docvar", "falt", "panose", "fchars", "lchars",
      "pgdsctbl", "mmathPr", "wgrffmtfilter", "ftnsep", "ftnsepc", "ftncn", "aftnsep",
      "aftnsepc", "aftncn", "objdata", "result", "blipuid", "passwordhash", "protusertbl"};
  for (const char* n : kNames)
    if (w == n) return true;
  return false;
}

class TRtfReader {
 public:
  explicit TRtfReader(std::string_view in) : in_(in) {}

  // Leading blanks are skipped; anything that does not then start with "{\rtf" is read as plain
  // text.
  TRichText Read() {
    size_t start = 0;
    while (start < in_.size() && (in_[start] == ' ' || in_[start] == '\r' || in_[start] == '\n' ||
                                  in_[start] == '\t'))
      ++start;
    if (in_.compare(start, 5, "{\\rtf") != 0)
      ReadPlain();
    else {
      pos_ = start;
      Parse();
    }
    return Finish();
  }

 private:
  // ---- plain text (no RTF header): Windows-1252 lines ----
  void ReadPlain() {
    // LF, or a CR not followed by LF, ends a paragraph, so CR LF counts once; other control bytes
    // except tab are dropped. For example "a\nb" gives paragraphs "a" and "b", and "a\n" gives
    // only "a" because Finish adds no empty trailing paragraph.
    for (size_t i = 0; i < in_.size() && !Full(); ++i) {
      const uint8_t b = static_cast<uint8_t>(in_[i]);
      if (b == '\n' || (b == '\r' && (i + 1 >= in_.size() || in_[i + 1] != '\n')))
        EndParagraph();
      else if (b == '\t' || b >= 0x20)
        AddChar(DecodeByte(1252, b));
    }
  }

  // ---- the RTF pass ----
  void Parse() {
    // done_ is set by a stray '}', by the closing of the document group, or by the run and
    // paragraph caps.
    while (pos_ < in_.size() && !done_ && !Full()) {
      const char c = in_[pos_];
      if (c == '{') {
        ++pos_;
        OpenGroup();
      } else if (c == '}') {
        ++pos_;
        CloseGroup();
      } else if (c == '\\') {
        ++pos_;
        ControlSequence();
      } else {
        ++pos_;
        TextByte(static_cast<uint8_t>(c));
      }
    }
  }

  void OpenGroup() {
    skip_ = 0;
    starPending_ = false;
    if (stack_.size() >= kMaxDepth) {
      ++overflow_;
      return;
    }
    stack_.push_back(st_);
  }

  void CloseGroup() {
    skip_ = 0;
    starPending_ = false;
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    if (stack_.empty()) {  // a stray closing brace
      done_ = true;
      return;
    }
    // A font entry or colour entry still open without its ';' is finished here; a colour entry
    // only if it had a component and the enclosing group is not itself the colour table.
    const TDest leaving = st_.Dest;
    TState outer = stack_.back();
    if (leaving == TDest::FontTable) FinishFont();
    if (leaving == TDest::ColorTable && outer.Dest != TDest::ColorTable && colorHasComponent_) PushColor();
    // Depth one means the outermost document group is closing.
    if (stack_.size() == 1) {
      // The document's own group closes: what follows it is not part of the text.
      FinishTrailingParagraph();
      done_ = true;
    }
    st_ = outer;
    stack_.pop_back();
    // The restored state may carry a different font or format, so the cached resolution must be
    // rebuilt.
    resolvedValid_ = false;
  }

  void ControlSequence() {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (IsLetter(c)) {
      size_t b = pos_;
      while (pos_ < in_.size() && IsLetter(in_[pos_])) ++pos_;
      // Only the first 32 letters are compared, though all letters are consumed; longer words
      // match nothing. The view points into the input, not a copy.
      std::string_view word = in_.substr(b, std::min<size_t>(pos_ - b, 32));
      bool hasParam = false;
      long long param = 0;
      bool neg = false;
      // A '-' is a sign only when a digit follows it.
      if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && IsDigit(in_[pos_ + 1])) {
        neg = true;
        ++pos_;
      }
      while (pos_ < in_.size() && IsDigit(in_[pos_])) {
        hasParam = true;
        // Accumulation stops growing past 10^12 so the value cannot overflow while further digits
        // are still consumed; the clamp below then limits it, e.g. \fs99999999999999 reaches
        // INT_MAX/2 and \fs then clamps it to 3276.
        if (param < 1000000000000LL) param = param * 10 + (in_[pos_] - '0');
        ++pos_;
      }
      // A single space after a control word is its delimiter, not text.
      if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
      if (neg) param = -param;
      const int p = static_cast<int>(std::clamp<long long>(param, INT_MIN / 2, INT_MAX / 2));
      if (word == "bin") {  // binary data: never interpreted, never counted as text
        const long long n = hasParam ? std::max<long long>(param, 0) : 0;
        pos_ += static_cast<size_t>(std::min<long long>(n, static_cast<long long>(in_.size() - pos_)));
        return;
      }
      if (skip_ > 0) {
        --skip_;
        return;
      }
      ControlWord(word, hasParam, p);
      return;
    }
    ++pos_;
    // When the two hex digits are not valid, nothing is consumed or emitted, but the sequence
    // still uses up a fallback slot.
    if (c == '\'') {
      int byte = -1;
      if (pos_ + 2 <= in_.size()) {
        const int h = HexValue(in_[pos_]), l = HexValue(in_[pos_ + 1]);
        if (h >= 0 && l >= 0) {
          byte = h * 16 + l;
          pos_ += 2;
        }
      }
      if (skip_ > 0) {
        --skip_;
        return;
      }
      if (byte >= 0) EncodedByte(static_cast<uint8_t>(byte));
      return;
    }
    if (c == '*') {
      starPending_ = true;
      return;
    }
    if (skip_ > 0) {
      --skip_;
      return;
    }
    switch (c) {
      case '\\':
      case '{':
      case '}': Char(static_cast<char16_t>(c)); break;
      case '~': Char(u'\u00A0'); break;
      case '_': Char(u'\u2011'); break;
      // A backslash before a raw CR or LF is a paragraph break, but only in the text destination.
      case '\r':
      case '\n':
        if (st_.Dest == TDest::Text) Par();
        break;
      case '\t': Char(u'\t'); break;
      default: break;  // \- (optional hyphen), \|, \: and unknown symbols
    }
  }

  void ControlWord(std::string_view w, bool hasParam, int p) {
    const bool star = starPending_;
    starPending_ = false;
    // Destinations
    if (star) {
      if (w == "fname" && st_.Dest == TDest::FontTable) {
        st_.Dest = TDest::FontAltName;
        fontAltName_.clear();
        hasFontAltName_ = true;
      } else {
        st_.Dest = TDest::Skip;
      }
      return;
    }
    if (st_.Dest == TDest::Skip) return;
    if (w == "fonttbl") {
      st_.Dest = TDest::FontTable;
      fontPending_ = false;
      return;
    }
    if (w == "colortbl") {
      st_.Dest = TDest::ColorTable;
      colorHasComponent_ = false;
      color_ = TColorEntry{};
      return;
    }
    if (IsSkippedDestination(w)) {
      st_.Dest = TDest::Skip;
      return;
    }

    if (st_.Dest == TDest::FontTable) {
      FontTableWord(w, hasParam, p);
      return;
    }
    if (st_.Dest == TDest::ColorTable) {
      // Colour components are clamped to 0..255; words other than red, green and blue are ignored.
      const int v = std::clamp(p, 0, 255);
      uint8_t* component = w == "red" ? &color_.R : w == "green" ? &color_.G : w == "blue" ? &color_.B : nullptr;
      if (component) {
        *component = static_cast<uint8_t>(v);
        colorHasComponent_ = true;
      }
      return;
    }
    // Everything below applies only to body text; font-name groups ignore it.
    if (st_.Dest != TDest::Text) return;

    // Document settings
    if (w == "ansicpg") {
      // A missing or non-positive parameter leaves the code page unchanged.
      if (hasParam && p > 0) out_.CodePage = p;
      return;
    }
    if (w == "ansi") return;
    if (w == "mac") {
      out_.CodePage = 10000;
      return;
    }
    if (w == "pc") {
      out_.CodePage = 437;
      return;
    }
    if (w == "pca") {
      out_.CodePage = 850;
      return;
    }
    if (w == "deff") {
      deff_ = p;
      resolvedValid_ = false;
      return;
    }
    if (w == "uc") {
      st_.Uc = std::clamp(p, 0, 16);
      return;
    }
    if (w == "u") {
      int v = std::clamp(p, -32768, 65535);  // writers give units above 32767 as negatives
      if (v < 0) v += 65536;
      Char(static_cast<char16_t>(v));
      skip_ = st_.Uc;
      return;
    }

    // Special characters
    if (w == "par" || w == "page" || w == "sect" || w == "row") {
      Par();
      return;
    }
    if (w == "line") {
      Char(u'\u2028');
      return;
    }
    if (w == "tab" || w == "cell") {
      Char(u'\t');
      return;
    }
    static const struct {
      const char* Word;
      char16_t Ch;
    } kChars[] = {{"emdash", u'\u2014'}, {"endash", u'\u2013'}, {"bullet", u'\u2022'},
                  {"lquote", u'\u2018'}, {"rquote", u'\u2019'}, {"ldblquote", u'\u201C'},
                  {"rdblquote", u'\u201D'}, {"emspace", u'\u2003'}, {"enspace", u'\u2002'},
                  {"qmspace", u'\u2005'}};
    for (const auto& k : kChars)
      if (w == k.Word) {
        Char(k.Ch);
        return;
      }

    // Paragraph format
    if (w == "pard") {
      st_.Align = taLeftJustify;
      st_.Justify = false;
      return;
    }
    if (w == "ql") { st_.Align = taLeftJustify; st_.Justify = false; return; }
    if (w == "qr") { st_.Align = taRightJustify; st_.Justify = false; return; }
    if (w == "qc") { st_.Align = taCenter; st_.Justify = false; return; }
    if (w == "qj" || w == "qd") { st_.Align = taLeftJustify; st_.Justify = true; return; }

    // Character format
    const bool on = !hasParam || p != 0;
    TCharFormat& f = st_.Fmt;
    resolvedValid_ = false;
    if (w == "plain") {
      f = TCharFormat{};
      st_.FontNum = kDefaultFont;
    } else if (w == "b") {
      f.Bold = on;
    } else if (w == "i") {
      f.Italic = on;
    } else if (w == "strike" || w == "striked") {
      f.Strike = on;
    } else if (w == "ulnone") {
      f.Underline = false;
    } else if (w.size() >= 2 && w.substr(0, 2) == "ul" && w != "ulc") {
      f.Underline = on;
    } else if (w == "super") {
      f.Vertical = on ? TVertical::Super : TVertical::Normal;
    } else if (w == "sub") {
      f.Vertical = on ? TVertical::Sub : TVertical::Normal;
    } else if (w == "nosupersub") {
      f.Vertical = TVertical::Normal;
    } else if (w == "up") {
      // Without a parameter the shift is 6 half points, within 0..3200 in either direction.
      f.Offset = std::clamp(hasParam ? p : 6, 0, 3200);
    } else if (w == "dn") {
      f.Offset = -std::clamp(hasParam ? p : 6, 0, 3200);
    } else if (w == "f") {
      // The RTF font number is stored as given; Resolved maps it to a table index later.
      st_.FontNum = p;
    } else if (w == "fs") {
      // \fs0 and a bare \fs are ignored; \fs32 gives 32 half points, i.e. 16 pt.
      if (hasParam && p > 0) f.HalfPoints = std::clamp(p, 2, 3276);
    } else if (w == "cf") {
      f.Color = std::max(p, 0);
    } else if (w == "highlight" || w == "cb" || w == "chcbpat") {
      f.Highlight = std::max(p, 0);
    }
  }

  // Each \fN starts a new entry and finishes any entry still open without its ';'; properties
  // before the first \fN are ignored.
  void FontTableWord(std::string_view w, bool hasParam, int p) {
    if (w == "f") {
      FinishFont();
      fontPending_ = true;
      font_ = TFontEntry{};
      fontNum_ = p;
      fontName_.clear();
      fontAltName_.clear();
      hasFontAltName_ = false;
      return;
    }
    if (!fontPending_) return;
    if (w == "fcharset") font_.Charset = std::clamp(p, 0, 255);
    else if (w == "fprq") font_.Pitch = std::clamp(p, 0, 2);
    else if (w == "fnil" || w == "froman" || w == "fswiss" || w == "fmodern" || w == "fscript" ||
             w == "fdecor" || w == "ftech" || w == "fbidi")
      font_.Family = std::string(w.substr(1));
  }

  // A non-empty \*\fname replaces the main name; spaces are trimmed at both ends. Beyond kMaxFonts
  // the entry is dropped and its number stays unmapped, and a repeated font number maps to the
  // later entry.
  void FinishFont() {
    if (!fontPending_) return;
    fontPending_ = false;
    std::u16string name = hasFontAltName_ && !fontAltName_.empty() ? fontAltName_ : fontName_;
    while (!name.empty() && name.back() == u' ') name.pop_back();
    while (!name.empty() && name.front() == u' ') name.erase(name.begin());
    font_.Name = Utf16ToUtf8(name);
    if (out_.Fonts.size() >= kMaxFonts) return;
    fontIndex_[fontNum_] = static_cast<int>(out_.Fonts.size());
    out_.Fonts.push_back(font_);
    resolvedValid_ = false;
  }

  // An entry without components is the automatic colour.
  void PushColor() {
    TColorEntry e = color_;
    e.Auto = !colorHasComponent_;
    if (out_.Colors.size() < kMaxColors) out_.Colors.push_back(e);
    color_ = TColorEntry{};
    colorHasComponent_ = false;
  }

  // ---- characters ----

  int CurrentCodePage() {
    const TCharFormat& f = Resolved();
    const TFontEntry* font = out_.FontOf(f);
    return CharsetToCodePage(font ? font->Charset : 1, out_.CodePage);
  }

  // Raw CR, LF and NUL are formatting of the file, not text, and are dropped before the fallback
  // check, so they do not use up a fallback slot.
  void TextByte(uint8_t b) {
    if (b == '\r' || b == '\n' || b == 0) return;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    switch (st_.Dest) {
      case TDest::Text:
        if (b == '\t') Char(u'\t');
        else if (b >= 0x20) Char(DecodeByte(CurrentCodePage(), b));
        return;
      case TDest::FontTable:
        if (!fontPending_) return;
        if (b == ';') FinishFont();
        else if (b >= 0x20) fontName_ += DecodeByte(FontNameCodePage(), b);
        return;
      case TDest::FontAltName:
        if (b != ';' && b >= 0x20) fontAltName_ += DecodeByte(FontNameCodePage(), b);
        return;
      case TDest::ColorTable:
        // Each ';' closes one entry, so a leading bare ';' yields the automatic colour at index 0.
        if (b == ';') PushColor();
        return;
      case TDest::Skip: return;
    }
  }

  void EncodedByte(uint8_t b) {
    switch (st_.Dest) {
      case TDest::Text: Char(DecodeByte(CurrentCodePage(), b)); return;
      case TDest::FontTable:
        if (fontPending_) fontName_ += DecodeByte(FontNameCodePage(), b);
        return;
      case TDest::FontAltName: fontAltName_ += DecodeByte(FontNameCodePage(), b); return;
      default: return;
    }
  }

  // Uses the entry's \fcharset, which therefore applies only to name bytes that come after it.
  int FontNameCodePage() const { return CharsetToCodePage(font_.Charset, out_.CodePage); }

  // A character in the current destination (text, or a font name for \uN and symbols there).
  void Char(char16_t ch) {
    if (ch == 0) return;
    switch (st_.Dest) {
      case TDest::Text: AddChar(ch); return;
      case TDest::FontTable:
        if (fontPending_ && ch != u';') fontName_ += ch;
        return;
      case TDest::FontAltName: fontAltName_ += ch; return;
      default: return;
    }
  }

  // Cached until any state change; an unknown font number falls back to the \deff font, and to -1
  // when that is unknown too.
  const TCharFormat& Resolved() {
    if (!resolvedValid_) {
      resolved_ = st_.Fmt;
      auto it = fontIndex_.find(st_.FontNum == kDefaultFont ? deff_ : st_.FontNum);
      if (it == fontIndex_.end()) it = fontIndex_.find(deff_);
      resolved_.Font = it == fontIndex_.end() ? -1 : it->second;
      resolvedValid_ = true;
    }
    return resolved_;
  }

  void AddChar(char16_t ch) {
    // Characters with a structural meaning to text engines never enter a run: a paragraph
    // separator is a paragraph, a vertical tab a line break; other controls and the
    // noncharacters (which editors use as internal markers) are dropped.
    if (ch == u'\u2029') {
      Par();
      return;
    }
    if (ch == u'\v') ch = u'\u2028';
    if ((ch < 0x20 && ch != u'\t') || ch == 0xFFFC || ch == 0xFFFE || ch == 0xFFFF || (ch >= 0xFDD0 && ch <= 0xFDEF))
      return;
    // Past the character cap text is dropped quietly, while the run cap below ends the whole
    // parse.
    if (chars_ >= kMaxChars) return;
    ++chars_;
    const TCharFormat& f = Resolved();
    auto& runs = para_.Runs;
    // Adjacent characters with equal resolved formats share one run, so a format word that changes
    // nothing does not split a run.
    if (runs.empty() || !(runs.back().Format == f)) {
      if (++runCount_ > kMaxRuns) {
        done_ = true;
        return;
      }
      runs.push_back(TRun{{}, f});
    }
    runs.back().Text += ch;
  }

  // Alignment and mark format are taken when the paragraph ends, so a \qc after the text but
  // before \par still centres it.
  void Par() {
    para_.Align = st_.Align;
    para_.Justify = st_.Justify;
    para_.MarkFormat = Resolved();
    EndParagraph();
  }

  void EndParagraph() {
    if (out_.Paragraphs.size() >= kMaxParagraphs) {
      done_ = true;
      return;
    }
    out_.Paragraphs.push_back(std::move(para_));
    para_ = TParagraph{};
  }

  // Runs at most once. An open paragraph is emitted only if it holds text or nothing has been
  // emitted yet, so "{\rtf1 a\par}" yields exactly one paragraph.
  void FinishTrailingParagraph() {
    if (trailingDone_) return;
    trailingDone_ = true;
    if (!para_.Runs.empty() || out_.Paragraphs.empty()) Par();
  }

  bool Full() const { return chars_ >= kMaxChars || out_.Paragraphs.size() >= kMaxParagraphs; }

  // For a truncated file the group stack is unwound to the nearest text state, so the last
  // paragraph takes body-text alignment and format.
  TRichText Finish() {
    if (!trailingDone_) {
      if (st_.Dest == TDest::FontTable) FinishFont();
      // A truncated file: the state at the cut gives the last paragraph's format.
      while (!stack_.empty() && st_.Dest != TDest::Text) {
        st_ = stack_.back();
        stack_.pop_back();
        resolvedValid_ = false;
      }
      FinishTrailingParagraph();
    }
    if (out_.Paragraphs.empty()) out_.Paragraphs.emplace_back();
    return std::move(out_);
  }

  std::string_view in_;
  size_t pos_ = 0;
  bool done_ = false;
  std::vector<TState> stack_;
  size_t overflow_ = 0;
  TState st_;
  bool starPending_ = false;
  int skip_ = 0;

  TRichText out_;
  TParagraph para_;
  size_t chars_ = 0;
  size_t runCount_ = 0;
  bool trailingDone_ = false;

  // Without \deff, RTF font number 0 is the default font.
  int deff_ = 0;
  std::unordered_map<int, int> fontIndex_;
  TCharFormat resolved_;
  bool resolvedValid_ = false;

  bool fontPending_ = false;
  TFontEntry font_;
  int fontNum_ = 0;
  std::u16string fontName_, fontAltName_;
  bool hasFontAltName_ = false;

  TColorEntry color_;
  bool colorHasComponent_ = false;
};

}  // namespace

TRichText ReadRtf(std::string_view bytes) { return TRtfReader(bytes).Read(); }

}  // namespace zt::rtf
