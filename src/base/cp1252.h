// Windows-1252 <-> UTF-8. The program's data files are Windows-1252; inside the program
// every text is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace vesk {

std::string Cp1252ToUtf8(const std::string& in);
// Characters without a Windows-1252 form become '?'; UNMAPPED, when given, counts them.
std::string Utf8ToCp1252(const std::string& in, size_t* unmapped = nullptr);

// UTF-16 text (without its byte order mark) as UTF-8; a lone surrogate becomes U+FFFD and a
// last odd byte is dropped. And back: UTF-8 as UTF-16 (no byte order mark).
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian);
std::string Utf8ToUtf16(std::string_view utf8, bool bigEndian);

}  // namespace vesk
