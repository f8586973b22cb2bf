// Opens the real window on a check page and exits with 0 when the page reports that every check passed.
// The page proves the content security policy, the page API and the navigation rules from inside.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "shell/shell.h"
#include "shell/window_config.h"

namespace klangbro::shell {
std::span<const EmbeddedFile> window_check_page_files();
}

namespace {

using klangbro::shell::PageAnswer;

klangbro::shell::WindowShell* open_window = nullptr;

[[noreturn]] void finish(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(code);
}

void report(std::string_view json_text) {
  const auto report = nlohmann::json::parse(json_text);
  std::printf("origin: %s\n", report.value("origin", "").c_str());
  for (const auto& violation : report["violations"]) std::printf("violation: %s\n", violation.dump().c_str());
  for (const auto& failure : report["failures"]) std::printf("FAILED: %s\n", failure.get<std::string>().c_str());
  finish(report["failures"].empty() ? 0 : 1);
}

// The folder picker that is open now, found among the toplevel windows.
GtkDialog* open_picker() {
  GList* windows = gtk_window_list_toplevels();
  GtkDialog* picker = nullptr;
  for (GList* node = windows; node != nullptr && picker == nullptr; node = node->next) {
    if (GTK_IS_FILE_CHOOSER(node->data) && GTK_IS_DIALOG(node->data)) picker = GTK_DIALOG(node->data);
  }
  g_list_free(windows);
  return picker;
}

struct PickerResponse {
  GtkDialog* picker;
  std::string folder;
  gint response;
};

// A user answers once the picker shows its folder; it reads the folder in the background.
gboolean respond_if_open(gpointer data) {
  auto* pending = static_cast<PickerResponse*>(data);
  char* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(pending->picker));
  const bool open = current != nullptr && pending->folder == current;
  g_free(current);
  if (!open) return G_SOURCE_CONTINUE;
  gtk_dialog_response(pending->picker, pending->response);
  delete pending;
  return G_SOURCE_REMOVE;
}

void respond_when_open_in(GtkDialog* picker, const std::filesystem::path& folder, bool accept) {
  g_timeout_add(50, respond_if_open,
                new PickerResponse{picker, folder.string(), accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL});
}

// Opens the real picker in args.start, then answers it as a user would: accept (the folder it opened in)
// or cancel. The page receives the folder it reports, or null.
void pick_folder(std::string_view args, const klangbro::shell::AnswerPage& answer) {
  const auto request = nlohmann::json::parse(args);
  const std::filesystem::path start = request.at("start").get<std::string>();
  open_window->choose_folder(start, "Välj mappen med GTA V", [answer](std::optional<std::filesystem::path> picked) {
    answer(PageAnswer::value(picked ? nlohmann::json(picked->string()).dump() : "null"));
  });
  GtkDialog* picker = open_picker();
  if (picker == nullptr) return answer(PageAnswer::refusal("no folder picker opened"));
  if (!gtk_window_get_modal(GTK_WINDOW(picker)) || gtk_window_get_transient_for(GTK_WINDOW(picker)) == nullptr) {
    return answer(PageAnswer::refusal("the folder picker is not tied to the window"));
  }
  if (std::string_view(gtk_window_get_title(GTK_WINDOW(picker))) != "Välj mappen med GTA V") {
    return answer(PageAnswer::refusal("the folder picker does not carry its title"));
  }
  respond_when_open_in(picker, start, request.at("accept").get<bool>());
}

// The program's window (the one toplevel that is not a picker), hidden or shown again as a desktop would.
GtkWidget* hidden_window = nullptr;

void hide_program_window() {
  GList* windows = gtk_window_list_toplevels();
  for (GList* node = windows; node != nullptr && hidden_window == nullptr; node = node->next) {
    if (!GTK_IS_FILE_CHOOSER(node->data) && gtk_widget_get_visible(GTK_WIDGET(node->data))) {
      hidden_window = GTK_WIDGET(node->data);
    }
  }
  g_list_free(windows);
  if (hidden_window != nullptr) gtk_widget_hide(hidden_window);
}

void show_program_window() {
  if (hidden_window != nullptr) gtk_widget_show(hidden_window);
  hidden_window = nullptr;
}

// Whether the web view in the window would take files dropped on it.
bool view_takes_drops() {
  GList* windows = gtk_window_list_toplevels();
  bool takes = false;
  for (GList* node = windows; node != nullptr; node = node->next) {
    if (!GTK_IS_BIN(node->data)) continue;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(node->data));
    if (child != nullptr && gtk_drag_dest_get_target_list(child) != nullptr) takes = true;
  }
  g_list_free(windows);
  return takes;
}

bool answer_check_command(std::string_view name, std::string_view args, klangbro::shell::AnswerPage answer) {
  if (name == "echo") {
    answer(PageAnswer::value(std::string(args)));
  } else if (name == "fail") {
    answer(PageAnswer::failure(R"({"code":"NO_GAME","message":"the game was not found"})"));
  } else if (name == "refuse") {
    answer(PageAnswer::refusal("plain refusal"));
  } else if (name == "answer_from_thread") {
    std::thread([answer] { answer(PageAnswer::value(R"("from another thread")")); }).detach();
  } else if (name == "drop") {
    // Dropped unanswered: the shell must still settle the page's Promise.
  } else if (name == "pick_folder") {
    pick_folder(args, answer);
  } else if (name == "hide_window") {
    hide_program_window();
    answer(PageAnswer::value("null"));
  } else if (name == "show_window") {
    show_program_window();
    answer(PageAnswer::value("null"));
  } else if (name == "takes_drops") {
    answer(PageAnswer::value(view_takes_drops() ? "true" : "false"));
  } else if (name == "report") {
    report(args);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main() {
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(90));
    std::fprintf(stderr, "FAILED: the page sent no report\n");
    finish(3);
  }).detach();

  const klangbro::shell::ShellContext context{
      klangbro::shell::MAIN_WINDOW, klangbro::shell::window_check_page_files(), {}, {}};
  auto ran = klangbro::shell::run_shell(context, {answer_check_command, [](klangbro::shell::WindowShell& window) {
                                                    open_window = &window;
                                                    return std::expected<void, std::string>{};
                                                  }});
  if (!ran) std::fprintf(stderr, "FAILED: %s\n", ran.error().c_str());
  finish(4);
}
