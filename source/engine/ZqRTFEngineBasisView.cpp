// View options, unit conversion, paragraph helpers, padding and the layout
// of the whole document by the engine base.
#include <cmath>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysmath.h"
#include "source/engine/ZqRTFEngineBasis.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTEPlatformBorders.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"

namespace {

// The bit of a character's attribute entry that hides it.
constexpr uint32_t kHiddenCharBit = 0x20000000;  // bit 29

// Writing the test as a negation makes NaN fail it too, since NaN compares false with everything.
// The bounds reach half a unit past the int32_t range at the lower end and up to half a unit at
// the upper one, so 2147483647.4 is let through and can still become 2147483647.
int32_t RoundToInt32(double value) {
  if (!(value >= static_cast<double>(std::numeric_limits<int32_t>::min()) - 0.5 &&
        value < static_cast<double>(std::numeric_limits<int32_t>::max()) + 0.5)) {
    throw ERangeError("Range check error");
  }
  const int64_t rounded = Round(value);
  // A value just below the minimum, such as -2147483648.5, passes the first test, so the rounded
  // result is tested again before it is narrowed.
  if (rounded < std::numeric_limits<int32_t>::min() ||
      rounded > std::numeric_limits<int32_t>::max()) {
    throw ERangeError("Range check error");
  }
  return static_cast<int32_t>(rounded);
}

// A type with an ordinal above 15 counts as not contained, and the set is not even asked about it.
bool KindIn(TZqTextObjType type, const TZqTextObjTypes& kinds) {
  return static_cast<int>(type) <= 15 && kinds.Contains(type);
}

}  // namespace

// ================================================================ view

void TZqRTFEngineBasis::SetViewOptions(const TZqViewOptions& value) {
  if (value == FViewOptions) return;
  FViewOptions = value;
  // Reached only after a real change, so setting equal options again leaves the buffer flag as it
  // was.
  _DBufferIsValid = false;
}

void TZqRTFEngineBasis::SetViewOptionsEx(const TZqViewOptionsEx& value) {
  if (value == FViewOptionsEx) return;
  FViewOptionsEx = value;
  _DBufferIsValid = false;
}

// A twip is 1/1440 inch. At zoom 1.0 and a resolution of 96, 720 twips give 720 * 96 / 1440 = 48
// pixels. A result outside int32_t raises ERangeError.
int32_t TZqRTFEngineBasis::TwipToScreen(int32_t TwipValue) const {
  return RoundToInt32(static_cast<double>(TwipValue) * FDesktopCurrentZoom * ZqScreenResolution /
                      1440.0);
}

int32_t TZqRTFEngineBasis::ScreenToTwip(int32_t PixelValue) const {
  return RoundToInt32(static_cast<double>(PixelValue) / FDesktopCurrentZoom / ZqScreenResolution *
                      1440.0);
}

TColor TZqRTFEngineBasis::PaletteColor(int32_t Index, TColor Default) {
  // BoundRTFData makes no document, so asking for a colour has no side effect; without a document
  // or its properties the caller's default comes back.
  TZqRTFDataCollectionBase* data = BoundRTFData();
  if (data == nullptr || data->RTFProps() == nullptr) return Default;
  // Index 0 yields the caller's default, except when that default is 536870911; then entry 0 of
  // the colour table is read like any other index.
  if (Index == 0 && Default != 536870911) return Default;
  return data->RTFProps()->GetColorTable(Index);
}

int32_t TZqRTFEngineBasis::AddColor(TColor Color) {
  // Unlike PaletteColor this goes through RTFData() and creates missing properties, because the
  // new colour needs a table to be stored in.
  TZqRTFDataCollectionBase* data = RTFData();
  TZqRTFProps* props = data->RTFProps() != nullptr ? data->RTFProps() : data->MakeRTFProps();
  return props->AddColor(Color);
}

// ==================================================== paragraph helpers

void TZqRTFEngineBasis::ParagraphsOnPage(int32_t RTFPageNo, TZqParagraphPosList& list) {
  // The paragraphs and FYPos are parallel lists. Both are emptied before any early return, so a
  // missing body or a page number out of range leaves an empty result, not an old one.
  list.Clear();
  list.FYPos.clear();
  TZqRTFDataCollectionBase* data = BoundRTFData();
  TZqRTFDataBlock* body = data != nullptr ? data->Body() : nullptr;
  if (body == nullptr) return;
  if (RTFPageNo < 0 || RTFPageNo >= body->PageList().Count()) return;
  TZqVirtPage* page = body->PageList().Get(RTFPageNo);
  if (page == nullptr) return;
  const int32_t yres = page->FYPixelsPerInch;
  for (int32_t i = 0; i < page->iLineResCount && i < static_cast<int32_t>(page->fLineRes.size());
       ++i) {
    const TZqVirtPageImageLineRef& ref = page->fLineRes[static_cast<size_t>(i)];
    if (ref.Par == nullptr || ref.LineNr != 0 || (ref.lineflags & 2) != 0) continue;
    list.Add(ref.Par);
    // Converts the page's pixels to twips: Y = 48 at 96 pixels per inch gives 720. A resolution of
    // 0 stores 0, which keeps both lists the same length.
    list.FYPos.push_back(yres != 0 ? MulDiv(ref.Y, 1440, yres) : 0);
  }
}

