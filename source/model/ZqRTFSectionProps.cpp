/*
 * Keeps the page measurements of a section, turns them into pixels and converts them to and from
 * style text. Getters pass through Reader and setters through Writer, which pick either the object
 * itself or the default layout for one group of values. Setters that alter the page end in
 * Changed, which waits for the outermost EndUpdate or runs RecalcLayout at once; that refreshes
 * the pixel copy and text size and asks the document to reformat. BeginUpdate and EndUpdate must
 * therefore stay paired on every path, exceptions included. A free-standing object stores values
 * but computes no pixels.
 */
#include "source/model/ZqRTFSectionProps.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqStringBuilder.h"
#include "source/model/ZqVirtPage.h"

namespace {

constexpr int32_t kStyleStringCapacity = 500;
constexpr uint32_t kStyleStringCodePage = 1252;

// The groups the default layout lists as its own. Reader and Writer never consult them there,
// because they stop at FHeader == this, but AGetZqSS does when it decides which keys to write.
const TZqRTFSectionPropsSelect kDefaultLayoutSelect = {zqsec_PageSize, zqsec_Margins,
                                                       zqsec_TabDefault, zqsec_PageMirror};

// The body of a document, without making one.
TZqRTFDataBlock* BodyOf(TZqRTFDataCollectionBase* data) {
  return data != nullptr ? data->Find(zqIsBody, zqraOnAllPages, 0, u"*") : nullptr;
}

// Limits only from above; zero and negative sizes pass through unchanged.
int32_t CapPageSize(int32_t value) { return std::min(value, TZqRTFSectionProps::kMaxPageSize); }

}  // namespace

// Indexed directly by TZqPageSettings, so the rows must keep the order of that enum. Row 0 only
// fills the place of zq_Custom and has no size.
const TZqPageSettingsDef ZqPageSettingsDefs[ZqPageSettingsCount] = {
    {-1, false, 0.0f, 0.0f, u"Custom"},
    {1, true, 8.5f, 11.0f, u"Letter 8 1/2 x 11 in"},
    {5, true, 8.5f, 14.0f, u"Legal 8 1/2 x 14 in"},
    {7, true, 7.25f, 10.5f, u"Executive 7.25 x 10.5 in"},
    {-1, false, 59.4f, 84.0f, u"DIN A1 594 x 840 mm"},
    {-1, false, 42.0f, 59.4f, u"DIN A2 420 x 594 mm"},
    {8, false, 29.7f, 42.0f, u"DIN A3 297 x 420 mm"},
    {9, false, 21.0f, 29.7f, u"DIN A4 210 x 297 mm"},
    {11, false, 14.8f, 21.0f, u"DIN A5 148 x 210 mm"},
    {70, false, 10.5f, 14.8f, u"DIN A6 105 x 148 mm"},
};

// The results are zeroed before the check, so a caller that ignores the answer still gets defined
// values. Letter, for example, gives 8.5 in = 12240 and 11 in = 15840 twips.
bool ZqPageSettingsSize(TZqPageSettings size, int32_t& widthTW, int32_t& heightTW) {
  widthTW = 0;
  heightTW = 0;
  if (size == zq_Custom || size >= ZqPageSettingsCount) return false;
  const TZqPageSettingsDef& def = ZqPageSettingsDefs[size];
  widthTW = def.Inches ? InchToTwips(def.Width) : CmToTwips(def.Width);
  heightTW = def.Inches ? InchToTwips(def.Height) : CmToTwips(def.Height);
  return true;
}

// =========================================================== construction

TZqRTFSectionProps::TZqRTFSectionProps(TZqRTFDataCollectionBase* rtfData)
    : TZqRTFSectionProps(rtfData, rtfData != nullptr ? &rtfData->Header() : nullptr) {}

// Only stores the pointers. TTextHeader passes itself as header while it is still being
// constructed, so header must not be dereferenced here.
TZqRTFSectionProps::TZqRTFSectionProps(TZqRTFDataCollectionBase* rtfData, TTextHeader* header)
    : FHeader(header), FRTFData(rtfData) {}

TZqRTFSectionProps::~TZqRTFSectionProps() = default;

// The default layout is recognised by pointing to itself; a free-standing section has nullptr and
// answers false.
bool TZqRTFSectionProps::IsDefaultLayout() const { return FHeader == this; }

TZqRTFProps* TZqRTFSectionProps::SharedProps() const {
  return FRTFData != nullptr ? FRTFData->RTFProps() : nullptr;
}

