#pragma once
// The driver side of the stand-in WebView2 runtime (a test WebView2Loader.dll): lets a test act as the page
// and the browser, and read what the window asked of the runtime. Call on the window thread only.
#include <windows.h>

extern "C" {

// The controller exists, the page API script is registered and the first page was navigated to.
__declspec(dllexport) BOOL stand_in_ready();
__declspec(dllexport) UINT stand_in_document_script_count();
__declspec(dllexport) const wchar_t* stand_in_document_script();
__declspec(dllexport) const wchar_t* stand_in_user_data_folder();
__declspec(dllexport) const wchar_t* stand_in_first_navigation();
__declspec(dllexport) BOOL stand_in_developer_tools();
__declspec(dllexport) BOOL stand_in_context_menus();
__declspec(dllexport) RECT stand_in_bounds();
// What the window last said of the web view's visibility: 1 shown, 0 hidden, -1 never said.
__declspec(dllexport) int stand_in_visible();

// Fires NavigationStarting as the browser would; TRUE when the window cancelled it.
__declspec(dllexport) BOOL stand_in_navigate(const wchar_t* uri);
// A message from the page's script, as WebMessageReceived delivers it.
__declspec(dllexport) void stand_in_post_from_page(const wchar_t* source, const wchar_t* json);
// The messages the window posted to the page (PostWebMessageAsJson), oldest first.
__declspec(dllexport) UINT stand_in_posted_count();
__declspec(dllexport) const wchar_t* stand_in_posted(UINT index);
// Requests a resource as the page would; the window's response is read back. FALSE when nobody answered.
__declspec(dllexport) BOOL
    stand_in_request(const wchar_t* uri, int* status, const wchar_t** headers, const BYTE** content, UINT* size);
__declspec(dllexport) void stand_in_change_title(const wchar_t* title);
// TRUE when the window handled the request (so no window opens).
__declspec(dllexport) BOOL stand_in_new_window(const wchar_t* uri, BOOL by_user);
__declspec(dllexport) int stand_in_permission();
__declspec(dllexport) BOOL stand_in_download_cancelled();

// What the program passed to the runtime's own entry point (CreateWebViewEnvironmentWithOptionsInternal).
__declspec(dllexport) UINT stand_in_internal_calls();
__declspec(dllexport) BOOL stand_in_internal_check_running_instance();
__declspec(dllexport) int stand_in_internal_runtime_type();
__declspec(dllexport) BOOL stand_in_internal_options_given();
}
