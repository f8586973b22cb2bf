#include "shell/page_api.h"

#include <string>

namespace klangbro::shell {

std::string_view page_api_script() {
  // Replies arrive as {ok, value} or {ok: false, error}: the shell's only way to reject with an object.
  static constexpr std::string_view script = R"js((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.companion;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const settle = (reply) => (reply && reply.ok === true ? reply.value : Promise.reject(reply ? reply.error : reply));
  const invoke = (name, args) => {
    const plain = args === undefined || args === null ? {} : args;
    return post({ kind: 'invoke', name: String(name), args: plain }).then(settle);
  };
  const setTitle = (text) => post({ kind: 'title', text: String(text) }).then(settle);
  Object.defineProperty(window, 'companion', {
    value: Object.freeze({ invoke, setTitle }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
)js";
  return script;
}

std::string unknown_command_text(std::string_view name) {
  return "the program has no command named `" + std::string(name) + "`";
}

}  // namespace klangbro::shell
