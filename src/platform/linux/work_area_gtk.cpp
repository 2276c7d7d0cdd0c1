/*
 * Picks one monitor through GDK and returns the size of its usable area, without its position. A
 * missing seat or pointer only moves the search on to the next choice.
 */
#include "platform/linux/work_area_gtk.h"

#include <gtk/gtk.h>

namespace tarnwey::platform {

std::optional<Size> screen_work_area() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = nullptr;
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
      int x = 0, y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
  }
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  // GDK may know no primary monitor, so the first one listed is tried last.
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return Size{area.width, area.height};
}

}  // namespace tarnwey::platform
