/*
 * Keeps the grid of a label sheet and turns it into text and back. The setters store a value only
 * when it is usable and different, then call Changed, which has the owner lay out again while the
 * sheet is active. Cell sizes are not stored: they are computed from sheet, margins, gaps and
 * counts, and writing one works back to a count and a gap. Assign copies through the text form, so
 * a copy passes the same checks as text that was read.
 */
#include "source/model/ZqLabelDef.h"

#include <cmath>
#include <cstring>

#include "platform/rtl/exceptions.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFSectionProps.h"

namespace {

constexpr float kCmPerInch = 2.54f;

// Gives -1 for anything but a digit, which SetAsText takes as the end of the record. Lower case is
// accepted too, though AsText writes upper case.
int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Places each field at a fixed offset, low byte first, so the text does not depend on the
// machine's byte order. Top starts at byte 12: 1.5 has the bits 0x3FC00000 and is stored as 00 00
// C0 3F.
void PutBytes(const TZqLabelDefRec& rec, uint8_t (&bytes)[TZqLabelDef::kRecordBytes]) {
  bytes[0] = rec.ColumnCount;
  bytes[1] = rec.RowCount;
  bytes[2] = rec.UnitIsInch;
  bytes[3] = rec.Reserved;
  const float values[9] = {rec.Left,       rec.Right,       rec.Top,
                           rec.Bottom,     rec.Horizontal,  rec.Vertical,
                           rec.SheetWidth, rec.SheetHeight, rec.Padding};
  for (int i = 0; i < 9; ++i) {
    uint32_t bits = 0;
    std::memcpy(&bits, &values[i], sizeof bits);
    for (int b = 0; b < 4; ++b) bytes[4 + i * 4 + b] = static_cast<uint8_t>(bits >> (8 * b));
  }
}

TZqLabelDefRec GetBytes(const uint8_t (&bytes)[TZqLabelDef::kRecordBytes]) {
  TZqLabelDefRec rec;
  rec.ColumnCount = bytes[0];
  rec.RowCount = bytes[1];
  rec.UnitIsInch = bytes[2];
  rec.Reserved = bytes[3];
  // Must list the fields in the same order as PutBytes, or lengths change places when text is read
  // back.
  float* values[9] = {&rec.Left,       &rec.Right,       &rec.Top,
                      &rec.Bottom,     &rec.Horizontal,  &rec.Vertical,
                      &rec.SheetWidth, &rec.SheetHeight, &rec.Padding};
  for (int i = 0; i < 9; ++i) {
    uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(bytes[4 + i * 4 + b]) << (8 * b);
    std::memcpy(values[i], &bits, sizeof bits);
  }
  return rec;
}

// A record the grid can be built from: cells to divide by, finite lengths,
// no negative margins, gaps or padding, a sheet of some size.
bool UsableRecord(const TZqLabelDefRec& rec) {
  if (rec.ColumnCount == 0 || rec.RowCount == 0) return false;
  const float lengths[7] = {rec.Left,       rec.Right,    rec.Top,    rec.Bottom,
                            rec.Horizontal, rec.Vertical, rec.Padding};
  for (float v : lengths) {
    // A NaN is not less than 0, so the comparison alone would let it through.
    if (!std::isfinite(v) || v < 0) return false;
  }
  return std::isfinite(rec.SheetWidth) && std::isfinite(rec.SheetHeight) && rec.SheetWidth > 0 &&
         rec.SheetHeight > 0;
}

// How many cells of size x fit into room, with the gap that spreads the
// rest between them.
bool FitCells(float room, float x, uint8_t& count, float& gap) {
  // Written as a negation so that a NaN is refused along with 0 and negative sizes.
  if (!(x > 0)) return false;
  // With a room of 20 and cells of 6, 20 / 6 is cut to 3 cells, and the 2 left over make two gaps
  // of 1.
  const double n = std::trunc(static_cast<double>(room) / x);
  if (!(n >= 1)) return false;
  // The count is one byte and 256 would wrap to 0, so this has to be tested before the cast.
  if (n >= 256) throw ERangeError("Range check error");
  count = static_cast<uint8_t>(n);
  // A single cell has no neighbour; without this case the division would be by 0.
  gap = count == 1 ? 0.0f : (room - static_cast<float>(count) * x) / static_cast<float>(count - 1);
  return true;
}

}  // namespace