TZqTextObj* TZqRTFEngineBasis::OpenCodeAt(TParagraph* Par, int32_t posinpar,
                                          const TZqTextObjTypes& CheckedCodes) {
  if (Par == nullptr) return nullptr;
  // Counts the closing codes met on the way back whose opening code has not been reached yet.
  int32_t level = 0;
  // The search starts at pos - 1, so a code standing exactly at posinpar is not considered.
  // Positions past the end are cut to the character count.
  int32_t pos = std::min(posinpar, Par->CharCount);
  for (TParagraph* par = Par; par != nullptr; par = par->prev()) {
    if (par != Par) pos = par->CharCount;
    if (!par->HasObjects(false, CheckedCodes)) continue;
    for (int32_t i = pos - 1; i >= 0; --i) {
      if (!par->IsCharObject(i)) continue;
      TZqTextObj* obj = par->GetObjectRef(i);
      if (obj == nullptr || !KindIn(obj->ObjType(), CheckedCodes) ||
          !obj->Mode().Contains(zqobjUsedPairwise)) {
        continue;
      }
      if (obj->Mode().Contains(zqobjIsClosing)) {
        ++level;
      } else if (obj->Mode().Contains(zqobjIsOpening)) {
        // With codes "open A, open B, close B" before the position, close B raises level to 1,
        // open B lowers it to 0, and open A is returned as the one still open. All checked kinds
        // share this one counter.
        if (level == 0) return obj;
        --level;
      }
    }
  }
  return nullptr;
}

int32_t TZqRTFEngineBasis::ParListedBefore(TParagraph* par1, TParagraph* par2, int32_t pos1,
                                           int32_t pos2) {
  // The result is 0 when the two cannot be compared, 1 when the first place comes first and 2 when
  // the second does.
  if (par1 == nullptr || par2 == nullptr || par1->RTFDataBlock() != par2->RTFDataBlock()) return 0;
  // Equal positions in the same paragraph give 1.
  if (par1 == par2) return pos1 > pos2 ? 2 : 1;
  if (pos2 < 0) return 2;
  // Walks from par1 to the end of its chain at worst, so the cost grows with the distance; not
  // meeting par2 means it lies before par1.
  for (TParagraph* p = par1->Next(); p != nullptr; p = p->Next()) {
    if (p == par2) return 1;
  }
  return 2;
}

void TZqRTFEngineBasis::HideEmbeddedText(bool hide, TZqTextObjType ObjType, int32_t HiddenState) {
  TZqRTFDataCollectionBase* data = BoundRTFData();
  if (data == nullptr || data->Body() == nullptr) return;
  // HiddenState is cast to a set member below, so it must be in range. With an invalid value the
  // paragraph states stay untouched, while the character bits are still updated.
  const bool validState = HiddenState >= 0 && HiddenState <= 31 &&
                          HiddenState <= static_cast<int32_t>(zqstStartingComment);
  auto setState = [&](TParagraph* par, bool on) {
    if (!validState) return;
    TParOneParStates states = par->State();
    const auto state = static_cast<TParOneParState>(HiddenState);
    if (on) {
      states.Include(state);
    } else {
      states.Exclude(state);
    }
    par->SetState(states);
  };
  // Runs on across paragraphs, so a pair opened in one paragraph also covers the following ones
  // until it is closed.
  int32_t count = 0;
  for (TParagraph* par = data->Body()->_FFirstPar(); par != nullptr; par = par->globalnext()) {
    const bool hasAttr = static_cast<int32_t>(par->CharAttr.size()) >= par->CharCount;
    // Showing again ignores ObjType and clears the hidden bit of every character in the walked
    // paragraphs whose attribute array is long enough.
    if (!hide) {
      setState(par, false);
      if (hasAttr) {
        for (int32_t i = 0; i < par->CharCount; ++i)
          par->CharAttr.Set(i, par->CharAttr[i] & (~kHiddenCharBit));
      }
      continue;
    }
    // Taken before the scan, so it tells whether the paragraph begins within an open pair. The
    // paragraph in which a pair first opens is therefore not marked as hidden.
    bool inside = count > 0;
    if (par->ObjectTableCount() > 0) {
      // NeedAttr is called only when the array is too short, and the size is tested again after
      // it. Without attributes the scan still runs, because count must stay right for later
      // paragraphs.
      const bool attrs = hasAttr || (par->NeedAttr() &&
                                     static_cast<int32_t>(par->CharAttr.size()) >= par->CharCount);
      for (int32_t i = 0; i < par->CharCount; ++i) {
        if (par->IsCharObject(i)) {
          TZqTextObj* obj = par->GetObjectRef(i);
          if (obj == nullptr || obj->ObjType() != ObjType) continue;
          if (obj->Mode().Contains(zqobjIsOpening)) {
            ++count;
          } else if (obj->Mode().Contains(zqobjIsClosing)) {
            --count;
            // Text after the outermost closing code is visible, so the paragraph must not be
            // marked. With 10 characters, a close at index 4 clears the mark, while one at index 9
            // leaves it.
            if (count == 0 && i < par->CharCount - 1) inside = false;
          }
          continue;
        }
        if (!attrs) continue;
        if (count > 0) {
          par->CharAttr.Set(i, par->CharAttr[i] | (kHiddenCharBit));
        } else {
          par->CharAttr.Set(i, par->CharAttr[i] & (~kHiddenCharBit));
        }
      }
    }
    setState(par, inside);
  }
}

