#pragma once
// The named arguments of a window command, decoded by key. A refusal is plain text naming the argument
// and the command; an optional argument that is missing or null counts as absent.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace klangbro {

class CommandArguments {
 public:
  // The arguments must be one JSON object.
  static std::expected<CommandArguments, std::string> parse(std::string_view command, std::string_view json_text);

  std::expected<std::string, std::string> required_text(std::string_view key) const;
  std::expected<std::optional<std::string>, std::string> optional_text(std::string_view key) const;
  std::expected<std::optional<std::uint64_t>, std::string> optional_unsigned(std::string_view key) const;
  std::expected<std::optional<bool>, std::string> optional_bool(std::string_view key) const;
  // A list of unsigned 32-bit numbers (stream ids).
  std::expected<std::optional<std::vector<std::uint32_t>>, std::string> optional_u32_list(std::string_view key) const;

 private:
  CommandArguments(std::string command, nlohmann::json object)
      : command_(std::move(command)), object_(std::move(object)) {}
  // The value under key, or nothing when it is missing or null.
  const nlohmann::json* present(std::string_view key) const;
  std::string wrong_type(std::string_view key, std::string_view expected) const;

  std::string command_;
  nlohmann::json object_;
};

}  // namespace klangbro
