// Windows-1252 <-> UTF-8. The program's data files are Windows-1252; inside the program
// every text is UTF-8.
#pragma once

#include <string>

namespace vesk {

std::string Cp1252ToUtf8(const std::string& in);
// Characters without a Windows-1252 form become '?'; UNMAPPED, when given, counts them.
std::string Utf8ToCp1252(const std::string& in, size_t* unmapped = nullptr);

}  // namespace vesk
