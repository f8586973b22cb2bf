#include "shell/startup_texts.h"

#include <gtest/gtest.h>

namespace klangbro::shell {
namespace {

TEST(StartupTexts, EachMessageExistsInBothLanguagesAndNamesWhatIsMissing) {
  struct Case {
    NativeMessage (*message)(UiLanguage);
    std::string_view names;
  };
  const Case cases[] = {
      {missing_runtime_message, "WebView2 Runtime"},
      {browser_stopped_message, ""},
  };
  for (const Case& c : cases) {
    const NativeMessage english = c.message(UiLanguage::English);
    const NativeMessage swedish = c.message(UiLanguage::Swedish);
    EXPECT_NE(english.body, swedish.body);
    EXPECT_EQ(english.title, "Klangbro for your computer");
    EXPECT_EQ(swedish.title, "Klangbro för datorn");
    EXPECT_NE(english.body.find(c.names), std::string::npos) << english.body;
    EXPECT_NE(swedish.body.find(c.names), std::string::npos) << swedish.body;
  }
}

TEST(StartupTexts, TheMissingRuntimeMessageSaysWhereMicrosoftOffersIt) {
  for (UiLanguage language : {UiLanguage::English, UiLanguage::Swedish}) {
    EXPECT_NE(missing_runtime_message(language).body.find(WEBVIEW2_RUNTIME_ADDRESS), std::string::npos);
  }
}

}  // namespace
}  // namespace klangbro::shell
