// The device's own logical objects: pens, brushes, fonts and palettes kept
// in a table whose first entries are the stock objects, and selecting them
// into the current state.
#include <bit>
#include <cstring>

#include "pdf/ZqGenDC.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"

// ---- Descriptions ----

void TZqBasicGDIObject::DebugText(std::string& s) const {
  // This assigns s instead of appending, so its earlier content is lost; the overrides below
  // therefore call this first and add their own fields afterwards.
  s = std::string(ClassName()) + "[" + std::to_string(RunningNr) + "]";
}

void TZqDvFont::DebugText(std::string& s) const {
  TZqBasicGDIObject::DebugText(s);
  s += " " + Utf8Encode(Name) + " height:" + std::to_string(Data.lfHeight);
}

void TZqDvBrush::DebugText(std::string& s) const {
  TZqBasicGDIObject::DebugText(s);
  s += " style:" + std::to_string(static_cast<int>(Data.lbStyle)) +
       " hatch:" + std::to_string(Data.lbHatch) +
       " color:" + Utf8Encode(ColorToString(Data.lbColor));
}

void TZqDvPen::DebugText(std::string& s) const {
  TZqBasicGDIObject::DebugText(s);
  s += " style:" + std::to_string(static_cast<int>(Data.lbStyle)) +
       " color:" + Utf8Encode(ColorToString(Data.lcColor)) +
       " width:" + std::to_string(Data.Width);
}

// ---- TZqGenericDeviceObjects ----

namespace {

// Stock objects go straight to Append instead of through Add, so they take no running number. FTyp
// must be set here, because SelectObject picks its static_cast by it.
std::unique_ptr<TZqBasicGDIObject> StockBrush(TZqBrushStyles style, TColor color) {
  auto brush = std::make_unique<TZqDvBrush>();
  brush->FTyp = zqgdi_brush;
  brush->Data.lbStyle = style;
  brush->Data.lbColor = color;
  return brush;
}

std::unique_ptr<TZqBasicGDIObject> StockPen(TZqPenStyles style, TColor color) {
  auto pen = std::make_unique<TZqDvPen>();
  pen->FTyp = zqgdi_pen;
  pen->Data.lbStyle = style;
  pen->Data.Width = 1;
  pen->Data.lcColor = color;
  return pen;
}

}  // namespace

// The free list is still empty, so Append numbers the entries in call order: 0 the null object, 1
// to 6 the brushes, 7 to 9 the pens, 10 the font. The table of stock numbers below names these
// positions, so a new or moved entry means changing it and FStockLast too.
TZqGenericDeviceObjects::TZqGenericDeviceObjects() {
  auto null = std::make_unique<TZqBasicGDIObject>();
  Append(std::move(null));
  Append(StockBrush(zqbs_Solid, 0xFFFFFF));
  Append(StockBrush(zqbs_Solid, 0xC0C0C0));
  Append(StockBrush(zqbs_Solid, 0x808080));
  Append(StockBrush(zqbs_Solid, 0x808080));
  Append(StockBrush(zqbs_Solid, 0x000000));
  Append(StockBrush(zqbs_Null, 0xFFFFFF));
  Append(StockPen(zqps_Solid, 0xFFFFFF));
  Append(StockPen(zqps_Solid, 0x000000));
  Append(StockPen(zqps_Null, 0xFFFFFF));
  auto font = std::make_unique<TZqDvFont>();
  font->FTyp = zqgdi_font;
  font->Name = u"Arial";
  font->Data.lfHeight = -10;
  std::memcpy(font->Data.lfFaceName, u"Arial", sizeof(u"Arial"));
  Append(std::move(font));
  // Stock numbers 0 to 17 by table index.
  static constexpr int32_t kStock[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 10, 10, 10, 10, 0, 10, 10};
  std::memcpy(FStockObjects, kStock, sizeof(kStock));
  // Entries below 11 are the stock objects: Delete refuses them and Clear keeps them.
  FStockLast = 11;
  FCurrentDCLevel = 1;
}

