// A sheet of labels: the page divided into a grid of equal cells in which
// the text flows from cell to cell. All lengths are in the definition's
// unit (centimetres or inches), single precision.
//
// A definition never holds 0 columns or rows: every way in (setters,
// computed widths, the text form) refuses such a grid, so the cell sizes
// are always defined.
#pragma once

#include <cstdint>

#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"

class TZqRTFDataCollectionBase;

// The stored form of a definition: 40 bytes in this order.
struct TZqLabelDefRec {
  uint8_t ColumnCount = 0;
  uint8_t RowCount = 0;
  uint8_t UnitIsInch = 0;  // 0: centimetres
  uint8_t Reserved = 0;
  float Left = 0;
  float Right = 0;
  float Top = 0;
  float Bottom = 0;
  float Horizontal = 0;  // gap between columns
  float Vertical = 0;    // gap between rows
  float SheetWidth = 0;
  float SheetHeight = 0;
  float Padding = 0;  // inner margin of each cell on every side
};

class TZqLabelDef : public TComponent {
public:
  // Size of the record in the text form.
  static constexpr int kRecordBytes = 40;

  // A definition of the document aOwner (nil: free-standing) with the
  // defaults of a 3 x 6 A4 sheet.
  explicit TZqLabelDef(TZqRTFDataCollectionBase* aOwner = nullptr);

  TZqRTFDataCollectionBase* LabelOwner() const { return FOwner; }
  void SetLabelOwner(TZqRTFDataCollectionBase* owner) { FOwner = owner; }

  // Start cell 0, one column and row, margins and padding 0 (the gaps
  // stay), the sheet as large as the owner's default page.
  void Clear();
  // From another definition through its text form.
  void Assign(const TPersistent* Source) override;

  bool Active() const { return FActive; }
  void SetActive(bool value);
  int32_t StartNr() const { return FStartNr; }
  void SetStartNr(int32_t value);
  int32_t ColumnCount() const { return F.ColumnCount; }
  void SetColumnCount(int32_t value);
  int32_t RowCount() const { return F.RowCount; }
  void SetRowCount(int32_t value);
  bool UnitIsInch() const { return F.UnitIsInch != 0; }
  void SetUnitIsInch(bool value);
  float Left() const { return F.Left; }
  void SetLeft(float value);
  float Right() const { return F.Right; }
  void SetRight(float value);
  float Top() const { return F.Top; }
  void SetTop(float value);
  float Bottom() const { return F.Bottom; }
  void SetBottom(float value);
  float Horizontal() const { return F.Horizontal; }
  void SetHorizontal(float value);
  float Vertical() const { return F.Vertical; }
  void SetVertical(float value);
  float SheetWidth() const { return F.SheetWidth; }
  void SetSheetWidth(float value);
  float SheetHeight() const { return F.SheetHeight; }
  void SetSheetHeight(float value);
  float Padding() const { return F.Padding; }
  void SetPadding(float value);
  // The size of one cell. Writing fits as many cells of that size as the
  // sheet takes and spreads the rest into the gaps (no new layout); a size
  // that would need 256 or more cells raises ERangeError.
  float LabelWidth() const;
  void SetLabelWidth(float x);
  float LabelHeight() const;
  void SetLabelHeight(float x);
  // The label's own name (any text), not a component name.
  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& NewName) override { FName = NewName; }
  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& value);
  // The name, "=" and the record as 80 upper-case hexadecimal digits.
  UnicodeString AsText() const;
  void SetAsText(const UnicodeString& value);

  const TZqLabelDefRec& Rec() const { return F; }

private:
  // Lays the owner out again when the definition is in use.
  void Changed();
  // Stores a length that must not be negative (sheet sizes: above 0).
  void SetLength(float& field, float value, bool positive);

  TZqRTFDataCollectionBase* FOwner;
  bool FActive = false;
  int32_t FStartNr = 0;
  UnicodeString FName;
  UnicodeString FCaption;
  TZqLabelDefRec F;
};
