// Records what a drawing routine does on a canvas into an enhanced metafile
// and splits the file into its records, for tests that look at what was
// written rather than at pixels.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

#include "platform/gdi/emf_metafile.h"
#include "platform/graphics/canvas.h"

struct TTestEmfRecord {
  uint32_t type = 0;
  std::vector<uint8_t> bytes;  // the whole record, type and size included
};

inline std::vector<TTestEmfRecord> RecordCanvasDrawing(const std::function<void(TCanvas&)>& draw) {
  const RECT frame{0, 0, 10000, 10000};
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
  {
    TCanvas canvas;
    canvas.SetHandle(dc);
    draw(canvas);
    canvas.SetHandle(nullptr);
  }
  HENHMETAFILE mf = CloseEnhMetaFile(dc);
  std::vector<TTestEmfRecord> records;
  std::span<const uint8_t> data = mf->Data();
  size_t at = 0;
  while (data.size() - at >= 8) {
    uint32_t type = 0, size = 0;
    std::memcpy(&type, data.data() + at, 4);
    std::memcpy(&size, data.data() + at + 4, 4);
    if (size < 8 || size > data.size() - at) break;
    records.push_back(
        TTestEmfRecord{type, std::vector<uint8_t>(data.begin() + at, data.begin() + at + size)});
    at += size;
  }
  DeleteEnhMetaFile(mf);
  return records;
}
