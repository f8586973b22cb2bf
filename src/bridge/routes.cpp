/*
 * Runs the route that the request plan chose. run_route picks the handler, which turns its inputs
 * into core types, calls one core operation and maps the result: a failure becomes error_reply, a
 * success JSON or raw bytes. Handlers that name an archive check it before anything else, so a bad
 * name is reported even when the body is wrong too.
 */
#include "bridge/routes.h"

#include <span>

#include <nlohmann/json.hpp>

#include "bridge/pair_body.h"
#include "bridge/pairing.h"
#include "bridge/put_back_body.h"
#include "bridge/route_table.h"
#include "core/base/archive.h"
#include "core/base/error_json.h"
#include "core/reports/container_read.h"
#include "core/records/journal.h"
#include "core/writes/put_back.h"
#include "core/writes/replace.h"
#include "core/reports/reports.h"
#include "core/writes/restore.h"
#include "core/kept/sound_report.h"

namespace klangbro {
namespace {

// The plan has only checked that the segment is valid UTF-8; whether it names an archive is
// decided here, and the failure carries the segment as received.
Result<Archive> archive_named(std::string_view segment) {
  if (auto archive = parse_archive(segment)) return *archive;
  return fail(errors::bad_archive(segment));
}

Reply status_route(BridgeState& bridge, bool paired) { return json_reply(200, bridge_status_json(bridge, paired)); }

// Built by hand instead of through error_reply because the body also carries attemptsLeft. At 0
// the message changes, since the old code is no longer the one to enter.
Reply wrong_code_reply(std::uint32_t attempts_left) {
  nlohmann::ordered_json json;
  json["code"] = code_word(ErrorCode::WrongCode);
  json["message"] = attempts_left == 0 ? "wrong code; a new code is shown in the program" : "wrong code";
  json["attemptsLeft"] = attempts_left;
  return json_reply(403, json);
}

// Failure has three forms here: a body that cannot be read brings its own reply, an attempt that
// could not be judged is a core error, and a judged but wrong code is an attempt without a token.
Reply pair_route(BridgeState& bridge, std::string_view body) {
  auto entered = read_pair_body(body);
  if (!entered) return std::move(entered.error());
  auto attempt = try_pairing_code(bridge, *entered);
  if (!attempt) return error_reply(attempt.error());
  if (!attempt->token) return wrong_code_reply(attempt->attempts_left);
  nlohmann::ordered_json json;
  json["token"] = *attempt->token;
  // A token that could not be saved is still handed out with status 200; the failure travels
  // beside it as a warning, so the client can use the token it was given.
  if (attempt->not_saved) add_warnings(json, {*attempt->not_saved});
  return json_reply(200, json);
}

Reply containers_route(BridgeState& bridge) {
  auto all = listings(*bridge.app);
  if (!all) return error_reply(all.error());
  return json_reply(200, listings_to_json(*all));
}

Reply container_read_route(BridgeState& bridge, const RouteCall& call) {
  auto archive = archive_named(call.archive);
  if (!archive) return error_reply(archive.error());
  auto bytes = read_container(*bridge.app, *archive, call.index);
  if (!bytes) return error_reply(bytes.error());
  // The container is moved into the body, which avoids a second copy of its bytes in memory.
  return Reply{200, std::string(BYTES_TYPE), std::move(*bytes), {}};
}

Reply container_write_route(BridgeState& bridge, const RouteCall& call, std::string_view body) {
  auto archive = archive_named(call.archive);
  if (!archive) return error_reply(archive.error());
  // This is a view of the request body, not a copy, so the body must stay alive and unchanged
  // until replace_container returns.
  const auto bytes = std::as_bytes(std::span(body.data(), body.size()));
  auto report = replace_container(*bridge.app, *archive, call.index, bytes);
  if (!report) return error_reply(report.error());
  return json_reply(200, write_report_to_json(*report));
}

Reply restore_route(BridgeState& bridge, const RouteCall& call) {
  auto archive = archive_named(call.archive);
  if (!archive) return error_reply(archive.error());
  auto report = restore_archive(*bridge.app, *archive, Actor::Site);
  if (!report) return error_reply(report.error());
  return json_reply(200, restore_report_to_json(*report));
}

Reply sounds_route(BridgeState& bridge) {
  auto report = sounds_report(*bridge.app);
  if (!report) return error_reply(report.error());
  return json_reply(200, sounds_report_to_json(*report));
}

Reply put_back_route(BridgeState& bridge, const RouteCall& call, std::string_view body) {
  auto archive = archive_named(call.archive);
  if (!archive) return error_reply(archive.error());
  auto identity = read_put_back_body(body);
  // The reader's error is already a complete reply with its own status, so it is passed on
  // directly instead of through error_reply.
  if (!identity) return std::move(identity.error());
  // The optional is handed over whole: when it is empty, put_back_sounds gets no identity and the
  // request covers the whole archive.
  auto report = put_back_sounds(*bridge.app, *archive, *identity, Actor::Site);
  if (!report) return error_reply(report.error());
  return json_reply(200, put_back_report_to_json(*report));
}

Reply log_route(BridgeState& bridge) {
  // Starting from an explicit array makes an empty journal come out as [], where a default JSON
  // value would be null.
  auto entries = nlohmann::ordered_json::array();
  for (const Entry& entry : bridge.app->journal.read(BRIDGE_LOG_LIMIT)) entries.push_back(entry_to_json(entry));
  return json_reply(200, entries);
}

}  // namespace

// The limit in the table doubles as the switch for reading: a route with limit 0, such as Restore,
// runs without its body being buffered.
bool needs_body(Route route) { return facts_of(route).body_limit > 0; }

// The index and the token were settled by the plan and arrive in call; body matters only to the
// routes for which needs_body is true.
Reply run_route(BridgeState& bridge, const RouteCall& call, std::string_view body) {
  switch (call.route) {
    case Route::Status: return status_route(bridge, call.paired);
    case Route::Pair: return pair_route(bridge, body);
    case Route::Containers: return containers_route(bridge);
    case Route::ContainerRead: return container_read_route(bridge, call);
    case Route::ContainerWrite: return container_write_route(bridge, call, body);
    case Route::Restore: return restore_route(bridge, call);
    case Route::Log: return log_route(bridge);
    case Route::Sounds: return sounds_route(bridge);
    case Route::PutBack: return put_back_route(bridge, call, body);
  }
  // The switch has no default, so compilers can warn when a new Route lacks a case; this line
  // answers for a value outside the enumeration.
  return empty_reply(404);
}

// Uses the same JSON error form as a failed core operation, so a client needs no special case for
// it.
Reply task_failure_reply(std::string_view description) {
  return error_reply(errors::io_text(std::string(description)));
}

}  // namespace klangbro
