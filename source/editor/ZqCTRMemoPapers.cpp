// The editor's paper list: entries from the printer's papers or from the
// built-in table, and the searches by paper code and by size.
#include "source/editor/ZqCTRMemoPapers.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gdi/printer_service.h"
#include "platform/print/printer.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoEnviroment.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTFSectionProps.h"

namespace {

// The sizes offered when the printer cannot be asked are the page-settings
// table's, in its order; its custom row stands for 21 x 29 cm here.
int32_t BuiltInTwips(const TZqPageSettingsDef& row, bool width) {
  // The custom row is recognised by its address, so row must refer to the table element itself. A
  // copy would miss this test and get the size stored in the row.
  if (&row == &ZqPageSettingsDefs[zq_Custom]) return CmToTwips(width ? 21.0 : 29.0);
  const float value = width ? row.Width : row.Height;
  // The row's own flag chooses the unit: 8.5 inches make 12240 twips at 1440 per inch.
  return row.Inches ? InchToTwips(value) : CmToTwips(value);
}

// A zero-filled fixed-width name.
UnicodeString FixedName(const char16_t* chars, size_t width) {
  // The width is the real limit, because a name that fills its whole field has no terminating
  // zero.
  size_t n = 0;
  while (n < width && chars[n] != 0) ++n;
  return UnicodeString(chars, n);
}

}  // namespace

// ------------------------------------------------------ TZqPaperDefinition

TZqPaperDefinition::TZqPaperDefinition(TCollection* Collection) : TCollectionItem(Collection) {}

TZqPaperDefinition::~TZqPaperDefinition() = default;

void TZqPaperDefinition::Assign(const TPersistent* Source) {
  // A null source or one of another class fails the cast and goes to the base class.
  if (const auto* other = dynamic_cast<const TZqPaperDefinition*>(Source)) {
    FName = other->FName;
    FDisplayName = other->FDisplayName;
    FWidth = other->FWidth;
    FHeight = other->FHeight;
    FDEFCode = other->FDEFCode;
    FLocked = other->FLocked;
    return;
  }
  TCollectionItem::Assign(Source);
}

int32_t TZqPaperDefinition::CompareWH(int32_t W, int32_t H) const {
  // The tolerance absorbs rounding between centimetres, inches and twips: 11906 matches 11893,
  // which is 13 away, but not 11892.
  if (std::abs(FWidth - W) < 14 && std::abs(FHeight - H) < 14) return 0;
  // Being smaller in one direction is enough for -1. A 12240 x 15840 paper compared with 11906 x
  // 16838 gives -1, and so does the reverse, so the sign does not define a sort order.
  if (FWidth < W || FHeight < H) return -1;
  return 1;
}

UnicodeString TZqPaperDefinition::GetDisplayName() const {
  return FName + u"=" + FDisplayName + u": " + IntToStr(FWidth) + u" X " + IntToStr(FHeight);
}

// -------------------------------------------- TZqPaperDefinitionCollection

TZqPaperDefinitionCollection::TZqPaperDefinitionCollection(TZqCustomRtfEdit* aOwner)
    : TCollection(NewCollectionItem<TZqPaperDefinition>, aOwner), FOwner(aOwner) {}

TPersistent* TZqPaperDefinitionCollection::GetOwner() const { return FOwner; }

TZqPaperDefinition* TZqPaperDefinitionCollection::GetItem(int32_t Index) const {
  // The cast relies on the constructor, which registers TZqPaperDefinition as the item class of
  // the collection.
  return static_cast<TZqPaperDefinition*>(TCollection::Items(Index));
}

void TZqPaperDefinitionCollection::SetItem(int32_t Index, const TZqPaperDefinition* Value) {
  SetItems(Index, Value);
}

TZqPaperDefinition* TZqPaperDefinitionCollection::Add() {
  return static_cast<TZqPaperDefinition*>(TCollection::Add());
}

int32_t TZqPaperDefinitionCollection::FindDEF(int32_t DEFCode) const {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (GetItem(i)->FDEFCode == DEFCode) return i;
  }
  return -1;
}

