/*
 * Decodes the built-in PNGs and gives those that could be read to GTK as one icon list, from which
 * it picks a size.
 */
#include "shell/gtk/window_icons.h"

namespace klangbro::shell::gtk {

namespace {

GdkPixbuf* read_png(const EmbeddedFile& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return nullptr;
  const bool written = gdk_pixbuf_loader_write(loader, png.bytes.data(), png.bytes.size(), nullptr) != FALSE;
  // Closed even after a failed write, since a loader must be closed before its last reference
  // goes.
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr) != FALSE;
  GdkPixbuf* image = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The loader owns the image, so a reference is taken before the loader is released.
  if (image) g_object_ref(image);
  g_object_unref(loader);
  return image;
}

}  // namespace

void set_window_icons(GtkWindow* window, std::span<const EmbeddedFile> pngs) {
  GList* images = nullptr;
  for (const EmbeddedFile& png : pngs) {
    if (GdkPixbuf* image = read_png(png)) images = g_list_append(images, image);
  }
  if (images == nullptr) return;
  gtk_window_set_icon_list(window, images);
  // GTK keeps its own references; this frees the list and ours.
  g_list_free_full(images, g_object_unref);
}

}  // namespace klangbro::shell::gtk
