/*
 * Wraps a std::function in a reference-counted COM object, so that WebView2 can call a lambda
 * through the interface it expects. The primary template deduces the type of the interface's
 * Invoke, and the specialization splits that type into the callback's arguments. make_handler
 * hands the object out in a ComPtr, and the last Release deletes it.
 */
#pragma once
// A WebView2 event or completion handler made from a function: the one Invoke of the interface calls it.
#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <functional>
#include <utility>

#include "shell/windows/webview2.h"

namespace klangbro::shell::windows {

using Microsoft::WRL::ComPtr;

template <class Interface, class Invoke = decltype(&Interface::Invoke)>
class ComHandler;

template <class Interface, class Owner, class... Args>
class ComHandler<Interface, HRESULT (STDMETHODCALLTYPE Owner::*)(Args...)> final : public Interface {
 public:
  using Callback = std::function<HRESULT(Args...)>;

  explicit ComHandler(Callback callback) : callback_(std::move(callback)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface))) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return callback_ ? callback_(args...) : S_OK; }

 private:
  // Private, so that the object can end only through Release; a handler on the stack does not
  // compile.
  ~ComHandler() = default;
  std::atomic<ULONG> references_{1};
  Callback callback_;
};

// A new handler holding the one reference the caller owns.
template <class Interface, class Function>
ComPtr<Interface> make_handler(Function&& function) {
  ComPtr<Interface> handler;
  // Attach takes over the count of one from construction; a plain assignment would add a second
  // reference and the handler would never be deleted.
  handler.Attach(new ComHandler<Interface>(std::forward<Function>(function)));
  return handler;
}

}  // namespace klangbro::shell::windows