int32_t TZqPaperDefinitionCollection::FindWH(int32_t W, int32_t H) const {
  for (int32_t i = Count() - 1; i >= 0; --i) {
    const TZqPaperDefinition* paper = GetItem(i);
    // Entries with a usable printer code win over plain sizes, so that a page size leads to a
    // paper the printer knows where possible.
    if (paper->FDEFCode != 256 && paper->FDEFCode != 0 && paper->CompareWH(W, H) == 0) return i;
  }
  for (int32_t i = Count() - 1; i >= 0; --i) {
    if (GetItem(i)->CompareWH(W, H) == 0) return i;
  }
  return -1;
}

void TZqPaperDefinitionCollection::Init(bool FromPrinter) {
  // Leaves before anything is deleted, so the present list survives.
  if (ZqNoPrinterInstalled) return;
  BeginUpdate();
  try {
    // Runs from the end because deleting an entry shifts only the indexes after it, which are
    // already done.
    for (int32_t i = Count() - 1; i >= 0; --i) {
      if (!GetItem(i)->FLocked) Delete(i);
    }
    bool asked = false;
    TZqPrintParameter* parameter = FOwner != nullptr ? FOwner->PrintParameter() : nullptr;
    // An owner without a print parameter has no option that forbids asking, so the printer is
    // read.
    if (FromPrinter && FOwner != nullptr &&
        (parameter == nullptr ||
         (parameter->FPrintOptions & zqDontReadPapernamesFromPrinter) == 0)) {
      // An inner block of its own: a printer failure must not abort Init, which may still need the
      // built-in table.
      try {
        UnicodeString device, driver, port;
        HDEVMODE mode = nullptr;
        Printer().GetPrinter(device, driver, port, mode);
        // Without an output buffer the call only returns the number of papers. It is -1 on
        // failure, which the test below treats like 0.
        const int count =
            DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERS, nullptr, nullptr);
        if (count > 0) {
          asked = true;
          // The three arrays run in parallel: index i is the same paper in each. They start
          // zeroed, so an entry the driver did not fill is skipped in the loop.
          std::vector<WORD> codes(static_cast<size_t>(count));
          std::vector<POINT> sizes(static_cast<size_t>(count));
          std::vector<char16_t> names(static_cast<size_t>(count) * kPaperNameLength);
          DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERS, codes.data(), nullptr);
          DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERSIZE, sizes.data(), nullptr);
          DeviceCapabilitiesW(device.c_str(), port.c_str(), DC_PAPERNAMES, names.data(), nullptr);
          for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
            if (sizes[i].x <= 0 || sizes[i].y <= 0 || codes[i] == 0) continue;
            TZqPaperDefinition* paper = Add();
            // The driver reports tenths of a millimetre: 2100 / 100.0 is 21 cm, about 11906 twips.
            paper->FWidth = CmToTwips(sizes[i].x / 100.0);
            paper->FHeight = CmToTwips(sizes[i].y / 100.0);
            paper->FDEFCode = codes[i];
            // Names lie in slots of kPaperNameLength characters, so paper i starts at i times that
            // length.
            paper->FDisplayName = FixedName(names.data() + i * kPaperNameLength, kPaperNameLength);
          }
        }
      } catch (...) {
        // The printer could not be asked (any more): what was read stays.
      }
    }
    // Locked entries that survived the deletion keep the count above 0 and so prevent the built-in
    // table from being added.
    if (!asked && Count() == 0) AddBuiltIn();
  } catch (...) {
    // EndUpdate has to balance BeginUpdate on the failing path too, or the collection would stay
    // in its updating state.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TZqPaperDefinitionCollection::AddBuiltIn() {
  BeginUpdate();
  try {
    for (const TZqPageSettingsDef& row : ZqPageSettingsDefs) {
      const int32_t w = BuiltInTwips(row, true);
      const int32_t h = BuiltInTwips(row, false);
      // The search also sees rows added earlier in this loop, so of two rows with nearly the same
      // size only the first is taken.
      if (FindWH(w, h) >= 0) continue;
      TZqPaperDefinition* paper = Add();
      paper->FWidth = w;
      paper->FHeight = h;
      paper->FDEFCode = row.PaperCode;
      paper->FDisplayName = row.Text;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}
