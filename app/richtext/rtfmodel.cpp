/*
 * Converts single bytes of a code page to UTF-16 and back through per-page high-half tables, maps
 * RTF font charsets to code pages, supplies the fixed RTF of new titles and footers, and flattens
 * the model to plain text. Decoding indexes a table directly, while encoding looks the character
 * up in a reverse map that is built on first use for each code page, kept under a mutex and never
 * freed. Code pages without a table fall back to the 1252 table in both directions, so decoding
 * and encoding agree.
 */
#include "app/richtext/rtfmodel.h"

#include <mutex>
#include <unordered_map>

namespace zt::rtf {

namespace {
#include "app/richtext/codepagetables.inc"

// Linear search; nullptr when the page has no table. A table holds the characters of bytes
// 0x80..0xFF, indexed by byte minus 0x80.
const char16_t* HighHalf(int codePage) {
  for (const auto& t : kCodePageTables)
    if (t.CodePage == codePage) return t.High;
  return nullptr;
}

const char16_t* HighHalfOr1252(int codePage) {
  const char16_t* h = HighHalf(codePage);
  return h ? h : kCp1252;
}

// Reverse tables, built once per code page on first use.
const std::unordered_map<char16_t, uint8_t>& Reverse(int codePage) {
  static std::mutex mutex;
  static std::unordered_map<int, std::unordered_map<char16_t, uint8_t>> all;
  // The lock covers both lookup and build; the returned reference stays valid after unlocking
  // because entries are never erased and unordered_map keeps element references across rehashing.
  std::lock_guard<std::mutex> lock(mutex);
  auto it = all.find(codePage);
  if (it != all.end()) return it->second;
  auto& map = all[codePage];
  const char16_t* high = HighHalfOr1252(codePage);
  // Later bytes do not override earlier ones, so the reverse of a repeated character is stable.
  for (int b = 0x80; b < 0x100; ++b) map.emplace(high[b - 0x80], static_cast<uint8_t>(b));
  return map;
}
}  // namespace

// Charset 1 (default), 2 and unknown values give the caller's page, e.g. CharsetToCodePage(1,
// 1251) returns 1251.
int CharsetToCodePage(int charset, int documentCodePage) {
  switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return documentCodePage;  // 1 DEFAULT, 2 SYMBOL and anything unknown
  }
}

// Not a full inverse of CharsetToCodePage: 932, 949, 1361, 936 and 950 have no case here, so
// charset 128 maps to 932 but 932 maps back to 1.
int CodePageToCharset(int codePage) {
  switch (codePage) {
    case 1252: return 0;
    case 10000: return 77;
    case 1253: return 161;
    case 1254: return 162;
    case 1258: return 163;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1251: return 204;
    case 874: return 222;
    case 1250: return 238;
    case 437: return 255;
    default: return 1;
  }
}

bool IsKnownCodePage(int codePage) { return HighHalf(codePage) != nullptr; }

// ASCII bytes pass through unchanged on every code page.
char16_t DecodeByte(int codePage, uint8_t byte) {
  if (byte < 0x80) return byte;
  return HighHalfOr1252(codePage)[byte - 0x80];
}

// A character that occurs more than once in a table encodes back to the lowest byte that decodes
// to it, because Reverse keeps the first entry.
bool EncodeChar(int codePage, char16_t ch, uint8_t& byte) {
  if (ch < 0x80) {
    byte = static_cast<uint8_t>(ch);
    return true;
  }
  const auto& map = Reverse(IsKnownCodePage(codePage) ? codePage : 1252);
  auto it = map.find(ch);
  if (it == map.end()) return false;
  byte = it->second;
  return true;
}

// Views of string literals, valid for the whole run of the program.
std::string_view DefaultMoTitleRtf() {
  return "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Tahoma;}"
         "{\\f1\\fswiss\\fprq2\\fcharset204 Tahoma;}}{\\colortbl ;\\red0\\green0\\blue128;}"
         "{\\*\\generator Msftedit 5.41.15.1515;}\\viewkind4\\uc1\\pard\\qc\\cf1\\lang1033\\f0\\fs32 "
         "Molecular Orbitals\\lang1049\\f1\\par}";
}

std::string_view DefaultSpectrumTitleRtf() {
  return "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Tahoma;}"
         "{\\f1\\fswiss\\fprq2\\fcharset204 Tahoma;}}{\\colortbl ;\\red0\\green0\\blue128;}"
         "{\\*\\generator Msftedit 5.41.15.1515;}\\viewkind4\\uc1\\pard\\qc\\cf1\\lang1033\\f0\\fs32 "
         "Spectrum\\lang1049\\f1\\par}";
}

std::string_view DefaultFootRtf() {
  return "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fswiss\\fcharset204{\\*\\fname Arial;}"
         "Arial CYR;}}{\\*\\generator Msftedit 5.41.15.1515;}\\viewkind4\\uc1\\pard\\f0\\fs20\\par}";
}

std::u16string TParagraph::PlainText() const {
  std::u16string s;
  for (const auto& r : Runs)
    for (char16_t c : r.Text) s += c == u'\u2028' ? u'\v' : c;
  return s;
}

// CR LF goes only between paragraphs, e.g. paragraphs "a" and "b" give "a\r\nb"; a single empty
// paragraph gives an empty string.
std::u16string TRichText::PlainText() const {
  std::u16string s;
  for (size_t i = 0; i < Paragraphs.size(); ++i) {
    if (i) s += u"\r\n";
    s += Paragraphs[i].PlainText();
  }
  return s;
}

}  // namespace zt::rtf
