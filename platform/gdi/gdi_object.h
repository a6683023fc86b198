// Base of the drawing objects (fonts, pens, brushes, regions, bitmaps,
// palettes) that device contexts select. A handle is a pointer to one.
#pragma once

#include <cstdint>

// Object kinds, numbered as GetObjectType answers them.
enum : uint32_t {
  OBJ_PEN = 1,
  OBJ_BRUSH = 2,
  OBJ_DC = 3,
  OBJ_METADC = 4,
  OBJ_PAL = 5,
  OBJ_FONT = 6,
  OBJ_BITMAP = 7,
  OBJ_REGION = 8,
  OBJ_METAFILE = 9,
  OBJ_MEMDC = 10,
  OBJ_EXTPEN = 11,
  OBJ_ENHMETADC = 12,
  OBJ_ENHMETAFILE = 13,
};

class TGdiObject {
public:
  virtual ~TGdiObject() = default;
  virtual uint32_t ObjectType() const = 0;
  // Stock objects are shared and survive DeleteObject.
  bool IsStock() const { return FStock; }
  void MarkStock() { FStock = true; }

private:
  bool FStock = false;
};

using HGDIOBJ = TGdiObject*;
