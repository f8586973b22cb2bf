#pragma once
// What the window says, in the user's language, when it cannot show the page: a missing piece of the web
// view (the runtime), or a web view that stopped under it.
#include <string>
#include <string_view>

namespace klangbro::shell {

enum class UiLanguage { English, Swedish };

struct NativeMessage {
  std::string title;
  std::string body;
};

// Where Microsoft offers the WebView2 runtime.
inline constexpr std::string_view WEBVIEW2_RUNTIME_ADDRESS = "https://developer.microsoft.com/microsoft-edge/webview2/";

// Microsoft's WebView2 runtime is not installed.
NativeMessage missing_runtime_message(UiLanguage language);
// The web view's browser process ended; the page is opened again.
NativeMessage browser_stopped_message(UiLanguage language);

}  // namespace klangbro::shell
