/*
 * Checks at which point the bridge refuses a request body: from the head alone, partway through a
 * chunked stream, or only once the whole body is read. Raw connections let a test send a head and
 * body that disagree, or no body at all. Tests aimed at an archive compare its bytes before and
 * after, and the memory tests compare readings taken around the requests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/bridge_fixture.h"
#include "bridge/server.h"
#include "support/process_memory.h"

namespace klangbro {
namespace {

using test::BridgeFixture;
using test::HttpConnection;
using test::HttpRequest;
using test::request;

constexpr const char* TOO_LARGE = "Failed to buffer the request body: length limit exceeded";

// A head that announces a body, sent without the body: any reply must come from the head alone.
test::HttpResponse reply_to_head(BridgeFixture& fixture, HttpRequest head, std::uint64_t announced) {
  // With the client's automatic header off, the announced length is the only one sent. The head is
  // a by-value copy, so callers can reuse their request.
  head.add_content_length = false;
  head.header("Content-Length", std::to_string(announced));
  HttpConnection connection(fixture.port());
  connection.write_raw(test::raw_head(head));
  return connection.read_response();
}

TEST(BodyLimit, RefusesAnAnnouncedOversizedBodyBeforeReadingIt) {
  BridgeFixture fixture;
  const std::string token = fixture.pair();
  const std::string before = fixture.read(fixture.resident());
  auto put = request("PUT", "/containers/resident/0").header("Authorization", "Bearer " + token);
  put.header("Origin", "http://localhost:5173");
  // One byte over is the smallest length that must be refused.
  const auto reply = reply_to_head(fixture, put, BRIDGE_BODY_LIMIT + 1);
  EXPECT_EQ(reply.status, 413u);
  EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");
  EXPECT_EQ(reply.body, TOO_LARGE);
  // Without this header a browser would hide the 413 from the page that sent the request.
  EXPECT_EQ(reply.header("access-control-allow-origin"), "http://localhost:5173");
  auto pair = request("POST", "/pair").header("Content-Type", "application/json");
  EXPECT_EQ(reply_to_head(fixture, pair, BRIDGE_BODY_LIMIT + 1).body, TOO_LARGE);
  EXPECT_EQ(fixture.read(fixture.resident()), before);
}

TEST(BodyLimit, StopsAChunkedBodyAtTheLimitAndLeavesTheArchiveUntouched) {
  BridgeFixture fixture;
  const std::string token = fixture.pair();
  const std::string before = fixture.read(fixture.resident());
  auto put = request("PUT", "/containers/resident/0").header("Authorization", "Bearer " + token);
  put.header("Transfer-Encoding", "chunked");
  // A chunked head states no size, so the limit can only be found by counting bytes as they
  // arrive.
  put.add_content_length = false;
  HttpConnection connection(fixture.port());
  connection.write_raw(test::raw_head(put));
  connection.write_chunked_body(BRIDGE_BODY_LIMIT + 1024 * 1024);
  const auto reply = connection.read_response();
  EXPECT_EQ(reply.status, 413u);
  EXPECT_EQ(reply.body, TOO_LARGE);
  EXPECT_EQ(fixture.read(fixture.resident()), before);
  // A refused upload must not leave this companion file beside the archive either.
  EXPECT_FALSE(std::filesystem::exists(fixture.resident().string() + ".klangbro-original"));
}

TEST(BodyLimit, JudgesOriginAndPairingBeforeWaitingForAnyBody) {
  BridgeFixture fixture;
  // This length passes the size check, so the replies below must come from other checks. The body
  // never follows, which means a bridge that waited for it would not answer.
  const std::uint64_t nearly_the_limit = BRIDGE_BODY_LIMIT - 1;
  auto foreign = request("PUT", "/containers/resident/0").header("Origin", "https://evil.example");
  EXPECT_EQ(reply_to_head(fixture, foreign, nearly_the_limit).status, 403u);
  // An accepted origin without a token gets 401 instead of 403, and still carries the header that
  // lets the page read it.
  auto unpaired = request("PUT", "/containers/resident/0").header("Origin", "https://klangbro.se");
  const auto refused = reply_to_head(fixture, unpaired, nearly_the_limit);
  EXPECT_EQ(refused.status, 401u);
  EXPECT_EQ(refused.header("access-control-allow-origin"), "https://klangbro.se");
  auto not_json = request("POST", "/pair").header("Content-Type", "text/plain");
  EXPECT_EQ(reply_to_head(fixture, not_json, nearly_the_limit).status, 415u);
  const std::string token = fixture.pair();
  // The token is valid here, so the index "x" is what remains to be refused.
  auto bad_index = request("PUT", "/containers/resident/x").header("Authorization", "Bearer " + token);
  EXPECT_EQ(reply_to_head(fixture, bad_index, nearly_the_limit).status, 400u);
}

// Together with the refusals at one byte more, this fixes the limit as inclusive.
TEST(BodyLimit, AcceptsABodyOfExactlyTheLimit) {
  BridgeFixture fixture;
  const std::string token = fixture.pair();
  // Not a container, so the write itself refuses it: what matters is that the whole body was read.
  const auto reply =
      fixture.send_with_token(request("PUT", "/containers/resident/0", std::string(BRIDGE_BODY_LIMIT, '\0')), token);
  EXPECT_EQ(reply.status, 400u);
  EXPECT_EQ(nlohmann::json::parse(reply.body)["code"], "NOT_AWC");
}

TEST(BodyLimit, RefusesAPairBodyOverOneKibibyteFromItsHead) {
  BridgeFixture fixture;
  auto pair = request("POST", "/pair").header("Content-Type", "application/json");
  // 1025 is one byte over the pairing limit of 1024. The second length is allowed for uploads, so
  // its 413 shows that /pair applies a smaller limit of its own.
  for (std::uint64_t announced : {std::uint64_t{1025}, BRIDGE_BODY_LIMIT}) {
    const auto reply = reply_to_head(fixture, pair, announced);
    EXPECT_EQ(reply.status, 413u) << announced;
    EXPECT_EQ(reply.body, TOO_LARGE);
  }
  // 1 KiB exactly is read and judged.
  std::string body = R"({"code":"WRONG!"})";
  // The JSON is 17 bytes, so 1007 spaces are added. Trailing spaces keep it valid, and the 403
  // then answers the wrong code, not the size.
  body += std::string(1024 - body.size(), ' ');
  const auto judged = fixture.send(request("POST", "/pair", body).header("Content-Type", "application/json"));
  EXPECT_EQ(judged.status, 403u) << judged.body;
}

TEST(BodyLimit, HoldsNoMemoryForLargeAnnouncedPairBodies) {
  BridgeFixture fixture;
  const std::uint64_t before = test::memory_taken_kib();
  // Fifty heads that each announce 64 MiB and send a little, all kept open at once.
  std::vector<std::unique_ptr<HttpConnection>> open;
  auto pair = request("POST", "/pair").header("Content-Type", "application/json");
  pair.add_content_length = false;
  pair.header("Content-Length", std::to_string(BRIDGE_BODY_LIMIT));
  for (int i = 0; i < 50; ++i) {
    open.push_back(std::make_unique<HttpConnection>(fixture.port()));
    // Eight bytes follow each head, far short of the announced length, so these bodies never
    // complete.
    open.back()->write_raw(test::raw_head(pair) + "[[[[[[[[");
  }
  // Replies are read only after all fifty connections are open, so that their memory use would
  // overlap.
  for (auto& connection : open) EXPECT_EQ(connection->read_response().status, 413u);
  // Reserving every announced length would take 50 × 64 MiB = 3200 MiB, far above the 512 MiB
  // allowed.
  EXPECT_LT(test::memory_taken_kib() - before, 512u * 1024) << "KiB of memory taken";
}

TEST(BodyLimit, StopsAChunkedPairBodyAtOneKibibyteWithoutGrowingTheProcess) {
  BridgeFixture fixture;
  // A peak keeps its highest value, so a buffer that grew and was freed again would still show.
  const std::uint64_t peak_before = test::peak_resident_kib();
  for (int i = 0; i < 2; ++i) {
    auto pair = request("POST", "/pair").header("Content-Type", "application/json");
    pair.header("Transfer-Encoding", "chunked");
    pair.add_content_length = false;
    HttpConnection connection(fixture.port());
    connection.write_raw(test::raw_head(pair));
    // 32 MiB is below the general limit, which leaves the pairing limit to stop it.
    connection.write_chunked_body(32 * 1024 * 1024);
    const auto reply = connection.read_response();
    EXPECT_EQ(reply.status, 413u);
    EXPECT_EQ(reply.body, TOO_LARGE);
  }
  // The 24 MiB allowance is less than one 32 MiB body, so buffering even one of them whole would
  // fail.
  EXPECT_LT(test::peak_resident_kib() - peak_before, 24u * 1024) << "KiB of peak memory added";
  EXPECT_EQ(fixture.send(test::get("/status")).status, 200u);
}

TEST(BodyLimit, RefusesABodyThatCannotBeRead) {
  BridgeFixture fixture;
  auto pair = request("POST", "/pair").header("Content-Type", "application/json");
  pair.header("Transfer-Encoding", "chunked");
  pair.add_content_length = false;
  HttpConnection connection(fixture.port());
  // "zz" is not a hexadecimal chunk size, so decoding fails at the first chunk. That gives 400, as
  // no limit was exceeded.
  connection.write_raw(test::raw_head(pair) + "zz\r\n{}\r\n0\r\n\r\n");
  const auto reply = connection.read_response();
  EXPECT_EQ(reply.status, 400u);
  EXPECT_TRUE(reply.body.starts_with("Failed to buffer the request body: ")) << reply.body;
  // The prefix alone would satisfy the check above; some reason must follow it.
  EXPECT_GT(reply.body.size(), std::string("Failed to buffer the request body: ").size());
}

}  // namespace
}  // namespace klangbro
