#pragma once
// UTF-8 text to and from the UTF-16 text of Win32 and WebView2 calls.
#include <string>
#include <string_view>

namespace klangbro::shell::windows {

// Invalid UTF-8 becomes U+FFFD.
std::wstring to_wide(std::string_view utf8);
// Lone surrogates become U+FFFD.
std::string to_utf8(std::wstring_view wide);

// Takes a string the WebView2 runtime allocated (CoTaskMemAlloc), frees it and returns it as UTF-8.
std::string take_co_string(wchar_t* text);

}  // namespace klangbro::shell::windows
