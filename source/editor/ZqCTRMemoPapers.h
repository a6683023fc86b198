// The paper sizes an editor offers and maps page sizes to (read from the
// printer or taken from a built-in table), and the types of the editor's
// printing: what a page's printer setup changes and the two print events.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"
#include "source/model/ZqPrintParameter.h"
#include "source/paint/ZqRTFEnginePaint.h"

class TPrinter;
class TParagraph;
class TZqCustomRtfEdit;
class TZqPaperDefinitionCollection;
class TZqVirtPage;
struct DEVMODEW;
struct TZqRTFEnginePaintPages;

// ------------------------------------------------------------------ papers

// One paper: a name, the name shown to the user, the size in twips and the
// printer's paper code (256: a size given by width and height; -1: a size
// without printer code).
class TZqPaperDefinition : public TCollectionItem {
public:
  explicit TZqPaperDefinition(TCollection* Collection);
  ~TZqPaperDefinition() override;

  // From another paper definition all six fields; other sources go to the
  // base.
  void Assign(const TPersistent* Source) override;
  // 0 when width and height both differ from W and H by less than 14
  // twips; otherwise -1 when the width is below W or the height below H,
  // else 1.
  int32_t CompareWH(int32_t W, int32_t H) const;

  const UnicodeString& Name() const { return FName; }
  void SetName(const UnicodeString& Value) { FName = Value; }
  // The paper name shown to the user (the item's own display name, as the
  // base class gives it, is GetDisplayName's text).
  const UnicodeString& DisplayName() const { return FDisplayName; }
  void SetDisplayName(const UnicodeString& Value) override { FDisplayName = Value; }
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t Value) { FWidth = Value; }
  int32_t Height() const { return FHeight; }
  void SetHeight(int32_t Value) { FHeight = Value; }
  bool Locked() const { return FLocked; }
  void SetLocked(bool Value) { FLocked = Value; }
  int32_t DEFCode() const { return FDEFCode; }
  void SetDEFCode(int32_t Value) { FDEFCode = Value; }

  UnicodeString FName;
  UnicodeString FDisplayName;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FDEFCode = 0;
  bool FLocked = false;

protected:
  // "Name=DisplayName: Width X Height".
  UnicodeString GetDisplayName() const override;
};

// The paper list of an editor.
class TZqPaperDefinitionCollection : public TCollection {
public:
  explicit TZqPaperDefinitionCollection(TZqCustomRtfEdit* aOwner = nullptr);

  TZqPaperDefinition* Items(int32_t Index) const { return GetItem(Index); }
  TZqPaperDefinition* operator[](int32_t Index) const { return GetItem(Index); }
  TZqPaperDefinition* GetItem(int32_t Index) const;
  // Assigns Value to the entry at Index.
  void SetItem(int32_t Index, const TZqPaperDefinition* Value);
  TZqPaperDefinition* Add();

  // The editor that owns the list (also the collection's owner).
  TZqCustomRtfEdit* EditorOwner() const { return FOwner; }
  void SetaOwner(TZqCustomRtfEdit* Value) { FOwner = Value; }
  TPersistent* GetOwner() const override;

  // The index of the last entry with that paper code; -1 when none.
  int32_t FindDEF(int32_t DEFCode) const;
  // The index of an entry of that size (within 13 twips): entries with a
  // printer code (neither 256 nor 0) first, each search from the last
  // entry on; -1 when none.
  int32_t FindWH(int32_t W, int32_t H) const;
  // Frees every entry that is not locked and fills the list again: from
  // the current printer's papers (FromPrinter, unless the owner's print
  // options forbid it), else, when the list is then empty, from the
  // built-in table of ten sizes. Nothing happens without printers.
  void Init(bool FromPrinter);
  // Adds the rows of the built-in table of ten sizes, each only when no
  // entry of that size is there yet (also without printers).
  void AddBuiltIn();

private:
  TZqCustomRtfEdit* FOwner = nullptr;
};

// ---------------------------------------------------------------- printing

// What the printer setup of one page changes.
enum TZqSetupPrinterField : uint8_t { zqPageSize, zqOrientation, zqPaperTay, zqDuplexMode };
using TZqSetupPrinterFields = TSet<TZqSetupPrinterField, zqDuplexMode>;

// Draws printed page n (1-based) instead of the editor; answers whether
// the page was drawn.
using TZqPrintPageEvent = std::function<bool(TObject* Sender, const TZqPaintModes& Mode, int32_t n,
                                             int32_t xoff, int32_t yoff, TZqPrintOptions Options)>;
// Called for every page before the printer's device mode is changed for
// it; the handler may change the device mode itself and the fields that
// are to change.
using TZqSetupPrinterEvent = std::function<void(
    TObject* Sender, TZqPrintParameter* PrintParameter, TPrinter* aPrinter, bool BeforeStartDoc,
    DEVMODEW* DevMode, int32_t PaintPageNumber, TParagraph* startpar, int32_t startposinpar,
    const TZqRTFEnginePaintPages& PaintPage, TZqVirtPage* RTFPage,
    TZqSetupPrinterFields& ChangeFields)>;
