// Drags to and from other programs. A drag of one of our controls that
// leaves the program's windows goes on as a system drag carrying the types
// the control offers; a system drag coming over a control is offered to it
// by type and, when dropped, with its bytes. A system drag that started
// here and comes back over one of our controls is the in-process drag
// again (drag over, drop, end drag).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/qt/controls.h"

struct TOutsideDragData {
  // MIME types with their bytes, in the order of preference.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> Formats;
  // Local files the drag names.
  std::vector<std::u16string> Files;

  void Add(std::string mime, std::vector<uint8_t> bytes) {
    Formats.emplace_back(std::move(mime), std::move(bytes));
  }
  bool Has(std::string_view mime) const { return Find(mime) != nullptr; }
  // The bytes of a type; null when it is not carried.
  const std::vector<uint8_t>* Find(std::string_view mime) const {
    for (const auto& f : Formats)
      if (f.first == mime) return &f.second;
    return nullptr;
  }
};

// Runs the system drag of Source's data and answers whether it was dropped
// somewhere. The window layer's own runs the toolkit's drag (a copy); tests
// put theirs in place. An empty runner restores the layer's own.
using TOutsideDragRunner = std::function<bool(TWinControl* Source, const TOutsideDragData& Data)>;
void SetOutsideDragRunner(TOutsideDragRunner runner);

// While the drag of a control runs as a system drag (the runner is busy):
// a system drop of it onto one of our controls, delivered as the
// in-process drop. Answers false when no such drag runs.
bool OwnDragOver(TWinControl* Target, int X, int Y, TDragState State, bool& Accept);
bool OwnDragDrop(TWinControl* Target, int X, int Y);
