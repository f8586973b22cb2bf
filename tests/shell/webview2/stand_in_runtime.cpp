// A stand-in for Microsoft's WebView2 runtime, built as a test WebView2Loader.dll and copied as the runtime's
// own EmbeddedBrowserWebView.dll: it exports the loader's entry points and the runtime's, and implements the
// interfaces the window uses with recording fakes, so that the real window can be driven under Wine, where
// the real runtime cannot run.
#include "stand_in_runtime.h"

#include <objbase.h>

#include <atomic>
#include <cwchar>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "shell/windows/com_handler.h"
#include "shell/windows/webview2.h"

using klangbro::shell::windows::ComPtr;

namespace {

#define NOT_USED \
  { return E_NOTIMPL; }

// Callbacks of the runtime arrive later, from the caller's message loop, as the real ones do.
std::map<UINT_PTR, std::function<void()>> deferred;

void CALLBACK run_deferred(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto task = std::move(deferred[id]);
  deferred.erase(id);
  if (task) task();
}

void later(std::function<void()> task) { deferred[SetTimer(nullptr, 0, 0, run_deferred)] = std::move(task); }

wchar_t* co_string(const std::wstring& text) {
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  std::wmemcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

template <class Interface>
class Unknown : public Interface {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || answers(iid)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }

 protected:
  virtual ~Unknown() = default;
  virtual bool answers(REFIID) const { return false; }

 private:
  std::atomic<ULONG> references_{1};
};

template <class Object, class... Args>
ComPtr<Object> make(Args&&... args) {
  ComPtr<Object> object;
  object.Attach(new Object(std::forward<Args>(args)...));
  return object;
}

// What the window did to the runtime, and the handlers it registered.
struct Record {
  std::wstring user_data_folder;
  UINT internal_calls = 0;
  BOOL check_running_instance = FALSE;
  int runtime_type = -1;
  BOOL options_given = FALSE;
  std::vector<std::wstring> scripts;
  std::vector<std::wstring> navigations;
  std::vector<std::wstring> posted;
  std::vector<std::wstring> filters;
  std::wstring title;
  BOOL developer_tools = TRUE;
  BOOL context_menus = TRUE;
  RECT bounds{};
  int visible = -1;  // -1 until the window says
  bool controller_made = false;
  std::vector<ComPtr<ICoreWebView2NavigationStartingEventHandler>> navigation_starting;
  std::vector<ComPtr<ICoreWebView2WebMessageReceivedEventHandler>> message_received;
  std::vector<ComPtr<ICoreWebView2WebResourceRequestedEventHandler>> resource_requested;
  std::vector<ComPtr<ICoreWebView2DocumentTitleChangedEventHandler>> title_changed;
  std::vector<ComPtr<ICoreWebView2NewWindowRequestedEventHandler>> new_window;
  std::vector<ComPtr<ICoreWebView2PermissionRequestedEventHandler>> permission;
  std::vector<ComPtr<ICoreWebView2DownloadStartingEventHandler>> download;
};

Record record;
ComPtr<ICoreWebView2_4> the_view;

template <class Handler>
HRESULT keep(std::vector<ComPtr<Handler>>& list, Handler* handler, EventRegistrationToken* token) {
  list.emplace_back(handler);
  if (token) token->value = static_cast<__int64>(list.size());
  return S_OK;
}

class Settings final : public Unknown<ICoreWebView2Settings> {
 public:
  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) override {
    record.developer_tools = enabled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AreDefaultContextMenusEnabled(BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) override {
    record.context_menus = enabled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AreHostObjectsAllowed(BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsZoomControlEnabled(BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsBuiltInErrorPageEnabled(BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_IsBuiltInErrorPageEnabled(BOOL) override { return S_OK; }

 protected:
  bool answers(REFIID iid) const override { return IsEqualIID(iid, __uuidof(ICoreWebView2Settings)); }
};

class NavigationArgs final : public Unknown<ICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit NavigationArgs(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_string(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    *value = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    *cancel = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
    *id = 1;
    return S_OK;
  }
  BOOL cancelled() const { return cancel_; }

 private:
  std::wstring uri_;
  BOOL cancel_ = FALSE;
};

class MessageArgs final : public Unknown<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::wstring source, std::wstring json) : source_(std::move(source)), json_(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = co_string(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    *json = co_string(json_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR*) override { return E_INVALIDARG; }

 private:
  std::wstring source_;
  std::wstring json_;
};

class Request final : public Unknown<ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(std::wstring uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_string(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    *method = co_string(L"GET");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_Content(IStream**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders**) override NOT_USED;

 private:
  std::wstring uri_;
};

class Response final : public Unknown<ICoreWebView2WebResourceResponse> {
 public:
  Response(IStream* content, int status, std::wstring reason, std::wstring headers)
      : content_(content), status_(status), reason_(std::move(reason)), headers_(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    *content = content_.Get();
    if (*content) (*content)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    *status = status_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override {
    *reason = co_string(reason_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR) override NOT_USED;
  const std::wstring& headers() const { return headers_; }

 private:
  ComPtr<IStream> content_;
  int status_;
  std::wstring reason_;
  std::wstring headers_;
};

class ResourceArgs final : public Unknown<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit ResourceArgs(std::wstring uri) : request_(make<Request>(std::move(uri))) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    return request_.CopyTo(request);
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    return response_.CopyTo(response);
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    response_ = response;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT;
    return S_OK;
  }
  ICoreWebView2WebResourceResponse* response() const { return response_.Get(); }

 private:
  ComPtr<ICoreWebView2WebResourceRequest> request_;
  ComPtr<ICoreWebView2WebResourceResponse> response_;
};

class NewWindowArgs final : public Unknown<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  NewWindowArgs(std::wstring uri, BOOL by_user) : uri_(std::move(uri)), by_user_(by_user) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_string(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    *handled = handled_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* by_user) override {
    *by_user = by_user_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures**) override NOT_USED;
  BOOL handled() const { return handled_; }

 private:
  std::wstring uri_;
  BOOL by_user_;
  BOOL handled_ = FALSE;
};

class PermissionArgs final : public Unknown<ICoreWebView2PermissionRequestedEventArgs> {
 public:
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_string(L"https://app.klangbro.invalid/index.html");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* by_user) override {
    *by_user = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* state) override {
    *state = state_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) override {
    state_ = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override NOT_USED;
  COREWEBVIEW2_PERMISSION_STATE state() const { return state_; }

 private:
  COREWEBVIEW2_PERMISSION_STATE state_ = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
};

class DownloadArgs final : public Unknown<ICoreWebView2DownloadStartingEventArgs> {
 public:
  HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override {
    *cancel = cancel_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral**) override NOT_USED;
  BOOL cancelled() const { return cancel_; }

 private:
  BOOL cancel_ = FALSE;
};

class View final : public Unknown<ICoreWebView2_4> {
 public:
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    return settings_.CopyTo(settings);
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
    *uri = co_string(record.navigations.empty() ? L"about:blank" : record.navigations.back());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    record.navigations.emplace_back(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return keep(record.navigation_starting, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler*,
                                               EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler*,
                                              EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler*,
                                               EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
                                                    EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken) override NOT_USED;
  // Frames navigate under the same rule as the page: the stand-in keeps one list for both.
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                        EventRegistrationToken* token) override {
    frame_handlers_.emplace_back(handler);
    if (token) token->value = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*,
                                                         EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler*,
                                                    EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                                    EventRegistrationToken* token) override {
    return keep(record.permission, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler*,
                                              EventRegistrationToken*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    record.scripts.emplace_back(script);
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> kept(handler);
    later([kept] { kept->Invoke(S_OK, L"script-1"); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override NOT_USED;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR, ICoreWebView2ExecuteScriptCompletedHandler*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT, IStream*,
                                           ICoreWebView2CapturePreviewCompletedHandler*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE Reload() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    record.posted.emplace_back(json);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return keep(record.message_received, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
      LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE GoBack() override NOT_USED;
  HRESULT STDMETHODCALLTYPE GoForward() override NOT_USED;
  HRESULT STDMETHODCALLTYPE
  GetDevToolsProtocolEventReceiver(LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE Stop() override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                   EventRegistrationToken* token) override {
    return keep(record.new_window, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
    return keep(record.title_changed, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override {
    *title = co_string(record.title);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override NOT_USED;
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler*, EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                     EventRegistrationToken* token) override {
    return keep(record.resource_requested, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(const LPCWSTR uri,
                                                          const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override {
    record.filters.emplace_back(uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(const LPCWSTR,
                                                             const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler*,
                                                     EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(ICoreWebView2WebResourceResponseReceivedEventHandler*,
                                                            EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler*,
                                                 EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment**) override NOT_USED;
  HRESULT STDMETHODCALLTYPE TrySuspend(ICoreWebView2TrySuspendCompletedHandler*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE Resume() override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR, LPCWSTR,
                                                              COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND) override NOT_USED;
  HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler*,
                                             EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                 EventRegistrationToken* token) override {
    return keep(record.download, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken) override NOT_USED;

  const std::vector<ComPtr<ICoreWebView2NavigationStartingEventHandler>>& frame_handlers() const {
    return frame_handlers_;
  }

 protected:
  bool answers(REFIID iid) const override {
    return IsEqualIID(iid, __uuidof(ICoreWebView2)) || IsEqualIID(iid, __uuidof(ICoreWebView2_2)) ||
           IsEqualIID(iid, __uuidof(ICoreWebView2_3)) || IsEqualIID(iid, __uuidof(ICoreWebView2_4));
  }

 private:
  ComPtr<ICoreWebView2Settings> settings_ = make<Settings>();
  std::vector<ComPtr<ICoreWebView2NavigationStartingEventHandler>> frame_handlers_;
};

class Controller final : public Unknown<ICoreWebView2Controller2> {
 public:
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    record.visible = visible ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override {
    *bounds = record.bounds;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    record.bounds = bounds;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(ICoreWebView2ZoomFactorChangedEventHandler*,
                                                  EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override NOT_USED;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventHandler*,
                                                   EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_GotFocus(ICoreWebView2FocusChangedEventHandler*,
                                         EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_GotFocus(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_LostFocus(ICoreWebView2FocusChangedEventHandler*,
                                          EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_LostFocus(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler*,
                                                      EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) override NOT_USED;
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override NOT_USED;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** view) override {
    *view = the_view.Get();
    (*view)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR) override { return S_OK; }

 protected:
  bool answers(REFIID iid) const override {
    return IsEqualIID(iid, __uuidof(ICoreWebView2Controller)) || IsEqualIID(iid, __uuidof(ICoreWebView2Controller2));
  }
};

class Environment final : public Unknown<ICoreWebView2Environment> {
 public:
  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2Controller(HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> kept(handler);
    // A test asks for the first controller to meet a runtime folder an update has just removed.
    static bool gone_once = GetEnvironmentVariableW(L"KLANGBRO_STAND_IN_CONTROLLER_GONE_ONCE", nullptr, 0) > 0;
    if (std::exchange(gone_once, false)) {
      later([kept] { kept->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr); });
      return S_OK;
    }
    later([kept] {
      the_view = make<View>();
      record.controller_made = true;
      const auto controller = make<Controller>();
      kept->Invoke(S_OK, controller.Get());
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override {
    *response = make<Response>(content, status, reason ? reason : L"", headers ? headers : L"").Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* version) override {
    *version = co_string(L"stand-in");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler*,
                                                           EventRegistrationToken*) override NOT_USED;
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override NOT_USED;

 protected:
  bool answers(REFIID iid) const override { return IsEqualIID(iid, __uuidof(ICoreWebView2Environment)); }
};

bool filtered(const std::wstring& uri) {
  for (const std::wstring& filter : record.filters) {
    const bool prefix = !filter.empty() && filter.back() == L'*';
    if (prefix ? uri.starts_with(filter.substr(0, filter.size() - 1)) : uri == filter) return true;
  }
  return false;
}

std::vector<BYTE> read_all(IStream* stream) {
  std::vector<BYTE> bytes;
  if (stream == nullptr) return bytes;
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  BYTE chunk[4096];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(chunk, sizeof(chunk), &read)) && read > 0)
    bytes.insert(bytes.end(), chunk, chunk + read);
  return bytes;
}

}  // namespace

extern "C" {

__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions*,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  record.user_data_folder = user_data_folder ? user_data_folder : L"";
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> kept(handler);
  later([kept] {
    const auto environment = make<Environment>();
    kept->Invoke(S_OK, environment.Get());
  });
  return S_OK;
}

// As the runtime's library, the stand-in sits in <version folder>\EBWebView\x64\ and starts the browser
// from the version folder: when an update has removed the browser there, it answers "file not found".
bool browser_beside_library() {
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&browser_beside_library), &self);
  std::wstring library(MAX_PATH, L'\0');
  library.resize(GetModuleFileNameW(self, library.data(), MAX_PATH));
  std::wstring folder = library;
  for (int level = 0; level < 3; ++level) folder = folder.substr(0, folder.find_last_of(L"\\/"));
  return GetFileAttributesW((folder + L"\\msedgewebview2.exe").c_str()) != INVALID_FILE_ATTRIBUTES;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(bool check_running_instance, int runtime_type, PCWSTR user_data_folder,
                                                IUnknown* options,
                                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  ++record.internal_calls;
  record.check_running_instance = check_running_instance;
  record.runtime_type = runtime_type;
  record.options_given = options != nullptr;
  record.user_data_folder = user_data_folder ? user_data_folder : L"";
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> kept(handler);
  const bool browser_there = browser_beside_library();
  later([kept, browser_there] {
    if (!browser_there) {
      kept->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr);
      return;
    }
    const auto environment = make<Environment>();
    kept->Invoke(S_OK, environment.Get());
  });
  return S_OK;
}

UINT stand_in_internal_calls() { return record.internal_calls; }
BOOL stand_in_internal_check_running_instance() { return record.check_running_instance; }
int stand_in_internal_runtime_type() { return record.runtime_type; }
BOOL stand_in_internal_options_given() { return record.options_given; }

// A test asks for a machine without the runtime by setting KLANGBRO_STAND_IN_NO_RUNTIME.
__declspec(dllexport) HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
  if (GetEnvironmentVariableW(L"KLANGBRO_STAND_IN_NO_RUNTIME", nullptr, 0) > 0) {
    *version = nullptr;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  *version = co_string(L"stand-in 1.0");
  return S_OK;
}

BOOL stand_in_ready() { return record.controller_made && !record.navigations.empty(); }
UINT stand_in_document_script_count() { return static_cast<UINT>(record.scripts.size()); }
const wchar_t* stand_in_document_script() { return record.scripts.empty() ? L"" : record.scripts.front().c_str(); }
const wchar_t* stand_in_user_data_folder() { return record.user_data_folder.c_str(); }
const wchar_t* stand_in_first_navigation() {
  return record.navigations.empty() ? L"" : record.navigations.front().c_str();
}
BOOL stand_in_developer_tools() { return record.developer_tools; }
BOOL stand_in_context_menus() { return record.context_menus; }
RECT stand_in_bounds() { return record.bounds; }
int stand_in_visible() { return record.visible; }

BOOL stand_in_navigate(const wchar_t* uri) {
  const auto args = make<NavigationArgs>(uri);
  for (auto& handler : record.navigation_starting) handler->Invoke(the_view.Get(), args.Get());
  return args->cancelled();
}

void stand_in_post_from_page(const wchar_t* source, const wchar_t* json) {
  const auto args = make<MessageArgs>(source, json);
  for (auto& handler : record.message_received) handler->Invoke(the_view.Get(), args.Get());
}

UINT stand_in_posted_count() { return static_cast<UINT>(record.posted.size()); }
const wchar_t* stand_in_posted(UINT index) { return index < record.posted.size() ? record.posted[index].c_str() : L""; }

BOOL stand_in_request(const wchar_t* uri, int* status, const wchar_t** headers, const BYTE** content, UINT* size) {
  static std::wstring kept_headers;
  static std::vector<BYTE> kept_content;
  if (!filtered(uri)) return FALSE;
  const auto args = make<ResourceArgs>(uri);
  for (auto& handler : record.resource_requested) handler->Invoke(the_view.Get(), args.Get());
  auto* response = static_cast<Response*>(args->response());
  if (response == nullptr) return FALSE;
  response->get_StatusCode(status);
  kept_headers = response->headers();
  ComPtr<IStream> stream;
  response->get_Content(&stream);
  kept_content = read_all(stream.Get());
  *headers = kept_headers.c_str();
  *content = kept_content.data();
  *size = static_cast<UINT>(kept_content.size());
  return TRUE;
}

void stand_in_change_title(const wchar_t* title) {
  record.title = title;
  for (auto& handler : record.title_changed) handler->Invoke(the_view.Get(), nullptr);
}

BOOL stand_in_new_window(const wchar_t* uri, BOOL by_user) {
  const auto args = make<NewWindowArgs>(uri, by_user);
  for (auto& handler : record.new_window) handler->Invoke(the_view.Get(), args.Get());
  return args->handled();
}

int stand_in_permission() {
  const auto args = make<PermissionArgs>();
  for (auto& handler : record.permission) handler->Invoke(the_view.Get(), args.Get());
  return args->state();
}

BOOL stand_in_download_cancelled() {
  const auto args = make<DownloadArgs>();
  for (auto& handler : record.download) handler->Invoke(the_view.Get(), args.Get());
  return args->cancelled();
}
}
