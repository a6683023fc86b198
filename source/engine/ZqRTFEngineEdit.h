// The second engine layer and the editors' document: the document class
// every engine makes once the edit unit has started, its block class, the
// one process-wide lock of the engines, the key object of the shared
// font-metrics cache and the references of extern pages and watermarks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/stringlist.h"
#include "source/engine/ZqRTFEngineBasis.h"
#include "source/model/ZqCacheList.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"

class TCharacterAttr;
class TZqTextObjectClasses;
class TZqTextStyle;

// The report merge that uses a document as its template; declared here,
// made by the merge layer.
class TZqAbstractSuperMerge : public TComponent {
public:
  explicit TZqAbstractSuperMerge(TComponent* aOwner) : TComponent(aOwner) {}
  // The merge forgets its source document.
  virtual void ForgetSource() = 0;
  // The cursor entered / left a report band paragraph.
  virtual void BandEntered(TParagraph* par) = 0;
  virtual void BandLeft(TParagraph* par) = 0;
};

// A merge field's command list applied before (mode 0) and after (mode 1)
// the field's text is replaced. The merge layer installs it at start-up.
using TZqMergeCommandHook = void (*)(TZqRTFDataBlock* Block, TParagraph* Par, TObject* Field,
                                     int32_t Mode);

// The blocks of the editors' document: they carry the merge-command hook.
class TZqRTFDataBlockEd : public TZqRTFDataBlock {
public:
  using TZqRTFDataBlock::TZqRTFDataBlock;
  static TZqMergeCommandHook MergeCommandHook;
};

// Makes TZqRTFDataBlockEd blocks (the editors' default block class).
std::unique_ptr<TZqRTFDataBlock> ZqNewEdBlock(TZqRTFDataCollectionBase* RTFData);

class TZqRTFDataCollection : public TZqRTFDataCollectionBase {
public:
  // The standard and the editors' block class both give editors' blocks;
  // any other class stays.
  explicit TZqRTFDataCollection(TZqRTFDataBlockClass ItemClass, TZqRTFProps* props = nullptr);
  ~TZqRTFDataCollection() override;

  // The block that is Ref itself, nil when none.
  TZqRTFDataBlock* FindObj(const TObject* Ref) const;
  // Names of the blocks of a kind; with AddObjects every block with the
  // block as its object, without only the named ones.
  void GetLayerNames(TZqPagePropertyKind kind, TStrings& list, bool AddObjects) const;
  virtual TZqAbstractSuperMerge* _SuperMerge() const { return _InternalSuperMerge; }
  void InternalEnterBand(TParagraph* par) override;
  void InternalLeaveBand(TParagraph* par) override;

  TZqAbstractSuperMerge* _InternalSuperMerge = nullptr;
};

// Makes the editors' document (the process-wide default document class).
std::unique_ptr<TZqRTFDataCollectionBase> ZqNewEdCollection(TZqRTFDataBlockClass ItemClass);

// The key and value of one entry of the shared font-metrics cache.
struct TZqFontCacheInput {
  int32_t Resolution = 0;
  int32_t Font = 0;
  int32_t DefCharSet = 0;
  int32_t AFontSize = 0;
  int32_t Size = 0;
  int32_t CurrFontHeight = 0;
  bool IsBold = false;
  bool IsItalic = false;
  bool IsSuperOrSub = false;
  bool IsHidden = false;
  int32_t Capitalisation = 0;
  int32_t Spacing = 0;
};
struct TZqFontCacheOutput {
  int32_t Height = 0;
  int32_t Base = 0;
  std::vector<uint16_t> Width;
};
class TZqFontCacheObject : public TZqCacheObject {
public:
  // Same font, size, charset, resolution, weight, slant and raise.
  bool Matches(const TZqCacheObject& source) const override;

  TZqFontCacheInput InputValues;
  TZqFontCacheOutput OutputValues;
};

enum TZqExternPageRefMode : uint8_t { zqNotUsed, zqExternPage, zqWatermark };

// An extern page or watermark shown on paint pages.
class TZqRTFExternPageRef : public TObject {
public:
  TZqRTFExternPageRef() = default;
  ~TZqRTFExternPageRef() override;
  TZqRTFExternPageRef(const TZqRTFExternPageRef&) = delete;
  TZqRTFExternPageRef& operator=(const TZqRTFExternPageRef&) = delete;

  TObject* ExternPageRef = nullptr;
  TObject* WatermarkRef = nullptr;
  TZqExternPageRefMode mode = zqNotUsed;
  bool DontFreeExternPage = false;
  bool DontFreeWatermark = false;
};

enum TZqLayoutMode : uint8_t { zqlayFullLayout };
enum TZqAutoZoom : uint8_t { zqAutoZoomOff };

// The sample-word indexes drawn at start-up (500 entries, 0 to 53).
extern std::vector<int32_t> ZqSampleWordIndexes;

// The attribute summary of a selection.
struct TZqBlockAttribute {
  int32_t UnionStyle = 0;
  bool FontDiffers = false;
  bool SizeDiffers = false;
  bool ColorDiffers = false;
  bool BKColorDiffers = false;
  bool AlignDiffers = false;
  bool IndentfirstDiffers = false;
  bool IndentleftDiffers = false;
  bool IndentrightDiffers = false;
  bool SpacebeforeDiffers = false;
  bool SpaceafterDiffers = false;
  bool SpacebetweenDiffers = false;
  bool ParcolorDiffers = false;
  bool ParshadingDiffers = false;
  bool ParstyleDiffers = false;
  bool ParIDDiffers = false;
  bool ParBorderDiffers = false;
  bool ParInTableDiffers = false;
  bool ParnumberDiffers = false;
  bool ParnumlevelDiffers = false;
};

