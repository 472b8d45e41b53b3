// The conversions of the Windows platform unit between the program's UTF-8 and the system's
// UTF-16, declared for that unit and its own tests; nothing else includes this.
#ifndef CAVALITH_BASE_PLATFORM_WINDOWS_H_
#define CAVALITH_BASE_PLATFORM_WINDOWS_H_

#include <string>
#include <string_view>

namespace cavalith {

// The UTF-16 form of a name or text: from UTF-8 when it is valid UTF-8, else from the ANSI code
// page. With long_path, a name too long for the system's plain functions becomes an absolute
// name with the "\\?\" prefix, which they take at any length.
std::wstring WideFromName(const std::string& name, bool long_path);
std::string Utf8FromWide(const std::wstring& text);
// The UTF-16 form of a text for the console, which may mix UTF-8 names with the 8-bit texts of
// an old file: each run of valid UTF-8 from UTF-8, each run of other bytes from the ANSI code
// page.
std::wstring WideFromText(std::string_view text);

}  // namespace cavalith

#endif  // CAVALITH_BASE_PLATFORM_WINDOWS_H_