// Decides per group, so one section may take its margins from itself and its paper size from the
// default layout. _Locked plays no part in reading: a locked section still shows its own selected
// groups.
const TZqRTFSectionProps* TZqRTFSectionProps::Reader(TZqRTFSectionPropsSelectItem group) const {
  if (FHeader == nullptr || FHeader == this || FSelect.Contains(group)) return this;
  return FHeader;
}

// Mirrors Reader except for _Locked, which sends writes to the default layout even for groups the
// section has selected. The default layout returns itself, so setters that forward to the result
// recurse just once.
TZqRTFSectionProps* TZqRTFSectionProps::Writer(TZqRTFSectionPropsSelectItem group) {
  if (FHeader == nullptr || FHeader == this) return this;
  if (!_Locked && FSelect.Contains(group)) return this;
  return FHeader;
}

// Changed runs on the object that was written, not on the caller. It is thus the target's own
// update count that decides whether the change is held back, and the target's pixel copy that is
// recalculated.
template <typename Store>
void TZqRTFSectionProps::ChangeLayout(TZqRTFSectionPropsSelectItem group, Store store) {
  TZqRTFSectionProps* target = Writer(group);
  store(target->_Layout);
  target->Changed();
}

// Inside an update this only leaves a note for EndUpdate. Outside one, _UpdatedPageSize is set
// before the recalculation, and also for objects where RecalcLayout returns early for lack of
// shared properties.
void TZqRTFSectionProps::Changed() {
  if (FLocked > 0) {
    FNeedUpdate = true;
    return;
  }
  _UpdatedPageSize = true;
  RecalcLayout();
}

// ============================================================== page size

int32_t TZqRTFSectionProps::PageWidth() const {
  // Size and orientation must come from the same object, hence one Reader call for both. Stored
  // 12240 x 15840 with landscape set gives a visible width of 15840.
  const TZqLayout& l = Reader(zqsec_PageSize)->_Layout;
  return l.landscape ? l.paperh : l.paperw;
}

int32_t TZqRTFSectionProps::PageHeight() const {
  const TZqLayout& l = Reader(zqsec_PageSize)->_Layout;
  return l.landscape ? l.paperw : l.paperh;
}

void TZqRTFSectionProps::SetPageWidth(int32_t value) {
  // The orientation tested is that of the layout being written, which may be the default layout.
  // In landscape the visible width is stored in paperh, so PageWidth returns what was set here, up
  // to the cap.
  ChangeLayout(zqsec_PageSize,
               [&](TZqLayout& l) { (l.landscape ? l.paperh : l.paperw) = CapPageSize(value); });
}

void TZqRTFSectionProps::SetPageHeight(int32_t value) {
  ChangeLayout(zqsec_PageSize,
               [&](TZqLayout& l) { (l.landscape ? l.paperw : l.paperh) = CapPageSize(value); });
}

int32_t TZqRTFSectionProps::LogPageWidth() const { return Reader(zqsec_PageSize)->_Layout.paperw; }

int32_t TZqRTFSectionProps::LogPageHeight() const { return Reader(zqsec_PageSize)->_Layout.paperh; }

void TZqRTFSectionProps::SetLogPageWidth(int32_t value) {
  ChangeLayout(zqsec_PageSize, [&](TZqLayout& l) { l.paperw = CapPageSize(value); });
}

void TZqRTFSectionProps::SetLogPageHeight(int32_t value) {
  ChangeLayout(zqsec_PageSize, [&](TZqLayout& l) { l.paperh = CapPageSize(value); });
}

bool TZqRTFSectionProps::Landscape() const { return Reader(zqsec_PageSize)->_Layout.landscape; }

void TZqRTFSectionProps::SetLandscape(bool value) {
  TZqRTFSectionProps* target = Writer(zqsec_PageSize);
  // Forwarding the whole call makes the comparison below test the flag of the object that is
  // really written.
  if (target != this) return target->SetLandscape(value);
  if (_Layout.landscape == value) return;
  _Layout.landscape = value;
  Changed();
}

TZqPageSettings TZqRTFSectionProps::PageSize() const { return Reader(zqsec_PageSize)->FPageSize; }

void TZqRTFSectionProps::SetPageSize(TZqPageSettings value) {
  // The paper code belongs to the page size group too, so it has to land in the same object as
  // width and height.
  TZqRTFSectionProps* target = Writer(zqsec_PageSize);
  if (target != this) return target->SetPageSize(value);
  // Width, height and code are one change of the layout.
  BeginUpdate();
  int32_t width, height;
  if (ZqPageSettingsSize(value, width, height)) {
    SetPageWidth(width);
    SetPageHeight(height);
  }
  // Stored for zq_Custom as well, which leaves width and height as they are. The explicit Changed
  // covers the case where only the code is new; within the update it merely marks the work for
  // EndUpdate.
  FPageSize = value;
  Changed();
  EndUpdate();
}

