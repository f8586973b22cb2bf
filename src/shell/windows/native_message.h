#pragma once
// Native message boxes in the user's language.
#include <windows.h>

#include "shell/startup_texts.h"

namespace klangbro::shell::windows {

// Swedish when the user's interface language is Swedish, English otherwise.
UiLanguage user_language();

// A message box without an owner; returns when the user has closed it.
void show_native_message(const NativeMessage& message, UINT icon);

}  // namespace klangbro::shell::windows