TZqLabelDef::TZqLabelDef(TZqRTFDataCollectionBase* aOwner)
    : TComponent(nullptr), FOwner(aOwner), FName(u"2x6 - Din A4") {
  // Both gaps keep the record's 0, so a default cell is (29.7 - 3) / 6 = 4.45 high.
  F.ColumnCount = 3;
  F.RowCount = 6;
  F.UnitIsInch = 0;
  F.Left = 0.5f;
  F.Right = 0.5f;
  F.Top = 1.5f;
  F.Bottom = 1.5f;
  F.SheetWidth = 21.0f;
  F.SheetHeight = 29.7f;
  F.Padding = 0.4f;
}

void TZqLabelDef::Changed() {
  if (FActive && FOwner != nullptr) FOwner->ReformatAll(false);
}

// Writes the fields directly and does not call Changed, so clearing starts no new layout. Without
// an owner the sheet keeps its size.
void TZqLabelDef::Clear() {
  FStartNr = 0;
  F.ColumnCount = 1;
  F.RowCount = 1;
  F.Left = F.Right = F.Top = F.Bottom = 0;
  F.Padding = 0;
  if (FOwner != nullptr) {
    const TTextHeader& layout = FOwner->Header();
    // Units of the page size in one unit of the sheet: 1440 to the inch, about 566.9 to the
    // centimetre. A page width of 11906 becomes about 21.0 cm.
    const float divisor = F.UnitIsInch != 0 ? 1440.0f : 1440.0f / kCmPerInch;
    F.SheetWidth = static_cast<float>(layout.PageWidth()) / divisor;
    F.SheetHeight = static_cast<float>(layout.PageHeight()) / divisor;
  }
}

void TZqLabelDef::Assign(const TPersistent* Source) {
  if (const auto* other = dynamic_cast<const TZqLabelDef*>(Source)) {
    // Carries over the name and the grid only; caption, start number and active state stay as they
    // are here.
    SetAsText(other->AsText());
    return;
  }
  TComponent::Assign(Source);
}

void TZqLabelDef::SetActive(bool value) {
  if (value == FActive) return;
  // The owner is called directly below because Changed does nothing once FActive is false.
  FActive = value;
  // Switching the sheet off changes the pages as much as switching it on.
  if (FOwner != nullptr) FOwner->ReformatAll(false);
}

void TZqLabelDef::SetStartNr(int32_t value) {
  if (value < 0 || value == FStartNr) return;
  FStartNr = value;
  Changed();
}

void TZqLabelDef::SetColumnCount(int32_t value) {
  if (value <= 0) return;
  // The count holds one byte; a value whose low byte is 0 would leave a
  // grid without columns.
  const auto count = static_cast<uint8_t>(value & 0xFF);
  if (count == 0 || count == F.ColumnCount) return;
  F.ColumnCount = count;
  Changed();
}

void TZqLabelDef::SetRowCount(int32_t value) {
  if (value <= 0) return;
  const auto count = static_cast<uint8_t>(value & 0xFF);
  if (count == 0 || count == F.RowCount) return;
  F.RowCount = count;
  Changed();
}

void TZqLabelDef::SetUnitIsInch(bool value) {
  if (value == (F.UnitIsInch != 0)) return;
  F.UnitIsInch = value ? 1 : 0;
  Changed();
}

// An unusable value is dropped silently and the field keeps its old one. An equal value returns
// early, which spares the owner a layout.
void TZqLabelDef::SetLength(float& field, float value, bool positive) {
  if (!std::isfinite(value) || value < 0 || (positive && value == 0)) return;
  if (value == field) return;
  field = value;
  Changed();
}

