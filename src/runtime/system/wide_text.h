// UTF-8 and the UTF-16 of the Windows system calls. The program's texts and
// paths are UTF-8; only the Windows files of the run-time layer use these,
// at the call that needs a wide string.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// Invalid UTF-8 becomes U+FFFD, never a cut-off string.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace rt
