// Rich text as the documents store it (RTF) and a neutral model of it.
//
// The RTF bytes kept in a document are the source of truth; the model is what the reader makes
// of them and what the writer turns back into RTF after an edit.  It covers what a text on the
// charts can carry: paragraphs with an alignment, runs of characters with a font (name, charset,
// pitch), a size, bold, italic, underline, strike-out, superscript/subscript or a raised/lowered
// baseline, a text colour and a highlight colour.  Everything else in a file is read past.
//
// This part uses no Qt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "present/options.h"

namespace zt::rtf {

enum class TVertical : uint8_t { Normal, Super, Sub };

// Character attributes of a run.  Colours are indices into the colour table, 0 for the automatic
// colour; Font is an index into the font table, -1 for none.
struct TCharFormat {
  int Font = -1;
  int HalfPoints = 24;  // RTF's default size is 12 pt
  bool Bold = false, Italic = false, Underline = false, Strike = false;
  TVertical Vertical = TVertical::Normal;
  int Offset = 0;  // baseline shift in half points (\up positive, \dn negative)
  int Color = 0;
  int Highlight = 0;

  bool operator==(const TCharFormat&) const = default;
};

struct TRun {
  std::u16string Text;  // U+2028 for a line break (\line), U+0009 for a tab
  TCharFormat Format;
  bool operator==(const TRun&) const = default;
};

struct TParagraph {
  TAlignment Align = taLeftJustify;
  bool Justify = false;  // \qj: shown left-aligned in our alignment set, kept apart for writing
  std::vector<TRun> Runs;
  TCharFormat MarkFormat;  // the format of the paragraph mark (gives an empty paragraph its height)

  std::u16string PlainText() const;
};

struct TFontEntry {
  std::string Name;  // UTF-8
  int Charset = 1;   // DEFAULT_CHARSET: the document's code page
  int Pitch = 0;     // 0 default, 1 fixed, 2 variable (\fprq)
  std::string Family = "nil";  // nil, roman, swiss, modern, script, decor, tech, bidi
  bool operator==(const TFontEntry&) const = default;
};

struct TColorEntry {
  bool Auto = true;
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TColorEntry&) const = default;
  // 00BBGGRR; the automatic colour reads as black.
  TColor ToColor() const { return RGBToColor(R, G, B); }
};

struct TRichText {
  int CodePage = 1252;  // \ansicpg
  std::vector<TFontEntry> Fonts;
  std::vector<TColorEntry> Colors;  // index 0 is conventionally the automatic colour
  std::vector<TParagraph> Paragraphs;  // never empty after reading

  // Paragraphs joined by CR LF, line breaks as U+000B (the plain text a rich edit reports).
  std::u16string PlainText() const;
  const TFontEntry* FontOf(const TCharFormat& f) const {
    return f.Font >= 0 && f.Font < static_cast<int>(Fonts.size()) ? &Fonts[f.Font] : nullptr;
  }
  const TColorEntry* ColorAt(int index) const {
    return index > 0 && index < static_cast<int>(Colors.size()) ? &Colors[index] : nullptr;
  }
};

// Best-effort reading: never throws, never recurses on the input's nesting, and keeps its memory
// proportional to the input.  Text that cannot be made sense of is dropped; an input with no RTF
// at all gives one empty paragraph.
TRichText ReadRtf(std::string_view bytes);

// The common rich-edit form: font and colour tables, \uN? for characters that the run's font code
// page cannot hold, \'hh for the others above ASCII, every paragraph closed by \par.
std::string WriteRtf(const TRichText& text);

// The rich texts of a new document's titles and footers, byte for byte (275, 265 and 171 bytes):
// "Molecular Orbitals" and "Spectrum" centred in navy 16-pt Tahoma, and one empty paragraph in
// 10-pt Arial.
std::string_view DefaultMoTitleRtf();
std::string_view DefaultSpectrumTitleRtf();
std::string_view DefaultFootRtf();

// ---- code pages ----

// The code page of a font character set (0 -> 1252, 204 -> 1251, 161 -> 1253, ...); 1 (default)
// and unknown sets give `documentCodePage`.
int CharsetToCodePage(int charset, int documentCodePage);
// The character set that names a code page (1251 -> 204); 1 for code pages without one.
int CodePageToCharset(int codePage);
// One byte of a single-byte code page as UTF-16.  Code pages without a table of ours read as
// Windows-1252.
char16_t DecodeByte(int codePage, uint8_t byte);
// The byte of the character in the code page; false when the page cannot hold it (ASCII always).
bool EncodeChar(int codePage, char16_t ch, uint8_t& byte);
// Whether we have a table for the code page (1252 always).
bool IsKnownCodePage(int codePage);

}  // namespace zt::rtf