void TZqLabelDef::SetLeft(float value) { SetLength(F.Left, value, false); }
void TZqLabelDef::SetRight(float value) { SetLength(F.Right, value, false); }
void TZqLabelDef::SetTop(float value) { SetLength(F.Top, value, false); }
void TZqLabelDef::SetBottom(float value) { SetLength(F.Bottom, value, false); }
void TZqLabelDef::SetHorizontal(float value) { SetLength(F.Horizontal, value, false); }
void TZqLabelDef::SetVertical(float value) { SetLength(F.Vertical, value, false); }
void TZqLabelDef::SetSheetWidth(float value) { SetLength(F.SheetWidth, value, true); }
void TZqLabelDef::SetSheetHeight(float value) { SetLength(F.SheetHeight, value, true); }
void TZqLabelDef::SetPadding(float value) { SetLength(F.Padding, value, false); }

// A row of n cells has n - 1 gaps. With a sheet of 21, margins of 0.5, 3 columns and gaps of 1,
// the width is (21 - 1 - 2) / 3 = 6.
float TZqLabelDef::LabelWidth() const {
  if (F.ColumnCount == 0) return 0;
  return (F.SheetWidth - F.Left - F.Right - static_cast<float>(F.ColumnCount - 1) * F.Horizontal) /
         static_cast<float>(F.ColumnCount);
}

float TZqLabelDef::LabelHeight() const {
  if (F.RowCount == 0) return 0;
  return (F.SheetHeight - F.Top - F.Bottom - static_cast<float>(F.RowCount - 1) * F.Vertical) /
         static_cast<float>(F.RowCount);
}

void TZqLabelDef::SetLabelWidth(float x) {
  uint8_t count = 0;
  float gap = 0;
  // Count and gap are stored together and only after a fit; when FitCells refuses or throws, the
  // grid is unchanged.
  if (!FitCells(F.SheetWidth - F.Left - F.Right, x, count, gap)) return;
  F.ColumnCount = count;
  F.Horizontal = gap;
}

void TZqLabelDef::SetLabelHeight(float x) {
  uint8_t count = 0;
  float gap = 0;
  if (!FitCells(F.SheetHeight - F.Top - F.Bottom, x, count, gap)) return;
  F.RowCount = count;
  F.Vertical = gap;
}

void TZqLabelDef::SetCaption(const UnicodeString& value) {
  if (value == FCaption) return;
  FCaption = value;
  Changed();
}

UnicodeString TZqLabelDef::AsText() const {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  uint8_t bytes[kRecordBytes];
  PutBytes(F, bytes);
  UnicodeString text = FName;
  text += u'=';
  for (uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

void TZqLabelDef::SetAsText(const UnicodeString& value) {
  const size_t eq = value.find(u'=');
  if (eq == UnicodeString::npos) return;
  // The name is taken before the digits are checked, so it changes even when the record is
  // refused.
  FName = value.substr(0, eq);
  // Digits after the 80th are ignored; fewer than 80 refuse the record.
  const UnicodeString digits = value.substr(eq + 1, 2 * kRecordBytes);
  if (digits.size() != 2 * kRecordBytes) return;
  // Decoding stops at the first character that is not a hexadecimal
  // digit; the rest of the record stays zero.
  uint8_t bytes[kRecordBytes] = {};
  for (int i = 0; i < kRecordBytes; ++i) {
    const int hi = HexDigit(digits[static_cast<size_t>(2 * i)]);
    const int lo = HexDigit(digits[static_cast<size_t>(2 * i + 1)]);
    if (hi < 0 || lo < 0) break;
    bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  TZqLabelDefRec rec = GetBytes(bytes);
  // A record without cells, or with lengths the setters would refuse,
  // leaves the grid as it was.
  if (!UsableRecord(rec)) return;
  // This definition keeps its own unit and converts the incoming lengths: 8.5 inches become 21.59
  // when it counts in centimetres.
  if ((rec.UnitIsInch != 0) != (F.UnitIsInch != 0)) {
    const float factor = rec.UnitIsInch != 0 ? kCmPerInch : 1.0f / kCmPerInch;
    for (float* v : {&rec.Left, &rec.Right, &rec.Top, &rec.Bottom, &rec.Horizontal, &rec.Vertical,
                     &rec.SheetWidth, &rec.SheetHeight, &rec.Padding}) {
      *v *= factor;
    }
    rec.UnitIsInch = F.UnitIsInch;
  }
  // The checked record goes in as a whole, so no half-read grid is seen and the owner lays out
  // once.
  F = rec;
  Changed();
}
