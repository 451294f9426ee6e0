// The X libraries as the display back end calls them: the X protocol
// library, the keyboard map libraries and cairo's X surfaces load when a
// display is opened, so a run without windows (no display, --no-display, an
// agent behind the web front) never loads the X stack.
#pragma once

#include <cairo-xcb.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <string>

#include "platform/win32/gdi/cairo_entries.h"
#include "platform/win32/kernel/on_demand_library.h"

namespace x11lib {

OnDemandLibrary &Xcb();
OnDemandLibrary &Keymaps();
OnDemandLibrary &X11Keymaps();

// Loads every library the display needs; false with the first one missing
// named in `why`, so the program can run on without a display.
bool LoadDisplayLibraries(std::string *why);

VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_change_property)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_change_window_attributes)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_close_font)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_configure_window)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_connect)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_connection_has_error)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_convert_selection)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_create_cursor)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_create_gc)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_create_glyph_cursor)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_create_pixmap)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_create_window)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_depth_next)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_depth_visuals_iterator)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_destroy_window)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_disconnect)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_flush)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_free_cursor)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_free_gc)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_free_pixmap)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_generate_id)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_get_file_descriptor)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_get_property)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_get_property_reply)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_get_property_value)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_get_property_value_length)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_get_selection_owner)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_get_selection_owner_reply)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_get_setup)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_grab_pointer)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_grab_pointer_reply)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_intern_atom)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_intern_atom_reply)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_map_window)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_open_font)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_poll_for_event)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_put_image)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_screen_allowed_depths_iterator)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_screen_next)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_send_event)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_set_input_focus)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_set_selection_owner)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_setup_roots_iterator)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_translate_coordinates)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_translate_coordinates_reply)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_ungrab_pointer)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_unmap_window)
VELMORA_ON_DEMAND_ENTRY(Xcb, xcb_visualtype_next)
VELMORA_ON_DEMAND_ENTRY(Keymaps, xkb_context_new)
VELMORA_ON_DEMAND_ENTRY(Keymaps, xkb_context_unref)
VELMORA_ON_DEMAND_ENTRY(Keymaps, xkb_keymap_key_get_syms_by_level)
VELMORA_ON_DEMAND_ENTRY(Keymaps, xkb_keymap_unref)
VELMORA_ON_DEMAND_ENTRY(X11Keymaps, xkb_x11_get_core_keyboard_device_id)
VELMORA_ON_DEMAND_ENTRY(X11Keymaps, xkb_x11_keymap_new_from_device)
VELMORA_ON_DEMAND_ENTRY(X11Keymaps, xkb_x11_setup_xkb_extension)
VELMORA_ON_DEMAND_ENTRY(cairo::Library, cairo_device_destroy)
VELMORA_ON_DEMAND_ENTRY(cairo::Library, cairo_device_finish)
VELMORA_ON_DEMAND_ENTRY(cairo::Library, cairo_device_reference)
VELMORA_ON_DEMAND_ENTRY(cairo::Library, cairo_set_operator)
VELMORA_ON_DEMAND_ENTRY(cairo::Library, cairo_surface_get_device)
VELMORA_ON_DEMAND_ENTRY(cairo::Library, cairo_xcb_surface_create)
VELMORA_ON_DEMAND_ENTRY(cairo::Library, cairo_xcb_surface_set_size)

}  // namespace x11lib
