#include "shell/page_api.h"

#include <string>

namespace klangbro::shell {

namespace {

// Each transport is a function that returns {send(message), listen(receive)}, or null when the web view
// offers no way to the program.
constexpr std::string_view WEBKIT_TRANSPORT = R"js(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.companion;
  if (!handler) return null;
  const post = handler.postMessage.bind(handler);
  let deliver = () => {};
  const lost = (id, error) => deliver({ id, ok: false, error: String(error && error.message ? error.message : error) });
  return {
    send: (message) => { post(message).then((reply) => deliver(reply), (error) => lost(message.id, error)); },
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
  script += transport == PageTransport::WebKit ? WEBKIT_TRANSPORT : WEBVIEW2_TRANSPORT;
  script += PROTOCOL_AFTER_TRANSPORT;
  script += SET_TITLE_MESSAGE;
  script += PROTOCOL_END;
  return script;
}

std::string unknown_command_text(std::string_view name) {
  return "the program has no command named `" + std::string(name) + "`";
}

}  // namespace klangbro::shell