TZqGenericDeviceObjects::~TZqGenericDeviceObjects() = default;

void TZqGenericDeviceObjects::Clear() {
  if (FObjList.size() > static_cast<size_t>(FStockLast)) FObjList.resize(FStockLast);
  // An index left in the list could lie past the shortened table, and the next Append would write
  // there.
  FFreeList.clear();
}

// The table owns the new object and the caller gets only a borrowed pointer, good until the slot
// is emptied. Slots are reused but running numbers are not, so RunningNr tells apart two objects
// that had the same index.
TZqBasicGDIObject* TZqGenericDeviceObjects::Add(TZqBasicGDIObjectType typ) {
  std::unique_ptr<TZqBasicGDIObject> obj;
  switch (typ) {
    case zqgdi_null:
      obj = std::make_unique<TZqBasicGDIObject>();
      break;
    case zqgdi_font:
      obj = std::make_unique<TZqDvFont>();
      break;
    case zqgdi_brush:
      obj = std::make_unique<TZqDvBrush>();
      break;
    case zqgdi_pen:
      obj = std::make_unique<TZqDvPen>();
      break;
    case zqgdi_palette:
      obj = std::make_unique<TZqDvPalette>();
      break;
  }
  // A type outside the five cases leaves obj null, and the lines after this one dereference it.
  ZQ_ASSERT(obj != nullptr, "Object was not created");
  ++FRunningNr;
  obj->RunningNr = FRunningNr;
  obj->FTyp = typ;
  TZqBasicGDIObject* result = obj.get();
  Append(std::move(obj));
  return result;
}

// The slot freed last is filled first, and the table grows only when no slot is free. The object
// must not be null, since its FIndex is written here; that index is the handle callers work with.
int32_t TZqGenericDeviceObjects::Append(std::unique_ptr<TZqBasicGDIObject> obj) {
  int32_t index;
  if (!FFreeList.empty()) {
    index = FFreeList.back();
    FFreeList.pop_back();
    FObjList[static_cast<size_t>(index)] = std::move(obj);
  } else {
    index = static_cast<int32_t>(FObjList.size());
    FObjList.push_back(std::move(obj));
  }
  FObjList[static_cast<size_t>(index)]->FIndex = index;
  return index;
}

void TZqGenericDeviceObjects::Delete(int32_t ind) {
  if (ind < FStockLast || ind >= Count()) return;
  std::unique_ptr<TZqBasicGDIObject>& slot = FObjList[static_cast<size_t>(ind)];
  // An empty slot is passed over so that a second delete cannot list its index twice, which would
  // later give one slot to two objects. Objects with an owner level below the current one stay.
  if (slot == nullptr || slot->FOwner < FCurrentDCLevel) return;
  slot.reset();
  FFreeList.push_back(ind);
}

// Empties the slots whose owner level is the current one or higher, then steps the level down.
// Going from the top index down leaves the lowest freed index at the end of the list: with 12 and
// 14 freed, the next Append takes 12.
void TZqGenericDeviceObjects::DecLevel() {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    std::unique_ptr<TZqBasicGDIObject>& slot = FObjList[static_cast<size_t>(i)];
    if (slot != nullptr && slot->FOwner >= FCurrentDCLevel) {
      slot.reset();
      FFreeList.push_back(i);
    }
  }
  --FCurrentDCLevel;
}

int32_t TZqGenericDeviceObjects::GetStockObject(uint32_t num) const {
  // Numbers above 17 give 0, the null object, whose selection changes nothing.
  return num <= 17 ? FStockObjects[num] : 0;
}

// Null stands for an index outside the table as well as for a slot whose object was deleted.
TZqBasicGDIObject* TZqGenericDeviceObjects::GetObjects(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FObjList[static_cast<size_t>(index)].get();
}