// ================================================================ margins

int32_t TZqRTFSectionProps::LeftMargin() const { return Reader(zqsec_Margins)->_Layout.margl; }
int32_t TZqRTFSectionProps::RightMargin() const { return Reader(zqsec_Margins)->_Layout.margr; }
int32_t TZqRTFSectionProps::TopMargin() const { return Reader(zqsec_Margins)->_Layout.margt; }
int32_t TZqRTFSectionProps::BottomMargin() const { return Reader(zqsec_Margins)->_Layout.margb; }

int32_t TZqRTFSectionProps::MarginHeader() const {
  return Reader(zqsec_Margins)->_Layout.marg_header;
}

int32_t TZqRTFSectionProps::MarginFooter() const {
  return Reader(zqsec_Margins)->_Layout.marg_footer;
}

void TZqRTFSectionProps::SetLeftMargin(int32_t value) {
  ChangeLayout(zqsec_Margins, [&](TZqLayout& l) { l.margl = value; });
}

void TZqRTFSectionProps::SetRightMargin(int32_t value) {
  ChangeLayout(zqsec_Margins, [&](TZqLayout& l) { l.margr = value; });
}

void TZqRTFSectionProps::SetTopMargin(int32_t value) {
  ChangeLayout(zqsec_Margins, [&](TZqLayout& l) { l.margt = value; });
}

void TZqRTFSectionProps::SetBottomMargin(int32_t value) {
  ChangeLayout(zqsec_Margins, [&](TZqLayout& l) { l.margb = value; });
}

void TZqRTFSectionProps::SetMarginHeader(int32_t value) {
  Writer(zqsec_Margins)->_Layout.marg_header = value;
}

void TZqRTFSectionProps::SetMarginFooter(int32_t value) {
  Writer(zqsec_Margins)->_Layout.marg_footer = value;
}

int32_t TZqRTFSectionProps::DefaultTabstop() const {
  return Reader(zqsec_TabDefault)->_Layout.deftabstop;
}

void TZqRTFSectionProps::SetDefaultTabstop(int32_t value) {
  TZqRTFSectionProps* target = Writer(zqsec_TabDefault);
  if (target != this) return target->SetDefaultTabstop(value);
  if (_Layout.deftabstop == value) return;
  _Layout.deftabstop = value;
  // Without a document the value is kept, but neither a recalculation nor _UpdatedPageSize
  // follows.
  if (FRTFData != nullptr) Changed();
}

int32_t TZqRTFSectionProps::marginmirror() const {
  return Reader(zqsec_PageMirror)->_Layout.marginmirror ? -1 : 0;
}

void TZqRTFSectionProps::Setmarginmirror(bool value) {
  ChangeLayout(zqsec_PageMirror, [&](TZqLayout& l) { l.marginmirror = value; });
}

TZqRTFSectionNumbering TZqRTFSectionProps::PageNumberingMode() const {
  return Reader(zqsec_PageNumberingMode)->_Layout.PageNumberingMode;
}

void TZqRTFSectionProps::SetPageNumberingMode(TZqRTFSectionNumbering value) {
  ChangeLayout(zqsec_PageNumberingMode, [&](TZqLayout& l) { l.PageNumberingMode = value; });
}

// ================================================================== other

void TZqRTFSectionProps::Setselect(const TZqRTFSectionPropsSelect& value) {
  // Changes which object answers for each group without copying values. A newly selected group
  // shows whatever the section's raw layout holds, so TakeDefaultLayoutValues should have filled
  // it if the visible page is to stay the same.
  if (!IsDefaultLayout()) FSelect = value;
}

void TZqRTFSectionProps::SetBackgroundImage(TZqObject* value) {
  // Checked before the object is kept, so that a refused object is never
  // referenced by a section.
  if (FRTFData == nullptr) {
    ZQ_ASSERT(value == nullptr, "Cannot attach a TZqObject to an unlinked TZqRTFSectionProps!");
    FBackgroundImage = nullptr;
    return;
  }
  // The format option decides which list keeps the object, and the ownership set below must match
  // that choice.
  std::vector<TZqObject*>* list = &FRTFData->ReferencedObjects();
  if ((FRTFData->FormatOptionsEx() & zqfStoreZqObjectsInRTFDataProps) != 0) {
    TZqRTFProps* props = SharedProps();
    ZQ_ASSERT(props != nullptr, "TZqRTFProps was not assigned!");
    list = &props->ReferencedObjects();
  }
  FBackgroundImage = value;
  // The search keeps an object shared by several sections from being listed twice. Replacing or
  // clearing the image does not take the former object out of the list.
  if (value != nullptr && std::find(list->begin(), list->end(), value) == list->end()) {
    list->push_back(value);
    // The list that takes an object first owns it.
    if (value->OwnedBy() == nullptr) {
      if (list == &FRTFData->ReferencedObjects()) {
        value->SetOwnedBy(FRTFData);
      } else {
        value->SetOwnedBy(SharedProps());
      }
    }
  }
}

