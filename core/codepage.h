// Windows-1252, the single-byte code page in which stored texts are kept.
// In memory every text is UTF-8; on disk every byte value 0..255 must read, so the five
// bytes that Windows-1252 leaves undefined (81, 8D, 8F, 90, 9D) map to U+0081..U+009D.
#pragma once

#include <string>
#include <string_view>

namespace zt {

// UTF-8 -> Windows-1252.  Characters without a code in the page become "?".
std::string Utf8ToCp1252(std::string_view utf8);
// Windows-1252 -> UTF-8.  Total: every byte has a character.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 <-> UTF-16 (wide strings).  Invalid UTF-8 sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace zt
