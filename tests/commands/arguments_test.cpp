/*
 * Checks how the JSON arguments of a command are decoded, and that a bad call is turned away
 * before it has any effect. Most tests send a command name and raw JSON text through the fixture's
 * dispatcher and look at the outcome: a refusal for bad arguments, no outcome for a name it does
 * not know. The last test calls the parser directly to tell an absent optional argument from a
 * given one.
 */
#include <gtest/gtest.h>

#include "commands/arguments.h"
#include "commands_fixture.h"

namespace klangbro::test {
namespace {

// Appended piece by piece: GCC 12 at -O3 misreads the bounds of a string made as "literal" + string.
std::string in_backticks(std::string_view name) {
  std::string quoted(1, '`');
  quoted.append(name).push_back('`');
  return quoted;
}

using RefusedArguments = CommandsFixture;

TEST_F(RefusedArguments, MissingOrMistypedArgumentsAreRefusedAsPlainTextNamingArgumentAndCommand) {
  struct Case {
    std::string_view command;
    std::string_view args;
    std::string_view argument;
  };
  // Optional arguments are checked for type as well: "force" is refused although the archive
  // beside it is valid. In the last row 4294967296 is 2^32, one past the largest unsigned 32-bit
  // id.
  const Case cases[] = {
      {"journal", R"({"limit":"5"})", "limit"},
      {"journal", R"({"limit":-1})", "limit"},
      {"journal", R"({"limit":2.5})", "limit"},
      {"restore", R"({})", "archive"},
      {"restore", R"({"archive":null})", "archive"},
      {"restore", R"({"archive":5})", "archive"},
      {"restore", R"({"archive":"resident","force":"yes"})", "force"},
      {"reveal", R"({"path":["/tmp"]})", "path"},
      {"reveal", R"({"other":"/tmp"})", "path"},
      {"set_language", R"({"language":true})", "language"},
      {"put_back", R"({})", "archive"},
      {"put_back", R"({"archive":"resident","streamIds":77})", "streamIds"},
      {"put_back", R"({"archive":"resident","streamIds":[-1]})", "streamIds"},
      {"put_back", R"({"archive":"resident","streamIds":[4294967296]})", "streamIds"},
  };
  for (const Case& c : cases) {
    // call() also drains the queues, so work wrongly started by a refused command would have run
    // before the checks below the loop.
    const auto outcome = call(c.command, c.args);
    ASSERT_TRUE(outcome) << c.command;
    EXPECT_EQ(outcome->kind, CommandOutcome::Kind::Refusal) << c.command << " " << c.args;
    EXPECT_NE(outcome->text.find(in_backticks(c.argument)), std::string::npos) << outcome->text;
    EXPECT_NE(outcome->text.find(in_backticks(c.command)), std::string::npos) << outcome->text;
  }
  EXPECT_TRUE(revealed.empty());
  EXPECT_EQ(state.app->settings_copy(), Settings{});
}

TEST_F(RefusedArguments, ArgumentsThatAreNotAnObjectAreRefused) {
  // The string and null are valid JSON but not objects. Null is accepted as the value of an
  // optional argument, yet not in place of the whole set.
  for (std::string_view args : {"[]", "\"x\"", "not json", "null"}) {
    const auto outcome = call("status", args);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, CommandOutcome::Kind::Refusal) << args;
  }
}

TEST_F(RefusedArguments, RefusedDeferredCommandStartsNoWork) {
  std::optional<CommandOutcome> outcome;
  // Dispatches directly because call() would empty the pool and hide queued work. The refusal
  // arrives during dispatch, without a drain.
  dispatcher.dispatch(state, "restore", R"({"archive":7})", [&](CommandOutcome o) { outcome = o; });
  EXPECT_TRUE(pool.empty());
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, CommandOutcome::Kind::Refusal);
}

TEST_F(RefusedArguments, UnknownCommandIsLeftToTheShellWithoutAnAnswer) {
  // An empty result means that dispatch returned false; call() itself checks that the callback was
  // not used. "Status" shows that names are matched with regard to case.
  EXPECT_FALSE(call("format_disk"));
  EXPECT_FALSE(call("Status"));
  EXPECT_FALSE(call(""));
}

TEST(CommandArgumentsDecoding, OptionalArgumentMissingOrNullIsAbsent) {
  const auto args = CommandArguments::parse("journal", R"({"limit":null,"language":null})");
  ASSERT_TRUE(args);
  // value() unwraps the decoding result, and the optional inside it tells whether the argument was
  // there.
  EXPECT_EQ(args->optional_unsigned("limit").value(), std::nullopt);
  EXPECT_EQ(args->optional_text("language").value(), std::nullopt);
  EXPECT_EQ(args->optional_text("absent").value(), std::nullopt);
  const auto given = CommandArguments::parse("journal", R"({"limit":0,"language":"sv"})");
  // Zero is a given value and must not be taken for an absent one.
  EXPECT_EQ(given->optional_unsigned("limit").value(), std::optional<std::uint64_t>{0});
  EXPECT_EQ(given->optional_text("language").value(), std::optional<std::string>{"sv"});
}

}  // namespace
}  // namespace klangbro::test
