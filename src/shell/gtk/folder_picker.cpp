#include "shell/gtk/folder_picker.h"

#include <gtk/gtk.h>

#include <utility>

namespace klangbro::shell::gtk {

namespace {

using PickerDone = std::function<void(std::optional<std::filesystem::path>)>;

std::optional<std::filesystem::path> chosen_folder(GtkNativeDialog* dialog, gint response) {
  if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
  char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
  if (name == nullptr) return std::nullopt;
  std::filesystem::path folder(name);
  g_free(name);
  return folder;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  const std::optional<std::filesystem::path> folder = chosen_folder(dialog, response);
  // Taken out first: dropping the dialog also frees the handler's data.
  PickerDone done = std::move(*static_cast<PickerDone*>(data));
  g_object_unref(dialog);
  done(folder);
}

void free_done(gpointer data, GClosure*) { delete static_cast<PickerDone*>(data); }

}  // namespace

void show_folder_picker(GtkWindow* owner, const std::optional<std::filesystem::path>& start, const std::string& title,
                        PickerDone done) {
  // Tied to the window and modal for it: a second picker cannot open behind the first, and the picker
  // stays above the window it belongs to. Without a folder to start in it opens at home, not on "Recent".
  GtkFileChooserNative* picker =
      gtk_file_chooser_native_new(title.c_str(), owner, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(picker), start ? start->c_str() : g_get_home_dir());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(picker), TRUE);
  g_signal_connect_data(picker, "response", G_CALLBACK(on_response), new PickerDone(std::move(done)), free_done,
                        GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(picker));
}

}  // namespace klangbro::shell::gtk
