// Matching lists of stream ids held in shared stores against given ids, against comparing each list whole.
#include "core/awc/stream_id_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace klangbro {
namespace {

using Ids = std::vector<std::uint32_t>;

TEST(StreamIdMatcher, MatchesExactlyTheListsThatEqualTheIds) {
  // Stores of few distinct ids, so that the ids occur often, overlapping themselves, and nearly occur often.
  std::mt19937 random(9);
  for (int trial = 0; trial < 300; ++trial) {
    const std::uint32_t alphabet = 1 + random() % 3;
    const auto store = std::make_shared<Ids>(1 + random() % 200);
    for (auto& id : *store) id = random() % alphabet;
    std::vector<StreamIdList> lists;
    for (int l = 0; l < 40; ++l) {
      const std::size_t first = random() % store->size();
      lists.emplace_back(store, first, random() % (store->size() - first + 1));
    }
    lists.emplace_back(Ids{0, 1});  // a store of its own
    lists.emplace_back(Ids{});
    Ids ids = trial % 2 == 0 ? Ids(lists[0].begin(), lists[0].end()) : Ids(random() % 6);
    if (trial % 2 != 0) {
      for (auto& id : ids) id = random() % alphabet;
    }
    StreamIdMatcher matcher(ids);
    for (const StreamIdList& list : lists) {
      EXPECT_EQ(matcher.matches(list), list == ids) << "trial " << trial << ", list of " << list.size();
    }
  }
}

}  // namespace
}  // namespace klangbro
