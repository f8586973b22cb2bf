#include "shell/startup_texts.h"

namespace klangbro::shell {

namespace {

constexpr std::string_view TITLE_EN = "Klangbro for your computer";
constexpr std::string_view TITLE_SV = "Klangbro för datorn";

NativeMessage in(UiLanguage language, std::string_view english, std::string_view swedish) {
  if (language == UiLanguage::Swedish) return {std::string(TITLE_SV), std::string(swedish)};
  return {std::string(TITLE_EN), std::string(english)};
}

}  // namespace

NativeMessage missing_runtime_message(UiLanguage language) {
  const std::string address(WEBVIEW2_RUNTIME_ADDRESS);
  return in(language,
            "The program shows its window with the Microsoft Edge WebView2 Runtime, which is not installed on this "
            "computer.\n\nMicrosoft offers it free of charge at " +
                address + "\nInstall it, then start the program again.",
            "Programmet visar sitt fönster med Microsoft Edge WebView2 Runtime, som inte är installerad på den här "
            "datorn.\n\nMicrosoft erbjuder den gratis på " +
                address + "\nInstallera den och starta sedan programmet igen.");
}

NativeMessage browser_stopped_message(UiLanguage language) {
  return in(language, "The window's web view stopped unexpectedly. The page is opened again.",
            "Fönstrets webbvy stannade oväntat. Sidan öppnas igen.");
}

}  // namespace klangbro::shell
