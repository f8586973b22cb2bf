#include "shell/page_api.h"

#include <string>

#include "shell/page_call.h"

namespace klangbro::shell {

namespace {

// Each transport is a function that returns {send(message), listen(receive)}, or null when the web view
// offers no way to the program.
// Each call is a POST to the page's own origin, answered by its response. (WebKit's script messages would
// do too, but each of them makes the web view paint the whole page again: a window at rest would not rest.)
// A refusal comes back as a status with plain text, which settles that call alone.
constexpr std::string_view FETCH_TRANSPORT_BEFORE_PATH = R"js(() => {
  if (typeof window.fetch !== 'function' || !location.origin || location.origin === 'null') return null;
  const post = window.fetch.bind(window);
  const address = location.origin + ')js";

constexpr std::string_view FETCH_TRANSPORT_AFTER_PATH = R"js(';
  const encode = JSON.stringify;
  const decode = JSON.parse;
  const readText = Function.prototype.call.bind(Response.prototype.text);
  let deliver = () => {};
  const lost = (id, error) => deliver({ id, ok: false, error: String(error && error.message ? error.message : error) });
  const settle = (response) => readText(response).then((text) => {
    if (response.status !== 200) throw new Error(text || `the program refused the call (${response.status})`);
    return decode(text);
  });
  return {
    send: (message) => {
      post(address, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: encode(message),
        cache: 'no-store',
      }).then(settle).then((reply) => deliver(reply), (error) => lost(message.id, error));
    },
    listen: (receive) => { deliver = receive; },
  };
})js";

constexpr std::string_view WEBVIEW2_TRANSPORT = R"js(() => {
  const view = window.chrome && window.chrome.webview;
  if (!view) return null;
  const post = view.postMessage.bind(view);
  const listen = view.addEventListener.bind(view);
  return {
    send: (message) => { post(message); },
    listen: (receive) => { listen('message', (event) => receive(event.data)); },
  };
})js";

// Ids are whole numbers counted from 1 and sent first, so that the program can still refuse a call whose
// arguments it cannot read.
constexpr std::string_view PROTOCOL_BEFORE_TRANSPORT = R"js((() => {
  'use strict';
  const transport = ()js";

constexpr std::string_view PROTOCOL_AFTER_TRANSPORT = R"js()();
  if (!transport) return;
  const pending = new Map();
  const take = pending.get.bind(pending);
  const forget = pending.delete.bind(pending);
  const remember = pending.set.bind(pending);
  let lastId = 0;
  transport.listen((reply) => {
    if (reply === null || typeof reply !== 'object') return;
    const call = take(reply.id);
    if (!call) return;
    forget(reply.id);
    if (reply.ok === true) call.resolve(reply.value);
    else call.reject(reply.error);
  });
  const call = (name, args) => new Promise((resolve, reject) => {
    lastId += 1;
    const id = lastId;
    remember(id, { resolve, reject });
    try {
      transport.send({ id, name, args });
    } catch (error) {
      forget(id);
      reject(String(error && error.message ? error.message : error));
    }
  });
  const invoke = (name, args) => call(String(name), args === undefined || args === null ? {} : args);
  const setTitle = (text) => call(')js";

constexpr std::string_view PROTOCOL_END = R"js(', { text: String(text) });
  Object.defineProperty(window, 'companion', {
    value: Object.freeze({ invoke, setTitle }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
)js";

}  // namespace

std::string page_api_script(PageTransport transport) {
  std::string script(PROTOCOL_BEFORE_TRANSPORT);
  if (transport == PageTransport::WebKit) {
    script += FETCH_TRANSPORT_BEFORE_PATH;
    script += PAGE_CALL_PATH;
    script += FETCH_TRANSPORT_AFTER_PATH;
  } else {
    script += WEBVIEW2_TRANSPORT;
  }
  script += PROTOCOL_AFTER_TRANSPORT;
  script += SET_TITLE_MESSAGE;
  script += PROTOCOL_END;
  return script;
}

std::string unknown_command_text(std::string_view name) {
  return "the program has no command named `" + std::string(name) + "`";
}

}  // namespace klangbro::shell
