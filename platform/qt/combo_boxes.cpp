/*
 * Holds a combo box's lines and chosen index, turning an out-of-range choice into -1, and runs the
 * drop-down handler.
 */
#include "platform/qt/combo_boxes.h"

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TStringList>()) {}

TCustomComboBox::~TCustomComboBox() = default;

void TCustomComboBox::SetItemIndex(int32_t value) {
  FItemIndex = value >= 0 && value < FItems->Count() ? value : -1;
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}
