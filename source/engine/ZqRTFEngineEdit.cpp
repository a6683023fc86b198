/*
 * Supplies the common ground of the editing engine: its document class, the ownership of painted
 * pages, the test whether a block is on view, and the comparison of attributes across a selection.
 * Start-up has to run first, because it sets the default block and collection factories and
 * creates the global lock. New documents are then built with the default block factory. Painted
 * pages carry flags that tell whether their page and watermark objects are freed with them, and
 * they are dropped before the document they show.
 */
#include "source/engine/ZqRTFEngineEdit.h"

#include <utility>

#include "platform/rtl/random.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharacterAttr.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqVirtPage.h"

TZqMergeFieldCommandHook TZqRTFDataBlockEd::MergeFieldCommandHook = nullptr;
// Does not own the lock. It is nil before start-up and after shut-down, and locking then does
// nothing.
std::recursive_mutex* ZqEngineLock = nullptr;
std::vector<int32_t> ZqSampleWordIndexes;

namespace {
// The lock itself lives from start-up to shut-down.
std::unique_ptr<std::recursive_mutex> gEngineLock;
}  // namespace

std::unique_ptr<TZqRTFDataBlock> ZqNewEdBlock(TZqRTFDataCollectionBase* RTFData) {
  return std::make_unique<TZqRTFDataBlockEd>(RTFData);
}

// ====================================================== editors' document

TZqRTFDataCollection::TZqRTFDataCollection(TZqRTFDataBlockClass ItemClass, TZqRTFProps* props)
    : TZqRTFDataCollectionBase(props) {
  // No factory or one of the two built-in ones gives the editor's block; only a factory of another
  // kind is kept.
  FItemClass =
      (ItemClass == nullptr || ItemClass == &ZqNewStandardBlock || ItemClass == &ZqNewEdBlock)
          ? &ZqNewEdBlock
          : ItemClass;
}

TZqRTFDataCollection::~TZqRTFDataCollection() {
  // Done while the blocks still exist, as the base class is destroyed only after this body.
  if (_InternalSuperMerge != nullptr) _InternalSuperMerge->ClearSource();
}

std::unique_ptr<TZqRTFDataCollectionBase> ZqNewEdCollection(TZqRTFDataBlockClass ItemClass) {
  return std::make_unique<TZqRTFDataCollection>(ItemClass);
}

TZqRTFDataBlock* TZqRTFDataCollection::FindObj(const TObject* Ref) const {
  for (int32_t i = 0; i < Count(); ++i) {
    // Compares addresses only, so Ref may be any object; one that is not a block of this document
    // gives nil.
    if (GetItem(i) == Ref) return GetItem(i);
  }
  return nullptr;
}

void TZqRTFDataCollection::GetLayerNames(TZqPagePropertyKind kind, TStrings& list,
                                         bool AddObjects) const {
  for (int32_t i = 0; i < Count(); ++i) {
    TZqRTFDataBlock* block = GetItem(i);
    if (block->Kind() != kind) continue;
    // With objects an unnamed block is listed too, since the attached pointer still identifies it.
    // Without them an empty name would say nothing and is left out.
    if (AddObjects) {
      list.AddObject(block->Name(), block);
    } else if (!block->Name().empty()) {
      list.Add(block->Name());
    }
  }
}

void TZqRTFDataCollection::InternalEnterBand(TParagraph* /*par*/) {
  if (_InternalSuperMerge != nullptr) _InternalSuperMerge->EnterBand();
}

void TZqRTFDataCollection::InternalLeaveBand(TParagraph* /*par*/) {
  if (_InternalSuperMerge != nullptr) _InternalSuperMerge->LeaveBand();
}

// ================================================== font cache, page refs

bool TZqFontCacheObject::Matches(const TZqCacheObject& source) const {
  const auto* other = dynamic_cast<const TZqFontCacheObject*>(&source);
  // A cache object of another type never matches, and one differing input is enough to need
  // another font.
  if (other == nullptr) return false;
  const TZqFontCacheInput& a = InputValues;
  const TZqFontCacheInput& b = other->InputValues;
  return a.Font == b.Font && a.Size == b.Size && a.DefCharSet == b.DefCharSet &&
         a.Resolution == b.Resolution && a.IsBold == b.IsBold && a.IsItalic == b.IsItalic &&
         a.IsSuperOrSub == b.IsSuperOrSub;
}

TZqRTFExternPageRef::~TZqRTFExternPageRef() {
  if (!DontFreeExternPage) {
    // The member is cleared before the delete, so code that runs during the destruction finds nil
    // and not a half-destroyed object.
    TObject* page = ExternPageRef;
    ExternPageRef = nullptr;
    delete page;
  }
  if (!DontFreeWatermark) {
    TObject* watermark = WatermarkRef;
    WatermarkRef = nullptr;
    delete watermark;
  }
}

