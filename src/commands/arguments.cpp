/*
 * Parses a command's arguments once into a JSON object, then reads single values from it with
 * strict type checks and no conversion. Each reader looks its key up through present, which folds
 * missing and null together, and builds its refusal with the command name kept from parsing.
 * Errors travel as the unexpected side of the result, so a caller tests that side before looking
 * at the value.
 */
#include "commands/arguments.h"

#include <nlohmann/json.hpp>

namespace klangbro {

namespace {

// Appended piece by piece: GCC 12 at -O3 misreads the bounds of a string made as "literal" + string.
std::string in_backticks(std::string_view name) {
  std::string quoted(1, '`');
  quoted.append(name).push_back('`');
  return quoted;
}

}  // namespace

std::expected<CommandArguments, std::string> CommandArguments::parse(std::string_view command,
                                                                     std::string_view json_text) {
  // With exceptions switched off, malformed text yields a discarded value, which the next check
  // refuses together with arrays, strings and other non-objects.
  nlohmann::json object = nlohmann::json::parse(json_text, nullptr, false);
  if (object.is_discarded() || !object.is_object()) {
    return std::unexpected("the arguments of command " + in_backticks(command) + " must be a JSON object");
  }
  return CommandArguments(std::string(command), std::move(object));
}

// The pointer leads into object_, so it is valid only while this object lives and is not assigned
// to or moved from.
const nlohmann::json* CommandArguments::present(std::string_view key) const {
  const auto found = object_.find(key);
  if (found == object_.end() || found->is_null()) return nullptr;
  return &*found;
}

// Call this only for a key that present finds, because the value is dereferenced unchecked to name
// its type. A number under "path" ends the message with "expected a string, found number".
std::string CommandArguments::wrong_type(std::string_view key, std::string_view expected) const {
  return "invalid type for argument " + in_backticks(key) + " of command " + in_backticks(command_) + ": expected " +
         std::string(expected) + ", found " + present(key)->type_name();
}

std::expected<std::string, std::string> CommandArguments::required_text(std::string_view key) const {
  const nlohmann::json* value = present(key);
  if (value == nullptr) {
    return std::unexpected("missing required argument " + in_backticks(key) + " for command " + in_backticks(command_));
  }
  if (!value->is_string()) return std::unexpected(wrong_type(key, "a string"));
  return value->get<std::string>();
}

// There are two layers: an unexpected result means a wrong type, while an expected but empty
// optional means the argument is absent.
std::expected<std::optional<std::string>, std::string> CommandArguments::optional_text(std::string_view key) const {
  const nlohmann::json* value = present(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) return std::unexpected(wrong_type(key, "a string or null"));
  return value->get<std::string>();
}

std::expected<std::optional<std::uint64_t>, std::string> CommandArguments::optional_unsigned(
    std::string_view key) const {
  const nlohmann::json* value = present(key);
  if (value == nullptr) return std::nullopt;
  // The JSON parser stores non-negative whole numbers as unsigned, so 5 passes while -5 and 5.0
  // are refused.
  if (!value->is_number_unsigned()) return std::unexpected(wrong_type(key, "an unsigned integer or null"));
  return value->get<std::uint64_t>();
}

std::expected<std::optional<bool>, std::string> CommandArguments::optional_bool(std::string_view key) const {
  const nlohmann::json* value = present(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) return std::unexpected(wrong_type(key, "a boolean or null"));
  return value->get<bool>();
}

std::expected<std::optional<std::vector<std::uint32_t>>, std::string> CommandArguments::optional_u32_list(
    std::string_view key) const {
  const nlohmann::json* value = present(key);
  if (value == nullptr) return std::nullopt;
  const auto wrong = [&] { return std::unexpected(wrong_type(key, "a list of unsigned 32-bit integers or null")); };
  if (!value->is_array()) return wrong();
  std::vector<std::uint32_t> numbers;
  for (const auto& item : *value) {
    // The type test must come first, because get throws on a value that is not a number.
    // 4294967295 is accepted; 4294967296 refuses the whole list instead of being cut to 0.
    if (!item.is_number_unsigned() || item.get<std::uint64_t>() > UINT32_MAX) return wrong();
    numbers.push_back(item.get<std::uint32_t>());
  }
  // An empty array gives an empty list, which callers can tell from an absent argument.
  return numbers;
}

}  // namespace klangbro
