// Lutris' database through SQLite and its game configurations through yaml-cpp. The database is opened
// read-only as immutable: SQLite then takes no lock at all, so Lutris is never kept from writing it.
#include <sqlite3.h>
#include <yaml-cpp/yaml.h>

#include <memory>
#include <system_error>

#include "platform/lutris.h"

namespace klangbro::platform {
namespace {

using std::filesystem::path;

struct DatabaseCloser {
  void operator()(sqlite3* database) const { ::sqlite3_close(database); }
};
struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { ::sqlite3_finalize(statement); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

bool is_unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

// A file: URI for the path, every byte that could end or change the path ('?', '#', '%') escaped.
std::string immutable_uri(const path& file) {
  constexpr char HEX[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : file.native()) {
    if (is_unreserved(c)) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(HEX[c >> 4]);
      uri.push_back(HEX[c & 0xF]);
    }
  }
  return uri + "?mode=ro&immutable=1";
}

Database open_read_only(const path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return nullptr;
  sqlite3* opened = nullptr;
  const int status =
      ::sqlite3_open_v2(immutable_uri(file).c_str(), &opened, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  Database database(opened);  // closed also when the open failed, as SQLite asks
  if (status != SQLITE_OK) return nullptr;
  return database;
}

std::optional<std::string> column_text(sqlite3_stmt* row, int column) {
  const unsigned char* text = ::sqlite3_column_text(row, column);
  if (text == nullptr) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(::sqlite3_column_bytes(row, column)));
}

// A configuration's name is a plain file name: it never leads out of the games folder.
bool is_plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::optional<std::string> configured_prefix(const path& file) {
  try {
    const YAML::Node config = YAML::LoadFile(file.string());
    const YAML::Node prefix = config["game"]["prefix"];
    if (prefix.IsScalar()) return prefix.as<std::string>();
  } catch (const std::exception&) {
    // Lutris' file, damaged or of another form: it names no prefix.
  }
  return std::nullopt;
}

std::optional<std::string> prefix_of(const std::optional<std::string>& config_name, const std::vector<path>& folders) {
  if (!config_name || !is_plain_name(*config_name)) return std::nullopt;
  for (const auto& folder : folders) {
    const path file = folder / "games" / (*config_name + ".yml");
    std::error_code error;
    if (std::filesystem::is_regular_file(file, error)) return configured_prefix(file);
  }
  return std::nullopt;
}

}  // namespace

std::vector<LutrisGame> lutris_wine_games(const path& database_file, const std::vector<path>& config_folders) {
  const Database database = open_read_only(database_file);
  if (!database) return {};
  constexpr const char* QUERY =
      "SELECT name, slug, configpath, directory FROM games WHERE installed = 1 AND runner = 'wine'";
  sqlite3_stmt* prepared = nullptr;
  if (::sqlite3_prepare_v2(database.get(), QUERY, -1, &prepared, nullptr) != SQLITE_OK) return {};
  const Statement statement(prepared);
  std::vector<LutrisGame> games;
  while (::sqlite3_step(statement.get()) == SQLITE_ROW) {
    LutrisGame game;
    game.name = column_text(statement.get(), 0).value_or("");
    game.slug = column_text(statement.get(), 1).value_or("");
    game.prefix = prefix_of(column_text(statement.get(), 2), config_folders);
    game.directory = column_text(statement.get(), 3);
    games.push_back(std::move(game));
  }
  return games;
}

}  // namespace klangbro::platform
