/*
 * Chooses between Swedish and English and shows a ready text in a topmost system box.
 */
#include "shell/windows/native_message.h"

#include "shell/windows/wide_text.h"

namespace klangbro::shell::windows {

UiLanguage user_language() {
  // Compares the primary language only, so Finland's Swedish counts too.
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_SWEDISH ? UiLanguage::Swedish : UiLanguage::English;
}

void show_native_message(const NativeMessage& message, UINT icon) {
  MessageBoxW(nullptr, to_wide(message.body).c_str(), to_wide(message.title).c_str(), MB_OK | MB_TOPMOST | icon);
}

}  // namespace klangbro::shell::windows
