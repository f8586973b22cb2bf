/*
 * Starts real bridges on loopback and follows them from choosing a port to answering on open
 * connections. The start tests compare the port in use with the one in the settings and in
 * bridge.json. The later ones check the order of refusals, namely pairing before unknown path or
 * wrong method, and what happens to a connection when a reply is sent before the body has been
 * read.
 */
#include "bridge/server.h"

#include <fstream>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/announce.h"
#include "bridge/asio.h"
#include "bridge/bridge_fixture.h"
#include "core/state/settings.h"
#include "platform/system.h"
#include "support/system_files.h"

namespace klangbro {
namespace {

using test::BridgeFixture;
using test::BridgeOptions;
using test::get;
using test::HttpConnection;
using test::request;

// Holds a loopback port the way another program would.
struct PortHolder {
  // The acceptor uses this context, so it must be declared first and destroyed last.
  asio::io_context io;
  // Port 0 lets the system choose a free port, which port() then reads back.
  asio::ip::tcp::acceptor acceptor{io, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0)};
  std::uint16_t port() const { return acceptor.local_endpoint().port(); }
};

// The holder closes its socket on return, which frees the port the system just picked so that a
// bridge can bind it.
std::uint16_t free_port() {
  PortHolder holder;
  return holder.port();
}

TEST(BridgeStart, PicksAPortAndAnnouncesIt) {
  BridgeFixture fixture;
  const std::uint16_t port = fixture.port();
  // Connections are accepted only once the port has been saved and announced.
  EXPECT_EQ(fixture.send(get("/status")).status, 200u);
  EXPECT_EQ(fixture.app->settings_copy().port, port);
  // The port is checked both in the running app and in the saved file, since the next start reads
  // only the file.
  EXPECT_EQ(load_settings(test::system_files(), fixture.data_dir() / "settings.json").port, port);
  EXPECT_EQ(fixture.read(fixture.data_dir() / "bridge.json"),
            "{\n  \"port\": " + std::to_string(port) +
                ",\n  \"version\": \"0.1.0\",\n  \"pid\": " + std::to_string(platform::process_id()) + "\n}");
}

TEST(BridgeStart, BindsTheRememberedPortWhenItIsFree) {
  const std::uint16_t remembered = free_port();
  BridgeFixture fixture(BridgeOptions{.with_game = true, .remembered_port = remembered, .start = true});
  EXPECT_EQ(fixture.port(), remembered);
}

TEST(BridgeStart, FallsBackWhenTheRememberedPortIsBusy) {
  // Declared before the fixture, so the port stays taken for as long as the bridge lives.
  PortHolder other_program;
  BridgeFixture fixture(BridgeOptions{.with_game = true, .remembered_port = other_program.port(), .start = true});
  const std::uint16_t port = fixture.port();
  EXPECT_NE(port, other_program.port());
  EXPECT_EQ(fixture.send(get("/status")).status, 200u);
  // The port that was chosen instead replaces the busy one in the settings.
  EXPECT_EQ(load_settings(test::system_files(), fixture.data_dir() / "settings.json").port, port);
}

TEST(BridgeStart, NeverTriesAPrivilegedRememberedPort) {
  for (std::uint16_t low : {std::uint16_t{80}, std::uint16_t{1024}}) {
    BridgeFixture fixture(BridgeOptions{.with_game = true, .remembered_port = low, .start = true});
    // A low remembered value is passed over, and the settings then hold the port that is really in
    // use.
    EXPECT_GE(fixture.port(), MIN_REMEMBERED_PORT);
    EXPECT_EQ(fixture.app->settings_copy().port, fixture.port());
  }
}

TEST(BridgeStart, ServesWhenTheDataFolderCannotBeWritten) {
  // The start is held back so that the data folder's path can be blocked first.
  BridgeFixture fixture(BridgeOptions{.with_game = true, .remembered_port = std::nullopt, .start = false});
  { std::ofstream blocker(fixture.data_dir()); }  // a file where the folder should be
  fixture.start();
  EXPECT_EQ(fixture.send(get("/status")).status, 200u);
  // Failing to save the port must not count as a reason to stop.
  EXPECT_FALSE(fixture.stopped_description().has_value());
}

TEST(BridgeFile, IsTwoSpaceJsonWithoutFinalLineFeed) {
  EXPECT_EQ(bridge_file_text(5173, "0.1.0", 42), "{\n  \"port\": 5173,\n  \"version\": \"0.1.0\",\n  \"pid\": 42\n}");
}

TEST(Fallback, AsksForPairingBeforeSayingAPathIsUnknown) {
  BridgeFixture fixture;
  const std::string token = fixture.pair();
  // Without a token, an unknown path gets the same 401 as a guarded one, so the reply does not
  // tell which paths exist.
  const auto unpaired = fixture.send(get("/nowhere"));
  EXPECT_EQ(unpaired.status, 401u);
  EXPECT_EQ(nlohmann::json::parse(unpaired.body)["code"], "UNPAIRED");
  const auto unknown = fixture.send_with_token(get("/nowhere"), token);
  EXPECT_EQ(unknown.status, 404u);
  EXPECT_TRUE(unknown.body.empty());
}

TEST(Fallback, AnswersWrongMethodsAfterTheGuardTheirGroupHas) {
  BridgeFixture fixture;
  const std::string token = fixture.pair();
  EXPECT_EQ(fixture.send(get("/pair")).status, 405u);
  EXPECT_EQ(fixture.send(request("PUT", "/status")).status, 405u);
  // /pair and /status are open and answer 405 to anyone, but /containers asks for pairing before
  // it says that the method is wrong.
  EXPECT_EQ(fixture.send(request("DELETE", "/containers")).status, 401u);
  const auto with_token = fixture.send_with_token(request("DELETE", "/containers"), token);
  EXPECT_EQ(with_token.status, 405u);
  EXPECT_TRUE(with_token.body.empty());
  EXPECT_EQ(with_token.header("allow"), "GET");
}

TEST(Connections, KeepServingOneConnectionWhenNothingIsLeftUnread) {
  BridgeFixture fixture;
  HttpConnection connection(fixture.port());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(connection.send(get("/status")).status, 200u);
  // A refusal alone does not end the connection: this GET has no body, so nothing is left over and
  // the next request is served.
  EXPECT_EQ(connection.send(get("/log")).status, 401u);
  EXPECT_EQ(connection.send(get("/status")).status, 200u);
}

TEST(Connections, CloseAfterAReplyThatLeftTheBodyUnread) {
  BridgeFixture fixture;
  HttpConnection connection(fixture.port());
  // The body is itself a complete request: read as one, it would be answered.
  const std::string smuggled = "GET /status HTTP/1.1\r\nHost: x\r\n\r\n";
  // The 401 is decided from the head, while the body may still be waiting in the socket. If the
  // connection stayed open, those bytes would be taken for the next request, hence the close.
  const auto refused = connection.send(request("PUT", "/containers/resident/0", smuggled));
  EXPECT_EQ(refused.status, 401u);
  EXPECT_EQ(refused.header("connection"), "close");
  EXPECT_TRUE(connection.closed_by_server());
}

TEST(Connections, AsksForTheBodyOnlyOnceTheHeadIsAccepted) {
  BridgeFixture fixture;
  const std::string code = fixture.current_code();
  const std::string body = R"({"code":")" + code + R"("})";
  auto pair = request("POST", "/pair").header("Content-Type", "application/json").header("Expect", "100-continue");
  // The helper must not add a length of its own, because the head is sent without the body and
  // states the length by hand.
  pair.add_content_length = false;
  pair.header("Content-Length", std::to_string(body.size()));
  HttpConnection connection(fixture.port());
  connection.write_raw(test::raw_head(pair));
  // The interim 100 has to arrive before the body is written; the final reply follows on the same
  // connection.
  EXPECT_EQ(connection.read_response().status, 100u);
  connection.write_raw(body);
  EXPECT_EQ(connection.read_response().status, 200u);

  auto refused = request("PUT", "/containers/resident/0").header("Expect", "100-continue");
  refused.add_content_length = false;
  refused.header("Content-Length", "1000");
  HttpConnection other(fixture.port());
  other.write_raw(test::raw_head(refused));
  // The first answer is the 401 and not a 100, so the client never has to send the 1000 bytes it
  // announced.
  EXPECT_EQ(other.read_response().status, 401u);
}

TEST(Connections, RefusesABodyFramedBothByLengthAndByAnotherTransferCoding) {
  BridgeFixture fixture;
  // None of these ends in chunked, so the transfer coding cannot tell where the body stops, and
  // the length given beside it must not be used instead.
  for (const char* coding : {"gzip", "chunked, gzip", "identity"}) {
    auto pair = request("POST", "/pair", R"({"code":"AAAAAA"})").header("Content-Type", "application/json");
    pair.header("Transfer-Encoding", coding);
    const auto reply = fixture.send(pair);
    EXPECT_EQ(reply.status, 400u) << coding;
    EXPECT_TRUE(reply.body.starts_with("Failed to buffer the request body: ")) << reply.body;
  }
}

TEST(Connections, KeepsTokensAndContainerBytesOutOfCaches) {
  BridgeFixture fixture;
  const std::string code = fixture.current_code();
  const auto paired = fixture.send(
      request("POST", "/pair", R"({"code":")" + code + R"("})").header("Content-Type", "application/json"));
  ASSERT_EQ(paired.status, 200u);
  // This reply carries the token, so no cache may keep it.
  EXPECT_EQ(paired.header("cache-control"), "no-store");
  const std::string token = nlohmann::json::parse(paired.body)["token"];
  const auto bytes = fixture.send_with_token(get("/containers/resident/0"), token);
  ASSERT_EQ(bytes.status, 200u);
  EXPECT_EQ(bytes.header("cache-control"), "no-store");
  // The status reply holds neither a token nor container bytes and goes without the header.
  EXPECT_FALSE(fixture.send(get("/status")).has("cache-control"));
}

}  // namespace
}  // namespace klangbro