// ---- Operations of the device ----

int32_t TZqGenericDevice::CreatePen(int32_t PenStyle, int32_t Width, TColor Color) {
  auto* pen = static_cast<TZqDvPen*>(FGDIObjects->Add(zqgdi_pen));
  // Styles with cap, join, type or user bits, and negative ones, are solid.
  pen->Data.lbStyle =
      PenStyle >= 0 && PenStyle <= 6 ? static_cast<TZqPenStyles>(PenStyle & 0xF) : zqps_Solid;
  // Cap and join are taken from the style bits even though such a style draws solid, and the lower
  // bit wins where both are set. A style of 0x2201 is above 6, so the line is solid, with cap 2
  // and join 1.
  pen->Data.lbCap = (PenStyle & 0x100) != 0 ? 1 : (PenStyle & 0x200) != 0 ? 2 : 0;
  pen->Data.fPenJoin = (PenStyle & 0x1000) != 0 ? 2 : (PenStyle & 0x2000) != 0 ? 1 : 0;
  pen->Data.Width = Width;
  pen->Data.lcColor = Color;
  return pen->Index();
}

int32_t TZqGenericDevice::CreateBrushIndirect(int32_t Style, TColor Color, uint32_t Hatch) {
  auto* brush = static_cast<TZqDvBrush*>(FGDIObjects->Add(zqgdi_brush));
  // Style 4 is replaced by style 2 with hatch 2, whatever hatch was passed in; the player's mono
  // brush records arrive this way.
  if (Style == 4) {
    Style = 2;
    Hatch = 2;
  }
  brush->Data.lbStyle = static_cast<TZqBrushStyles>(static_cast<uint8_t>(Style));
  brush->Data.lbHatch = Hatch;
  // Only a hatched brush has a hatch; the field of other styles means
  // nothing and may hold anything.
  if (FDeviceModes.Contains(zqHatchBrushIsSolid) && Hatch != 0 &&
      brush->Data.lbStyle == zqbsHatched) {
    brush->Data.lbStyle = zqbs_Solid;
    brush->Data.lbHatch = 0;
    Color = 0;
  }
  brush->Data.lbColor = Color;
  return brush->Index();
}

// The image's number travels in lbHatch, so for zqbs_Image that field is an identifier and not a
// hatch pattern.
int32_t TZqGenericDevice::CreateBrushImage(int32_t ImageID, TColor Color) {
  auto* brush = static_cast<TZqDvBrush*>(FGDIObjects->Add(zqgdi_brush));
  brush->Data.lbStyle = zqbs_Image;
  brush->Data.lbHatch = static_cast<uint32_t>(ImageID);
  brush->Data.lbColor = Color;
  return brush->Index();
}

int32_t TZqGenericDevice::CreateTransparentBrush(const uint8_t* ImageData, TColor Color) {
  auto* brush = static_cast<TZqDvBrush*>(FGDIObjects->Add(zqgdi_brush));
  brush->Data.lbStyle = zqbs_Transparent;
  brush->Data.lbColor = Color;
  int32_t bits = 0;
  // Reads exactly 8 bytes, an 8 by 8 pattern of bits, and scales the number of set bits from 0..64
  // to 0..255: none set gives 0, all 64 give 255.
  for (int i = 0; i < 8; ++i) bits += std::popcount(ImageData[i]);
  brush->Data.lbHatch = static_cast<uint32_t>(MulDivTrunc(bits, 255, 64));
  return brush->Index();
}

int32_t TZqGenericDevice::CreatePalette(int32_t NumEntries, const TZqPalletteEntry* pPalEntry) {
  auto* palette = static_cast<TZqDvPalette*>(FGDIObjects->Add(zqgdi_palette));
  // A negative count would put the end of the range below before its start.
  if (NumEntries < 0) NumEntries = 0;
  palette->Count = NumEntries;
  if (pPalEntry != nullptr) palette->Colors.assign(pPalEntry, pPalEntry + NumEntries);
  return palette->Index();
}

