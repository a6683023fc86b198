// Metafiles built record by record, for records and headers that no
// recorder writes: damaged ones above all.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/gdi/emf_format.h"

namespace handmade {

// A record of the given type whose fields are the given 32-bit values.
inline std::vector<uint8_t> Simple(uint32_t type, std::initializer_list<int32_t> fields) {
  TEmfRecordWriter w;
  const size_t start = w.Begin(type);
  for (int32_t v : fields) w.PutI32(v);
  w.End(start);
  return w.Data();
}

inline std::vector<uint8_t> CreateBrush(uint32_t index, uint32_t color) {
  return Simple(EMR_CREATEBRUSHINDIRECT, {static_cast<int32_t>(index), 0,
                                          static_cast<int32_t>(color), 0});
}

inline std::vector<uint8_t> Select(uint32_t index) {
  return Simple(EMR_SELECTOBJECT, {static_cast<int32_t>(index)});
}

// A metafile of a header, the records and an end-of-file record. The
// defaults describe a picture of 100 x 100 pixels at 96 dpi.
inline std::vector<uint8_t> Emf(const std::vector<std::vector<uint8_t>>& records,
                                uint16_t handles = 1, RECT bounds = {0, 0, 99, 99},
                                RECT frame = {0, 0, 2646, 2646}, SIZE device = {960, 960},
                                SIZE millimeters = {254, 254}) {
  TEmfRecordWriter w;
  const size_t start = w.Begin(EMR_HEADER);
  w.PutRect(bounds);
  w.PutRect(frame);
  w.Put32(ENHMETA_SIGNATURE);
  w.Put32(kEmfVersion);
  w.Put32(0);  // nBytes
  w.Put32(static_cast<uint32_t>(records.size() + 2));
  w.Put16(handles);
  w.Put16(0);
  w.Put32(0);
  w.Put32(0);
  w.Put32(0);
  w.PutI32(device.cx);
  w.PutI32(device.cy);
  w.PutI32(millimeters.cx);
  w.PutI32(millimeters.cy);
  w.End(start);
  for (const std::vector<uint8_t>& r : records) w.PutBytes(r.data(), r.size());
  const size_t eof = w.Begin(EMR_EOF);
  w.Put32(0);
  w.Put32(16);
  w.Put32(20);
  w.End(eof);
  w.Patch32(48, static_cast<uint32_t>(w.Data().size()));
  return w.Data();
}

}  // namespace handmade