bool TZqRTFSectionProps::SetPageWH(int32_t widthTW, int32_t heightTW, int32_t margl, int32_t margr,
                                   int32_t margt, int32_t margb, int32_t toleranceTW) {
  // The whole call is handed over when locked. Otherwise the tolerance would be measured against
  // the section's own values while the setters wrote to the default layout.
  if (_Locked && FHeader != nullptr && FHeader != this) {
    return FHeader->SetPageWH(widthTW, heightTW, margl, margr, margt, margb, toleranceTW);
  }
  // Visible sizes and values in effect, taken before the first setter runs; they serve both for
  // the comparisons and for restoring in the catch block.
  const int32_t old[6] = {PageWidth(),   PageHeight(), LeftMargin(),
                          RightMargin(), TopMargin(),  BottomMargin()};
  auto differs = [toleranceTW](int32_t a, int32_t b) {
    // The subtraction is done in 64 bits so that distant values cannot overflow. With a tolerance
    // of 10 and a current width of 12240, 12250 is ignored and 12251 is set.
    return std::abs(static_cast<int64_t>(a) - b) > toleranceTW;
  };
  bool changed = false;
  BeginUpdate();
  try {
    if (widthTW > 0 && differs(widthTW, old[0])) {
      SetPageWidth(widthTW);
      changed = true;
    }
    if (heightTW > 0 && differs(heightTW, old[1])) {
      SetPageHeight(heightTW);
      changed = true;
    }
    auto margin = [&](int32_t value, int32_t current, auto setter) {
      // Unlike a page size, a margin of 0 is a real value, so only negative arguments mean "leave
      // as it is".
      if (value >= 0 && differs(value, current)) {
        setter(value);
        changed = true;
      }
    };
    margin(margl, old[2], [this](int32_t v) { SetLeftMargin(v); });
    margin(margr, old[3], [this](int32_t v) { SetRightMargin(v); });
    margin(margt, old[4], [this](int32_t v) { SetTopMargin(v); });
    margin(margb, old[5], [this](int32_t v) { SetBottomMargin(v); });
  } catch (...) {
    // The restore happens before EndUpdate, so the recalculation held back on this object works
    // with the old values again.
    SetPageWidth(old[0]);
    SetPageHeight(old[1]);
    SetLeftMargin(old[2]);
    SetRightMargin(old[3]);
    SetTopMargin(old[4]);
    SetBottomMargin(old[5]);
    EndUpdate();
    throw;
  }
  EndUpdate();
  // Sent once per call however many values were set, and not at all when everything lay within the
  // tolerance.
  if (changed && FRTFData != nullptr) FRTFData->BroadcastToEngines(zqnPageSizeChanged);
  return changed;
}