// ============================================================ edit layer

TZqRTFEngineEdit::TZqRTFEngineEdit(TComponent* aOwner)
    : TZqRTFEngineBasis(aOwner),
      FEventCharacterAttr(std::make_unique<TCharacterAttr>(zqHiddenText)),
      InputValue(std::make_unique<TZqFontCacheObject>()) {}

TZqRTFEngineEdit::~TZqRTFEngineEdit() {
  Destroying();
  // The paint pages go first: each may still show an object of a reference.
  ClearPaintPages();
  FExternPageRefs.clear();
  FDesktopImages.clear();
  InputValue.reset();
  FEventCharacterAttr.reset();
}

std::unique_ptr<TZqRTFDataCollectionBase> TZqRTFEngineEdit::NewRTFData() {
  return std::make_unique<TZqRTFDataCollection>(ZqDefaultBlockClass);
}

void TZqRTFEngineEdit::RemoveRTFData() {
  // The pages go without the release event, but what they own is freed.
  for (TZqRTFEnginePaintPages& page : _PaintPages) {
    // The exchange leaves nil in the page, so clearing the list afterwards cannot free the same
    // object twice.
    if (!page.DontFreeExternPageRef) delete std::exchange(page.ExternPageRef, nullptr);
    if (!page.DontFreeWatermarkRef) delete std::exchange(page.WatermarkRef, nullptr);
  }
  _PaintPages.clear();
  TZqRTFEngineBasis::RemoveRTFData();
}

bool TZqRTFEngineEdit::RTFDataIsVisible(TZqRTFDataBlock* RTFDataBlock) {
  if (RTFDataBlock == FDisplayedText) return true;
  if (RTFDataBlock == nullptr || FDisplayedText == nullptr) return false;
  TZqVirtPageList& pages = FDisplayedText->PageList();
  for (const TZqRTFEnginePaintPages& paintPage : _PaintPages) {
    const int32_t number = paintPage.RTFPageNr;
    // Page numbers count from 1 and the list from 0: page 3 is read at index 2. A painted page
    // whose number the list no longer covers is passed over.
    if (number < 1 || number - 1 >= pages.Count()) continue;
    TZqVirtPage* page = pages.Get(number - 1);
    if (page == nullptr) continue;
    for (const auto& frame : page->fRTFDataRefLinks) {
      // Other blocks, such as headers, are visible when a frame on one of the painted pages links
      // to them.
      if (frame->RTFData == RTFDataBlock) return true;
    }
  }
  return false;
}

void TZqRTFEngineEdit::_Lock() {
  // The lock is recursive, so one thread may take it again while holding it, but each call needs
  // its own _Unlock.
  if (ZqEngineLock != nullptr) ZqEngineLock->lock();
}

void TZqRTFEngineEdit::_Unlock() {
  if (ZqEngineLock != nullptr) ZqEngineLock->unlock();
}

UnicodeString TZqRTFEngineEdit::GetNumberText(TParagraph* par, TZqTextStyle*& NumberStyle) {
  // Cleared first, so the caller never sees an old style when there is no paragraph.
  NumberStyle = nullptr;
  if (par == nullptr) return UnicodeString();
  return par->GetNumberText(NumberStyle, false);
}

bool TZqRTFEngineEdit::Selected() {
  TZqRTFDataCollectionBase* data = RTFData();
  return data->Cursor()->IsSelected();
}

