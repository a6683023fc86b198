// Combo boxes: a list of lines, each with an object, and the chosen line.
// The drop-down asks OnDropDown before it opens, so that the list can be
// filled when it is needed.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/qt/controls.h"
#include "platform/rtl/stringlist.h"

class TCustomComboBox : public TWinControl {
public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;

  TStrings& Items() { return *FItems; }
  // -1: no line chosen; an index outside the list chooses none.
  int32_t ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int32_t value);
  // Runs OnDropDown, as opening the list does.
  void DropDown();

  TNotifyEvent OnDropDown;

private:
  std::unique_ptr<TStringList> FItems;
  int32_t FItemIndex = -1;
};
