// Base of the drawing objects (fonts, pens, brushes, regions, bitmaps,
// palettes) that device contexts select. A handle is a pointer to one.
#pragma once

#include <atomic>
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

  // Every selection into a device context, and every saved state of one,
  // holds a reference. DeleteObject on a referenced object only marks it;
  // the last release frees it, so no context ever points at a freed object.
  // The count is kept atomically: the stock objects are selected by the
  // contexts of every thread.
  void AddReference() { FReferences.fetch_add(1, std::memory_order_relaxed); }
  // Returns true when the object was marked for deletion and this was its
  // last reference: the caller then frees it.
  bool ReleaseReference() {
    uint32_t held = FReferences.load(std::memory_order_relaxed);
    while (held > 0 &&
           !FReferences.compare_exchange_weak(held, held - 1, std::memory_order_acq_rel)) {
    }
    return held <= 1 && FDeletePending.load(std::memory_order_acquire);
  }
  bool IsReferenced() const { return FReferences.load(std::memory_order_acquire) > 0; }
  bool IsDeletePending() const { return FDeletePending.load(std::memory_order_acquire); }
  void MarkDeletePending() { FDeletePending.store(true, std::memory_order_release); }

private:
  bool FStock = false;
  std::atomic<bool> FDeletePending{false};
  std::atomic<uint32_t> FReferences{0};
};

using HGDIOBJ = TGdiObject*;
