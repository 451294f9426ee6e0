// The drawing library's entries as the drawing layer calls them: cairo, and
// the X, font configuration and image libraries it brings, load when the
// first shape, glyph or PNG is drawn, so a program that only measures text
// and never draws does not load them.
#pragma once

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include "platform/win32/kernel/on_demand_library.h"

namespace cairo {

// Binds the cairo functions that drawing code calls to one library object, reached through
// Library(), instead of linking them at build time. The cairo headers supply the types, constants
// and signatures, and the entries below pair this accessor with a function name. The object is a
// static inside the accessor, so it is built once, on the first call, and shared by all the
// entries. If loading fails, its handler prints the reason and aborts, so callers get no error to
// check.
OnDemandLibrary &Library();

// The second argument must be the exact name cairo exports, since a name is what a library loaded
// at run time is searched by. The entries live in namespace cairo, apart from the global functions
// of the same names that the headers declare. Drawing code that needs another cairo function needs
// a line here too; calling the global one directly would make the program depend on linking cairo.
VELMORA_ON_DEMAND_ENTRY(Library, cairo_arc)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_close_path)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_create)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_destroy)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_fill)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_font_options_create)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_font_options_destroy)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_font_options_set_antialias)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_font_options_set_hint_metrics)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_font_options_set_hint_style)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_ft_font_face_create_for_ft_face)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_image_surface_create)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_image_surface_create_for_data)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_image_surface_get_data)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_image_surface_get_height)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_image_surface_get_stride)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_image_surface_get_width)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_line_to)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_move_to)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_new_sub_path)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_paint)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_pdf_surface_create_for_stream)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_pdf_surface_set_metadata)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_pdf_surface_set_size)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_rectangle)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_restore)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_rotate)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_save)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_scale)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_set_antialias)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_set_fill_rule)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_set_font_face)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_set_font_options)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_set_font_matrix)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_set_line_cap)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_set_line_join)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_set_line_width)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_set_source_surface)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_show_glyphs)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_show_page)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_stroke)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_surface_destroy)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_surface_finish)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_surface_flush)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_surface_mark_dirty)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_surface_status)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_surface_write_to_png)
VELMORA_ON_DEMAND_ENTRY(Library, cairo_translate)

}  // namespace cairo
