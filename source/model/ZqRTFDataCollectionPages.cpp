// The document's page layouts: sections by id, the layout of a laid-out
// page, the choice of headers and footers per page, the measuring of pages
// the formatter starts, and the hooks the formatter and the report code
// reach through the document.
#include <algorithm>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqLabelDef.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqVirtPage.h"

// =============================================================== sections

TZqRTFSectionProps* TZqRTFDataCollectionBase::GetSectionProps(int32_t id) {
  // Ids of 0 and below stand for the default layout. Any other unknown id gets a new entry, so the
  // result is never null, but a mere lookup can grow the list.
  if (id <= 0) return &FHeader;
  for (const auto& props : FSectionProperties) {
    if (props->SectionID() == id) return props.get();
  }
  FSectionProperties.push_back(std::make_unique<TZqRTFSectionProps>(this));
  TZqRTFSectionProps* section = FSectionProperties.back().get();
  section->SetSectionID(id);
  section->Clear();
  return section;
}

TZqRTFSectionProps* TZqRTFDataCollectionBase::AddSectionProps() {
  // Ids made on demand by GetSectionProps may lie ahead of the counter; a
  // new section never shares the id (and so the layout) of another.
  auto listed = [this](int32_t id) {
    return std::any_of(FSectionProperties.begin(), FSectionProperties.end(),
                       [id](const auto& props) { return props->SectionID() == id; });
  };
  // With the counter at 2 and id 3 already made on demand, the loop passes over 3 and settles on
  // 4.
  do {
    ++FLastSectionID;
  } while (listed(FLastSectionID));
  FSectionProperties.push_back(std::make_unique<TZqRTFSectionProps>(this));
  TZqRTFSectionProps* section = FSectionProperties.back().get();
  section->SetSectionID(FLastSectionID);
  // It reads through the default layout until it selects a group of its
  // own; a group selected before its values are written must not show a
  // page of zero size.
  section->TakeDefaultLayoutValues();
  return section;
}