int32_t TZqGenericDevice::CreateFontIndirect(const LOGFONTW* plf) {
  auto* font = static_cast<TZqDvFont*>(FGDIObjects->Add(zqgdi_font));
  font->Data = *plf;
  // The remainder keeps the sign of the dividend, so negative angles need the added turn: -900
  // stays -900 and becomes 2700, while 7200 becomes 0. With one form for each angle, the
  // comparison in SelectObject sees only real changes.
  int32_t e = font->Data.lfEscapement % 3600;
  if (e < 0) e += 3600;
  font->Data.lfEscapement = e;
  // A name that fills the whole field without a terminating zero is read
  // to the field's end.
  size_t length = 0;
  while (length < LF_FACESIZE && plf->lfFaceName[length] != 0) ++length;
  font->Name.assign(plf->lfFaceName, length);
  return font->Index();
}

void TZqGenericDevice::PSDeleteObject(int32_t ObjHandle) { FGDIObjects->Delete(ObjHandle); }

// Returns the handle that was selected before for the same kind of object, or 0 if the handle
// names nothing or the null object. Pen, brush and font data are copied into the state, so
// deleting the object later leaves these copies intact.
int32_t TZqGenericDevice::SelectObject(int32_t ObjHandle) {
  TZqBasicGDIObject* obj = FGDIObjects->GetObjects(ObjHandle);
  if (obj == nullptr) return 0;
  TZqDCStackVar& state = *DCData();
  int32_t previous = 0;
  switch (obj->Typ()) {
    case zqgdi_font: {
      auto* font = static_cast<TZqDvFont*>(obj);
      // This changes the object itself, so the font keeps the name for later selections.
      if (font->Name.empty()) font->Name = u"Arial";
      previous = state.fFont;
      state.fFont = ObjHandle;
      // The comparison has to come before the copy below, which overwrites the old escapement.
      if (state.fFontData.lfEscapement != font->Data.lfEscapement) {
        state.fTextWorldDirty = true;
        FNeedTextWorld = true;
      }
      std::memcpy(&state.fFontData, &font->Data, offsetof(LOGFONTW, lfFaceName));
      std::memset(state.fFontData.lfFaceName, 0, sizeof(state.fFontData.lfFaceName));
      // At most LF_FACESIZE - 1 characters are copied into the zeroed field, so a terminating zero
      // remains; SetFontName gets the uncut name.
      const size_t n = std::min<size_t>(font->Name.size(), LF_FACESIZE - 1);
      std::memcpy(state.fFontData.lfFaceName, font->Name.data(), n * sizeof(char16_t));
      state.SetFontName(font->Name);
      state.bCheckedFont = false;
      CheckFont();
      break;
    }
    case zqgdi_brush:
      previous = state.fBrush;
      state.fBrush = ObjHandle;
      state.fBrushData = static_cast<TZqDvBrush*>(obj)->Data;
      break;
    case zqgdi_pen:
      previous = state.fPen;
      state.fPen = ObjHandle;
      state.fPenData = static_cast<TZqDvPen*>(obj)->Data;
      FHasToPos = false;
      if (FWrittenData != nullptr) FWrittenData->fPenIsNew = true;
      break;
    case zqgdi_palette:
      previous = state.fPalette;
      state.fPalette = ObjHandle;
      break;
    case zqgdi_null:
      break;
  }
  return previous;
}

// Returns the palette selected before, even when the handle is no palette and the state stays
// unchanged.
int32_t TZqGenericDevice::SelectPalette(int32_t palette) {
  TZqDCStackVar& state = *DCData();
  const int32_t previous = state.fPalette;
  TZqBasicGDIObject* obj = FGDIObjects->GetObjects(palette);
  if (obj != nullptr && obj->Typ() == zqgdi_palette) state.fPalette = palette;
  return previous;
}