// ============================================================= padding

void TZqRTFEngineBasis::InitParPadding(TZqRTFDataBlock* RTFDataBlock, TParagraph* Par) {
  (void)RTFDataBlock;
  if (Par == nullptr) return;
  TZqRTFDataCollectionBase* data = BoundRTFData();
  const uint32_t optionsEx = data != nullptr ? data->FormatOptionsEx() : 0;
  const TZqParagraphType type = Par->ParagraphType();
  // These are references into the paragraph, so each assignment below changes its stored padding
  // at once.
  int32_t& left = Par->FPaddingL;
  int32_t& top = Par->FPaddingT;
  int32_t& right = Par->FPaddingR;
  int32_t& bottom = Par->FPaddingB;
  if ((type == zqIsTable && (optionsEx & zqDontUseTablePadding) != 0) ||
      (type == zqIsTableRow && (optionsEx & zqDontUseRowPadding) != 0)) {
    left = top = right = bottom = 0;
  } else {
    // The common value is the default of each side: with 100 for all and 40 for the left, left
    // becomes 40 and the other three 100.
    const int32_t all = Par->AGetDef(ZqAT_PaddingAll, 0);
    left = Par->AGetDef(ZqAT_PaddingLeft, all);
    right = Par->AGetDef(ZqAT_PaddingRight, all);
    top = Par->AGetDef(ZqAT_PaddingTop, all);
    bottom = Par->AGetDef(ZqAT_PaddingBottom, all);
    const int32_t flags = Par->AGetDef(ZqAT_BorderFlags, 0);
    // Neighbours with matching border flags are treated as one bordered group, so the padding
    // between them is dropped. Flags of 0 or a set 0x200 bit keep a paragraph out of this.
    if (flags != 0 && (flags & 0x200) == 0) {
      TParagraph* prev = Par->LogPrevPar();
      if (prev != nullptr) {
        const int32_t prevFlags = prev->AGetDef(ZqAT_BorderFlags, 0);
        // The 0x400 bit is masked out of the comparison, but a previous paragraph that carries it
        // ends the group and this one keeps its top padding.
        if ((prevFlags & ~0x400) == (flags & ~0x400) && (prevFlags & 0x400) == 0) top = 0;
      }
      TParagraph* next = Par->LogNextPar();
      if ((flags & 0x400) == 0 && next != nullptr && next->AGetDef(ZqAT_BorderFlags, 0) == flags) {
        bottom = 0;
      }
    }
  }
  TBorder border;
  if (type == zqIsTable) {
    if (TParagraph* first = Par->RowFirst()) {
      first->AGetBorder(border, true, true, true);
      // The first row's bottom line lies inside the table, not on its outer edge, so it is removed
      // before the last row is read into the same border.
      border.LineType.Exclude(BLBottom);
      if (TParagraph* last = Par->RowLast()) last->AGetBorder(border, false, false, false);
      Par->AGetBorder(border, true, false, false);
    } else {
      Par->AGetBorder(border, true, true, true);
    }
  } else {
    if (type == zqIsTableRow && Par->ParentPar() != nullptr) {
      TParagraph* parent = Par->ParentPar();
      if (left == 0) left = parent->FPaddingL;
      if (top == 0) top = parent->FPaddingT;
      if (right == 0) right = parent->FPaddingR;
      if (bottom == 0) bottom = parent->FPaddingB;
    }
    Par->AGetBorder(border, true, true, true);
  }
  if (border.LineType.Contains(BlEnabled) && (optionsEx & zqDontUseBorderPadding) == 0) {
    // Adds the line's width to the padding of its side, so the content also clears the border.
    // Line type 1 adds nothing.
    auto add = [&](TOneBorderType side, int32_t& padding) {
      if (!border.LineType.Contains(side)) return;
      const int32_t lineType = border.BorderType[side];
      if (lineType == 1) return;
      padding += BorderTypeWidth(lineType, border.BorderWidth[side]);
    };
    add(BlLeft, left);
    add(BlTop, top);
    add(BlRight, right);
    add(BLBottom, bottom);
  }
  TZqRTFProps* props = data != nullptr ? data->RTFProps() : nullptr;
  const int32_t xres = props != nullptr ? props->XPixelsPerInch() : 0;
  const int32_t yres = props != nullptr ? props->YPixelsPerInch() : 0;
  // Scales from 1440ths of an inch to the document's resolution: 360 at 96 per inch gives 24.
  // Without properties the resolution is 0 and so is the padding.
  if (left != 0) left = MulDiv(left, xres, 1440);
  if (right != 0) right = MulDiv(right, xres, 1440);
  if (top != 0) top = MulDiv(top, yres, 1440);
  if (bottom != 0) bottom = MulDiv(bottom, yres, 1440);
}

