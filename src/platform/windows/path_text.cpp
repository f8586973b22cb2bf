// Paths are UTF-16 on Windows; as text they are UTF-8.
#include "platform/files.h"
#include "platform/utf8.h"

namespace klangbro::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

std::string path_text(const path& p) {
  const std::wstring& native = p.native();
  return utf8_from_utf16(std::u16string_view(reinterpret_cast<const char16_t*>(native.data()), native.size()));
}

path path_from_text(std::string_view utf8) {
  const std::u16string wide = utf16_from_utf8(utf8);
  return path(std::wstring(wide.begin(), wide.end()));
}

}  // namespace klangbro::platform
