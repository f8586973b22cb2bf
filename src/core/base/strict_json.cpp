/*
 * Takes the text through two passes: the first builds nothing and stops at a syntax error or a
 * repeated key, the second builds the value. The guard has to run on the raw events, because a
 * finished object no longer shows that a key came twice.
 */
#include "core/base/strict_json.h"

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace klangbro {
namespace {

using Json = nlohmann::json;

// A first pass over the parser's events that stops at a key seen twice in one object.
class DuplicateKeyGuard : public nlohmann::json_sax<Json> {
 public:
  explicit DuplicateKeyGuard(DuplicateKeys rule) : rule_(rule) {}

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    ++depth_;
    open_.emplace_back();
    return true;
  }
  bool key(string_t& name) override {
    // Arrays count towards the depth as well: in [{"a":1,"a":2}] the object sits at depth 2, so
    // RefusedAtTopLevel lets its keys pass, while in {"a":1,"a":2} the second a is refused.
    if (rule_ == DuplicateKeys::RefusedAtTopLevel && depth_ != 1) return true;
    // insert reports false for a name already in the set, and a false from a handler ends
    // sax_parse.
    return open_.back().insert(name).second;
  }
  bool end_object() override {
    --depth_;
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return ++depth_, true; }
  bool end_array() override { return --depth_, true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  DuplicateKeys rule_;
  int depth_ = 0;
  // One set per object now open, innermost last, so equal keys in nested or neighbouring objects
  // do not clash.
  std::vector<std::set<std::string>> open_;
};

}  // namespace

std::optional<Json> parse_strict_json(std::string_view text, DuplicateKeys rule) {
  DuplicateKeyGuard guard(rule);
  // The last two arguments refuse text after the value and refuse comments.
  if (!Json::sax_parse(text, &guard, nlohmann::detail::input_format_t::json, true, false)) return std::nullopt;
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace klangbro
