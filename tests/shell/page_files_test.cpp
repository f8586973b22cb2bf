#include "shell/page_files.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace klangbro::shell {
namespace {

constexpr unsigned char HTML[] = {'<', 'p', '>'};
constexpr unsigned char SCRIPT[] = {'1', ';'};
constexpr std::array<EmbeddedFile, 2> FILES{{{"index.html", HTML}, {"app.js", SCRIPT}}};

TEST(PageFiles, ServesOnlyTheBuiltInFilesByExactName) {
  struct Case {
    std::string path;
    std::optional<std::string> served;
  };
  const Case cases[] = {
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/app.js", "app.js"},
      {"index.html", std::nullopt},
      {"/missing.js", std::nullopt},
      {"/../index.html", std::nullopt},
      {"/page/index.html", std::nullopt},
      {"//index.html", std::nullopt},
      {"/INDEX.HTML", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto file = find_page_file(FILES, c.path, "index.html");
    ASSERT_EQ(file.has_value(), c.served.has_value()) << c.path;
    if (file) {
      EXPECT_EQ(file->bytes.data(), c.served == "index.html" ? HTML : SCRIPT) << c.path;
    }
  }
}

TEST(PageFiles, ServesModulesAndPagesWithTypesTheEngineAccepts) {
  EXPECT_EQ(content_type_for("app.js"), "text/javascript");
  EXPECT_EQ(content_type_for("index.html"), "text/html");
  EXPECT_EQ(content_type_for("styles.css"), "text/css");
  EXPECT_EQ(content_type_for("icon-16.png"), "image/png");
  EXPECT_EQ(content_type_for("notes"), "application/octet-stream");
}

}  // namespace
}  // namespace klangbro::shell