// Walks backwards so that erasing an entry does not shift those still to be visited. Paragraphs
// keep the deleted id, so a later GetSectionProps call with it makes a fresh entry.
void TZqRTFDataCollectionBase::DeleteSectionProps(int32_t id) {
  if (id <= 0) return;
  for (size_t i = FSectionProperties.size(); i-- > 0;) {
    if (FSectionProperties[i]->SectionID() != id) continue;
    // Whoever holds the layout may still read it until the document is
    // cleared.
    FRemovedSectionProps.push_back(std::move(FSectionProperties[i]));
    FSectionProperties.erase(FSectionProperties.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// Paragraphs are reset together with the list, because a SectionID left behind would make
// GetSectionProps create that section again. FLastSectionID is not reset, so AddSectionProps does
// not start over at the old ids.
void TZqRTFDataCollectionBase::ClearSectionProps() {
  for (const auto& item : FItems) {
    for (TParagraph* p = item->_FFirstPar(); p != nullptr; p = p->Next()) {
      p->prop.Exclude(paprNewSection);
      p->SectionID = 0;
    }
  }
  for (auto& props : FSectionProperties) FRemovedSectionProps.push_back(std::move(props));
  FSectionProperties.clear();
}

// Index is a position in the list counted from 0, not a section id, and a value out of range
// throws instead of creating an entry.
TZqRTFSectionProps* TZqRTFDataCollectionBase::GetSectionProperty(int32_t Index) const {
  if (Index < 0 || Index >= SectionPropertyCount()) {
    throw Exception(
        u"Wrong index in GetSectionProperty!\r(Hint: Use GetSectionProps() with "
        u"par.SectionID)");
  }
  return FSectionProperties[static_cast<size_t>(Index)].get();
}

TZqRTFSectionProps* TZqRTFDataCollectionBase::GetPageProps(const TParagraph* Par) {
  return Par != nullptr ? GetPageProps(Par->pagenr) : &FHeader;
}

// Goes by the section noted on the laid-out body page. Unlike GetSectionProps it creates nothing:
// a missing page or an id no longer in the list gives the default layout.
TZqRTFSectionProps* TZqRTFDataCollectionBase::GetPageProps(int32_t pagenr) {
  TZqRTFDataBlock* body = FBody != nullptr ? FBody : Find(zqIsBody, zqraOnAllPages, 0, u"");
  const TZqVirtPage* page = body != nullptr ? body->PageList().Get(pagenr) : nullptr;
  if (page == nullptr || page->FPageSectionID <= 0) return &FHeader;
  for (const auto& props : FSectionProperties) {
    if (props->SectionID() == page->FPageSectionID) return props.get();
  }
  return &FHeader;
}

TZqRTFSectionProps* TZqRTFDataCollectionBase::GetCurrPageProps() {
  return FCursor->active_paragraph != nullptr ? GetPageProps(FCursor->active_paragraph) : &FHeader;
}

TZqRTFSectionProps* TZqRTFDataCollectionBase::GetLogicalPageProps() {
  TParagraph* par = FCursor->active_paragraph;
  // Verify has to pass before anything is read through the paragraph's block pointer.
  if (par == nullptr || par->pagenr < 0 || !Verify(par->RTFDataBlock())) return &FHeader;
  const TZqRTFDataBlock* block = par->RTFDataBlock();
  // Header and footer text has no body page of its own to measure, so the section it is used for
  // decides.
  if (block->Kind() == zqIsHeader || block->Kind() == zqIsFooter) {
    return GetSectionProps(block->UsedForSectionID());
  }
  int32_t pageIndex = par->pagenr;
  const int32_t line = par->LineOfPos(FCursor->active_posinpar, false);
  if (line >= 0 && line < par->LineCount()) {
    // A paragraph can run over several pages. If it starts on page index 3 and the cursor's line
    // lies on 4, page 4 is described.
    pageIndex = std::max(pageIndex, par->Lines[static_cast<size_t>(line)].PageNum);
  }
  TZqRTFDataBlock* body = FBody != nullptr ? FBody : Find(zqIsBody, zqraOnAllPages, 0, u"");
  const TZqVirtPage* page = body != nullptr ? body->PageList().Get(pageIndex) : nullptr;
  const int32_t xres = FRTFProps != nullptr ? FRTFProps->XPixelsPerInch() : 0;
  const int32_t yres = FRTFProps != nullptr ? FRTFProps->YPixelsPerInch() : 0;
  // Without a positive resolution the conversion below would have no valid divisor.
  if (page == nullptr || xres <= 0 || yres <= 0) return &FHeader;
  // The raw values are written directly: the object is locked, so its
  // setters would write into the default layout.
  TZqLayout& layout = FTempSectProps->_Layout;
  // Pixels become twips, 1440 to the inch: a width of 816 at 96 pixels per inch gives 12240.
  layout.paperw = MulDiv(page->FWidth, 1440, xres);
  layout.margl = MulDiv(page->FMarginLeft, 1440, xres);
  layout.margr = MulDiv(page->FMarginRight, 1440, xres);
  layout.paperh = MulDiv(page->FHeight, 1440, yres);
  layout.margt = MulDiv(page->FMarginTop, 1440, yres);
  layout.margb = MulDiv(page->FMarginBottom, 1440, yres);
  layout.landscape = false;
  FTempSectProps->Setselect({zqsec_PageSize, zqsec_Margins});
  // The same object is filled on each such call, so a caller that needs the values later must copy
  // them.
  return FTempSectProps.get();
}

void TZqRTFDataCollectionBase::SetNewSectionIDInReformat(int32_t value) {
  // While a label definition is active the section id is held at 0, whatever the caller passes.
  FNewSectionIDInReformat = FLabelDef != nullptr && FLabelDef->Active() ? 0 : value;
}

bool TZqRTFDataCollectionBase::HasLandscapeSections() const {
  return std::any_of(FSectionProperties.begin(), FSectionProperties.end(), [](const auto& props) {
    // A section that has not selected the page size reads the default layout, so its Landscape()
    // says nothing about the section itself.
    return props->select().Contains(zqsec_PageSize) && props->Landscape();
  });
}

// ====================================================== headers, footers

TZqRTFDataBlock* TZqRTFDataCollectionBase::FindSpecialText(TParagraph* CurrentFormatPar,
                                                           int32_t CurrentFormatPosInPar,
                                                           int32_t pagenr, TZqPagePropertyKind Kind,
                                                           bool LastPage, bool HideTextOnLastPage,
                                                           int32_t UsedForSectionID) {
  (void)HideTextOnLastPage;
  // Reset on each call, so it is true afterwards only if the handler's choice was taken.
  FManualHFChange = false;
  TZqRTFDataBlock* offered = nullptr;
  if (FOnGetSpecialText) {
    bool useThis = false;
    FOnGetSpecialText(this, CurrentFormatPar, CurrentFormatPosInPar, pagenr + 1, Kind, LastPage,
                      useThis, offered);
    // The handler's answer is final here, even a null block, which leaves the page without this
    // text.
    if (useThis) {
      FManualHFChange = true;
      return offered;
    }
  }
  auto find = [&](TZqPagePropertyRange range) { return Find(Kind, range, UsedForSectionID, u"*"); };
  // The first page of the document, or of a section whose previous body
  // page belongs to another section (or does not exist).
  bool firstPage = false;
  if (UsedForSectionID <= 0) {
    firstPage = pagenr == 0;
  } else {
    // Pages of a section pass may be counted from 0, so the offset leads back to the body's
    // numbering. With pagenr 0 and an offset of 5, body page 4 is looked at, and another section
    // there makes this a first page.
    const int32_t before = pagenr + FNewSectionPageOffset - 1;
    TZqRTFDataBlock* body = FBody != nullptr ? FBody : Find(zqIsBody, zqraOnAllPages, 0, u"");
    if (before < 0) {
      firstPage = true;
    } else if (body != nullptr) {
      const TZqVirtPage* page = body->PageList().Get(before);
      firstPage = page != nullptr && page->FPageSectionID != UsedForSectionID;
    }
  }
  TZqRTFDataBlock* found = nullptr;
  if (firstPage) {
    found = find(zqraOnFirstPage);
    if (found == nullptr && LastPage) found = find(zqraOnLastPage);
    // Odd-page text serves as the opening text even when the section starts on an even page.
    if (found == nullptr) found = find(zqraOnOddPages);
  } else {
    found = find(LastPage ? zqraOnLastPage : zqraNotOnFirstAndLastPages);
  }
  // pagenr counts from 0, so index 0 is page 1 and takes the odd-page text, index 1 the even-page
  // text.
  if (found == nullptr) found = find(pagenr % 2 == 0 ? zqraOnOddPages : zqraOnEvenPages);
  // A block the handler offered without insisting on it ranks below the specific ranges but above
  // the general search that follows.
  if (found == nullptr) found = offered;
  if (found != nullptr) return found;
  // The last resort takes the first block in list order whose range fits, so an all-pages block
  // listed ahead of a narrower one wins.
  for (const auto& item : FItems) {
    if (item->Kind() != Kind || item->UsedForSectionID() != UsedForSectionID) continue;
    bool fits = false;
    switch (item->Range()) {
      case zqraOnAllPages:
        fits = true;
        break;
      case zqraOnOddPages:
        fits = pagenr % 2 == 0;
        break;
      case zqraOnEvenPages:
        fits = pagenr % 2 != 0;
        break;
      // Here the first page means page index 0, not the section's first page as worked out above.
      case zqraOnFirstPage:
        fits = pagenr == 0;
        break;
      case zqraNotOnLastPage:
        fits = !LastPage;
        break;
      case zqraNotOnFirstPage:
        fits = pagenr > 0;
        break;
      default:
        break;
    }
    if (fits) return item.get();
  }
  return nullptr;
}

// ============================================================ measuring

void TZqRTFDataCollectionBase::MeasurePage(TZqVirtPage* page, int32_t pagenr, int32_t& WidthTW,
                                           int32_t& HeightTW, int32_t& marginleft,
                                           int32_t& margintop, int32_t& marginright,
                                           int32_t& marginbottom, int32_t& ColCount,
                                           int32_t& colflags) {
  TZqRTFDataBlock* owner = page != nullptr ? page->Owner() : nullptr;
  // Cleared before the early returns, so a locked or unchanged page does not keep the flag from an
  // earlier measuring.
  if (owner != nullptr) owner->fMeasurePage = false;
  if (page != nullptr && page->fLockedSize) return;
  // Handlers work on a copy, and the caller's values are replaced only if one of them sets
  // changed.
  TZqMeasurePageParam param;
  param.RTFpage = page;
  param.pagenr = pagenr;
  param.WidthTW = WidthTW;
  param.HeightTW = HeightTW;
  param.marginleft = marginleft;
  param.margintop = margintop;
  param.marginright = marginright;
  param.marginbottom = marginbottom;
  param.ColCount = ColCount;
  param.colmargin = defcolmargin;
  param.colmode = page != nullptr ? page->defcolmode : 0;
  param.colflags = colflags;
  // The paint engine's hook comes first, and the first stage to report a change keeps the later
  // ones from being asked.
  if (InternOnMeasurePage_PaintEngine) InternOnMeasurePage_PaintEngine(this, param);
  if (!param.changed && InternOnMeasurePage) InternOnMeasurePage(this, param);
  if (!param.changed) BroadcastToEngines(zqnMeasurePage, &param);
  if (!param.changed) return;
  // Compared before the results are copied back, since afterwards both sides would be equal. A new
  // top margin alone leaves this false.
  const bool horizontalChanged = param.WidthTW != WidthTW || param.marginleft != marginleft ||
                                 param.marginright != marginright;
  WidthTW = param.WidthTW;
  HeightTW = param.HeightTW;
  marginleft = param.marginleft;
  margintop = param.margintop;
  marginright = param.marginright;
  marginbottom = param.marginbottom;
  ColCount = param.ColCount;
  colflags = param.colflags;
  // This belongs to the document, not the page, so the new column margin is also the starting
  // value for the next page measured.
  defcolmargin = param.colmargin;
  if (page != nullptr) page->defcolmode = param.colmode;
  // Only a change of the horizontal measures that is not marked internal raises the flag on the
  // page's owner.
  if (!param.InternalChanged && horizontalChanged && owner != nullptr) owner->fMeasurePage = true;
}

// ==================================================== formatter, reports

void TZqRTFDataCollectionBase::PaintBand(TZqRTFEngineBasis* Memo, TCanvas* toCanvas,
                                         TParagraph* Par, RECT& r, TZqPaintBandMode PaintBandMode,
                                         uint64_t PaintModes) {
  // Without a hook nothing is painted and r stays as passed.
  if (InternalPaintBand) InternalPaintBand(this, Memo, toCanvas, Par, r, PaintBandMode, PaintModes);
}

void TZqRTFDataCollectionBase::DoBeforeFormatTable(TParagraph* tablepar, bool& KeepTogether) {
  // With no handler, KeepTogether goes back as the caller set it; the row version below works the
  // same way.
  if (FBeforeFormatTable) FBeforeFormatTable(this, tablepar, KeepTogether);
}

void TZqRTFDataCollectionBase::DoBeforeFormatTableRow(TParagraph* tablerow, bool& KeepRowTogether) {
  if (FBeforeFormatTableRow) FBeforeFormatTableRow(this, tablerow, KeepRowTogether);
}
