#pragma once
// The window shell: one window that shows the built-in page, the page's way to the program's commands,
// the title, a folder picker and the run loop. It knows nothing of what the commands do.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/embedded_file.h"
#include "shell/page_api.h"
#include "shell/window_config.h"

namespace klangbro::shell {

// What the window offers the program once it is open.
class WindowShell {
 public:
  virtual ~WindowShell() = default;

  // Window thread only.
  virtual void set_title(std::string_view title) = 0;
  // Window thread only. Shows the system's folder picker (folders only, titled, modal for the window, opening
  // in start when given, else in the user's home folder) without blocking the run loop; done receives the
  // folder, or nothing when the user cancels.
  virtual void choose_folder(std::optional<std::filesystem::path> start, std::string title,
                             std::function<void(std::optional<std::filesystem::path>)> done) = 0;
  // Window thread only. Brings the window to the front as a later start of the program asks: shown if it was
  // minimized, above the other windows and with the focus, as far as the window system allows. The
  // activation token is the desktop's proof that the user asked for it (empty when there is none; Windows
  // passes the right to take the foreground on with the request instead).
  virtual void bring_to_front(std::string_view activation_token) = 0;
};

// Everything the shell needs before the window opens.
struct ShellContext {
  WindowConfig window;
  std::span<const EmbeddedFile> page_files;
  std::span<const EmbeddedFile> icons;  // PNG images for the window icon
  std::string_view identifier;          // names the web view's own data folder where it keeps one
};

struct ShellHooks {
  CommandHandler on_command;
  // Runs once on the window thread after the window has been created, before any command is handled.
  // A failure ends the program.
  std::function<std::expected<void, std::string>(WindowShell& shell)> setup;
  // Runs on the window thread when the system ends the session and the process is about to be ended
  // without the run loop returning (Windows' end of session); the program tidies up what it announced.
  std::function<void()> session_ending = {};
  // Whether the program was asked to end (a signal) before the window could listen for it; the run then ends
  // at once. Asked once the window's own handling is in place.
  std::function<bool()> end_requested_early = {};
};

// Any thread, also before the window opens or after it closed: the task runs on the window thread while
// the run loop runs (tasks still queued when it ends never run).
void post_to_window_thread(std::function<void()> task);

// Opens the window and runs until it is closed. Fails when the window system cannot be reached or the
// setup step fails; the text describes why.
std::expected<void, std::string> run_shell(const ShellContext& context, ShellHooks hooks);

}  // namespace klangbro::shell