// May change whether a special kind hides the text at a position.
using TZqGetAttrHiddenEvent =
    std::function<void(TObject* Sender, TZqSpecialCharacterAttrKind Kind, bool& Hidden,
                       TParagraph* Par, int32_t PosInPar)>;
// May change (or replace) the display record of special text at a position.
using TZqGetAttrColorEvent = std::function<void(TObject* Sender, TCharacterAttr*& Attr,
                                                TParagraph* Par, int32_t PosInPar)>;
// May change a page number before a field shows it.
using TZqOnCalcPageNr = std::function<void(TObject* Sender, TZqTextObj* TextObj, int32_t RTFPageNr,
                                           int32_t PaintPageNr, int32_t& PrintedPageNr)>;

class TZqRTFEngineEdit : public TZqRTFEngineBasis {
public:
  explicit TZqRTFEngineEdit(TComponent* aOwner);
  ~TZqRTFEngineEdit() override;

  std::unique_ptr<TZqRTFDataCollectionBase> NewRTFData() override;
  bool RTFDataIsVisible(TZqRTFDataBlock* RTFDataBlock) override;
  void RemoveRTFData() override;

  // ------------------------------------------------ virtual operations
  virtual int32_t UpdateCodePage() { return _CodePage; }
  virtual void _Lock();
  virtual void _Unlock();
  virtual bool ShowCursor() { return false; }

  // -------------------------------------------------------- queries
  UnicodeString GetNumberText(TParagraph* par, TZqTextStyle*& NumberStyle);
  bool GetBlockAttr(TZqBlockAttribute& DifferentSettings, int32_t IgnoredValue);
  bool Selected();
  TZqTextObjectClasses* ZqTextObjectClasses() const { return FZqTextObjectClasses; }
  void SetZqTextObjectClasses(TZqTextObjectClasses* value) { FZqTextObjectClasses = value; }

  // Paint pages: the page number (1-based) of the shown block that each
  // presents, 0 for pages that show none.
  std::vector<int32_t>& PaintPages() { return FPaintPages; }
  void ClearPaintPages() { FPaintPages.clear(); }
  std::vector<std::unique_ptr<TZqRTFExternPageRef>>& ExternPageRefs() { return FExternPageRefs; }

  // --------------------------------------------------------------- fields
  bool FNeedNewPageReformat = false;
  int32_t pre_codepage = -1;
  int32_t pre_charset = 0;
  std::unique_ptr<TCharacterAttr> FEventCharacterAttr;
  TColor FHighLightTextColor = 0;
  TColor FHighLightColor = 15908791;
  int32_t FHighLightCellShading = 60;
  std::vector<TObject*> FDesktopImages;
  std::unique_ptr<TZqFontCacheObject> InputValue;
  // The attribute index whose attributes the measuring holds (-1: none).
  int32_t AttrIndex = -1;
  TParagraph* FLastTypedPar = nullptr;
  bool FHasSkippedSpellchecks = false;
  TZqTextObjTypes FSpellIgnoredForObj{zqobjMergeField, zqobjHyperlink};
  TZqLayoutMode FLayoutMode = zqlayFullLayout;
  TZqAutoZoom FAutoZoom = zqAutoZoomOff;
  int32_t FZoom = 100;
  int32_t FPageColumns = 1;
  int32_t FPageRows = 1;
  int32_t FXOffset = 72;
  int32_t FYOffset = 72;
  int32_t FXBetween = 72;
  int32_t FYBetween = 72;
  int32_t FPageGap = 200;
  int32_t FThumbnailWidth = 1440;
  int32_t FThumbnailHeight = 2000;
  int32_t FTopOffset = 0;
  int32_t FLeftOffset = 0;
  int32_t FSelectedPage = -1;
  bool FUseANSITextAttr = false;
  int32_t FCurrentXPixelsPerInch = 600;
  int32_t FCurrentYPixelsPerInch = 600;
  bool LockGUI = false;
  UnicodeString _InputBuffer;
  // The events that decide hidden and coloured special text while it is
  // measured and painted, and the one that may change page numbers.
  TZqGetAttrHiddenEvent FOnGetAttrHiddenEvent;
  TZqGetAttrColorEvent FOnGetAttrColor;
  TZqOnCalcPageNr OnCalcPageNr;
  // Frees the object of a paint page's extern page reference before the
  // page goes.
  std::function<void(TZqRTFEngineEdit* Sender, TZqRTFExternPageRef* Ref)> FBeforeDestroyPaintPage;

private:
  TZqTextObjectClasses* FZqTextObjectClasses = nullptr;
  std::vector<std::unique_ptr<TZqRTFExternPageRef>> FExternPageRefs;
  std::vector<int32_t> FPaintPages;
};

// The process-wide lock of the engines (re-entrant for its thread); nil
// before the edit unit started.
extern std::recursive_mutex* ZqEngineLock;

void ZqRTEEditStartup();
void ZqRTEEditShutdown();