// ============================================================== layout

void TZqRTFEngineBasis::ReformatAll(bool InitializeAll, bool SpellcheckAll,
                                    TZqAbstractRTFDataBlockFormatter* ReformatProcedure) {
  TZqRTFDataCollectionBase* data = BoundRTFData();
  // A locked document is left as it is, and the request is not remembered here.
  if (data == nullptr || data->Locked() > 0) return;
  // The shown block, else the body: a shown header is laid out alone.
  TZqRTFDataBlock* block = FDisplayedText != nullptr ? FDisplayedText : data->Body();
  if (block == nullptr) return;
  // Any block other than the unnamed body for all pages is laid out by itself; the two flags and
  // ReformatProcedure have no effect on this path.
  if (block->Range() != zqraOnAllPages || block->Kind() != zqIsBody || !block->Name().empty()) {
    block->Reformat(0, -1, nullptr, nullptr);
    return;
  }
  for (int32_t i = 0; i < data->Count(); ++i) {
    TZqRTFDataBlock* b = data->GetItem(i);
    // Every block is flagged before the layout starts, as the last loop uses the flag to find the
    // special blocks still to be done.
    b->SetNeedReformat(true);
    for (TParagraph* par = b->_FFirstPar(); par != nullptr; par = par->Next()) {
      if (InitializeAll) {
        par->prop.Include(paprMustInit);
        par->CharPos.Fill(0, par->CharPos.size(), TZqCharPos{});
      } else if (SpellcheckAll && !par->prop.Contains(paprMustInit)) {
        if (FSpellCheckStrategie == zqspCheckInPaint ||
            FSpellCheckStrategie == zqspCheckInInitAndPaint) {
          // When the strategy includes checking in paint, the paragraph is only marked; otherwise
          // it is checked now and set to be initialized again.
          par->prop.Include(paprNeedSpellCheckBeforePaint);
        } else {
          SpellcheckPar(par, true, false);
          par->prop.Include(paprMustInit);
        }
      }
    }
  }
  block->Reformat(0, -1, ReformatProcedure, nullptr);
  TZqRTFProps* props = data->RTFProps();
  const int32_t xres = props != nullptr ? props->XPixelsPerInch() : 0;
  const int32_t yres = props != nullptr ? props->YPixelsPerInch() : 0;
  const TTextHeader& header = data->Header();
  for (int32_t i = 0; i < data->Count(); ++i) {
    TZqRTFDataBlock* b = data->GetItem(i);
    const TZqPagePropertyKind kind = b->Kind();
    // Tested after the main block's layout, so only headers, footers, footnotes and owner-selected
    // blocks still flagged by then are formatted.
    if (!b->NeedReformat() || !(kind == zqIsHeader || kind == zqIsFooter || kind == zqIsFootnote ||
                                kind == zqIsOwnerSelected)) {
      continue;
    }
    // The syntax object, when set, brackets each special block's layout: PreProcess before it and
    // PostProcess after it.
    if (_AbstractCustomSyntax != nullptr) _AbstractCustomSyntax->PreProcess(b);
    b->ReformatSpecial(xres, yres, header.PageWidth(), header.PageHeight(), header.LeftMargin(),
                       header.TopMargin(), header.RightMargin(), header.BottomMargin(), false,
                       ReformatProcedure);
    if (_AbstractCustomSyntax != nullptr) _AbstractCustomSyntax->PostProcess(b);
  }
}