bool TZqRTFSectionProps::SetPageWHPix(int32_t width, int32_t height, int32_t margl, int32_t margr,
                                      int32_t margt, int32_t margb, int32_t toleranceTW) {
  const int32_t res = ZqScreenResolution;
  // There are 1440 twips to the inch: at 96 pixels per inch, 100 pixels become 1500 twips. A
  // margin of -1 becomes -15 there and so still means "leave as it is".
  auto twips = [res](int32_t pixels) { return MulDiv(pixels, 1440, res); };
  // The update count nests, so the EndUpdate inside SetPageWH does not yet recalculate this
  // object; that happens when the count returns to zero below.
  BeginUpdate();
  bool result;
  try {
    result = SetPageWH(twips(width), twips(height), twips(margl), twips(margr), twips(margt),
                       twips(margb), toleranceTW);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return result;
}

void TZqRTFSectionProps::BeginUpdate() {
  // Only the outermost call resets the note. A nested one must not lose a change already waiting.
  if (FLocked == 0) FNeedUpdate = false;
  ++FLocked;
}

bool TZqRTFSectionProps::EndUpdate() {
  if (FLocked > 0) --FLocked;
  // Read before it is reset, so the answer survives the recalculation. An inner EndUpdate also
  // answers true for a waiting change but leaves the work to the outermost one. The count does not
  // drop below zero.
  const bool needed = FNeedUpdate;
  if (needed && FLocked == 0) {
    FNeedUpdate = false;
    Changed();
  }
  return needed;
}

void TZqRTFSectionProps::RecalcLayout() {
  TZqRTFProps* props = SharedProps();
  // No shared properties means no resolution to convert with. Passing this check also proves that
  // FRTFData is set, which the last line relies on.
  if (props == nullptr) return;
  // The setters of these two distances store any value unchecked; the lower limit is applied here,
  // to the object's raw values.
  _Layout.marg_header = std::max(_Layout.marg_header, kMinHeaderFooterDistance);
  _Layout.marg_footer = std::max(_Layout.marg_footer, kMinHeaderFooterDistance);
  // The pixel copy holds the values in effect, also those read through the
  // default layout.
  TZqLayout twips = _Layout;
  twips.paperw = LogPageWidth();
  twips.paperh = LogPageHeight();
  twips.landscape = Landscape();
  twips.margl = LeftMargin();
  twips.margr = RightMargin();
  twips.margt = TopMargin();
  twips.margb = BottomMargin();
  twips.marg_header = MarginHeader();
  twips.marg_footer = MarginFooter();
  twips.deftabstop = DefaultTabstop();
  int32_t xres = props->XPixelsPerInch();
  int32_t yres = props->YPixelsPerInch();
  // In landscape the stored paper width runs down the visible page, so it takes the vertical
  // resolution and the stored height the horizontal one.
  if (twips.landscape) std::swap(xres, yres);
  auto px = [](int32_t value, int32_t res) { return MulDiv(value, res, 1440); };
  LayoutPIX = twips;
  LayoutPIX.paperw = px(twips.paperw, xres);
  LayoutPIX.paperh = px(twips.paperh, yres);
  LayoutPIX.margl = px(twips.margl, xres);
  LayoutPIX.margr = px(twips.margr, xres);
  LayoutPIX.margt = px(twips.margt, yres);
  LayoutPIX.margb = px(twips.margb, yres);
  LayoutPIX.deftabstop = px(twips.deftabstop, xres);
  LayoutPIX.marg_header = px(twips.marg_header, yres);
  LayoutPIX.marg_footer = px(twips.marg_footer, yres);
  // Sizes are exchanged for landscape just as in PageWidth and PageHeight. At 96 pixels per inch,
  // 12240 twips give 816 pixels and margins of 1880 give 125 each, leaving a text width of 566.
  const int32_t pixWidth = twips.landscape ? LayoutPIX.paperh : LayoutPIX.paperw;
  const int32_t pixHeight = twips.landscape ? LayoutPIX.paperw : LayoutPIX.paperh;
  papWidth = pixWidth - LayoutPIX.margl - LayoutPIX.margr;
  papHeight = pixHeight - LayoutPIX.margt - LayoutPIX.margb;
  FRTFData->ReformatAll(false);
}

// Copies the raw layout but not the select set, so groups this section has not selected still read
// from the default layout afterwards. Source may be nullptr.
void TZqRTFSectionProps::CopyLayoutData(const TZqRTFSectionProps* source) {
  if (source == nullptr || source == this) return;
  _Layout = source->_Layout;
  Changed();
}

void TZqRTFSectionProps::TakeDefaultLayoutValues() {
  if (FHeader == nullptr || FHeader == this) return;
  // The section's own values show the page of the default layout,
  // orientation included, so that selecting the page size later changes
  // nothing that is seen.
  _Layout.paperw = FHeader->LogPageWidth();
  _Layout.paperh = FHeader->LogPageHeight();
  _Layout.landscape = FHeader->Landscape();
  _Layout.margl = FHeader->LeftMargin();
  _Layout.margr = FHeader->RightMargin();
  _Layout.margt = FHeader->TopMargin();
  _Layout.margb = FHeader->BottomMargin();
  _Layout.marg_header = FHeader->MarginHeader();
  _Layout.marg_footer = FHeader->MarginFooter();
  _Layout.deftabstop = FHeader->DefaultTabstop();
  // The getter answers -1 or 0, hence the comparison.
  _Layout.marginmirror = FHeader->marginmirror() != 0;
}

// A section of a document drops its selection and takes over the default values. A free-standing
// one drops its selection but keeps its numbers, having nothing to take them from. The default
// layout restores its values in its own override.
void TZqRTFSectionProps::Clear() {
  FPageFrame.Clear();
  if (FHeader != nullptr && FHeader != this) {
    FSelect.Clear();
    TakeDefaultLayoutValues();
  } else if (FHeader == nullptr) {
    FSelect.Clear();
  }
  if (SharedProps() != nullptr) Changed();
}

void TZqRTFSectionProps::Assign(const TPersistent* source) {
  // Takes the raw layout and the selection only; identity, page frame, background image and trays
  // stay those of this object. Other kinds of source are left to the base class.
  if (const auto* section = dynamic_cast<const TZqRTFSectionProps*>(source)) {
    if (section == this) return;
    _Layout = section->_Layout;
    FSelect = section->FSelect;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

int32_t TZqRTFSectionProps::RoundTwips(int32_t tw) const {
  const TZqRTFProps* props = SharedProps();
  if (props == nullptr || !props->RoundTabs() || props->XPixelsPerInch() == 0) return tw;
  // Every unit other than centimetres uses the inch step, as does a section without a default
  // layout.
  const bool cm = FHeader != nullptr && FHeader->Unit() == UnitCm;
  const int32_t d = cm ? props->RoundTabsDivForCm() : props->RoundTabsDivForInch();
  if (d <= 0) return tw;
  int64_t result;
  // Small positive positions go up to the first step instead of collapsing to 0. With d = 100, 5
  // to 99 become 100, while 3 becomes 0.
  if (tw >= 5 && tw < d) {
    result = d;
  } else {
    // Nearest multiple, halves up; floor division keeps negatives right.
    const int64_t shifted = static_cast<int64_t>(tw) + d / 2;
    // C++ division truncates toward zero, so negatives need the correction. With d = 100, 150
    // gives 200; -130 shifts to -80, q goes from 0 to -1, and the result is -100.
    int64_t q = shifted / d;
    if (shifted % d != 0 && shifted < 0) --q;
    result = q * d;
  }
  const int64_t textWidth = static_cast<int64_t>(PageWidth()) - LeftMargin() - RightMargin();
  // A position less than one step from the right text edge snaps onto it. For a width of 12240
  // with margins of 1880 the edge is 8480, so with d = 100 both 8400 and 8500 become 8480.
  if (std::abs(result - textWidth) < d) result = textWidth;
  return static_cast<int32_t>(std::clamp<int64_t>(result, -int64_t{MaxInt} - 1, MaxInt));
}

int32_t TZqRTFSectionProps::PageCount() {
  const TZqRTFDataBlock* body = BodyOf(FRTFData);
  // Without a body the remembered count is cleared too, unlike the case of an empty page list
  // below.
  if (body == nullptr) return FLastCount = 0;
  // Before the first layout the count of the last one stands.
  const TZqVirtPageList& pages = body->PageList();
  if (pages.Count() == 0) return FLastCount;
  int32_t count = 0;
  for (int32_t i = 0; i < pages.Count(); ++i) {
    if (pages.Get(i)->FPageSectionID == FSectionID) ++count;
  }
  return FLastCount = count;
}

TParagraph* TZqRTFSectionProps::UsedByPar() const {
  const TZqRTFDataBlock* body = BodyOf(FRTFData);
  if (body == nullptr) return nullptr;
  for (TParagraph* par = body->_FFirstPar(); par != nullptr; par = par->Next()) {
    // Both tests are needed: paragraphs may carry the section's ID without starting it, and other
    // sections have starting paragraphs of their own. The walk follows the body's paragraphs in
    // order and stops at the first match.
    if (par->SectionID == FSectionID && par->prop.Contains(paprNewSection)) return par;
  }
  return nullptr;
}

// Compares visible sizes, so 12240 x 15840 in landscape equals 15840 x 12240 in portrait. Answers
// false for nullptr.
bool TZqRTFSectionProps::SamePageSize(const TZqRTFSectionProps* asSection) const {
  return asSection != nullptr && PageWidth() == asSection->PageWidth() &&
         PageHeight() == asSection->PageHeight();
}

// ============================================================ style string

namespace {

// A key name and the group that reading this key selects; several keys share one group.
struct TSectionKey {
  const char* Name;
  TZqRTFSectionPropsSelectItem Group;
};

// The keys in the order they are written; the first twelve carry values of
// the raw layout, the last three only flags.
constexpr TSectionKey kSectionKeys[] = {
    {"landscape", zqsec_PageSize},
    {"paperw", zqsec_PageSize},
    {"paperh", zqsec_PageSize},
    {"margr", zqsec_Margins},
    {"margl", zqsec_Margins},
    {"margt", zqsec_Margins},
    {"margb", zqsec_Margins},
    {"marg_header", zqsec_Margins},
    {"marg_footer", zqsec_Margins},
    {"deftabstop", zqsec_TabDefault},
    {"marginmirror", zqsec_PageMirror},
    {"pagenumberingmode", zqsec_PageNumberingMode},
    {"selectnewhdr", zqsec_SelectHeaderFooter},
    {"resetoutlnum", zqsec_ResetOutlineNums},
    {"resetpagnum", zqsec_ResetPageNumber},
};
// The positions in the table are also used as literal numbers: 0, 10 and 11 are special cases in
// KeyValue and ASetZqSS, and 1 to 9 are matched in LayoutValue. Moving or inserting a key means
// changing all of these.
constexpr int kLayoutKeyCount = 12;

// The stored number of a value key (1 to 9); the Boolean and mode keys
// are handled by their callers.
template <typename Layout>
auto* LayoutValue(Layout& l, int key) {
  // As a template this serves const and writable layouts alike, so reading and writing share one
  // mapping. Key 9 falls to the default branch, which also catches any number that is not listed.
  switch (key) {
    case 1:
      return &l.paperw;
    case 2:
      return &l.paperh;
    case 3:
      return &l.margr;
    case 4:
      return &l.margl;
    case 5:
      return &l.margt;
    case 6:
      return &l.margb;
    case 7:
      return &l.marg_header;
    case 8:
      return &l.marg_footer;
    default:
      return &l.deftabstop;
  }
}

int32_t KeyValue(const TZqLayout& l, int key) {
  switch (key) {
    case 0:
      return l.landscape ? 1 : 0;
    case 10:
      return l.marginmirror ? 1 : 0;
    case 11:
      return l.PageNumberingMode;
    default:
      return *LayoutValue(l, key);
  }
}

}  // namespace

// Writes the raw values of this object, not those read through the default layout. A section that
// selects only its margins yields the six margin and distance keys, for instance
// "margr:1880;margl:1880;" and so on.
AnsiString TZqRTFSectionProps::AGetZqSS() const {
  TZqStringBuilder sb(kStyleStringCapacity, kStyleStringCodePage);
  const bool all = FHeader == nullptr;
  for (int key = 0; key < static_cast<int>(std::size(kSectionKeys)); ++key) {
    const TZqRTFSectionPropsSelectItem group = kSectionKeys[key].Group;
    const bool selected = FSelect.Contains(group);
    if (!all && !selected) continue;
    // A section without default layout writes every group of values, but
    // its flags only when it holds them, so that reading the text back
    // gives the same flags.
    if (key < kLayoutKeyCount ? !all && !selected : !selected) continue;
    // A flag key is reached only when its group is selected, so its value is always 1.
    const int32_t value = key < kLayoutKeyCount ? KeyValue(_Layout, key) : 1;
    sb.Append(kSectionKeys[key].Name);
    sb.AppendChar(u':');
    sb.Append(value);
    sb.AppendChar(u';');
  }
  return UnicodeToCodePage(GetACP(), sb.GetString());
}

void TZqRTFSectionProps::ASetZqSS(const AnsiString& aZqCSSString) {
  // The selection is rebuilt from the text alone, so empty text leaves none. Layout values that
  // the text does not name keep their old numbers.
  FSelect.Clear();
  TZqStringBuilder sb(static_cast<int32_t>(aZqCSSString.size()) + 1, kStyleStringCodePage);
  sb.Append(std::string_view(aZqCSSString));
  if (!sb.InitCSS()) return;
  for (TZqStringBuilderCSSElement kind = sb.NextCSSType(); kind != zqcssNone;
       kind = sb.NextCSSType()) {
    if (kind != zqcssValue) continue;
    const int32_t value = sb.CSSValue();
    for (int key = 0; key < static_cast<int>(std::size(kSectionKeys)); ++key) {
      // Case does not matter in names, and a name that matches no key is passed over.
      if (!SameText(sb.CSSName(), kSectionKeys[key].Name)) continue;
      const TZqRTFSectionPropsSelectItem group = kSectionKeys[key].Group;
      if (key >= kLayoutKeyCount) {
        if (value != 0) {
          FSelect.Include(group);
        } else {
          FSelect.Exclude(group);
        }
        break;
      }
      if (key == 0) {
        _Layout.landscape = value != 0;
      } else if (key == 10) {
        _Layout.marginmirror = value != 0;
      } else if (key == 11) {
        // Keeps only the low byte, the size of the enum: 258 would be stored as 2. The result is
        // not checked against the named modes.
        _Layout.PageNumberingMode = static_cast<TZqRTFSectionNumbering>(value & 0xFF);
      } else {
        *LayoutValue(_Layout, key) = value;
      }
      // One key selects its whole group: "margl:1000;" also makes the other margins and both
      // distances the section's own. The values are stored directly, without a call of Changed.
      FSelect.Include(group);
      break;
    }
  }
}

// ============================================================ TTextHeader

TTextHeader::TTextHeader(TZqRTFDataCollectionBase* rtfData) : TZqRTFSectionProps(rtfData, this) {
  // The base class is built before the FDefault fields receive their initial values, so they can
  // be copied only here in the body.
  _Layout.paperw = FDefaultPageWidth;
  _Layout.paperh = FDefaultPageHeight;
  _Layout.margt = FDefaultTopMargin;
  _Layout.margb = FDefaultBottomMargin;
  _Layout.margl = FDefaultLeftMargin;
  _Layout.margr = FDefaultRightMargin;
  _Layout.marg_header = FDefaultMarginHeader;
  _Layout.marg_footer = FDefaultMarginFooter;
  _Layout.deftabstop = 720;
  FSelect = kDefaultLayoutSelect;
}

// Changes the defaults only; the current page follows at the next Clear. For zq_Custom just the
// code is stored.
void TTextHeader::SetDefaultPageSize(TZqPageSettings value) {
  int32_t width, height;
  if (ZqPageSettingsSize(value, width, height)) {
    FDefaultPageWidth = width;
    FDefaultPageHeight = height;
  }
  FDefaultPageSize = value;
}

void TTextHeader::SetDefaultWH(const TZqRTFSectionProps* sourcePW) {
  if (sourcePW == nullptr) return;
  // Uses the raw layout, so for groups the source has not selected it takes the source's own
  // stored numbers rather than the ones in effect.
  const TZqLayout& l = sourcePW->Layout();
  FDefaultPageWidth = l.paperw;
  FDefaultPageHeight = l.paperh;
  FDefaultLeftMargin = l.margl;
  FDefaultRightMargin = l.margr;
  FDefaultTopMargin = l.margt;
  FDefaultBottomMargin = l.margb;
  FDefaultLandscape = l.landscape;
  FDefaultMarginHeader = l.marg_header;
  FDefaultMarginFooter = l.marg_footer;
}

void TTextHeader::Clear() {
  BeginUpdate();
  FSelect = kDefaultLayoutSelect;
  // Guarantees at least 100 twips of text between the margins by raising the default itself: with
  // margins of 1880 each, a default width of 3000 becomes 3860.
  FDefaultPageWidth = std::max(FDefaultPageWidth, FDefaultLeftMargin + FDefaultRightMargin + 100);
  FDefaultPageHeight = std::max(FDefaultPageHeight, FDefaultTopMargin + FDefaultBottomMargin + 100);
  FPageFrame.Clear();
  _Layout.paperw = FDefaultPageWidth;
  _Layout.paperh = FDefaultPageHeight;
  _Layout.margl = FDefaultLeftMargin;
  _Layout.margr = FDefaultRightMargin;
  _Layout.margt = FDefaultTopMargin;
  _Layout.margb = FDefaultBottomMargin;
  _Layout.marg_header = FDefaultMarginHeader;
  _Layout.marg_footer = FDefaultMarginFooter;
  _Layout.landscape = FDefaultLandscape;
  // The default page in landscape is stored in its landscape shape.
  if (_Layout.landscape) {
    // A default of 12240 x 15840 in landscape is stored as 15840 x 12240 with the flag off; the
    // visible width is 15840 either way.
    std::swap(_Layout.paperw, _Layout.paperh);
    _Layout.landscape = false;
  }
  if (SharedProps() != nullptr) Changed();
  EndUpdate();
}

void TTextHeader::Assign(const TPersistent* source) {
  // A plain section as source carries no defaults, so the base class copies just its layout and
  // selection.
  const auto* header = dynamic_cast<const TTextHeader*>(source);
  if (header == nullptr) return TZqRTFSectionProps::Assign(source);
  if (header == this) return;
  _Layout = header->_Layout;
  FDefaultPageWidth = header->FDefaultPageWidth;
  FDefaultPageHeight = header->FDefaultPageHeight;
  FDefaultTopMargin = header->FDefaultTopMargin;
  FDefaultBottomMargin = header->FDefaultBottomMargin;
  FDefaultRightMargin = header->FDefaultRightMargin;
  FDefaultLeftMargin = header->FDefaultLeftMargin;
  FDefaultLandscape = header->FDefaultLandscape;
  FDefaultMarginHeader = header->FDefaultMarginHeader;
  FDefaultMarginFooter = header->FDefaultMarginFooter;
  FDefaultPageSize = header->FDefaultPageSize;
  SetDefaultTabstop(header->DefaultTabstop());
  FPrintHeaderFooterInPageMargins = header->FPrintHeaderFooterInPageMargins;
  Changed();
}
