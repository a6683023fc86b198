// Cell and tab-stop encodings shared by the units of the attribute store;
// included only by them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "source/model/ZqCellList.h"

class TZqTextStyle;

namespace zq_cells {

constexpr uint32_t kValueMask = 0xFFFFFF;

inline bool ValidCode(int32_t code) { return code >= 1 && code <= 255; }
inline int32_t CellCode(uint32_t cell) { return static_cast<int32_t>(cell >> 24); }
inline int32_t CellValue(uint32_t cell) { return static_cast<int32_t>(cell << 8) >> 8; }
inline uint32_t MakeCell(int32_t code, int32_t value) {
  return (static_cast<uint32_t>(code) << 24) | (static_cast<uint32_t>(value) & kValueMask);
}

// Whether the cells of a list hold this exact cell (code and value).
inline bool HasCell(const TZqCellList& cells, uint32_t cell) {
  const uint32_t* begin = cells.Data();
  const uint32_t* end = begin + cells.Count();
  return std::find(begin, end, cell) != end;
}

// Tab-stop cells: kind | fill << 3 | colour << 6 | (position + 14400) << 14.
constexpr int32_t kTabPositionOffset = 14400;
constexpr int32_t kTabPositionLimit = (1 << 18) - 1 - kTabPositionOffset;
constexpr uint32_t kTabFlagsMask = 0x3FFF;
inline int32_t TabPosition(uint32_t cell) {
  return static_cast<int32_t>(cell >> 14) - kTabPositionOffset;
}
inline uint32_t TabCell(int32_t position, uint32_t flags) {
  return (flags & kTabFlagsMask) | (static_cast<uint32_t>(position + kTabPositionOffset) << 14);
}
inline uint32_t TabFlags(int32_t kind, int32_t fill, int32_t colorIndex) {
  return static_cast<uint32_t>(kind & 7) | (static_cast<uint32_t>(fill & 7) << 3) |
         ((static_cast<uint32_t>(colorIndex) & 0xFF) << 6);
}

// A list of the stores a walk has passed; chains are short.
class TVisited {
public:
  bool Seen(const TZqTextStyle* s) const {
    return std::find(FItems.begin(), FItems.end(), s) != FItems.end();
  }
  void Add(const TZqTextStyle* s) { FItems.push_back(s); }

private:
  std::vector<const TZqTextStyle*> FItems;
};

}  // namespace zq_cells
