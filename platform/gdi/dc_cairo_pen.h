// The line width, caps, joins and miter limit of a wide pen as cairo
// strokes them; the raster device draws with them and the metafile
// recorder measures its bounds with the same settings.
#pragma once

#include <cairo.h>

#include "platform/gdi/gdi_objects.h"

inline void SetCairoPenShape(cairo_t* cr, const TGdiPen& pen, float miterLimit) {
  cairo_set_line_width(cr, pen.Width());
  const DWORD cap = pen.IsExtended() ? pen.EndCap() : PS_ENDCAP_ROUND;
  const DWORD join = pen.IsExtended() ? pen.Join() : PS_JOIN_ROUND;
  cairo_set_line_cap(cr, cap == PS_ENDCAP_FLAT     ? CAIRO_LINE_CAP_BUTT
                         : cap == PS_ENDCAP_SQUARE ? CAIRO_LINE_CAP_SQUARE
                                                   : CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, join == PS_JOIN_MITER   ? CAIRO_LINE_JOIN_MITER
                          : join == PS_JOIN_BEVEL ? CAIRO_LINE_JOIN_BEVEL
                                                  : CAIRO_LINE_JOIN_ROUND);
  cairo_set_miter_limit(cr, miterLimit);
}