bool TZqRTFEngineEdit::GetBlockAttr(TZqBlockAttribute& DifferentSettings, int32_t IgnoredValue) {
  (void)IgnoredValue;
  TZqRTFDataCollectionBase* data = RTFData();
  TZqRTFDataCursor* cursor = data->Cursor();
  // Without a selection the answer is false and DifferentSettings keeps what it held; the caller
  // must not read it then.
  if (!cursor->IsSelected()) return false;
  int32_t spos = 0;
  int32_t epos = 0;
  TParagraph* s = cursor->GetBlockStart(spos);
  TParagraph* e = cursor->GetBlockEnd(epos);
  if (s == nullptr || e == nullptr) return false;
  TZqAttrCache* cache = data->RTFProps() != nullptr ? data->RTFProps()->Attributes() : nullptr;

  // The first value added becomes the measure for the others. Once one differs, the flag stays set
  // even if later values agree again.
  struct TCompare {
    bool first = true;
    int32_t value = 0;
    bool differs = false;
    void Add(int32_t v) {
      if (first) {
        value = v;
        first = false;
      } else if (v != value) {
        differs = true;
      }
    }
  };
  TCompare font, size, color, bkcolor;
  // Starts with all bits set, so the AND below leaves just the styles that every selected
  // character has.
  int32_t styleAnd = -1;
  bool anyChar = false;
  constexpr int kParCodes[] = {ZqAT_Alignment,    ZqAT_IndentFirst, ZqAT_IndentLeft,
                               ZqAT_IndentRight,  ZqAT_SpaceBefore, ZqAT_SpaceAfter,
                               ZqAT_SpaceBetween, ZqAT_FGColor,     ZqAT_ShadingValue};
  // One entry for each code in kParCodes, in the same order. The loop bound of 9 and the indexes
  // used for the results have to change along with that list.
  TCompare par[9];
  TCompare style, parID, border;
  for (TParagraph* p = s; p != nullptr; p = p->Next()) {
    // Paragraph attributes count for the whole paragraph, even if only part of it is selected. One
    // that is not set compares as 0.
    for (int k = 0; k < 9; ++k) par[k].Add(p->AGetDef(kParCodes[k], 0));
    style.Add(p->BaseStyleNr());
    parID.Add(p->AGetDef(ZqAT_ParID, 0));
    border.Add(p->AGetDef(ZqAT_BorderFlags, 0));
    // The first and last paragraph count only in part: from 3 to 5 within one paragraph reads the
    // characters 3 and 4, as the end is not included.
    const int32_t from = p == s ? spos : 0;
    const int32_t to = p == e ? epos : p->CharCount;
    for (int32_t i = from; i < to && i < p->CharCount; ++i) {
      TZqCharAttr ca;
      // The low 24 bits are the index into the attribute cache; the bits above must be masked off.
      // An index that the cache does not know compares with default attributes.
      if (cache == nullptr || !cache->GetCharAttr(p->GetCharAttr(i) & 0xFFFFFF, ca))
        ca = TZqCharAttr();
      font.Add(ca.Value(ZqAT_CharFont));
      size.Add(ca.Value(ZqAT_CharFontSize));
      color.Add(ca.Value(ZqAT_CharColor));
      bkcolor.Add(ca.Value(ZqAT_CharBGColor));
      styleAnd &= ca.Value(ZqAT_CharStyleON);
      anyChar = true;
    }
    if (p == e) break;
  }
  // With no character read, styleAnd is still -1 and would claim every style, hence the test of
  // anyChar.
  DifferentSettings.UnionStyle = anyChar && styleAnd > 0 ? styleAnd : 0;
  DifferentSettings.FontDiffers = font.differs;
  DifferentSettings.SizeDiffers = size.differs;
  DifferentSettings.ColorDiffers = color.differs;
  DifferentSettings.BKColorDiffers = bkcolor.differs;
  DifferentSettings.AlignDiffers = par[0].differs;
  DifferentSettings.IndentfirstDiffers = par[1].differs;
  DifferentSettings.IndentleftDiffers = par[2].differs;
  DifferentSettings.IndentrightDiffers = par[3].differs;
  DifferentSettings.SpacebeforeDiffers = par[4].differs;
  DifferentSettings.SpaceafterDiffers = par[5].differs;
  DifferentSettings.SpacebetweenDiffers = par[6].differs;
  DifferentSettings.ParcolorDiffers = par[7].differs;
  DifferentSettings.ParshadingDiffers = par[8].differs;
  DifferentSettings.ParstyleDiffers = style.differs;
  DifferentSettings.ParIDDiffers = parID.differs;
  DifferentSettings.ParBorderDiffers = border.differs;
  const TZqSelectionContents contents = cursor->SelectionContents();
  // True only when the selection holds both plain text and table cells.
  DifferentSettings.ParInTableDiffers =
      contents.Contains(zqSelStandardText) && contents.Contains(zqSelTableCells);
  return true;
}

// ======================================================== unit start-up

void ZqRTEEditStartup() {
  // The merge layer installs the field-command handler in
  // TZqRTFDataBlockEd::MergeFieldCommandHook from its own start-up.
  ZqDefaultBlockClass = &ZqNewEdBlock;
  // Created before the pointer is published, so ZqEngineLock never names a lock that does not
  // exist.
  gEngineLock = std::make_unique<std::recursive_mutex>();
  ZqEngineLock = gEngineLock.get();
  ZqDefaultCollectionClass = &ZqNewEdCollection;
  ZqSampleWordIndexes.resize(500);
  // Each of the 500 entries gets a value from 0 to 53, as Random leaves out its upper bound.
  for (int32_t& index : ZqSampleWordIndexes) index = Random(54);
}

void ZqRTEEditShutdown() {
  TZqRTFDataBlockEd::MergeFieldCommandHook = nullptr;
  // No pointer to the freed lock stays behind.
  ZqEngineLock = nullptr;
  // No thread may hold the lock at this point, since destroying a held mutex is undefined. The
  // default factories set at start-up stay in place.
  gEngineLock.reset();
  ZqSampleWordIndexes.clear();
  ZqSampleWordIndexes.shrink_to_fit();
}
