// Laid-out pages: lines, frames of other blocks, the stack of footnote
// areas, placed images, collected objects, line callbacks and page numbers.
#include "source/model/ZqVirtPage.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/types.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqReferenceHolders.h"
#include "source/model/ZqTextObj.h"

namespace {

// Line references are allocated in steps of this many entries.
constexpr size_t kLineGrowth = 100;
// Positions of lines lie in this range (pixels).
constexpr int32_t kMaxLineXY = 31999;
// Line numbers, column sets and rectangle numbers are stored in 16 bits.
constexpr int32_t kMax16 = 65535;

// Refuses what a plain cast would wrap: 65536 would otherwise be stored as 0 and point at the
// wrong line or rectangle.
uint16_t Check16(int32_t value, const char* what) {
  if (value < 0 || value > kMax16) {
    throw ERangeError(std::string("Range check error: ") + what + " " + std::to_string(value));
  }
  return static_cast<uint16_t>(value);
}

// Right and bottom are the first pixels outside the line: x 10, w 50 and xoff 5 give left 15 and
// right 65.
RECT LineRect(const TZqVirtPageImageLineRef& line, int32_t xoff, int32_t yoff) {
  RECT r;
  r.left = line.x + xoff;
  r.top = line.Y + yoff;
  r.right = line.x + line.w + xoff;
  r.bottom = line.Y + line.h + yoff;
  return r;
}

}  // namespace

// ================================================================ records

void TZqVirtPageImage::SetOffset(int32_t value) {
  // Only the difference to the old offset is applied, so setting the same value twice changes
  // nothing. The right and bottom edges stay in place: x 100 and w 50 with the offset going from 0
  // to 10 become x 90 and w 60, both ending at 150.
  const int32_t change = value - FOffset;
  FOffset = value;
  x -= change;
  y -= change;
  w += change;
  h += change;
}

RECT TZqVirtPagePaintParam::UnionRect() const {
  RECT r;
  r.left = std::min(FFirstRect.left, FRect.left);
  // Top comes from the first line and bottom from the latest without comparing, which relies on
  // the lines of a record running downwards. The sides are compared, since lines may differ in
  // indent and width.
  r.top = FFirstRect.top;
  r.right = std::max(FFirstRect.right, FRect.right);
  r.bottom = FRect.bottom;
  return r;
}

void TZqVirtPagePaintParam::PaintParagraphObjects(TZqRTFEngineBasis* Engine, TCanvas* Canvas) {
  if (FPar == nullptr) return;
  // Each object of the paragraph gets the same rectangle, reaching from the first line the record
  // served to the current one.
  const RECT u = UnionRect();
  for (int32_t i = 0, n = FPar->ParagraphObjCount(); i < n; ++i) {
    TCustomParagraphObj* obj = FPar->ParagraphObjGet(i);
    TZqPopupParagraphObjRect r;
    r.x = u.left;
    r.Y = u.top;
    r.Width = u.right - u.left;
    r.Height = u.bottom - u.top;
    r.scRect = u;
    r.Visible = true;
    r.ParagraphObj = obj;
    obj->Paint(Engine, Canvas, r);
  }
}

TZqVirtPageImage* TZqVirtPageImageList::Get(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FImages[static_cast<size_t>(index)].get();
}

// The image held before is freed, so pointers to it end here. FindImage and DeleteImageRefs read
// the slots without a null test, so image must not be null.
void TZqVirtPageImageList::Put(int32_t index, std::unique_ptr<TZqVirtPageImage> image) {
  if (index < 0 || index >= Count()) return;
  FImages[static_cast<size_t>(index)] = std::move(image);
}

TZqVirtPageImage* TZqVirtPageImageList::AddImage(TZqTextObj* Ref, int32_t x, int32_t Y, int32_t w,
                                                 int32_t h, const TZqVirtPageImageMode& Mode) {
  auto image = std::make_unique<TZqVirtPageImage>();
  image->textobj = Ref;
  image->x = x;
  image->y = Y;
  image->w = w;
  image->h = h;
  image->Mode = Mode;
  return Add(std::move(image));
}

// The list owns the image through a pointer of its own, so the returned address stays valid while
// the list grows and ends only when that image is removed or replaced.
TZqVirtPageImage* TZqVirtPageImageList::Add(std::unique_ptr<TZqVirtPageImage> image) {
  FImages.push_back(std::move(image));
  return FImages.back().get();
}

void TZqVirtPageImageList::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  FImages.erase(FImages.begin() + index);
}

// Only ever shortens the list; a negative count empties it.
void TZqVirtPageImageList::Truncate(int32_t count) {
  if (count < 0) count = 0;
  if (count < Count()) FImages.resize(static_cast<size_t>(count));
}

// ================================================================== pages

TZqVirtPage::TZqVirtPage(TZqRTFDataBlock* aOwner) : FOwner(aOwner) {}

TZqVirtPage::~TZqVirtPage() = default;

TZqRTFDataCollectionBase* TZqVirtPage::Document() const {
  return FOwner != nullptr ? FOwner->RTFData() : nullptr;
}

// ================================================================== lines

int32_t TZqVirtPage::AddLine(const TZqVirtPageImageLineRef& lineData, int32_t rectnr) {
  // Both range checks come before the first change, so a number out of range leaves the page as it
  // was.
  const uint16_t rectNr = Check16(rectnr, "rectangle");
  const uint16_t columnSet = Check16(_Curr_Column_Set, "column set");
  // Makes the rectangle when the page does not have it yet. It cannot be null here, as Check16 has
  // refused negative numbers.
  TZqVirtPagePrintRect* rect = GetFreeRect(rectnr);
  // The vector's size is the room made so far and iLineResCount the part in use; entries beyond
  // the count are not lines. With 100 of 100 in use, the next line enlarges the room to 200.
  if (static_cast<size_t>(iLineResCount) >= fLineRes.size()) {
    fLineRes.resize(fLineRes.size() + kLineGrowth);
  }
  TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(iLineResCount)];
  line = lineData;
  // Set after the copy, so the column set and rectangle number in the caller's record are
  // overridden by the page's current set and rectnr.
  line.column_set = columnSet;
  line.rectset_nr = rectNr;
  ++rect->LineCount;
  return iLineResCount++;
}

int32_t TZqVirtPage::AddLine(int32_t RectNr, TParagraph* aPar, int32_t aLinNr, int32_t x, int32_t y,
                             int32_t w, int32_t h, int32_t txoff, bool BeforePageBreak,
                             bool AfterPageBreak, bool LastLineInPar) {
  (void)BeforePageBreak;
  (void)AfterPageBreak;
  (void)LastLineInPar;
  // A page without top margin places its first line at y = 0.
  if (x < 0 || x > kMaxLineXY || y < 0 || y > kMaxLineXY) {
    // Only the starting point is tested: 31999 passes and 32000 throws, while the width and height
    // may reach beyond.
    throw EAssertionFailed("Wrong X or Y values:" + std::to_string(x) + ";" + std::to_string(y),
                           "ZqRTEDefs", __LINE__);
  }
  TZqVirtPageImageLineRef line;
  line.Par = aPar;
  // The flags are taken over at this moment; later changes to the paragraph do not reach the
  // stored line. A line without a paragraph has no flags.
  line.lineflags = aPar != nullptr ? static_cast<uint32_t>(aPar->ParagraphLines()) : 0;
  line.LineNr = Check16(aLinNr, "line number");
  line.x = x;
  line.Y = y;
  line.w = w;
  line.h = h;
  line.txoff = txoff;
  line.tybase = 0;
  return AddLine(line, RectNr);
}

bool TZqVirtPage::GetLine(int32_t nr, TZqVirtPageImageLineRef& lineData) {
  // A count larger than the storage is first brought back to what is there, and the call answers
  // false even if nr itself would be valid. On false lineData is left untouched.
  if (static_cast<size_t>(iLineResCount) > fLineRes.size()) {
    iLineResCount = static_cast<int32_t>(fLineRes.size());
    return false;
  }
  if (nr < 0 || nr >= iLineResCount) return false;
  lineData = fLineRes[static_cast<size_t>(nr)];
  return true;
}

void TZqVirtPage::SetLineCount(int32_t value) {
  // Lowering the count is how lines are taken back. Their entries stay in storage until
  // overwritten or trimmed, so the count can be raised again up to the stored size, but not beyond
  // it.
  if (value >= 0 && static_cast<size_t>(value) <= fLineRes.size()) iLineResCount = value;
}

void TZqVirtPage::TrimLines() {
  // Nothing to do when the room already fits exactly. A trimmed page can still take lines: with 40
  // stored, the next AddLine makes room for 140.
  if (fLineRes.capacity() == static_cast<size_t>(iLineResCount)) return;
  fLineRes.resize(static_cast<size_t>(iLineResCount));
  fLineRes.shrink_to_fit();
}

// Adds the heights along the NextLineNr chain. A line of height 20 with 2 extra that links to one
// of height 18 gives 40. A number outside the lines in use gives 0.
int32_t TZqVirtPage::GetLineTotalHeight(int32_t nr) const {
  int32_t total = 0;
  // A chain visits each line at most once, so a loop of NextLineNr links
  // cannot hang.
  for (int32_t steps = 0; nr >= 0 && nr < iLineResCount && steps < iLineResCount; ++steps) {
    const TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(nr)];
    total += line.h + line.extrah;
    if (line.NextLineNr == 0 || line.NextLineNr == nr) break;
    nr = line.NextLineNr;
  }
  return total;
}

// An exact line number wins at once. Failing that, the paragraph's last line flagged as counting
// as text stands in for it, and -1 means that there is neither.
int32_t TZqVirtPage::LineNrFromParLin(const TParagraph* Par, int32_t lin) const {
  int32_t cellLine = -1;
  for (int32_t i = 0; i < iLineResCount; ++i) {
    const TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
    if (line.Par != Par) continue;
    // Structure lines are not compared by number, so they cannot be mistaken for a text line with
    // the same LineNr.
    if ((line.lineflags & ZqLineFlagStructure) == 0 && line.LineNr == lin) return i;
    if ((line.lineflags & ZqLineFlagCountsAsText) != 0) cellLine = i;
  }
  return cellLine;
}

int32_t TZqVirtPage::TextHeight() {
  int32_t bottom = 0;
  for (int32_t i = 0; i < iLineResCount; ++i) {
    const TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
    bottom = std::max(bottom, line.Y + line.h);
  }
  // The result also replaces FLastPrintedYPos, even when that was larger because AddImage had
  // raised it for an object below the text.
  FLastPrintedYPos = bottom;
  return bottom;
}

bool TZqVirtPage::ReduceMaxY(int32_t maxy) {
  bool cut = false;
  for (int32_t i = 0; i < iLineResCount; ++i) {
    TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
    // Lines without height are skipped, or a second call with the same limit would report a cut
    // again: a line at 120 reduced to nothing still ends below a limit of 100.
    if (line.h <= 0 || line.Y + line.h <= maxy) continue;
    // With a limit of 100, a line at 90 of height 20 keeps 10, and one at 120 keeps 0. Emptied
    // lines stay in the list so that line numbers and NextLineNr links still hold.
    line.h = line.Y >= maxy ? 0 : maxy - line.Y;
    cut = true;
  }
  return cut;
}

void TZqVirtPage::ForgetParagraph(const TParagraph* par) {
  if (par == nullptr) return;
  for (int32_t i = 0; i < iLineResCount; ++i) {
    TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
    if (line.Par != par) continue;
    // The line itself stays, since removing it would shift the indexes of those behind it.
    // LineCallback and EmbeddedObjectCount pass over lines whose paragraph is null.
    line.Par = nullptr;
    line.lineflags |= ZqLineFlagSkipInSearch;
  }
  if (FStartPar == par) FStartPar = nullptr;
  if (FLastTextPar == par) FLastTextPar = nullptr;
}

// Does for a whole set what ForgetParagraph does for one, in a single pass over the lines instead
// of one pass per paragraph.
void TZqVirtPage::ForgetParagraphs(const TZqGoingParagraphs& going) {
  for (int32_t i = 0; i < iLineResCount; ++i) {
    TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
    if (!going.Holds(line.Par)) continue;
    line.Par = nullptr;
    line.lineflags |= ZqLineFlagSkipInSearch;
  }
  if (going.Holds(FStartPar)) FStartPar = nullptr;
  if (going.Holds(FLastTextPar)) FLastTextPar = nullptr;
}

void TZqVirtPage::ForgetTextObject(const TZqTextObj* obj) {
  // A null must stop here: RemoveRTFData compares text objects and would erase the frames that
  // have none.
  if (obj == nullptr) return;
  // Asked first because DeleteImageRefs resets _ImageUnderText even when it finds nothing to
  // delete.
  if (FindImage(obj) != nullptr) DeleteImageRefs(obj);
  RemoveRTFData(obj);
  std::erase(FAllObjects, obj);
}

// ================================================================= frames

TZqVirtPageRTFDataFrame* TZqVirtPage::AddRTFData(TZqRTFDataBlock* RTFData) {
  TZqVirtPageRTFDataFrame_Record values;
  values.RTFData = RTFData;
  return AddRTFData(values);
}

TZqVirtPageRTFDataFrame* TZqVirtPage::AddRTFData(const TZqVirtPageRTFDataFrame_Record& RTFFrame) {
  // The frame is held through its own pointer, so the address returned below survives later
  // additions. Its index does not survive the removal of an earlier frame.
  fRTFDataRefLinks.push_back(std::make_unique<TZqVirtPageRTFDataFrame>(RTFFrame));
  TZqRTFDataBlock* block = RTFFrame.RTFData;
  // The editor's cursor walks the blocks in the order their frames first
  // appeared.
  if (block != nullptr && block->FDisplayOrder == 0 && block->RTFData() != nullptr) {
    // Zero means not numbered yet, so a block that gets further frames, on this page or another,
    // keeps its first number.
    block->FDisplayOrder = block->RTFData()->NextDisplayOrder();
  }
  return fRTFDataRefLinks.back().get();
}

TZqVirtPageRTFDataFrame* TZqVirtPage::GetRTFData(int32_t Index) const {
  if (Index < 0 || Index >= RTFDataCount()) return nullptr;
  return fRTFDataRefLinks[static_cast<size_t>(Index)].get();
}

// Gives the caller a copy of the values, so changing p does not move the frame. On false p keeps
// what it held.
bool TZqVirtPage::GetRTFData(int32_t Index, TZqVirtPageRTFDataFrame_Record& p) const {
  const TZqVirtPageRTFDataFrame* frame = GetRTFData(Index);
  if (frame == nullptr) return false;
  p = *frame;
  return true;
}

TZqVirtPage* TZqVirtPage::ElementPage(int32_t Index, int32_t& offx, int32_t& offy) const {
  offx = 0;
  offy = 0;
  const TZqVirtPageRTFDataFrame* frame = GetRTFData(Index);
  if (frame == nullptr || frame->RTFData == nullptr) return nullptr;
  // The frame's corner on this page, to be added to positions inside the element's page to get
  // positions here.
  offx = frame->x;
  offy = frame->Y;
  return frame->RTFData->StandardPage();
}

void TZqVirtPage::EraseFrame(size_t nr) {
  fRTFDataRefLinks.erase(fRTFDataRefLinks.begin() + static_cast<std::ptrdiff_t>(nr));
  const auto index = static_cast<int32_t>(nr);
  // _BottomLines holds indexes into the frame list, so the erased one goes and higher ones move
  // down by one: with entries 2 and 4, erasing frame 2 leaves a single entry 3. Erasing a frame
  // without this step would make the stack move the wrong frames.
  _BottomLines.erase(std::remove(_BottomLines.begin(), _BottomLines.end(), index),
                     _BottomLines.end());
  for (int32_t& entry : _BottomLines) {
    if (entry > index) --entry;
  }
}

void TZqVirtPage::RemoveRTFData(const TZqTextObj* textobj) {
  // Walks backwards because EraseFrame shifts the frames behind the erased one, and these have
  // been tested already.
  for (size_t i = fRTFDataRefLinks.size(); i-- > 0;) {
    if (fRTFDataRefLinks[i]->txtobj == textobj) EraseFrame(i);
  }
}

void TZqVirtPage::RemoveRTFDataLink(const TZqRTFDataBlock* RefToText) {
  for (size_t i = fRTFDataRefLinks.size(); i-- > 0;) {
    if (fRTFDataRefLinks[i]->RTFData == RefToText) EraseFrame(i);
  }
}

void TZqVirtPage::DeleteRTFData(int32_t nr) {
  if (nr >= 0 && nr < RTFDataCount()) EraseFrame(static_cast<size_t>(nr));
}

void TZqVirtPage::ClearAllRTFData() {
  fRTFDataRefLinks.clear();
  // The entries are indexes into the list just emptied and must go with it.
  _BottomLines.clear();
}

void TZqVirtPage::ClearRTFData(const TSet<TZqPagePropertyKind, 7>& Kinds) {
  for (size_t i = fRTFDataRefLinks.size(); i-- > 0;) {
    const TZqRTFDataBlock* block = fRTFDataRefLinks[i]->RTFData;
    // Frames without a block have no kind to compare and stay.
    if (block != nullptr && Kinds.Contains(block->Kind())) EraseFrame(i);
  }
}

TZqVirtPageRTFDataFrame* TZqVirtPage::FindRTFData(const TZqRTFDataBlock* datalayer) const {
  for (const auto& frame : fRTFDataRefLinks) {
    if (frame->RTFData == datalayer) return frame.get();
  }
  return nullptr;
}

TZqVirtPageRTFDataFrame* TZqVirtPage::FindRTFData(TZqPagePropertyKind Kind) const {
  for (const auto& frame : fRTFDataRefLinks) {
    if (frame->RTFData != nullptr && frame->RTFData->Kind() == Kind) return frame.get();
  }
  return nullptr;
}

// The newest frame is tried first, so where frames overlap the one added last wins. All four edges
// count as inside. On a hit x and Y become relative to the frame: the point 130, 210 in a frame at
// 100, 200 becomes 30, 10. On a miss they are unchanged.
TZqVirtPageRTFDataFrame* TZqVirtPage::FindRTFDataXY(int32_t& x, int32_t& Y) const {
  for (size_t i = fRTFDataRefLinks.size(); i-- > 0;) {
    TZqVirtPageRTFDataFrame* frame = fRTFDataRefLinks[i].get();
    if (x >= frame->x && x <= frame->x + frame->w && Y >= frame->Y && Y <= frame->Y + frame->h) {
      x -= frame->x;
      Y -= frame->Y;
      return frame;
    }
  }
  return nullptr;
}

// =========================================================== bottom stack

int32_t TZqVirtPage::InsertAtBottom(const TZqVirtPageRTFDataFrame_Record& rtfDataRec) {
  // An object has one frame in the stack, so an older one goes first. This must come before the
  // index is taken, as the removal shifts indexes.
  if (rtfDataRec.txtobj != nullptr) RemoveRTFData(rtfDataRec.txtobj);
  AddRTFData(rtfDataRec);
  const int32_t index = RTFDataCount() - 1;
  _BottomLines.push_back(index);
  // The new record's Y is the top of the whole stack, not the place of the new frame, which goes
  // to the end. If one area of height 40 lies at 760 and a new one of height 30 arrives with Y
  // 730, the old one moves to 730 and the new one lands at 770.
  int32_t y = rtfDataRec.Y;
  bool first = true;
  for (int32_t entry : _BottomLines) {
    TZqVirtPageRTFDataFrame* frame = GetRTFData(entry);
    if (frame == nullptr) continue;
    frame->Y = y;
    y += frame->h;
    if (first) {
      frame->Flags |= TZqVirtPageRTFDataFrame_Record::kFirstOfBottomStack;
    } else {
      // Cleared explicitly, because the record handed in may carry the flag from an earlier
      // placing.
      frame->Flags &= static_cast<uint16_t>(~TZqVirtPageRTFDataFrame_Record::kFirstOfBottomStack);
    }
    first = false;
  }
  return index;
}

// Removes the newest frame only if it shows this block, and returns its height. Zero means that
// nothing was removed, or that the frame had no height.
int32_t TZqVirtPage::DeleteLastRTFData(const TZqRTFDataBlock* rtfobj) {
  if (fRTFDataRefLinks.empty() || fRTFDataRefLinks.back()->RTFData != rtfobj) return 0;
  // Read before the erase, which frees the frame.
  const int32_t height = fRTFDataRefLinks.back()->h;
  EraseFrame(fRTFDataRefLinks.size() - 1);
  bool first = true;
  for (int32_t entry : _BottomLines) {
    TZqVirtPageRTFDataFrame* frame = GetRTFData(entry);
    if (frame == nullptr) continue;
    if (first) frame->Flags |= TZqVirtPageRTFDataFrame_Record::kFirstOfBottomStack;
    first = false;
    // Reverses the shift made by InsertAtBottom: with the area of height 30 gone, the one it had
    // pushed up to 730 returns to 760.
    frame->Y += height;
  }
  return height;
}

// Only takes frames away; a count at or above the present one removes nothing.
void TZqVirtPage::SetBottomLineCount(int32_t count) {
  if (count < 0) count = 0;
  // A rolled-back layout attempt takes away the frames it stacked; the
  // remaining frames move down as DeleteLastRTFData moves them.
  while (BottomLineCount() > count) {
    const auto index = static_cast<size_t>(_BottomLines.back());
    const int32_t height = index < fRTFDataRefLinks.size() ? fRTFDataRefLinks[index]->h : 0;
    if (index < fRTFDataRefLinks.size()) {
      // EraseFrame also removes the index from _BottomLines, and that is what brings the loop to
      // its end.
      EraseFrame(index);
    } else {
      // An entry without a frame is dropped by hand, or the count would never fall and the loop
      // would not end.
      _BottomLines.pop_back();
    }
    for (int32_t entry : _BottomLines) {
      if (TZqVirtPageRTFDataFrame* frame = GetRTFData(entry)) frame->Y += height;
    }
  }
  if (!_BottomLines.empty()) {
    if (TZqVirtPageRTFDataFrame* first = GetRTFData(_BottomLines.front())) {
      first->Flags |= TZqVirtPageRTFDataFrame_Record::kFirstOfBottomStack;
    }
  }
}

// Measures the footnote, reserves its room and fills DataRef, but adds no frame. The record is in
// the form InsertAtBottom expects, with Y as the top of the stack. Room is taken from the free
// rectangles at once, so each call shortens the space for text again.
int32_t TZqVirtPage::AddFootnoteDataRef(TZqVirtPageRTFDataFrame_Record& DataRef,
                                        TZqRTFDataCollectionBase* collection, int32_t pagenr,
                                        TZqRTFDataBlock* rtfdataobj, TZqTextObj* aTextObject) {
  int32_t marginLeft = 0;
  int32_t marginRight = 0;
  if (collection != nullptr) {
    const TTextHeader& layout = collection->Header();
    marginLeft = layout.LeftMargin();
    marginRight = layout.RightMargin();
    if (layout.marginmirror() != 0) {
      // Pages differ in their margins, so the footnote is laid out anew.
      if (rtfdataobj != nullptr) rtfdataobj->SetNeedReformat(true);
      const bool bookPrint = (collection->FormatOptions() & zqMarginMirrorBookPrint) != 0;
      // The margins are swapped when exactly one of the two conditions holds: on odd pagenr values
      // without the book print option, on even ones with it.
      if (bookPrint != (pagenr % 2 != 0)) std::swap(marginLeft, marginRight);
    }
  }
  int32_t height = 0;
  if (rtfdataobj != nullptr) {
    // The area spans the full page width, so the side margins are applied while the footnote is
    // formatted and not through the frame's x.
    height = rtfdataobj->ReformatSpecial(FXPixelsPerInch, FYPixelsPerInch, FPageWidth, FPageHeight,
                                         marginLeft, 0, marginRight, 0, false, nullptr);
  }
  TZqVirtPagePrintRect* first = GetFreeRect(0);
  // One footnote takes at most half of the height still free, so text keeps some room: with 600
  // free, a footnote of 400 is held to 300. The next one is measured against what is then left.
  height = std::min(height, first->maxh / 2);
  DataRef = TZqVirtPageRTFDataFrame_Record();
  DataRef.RTFData = rtfdataobj;
  DataRef.txtobj = aTextObject;
  DataRef.x = 0;
  DataRef.w = FWidth;
  DataRef.h = height;
  // The first footnote area of a page keeps a gap to the text.
  const int32_t gap = _BottomLines.empty() ? FYPixelsPerInch / 30 : 0;
  // All columns give up the same height, since the area runs across the whole page below them.
  for (auto& rect : FFreePageRects) rect->maxh -= height + gap;
  // Must follow the shortening above: the stack starts where the first rectangle now ends.
  DataRef.Y = first->Y + first->maxh;
  DataRef.Flags = 0;
  DataRef.zorder = 1000;
  return height;
}

// ================================================================= images

TZqVirtPageImage* TZqVirtPage::AddImage(int32_t& ImageRefNr, TZqTextObj* Ref, int32_t x, int32_t Y,
                                        int32_t w, int32_t h, const TZqVirtPageImageMode& Mode) {
  // Position and size are taken as given; unlike the overload working from an anchor, nothing is
  // converted or moved onto the page.
  TZqVirtPageImage* image = FImageRefs.AddImage(Ref, x, Y, w, h, Mode);
  if (Ref != nullptr) Ref->SetParentRTFPage(FRTFPageNr);
  ImageRefNr = FImageRefs.Count() - 1;
  return image;
}

TZqVirtPageImage* TZqVirtPage::AddImage(int32_t& ImageRefNr, TZqTextObj* Ref, int32_t x, int32_t Y,
                                        int32_t xoff) {
  // Stays -1 when there is no object, so the caller does not keep the number of some earlier
  // image.
  ImageRefNr = -1;
  if (Ref == nullptr) return nullptr;
  auto image = std::make_unique<TZqVirtPageImage>();
  image->textobj = Ref;
  image->AnchorPage = FRTFPageNr;
  image->AnchorX = x;
  image->AnchorY = Y;
  // The object's own measures are in 1440ths of an inch: 720 at 96 pixels per inch gives 48
  // pixels. The horizontal start is xoff and not the anchor's x, which is only remembered in
  // AnchorX.
  image->x = xoff + MulDiv(Ref->RelX(), FXPixelsPerInch, 1440);
  image->y = Y + MulDiv(Ref->RelY(), FYPixelsPerInch, 1440);
  image->w = MulDiv(Ref->Width(), FXPixelsPerInch, 1440);
  image->h = MulDiv(Ref->Height(), FYPixelsPerInch, 1440);
  const TZqRTFDataCollectionBase* doc = Document();
  if (doc == nullptr || (doc->FormatOptions() & zqDontAdjustFloatingImagePosition) == 0) {
    // An object reaching over the right edge is moved left until it fits: on a page 800 wide, one
    // at 700 with width 200 goes to 600. One wider than the page starts at 0.
    if (image->x + image->w > FWidth) image->x = std::max(0, FWidth - image->w);
    if (image->y + image->h > FHeight) image->y = FHeight - image->h;
  }
  FLastPrintedYPos = std::max(FLastPrintedYPos, image->y + image->h);
  FLastPrintedXPos = std::max(FLastPrintedXPos, image->x + image->w);
  // Text flowing around the object cannot be dealt out again.
  _Curr_DisableBalanceForThisSet = _Curr_Column_Set;
  // Comes after the position is final, since automatic wrapping compares the space left and right
  // of the image.
  image->Mode = TXTObjImageMode(Ref, image.get());
  Ref->SetParentRTFPage(FRTFPageNr);
  TZqVirtPageImage* placed = FImageRefs.Add(std::move(image));
  ImageRefNr = FImageRefs.Count() - 1;
  return placed;
}

// Wrap flags are given only to objects placed relative to the paragraph or the page; others get
// none, whatever their wrap setting says. The flag for lying under the text is independent of
// that.
TZqVirtPageImageMode TZqVirtPage::TXTObjImageMode(TZqTextObj* Ref,
                                                  const TZqVirtPageImage* imageobj) const {
  TZqVirtPageImageMode mode;
  if (Ref == nullptr) return mode;
  const TZqTextObjModes& objMode = Ref->Mode();
  if (objMode.Contains(zqobjRelativeToParagraph) || objMode.Contains(zqobjRelativeToPage)) {
    switch (Ref->Wrap()) {
      case zqwrLeft:
        mode.Include(zqImgLeftWrap);
        break;
      case zqwrRight:
        mode.Include(zqImgRightWrap);
        break;
      case zqwrBoth:
        mode.Include(zqImgLeftWrap);
        mode.Include(zqImgRightWrap);
        break;
      case zqwrUseWholeLine:
        mode.Include(zqImgNoWrap);
        break;
      case zqwrAutomatic: {
        // A twelfth of the width between the margins is the least space worth filling with text.
        // With a page of 800 and margins of 100, that is 50.
        const int32_t q = (FWidth - FMarginLeft - FMarginRight) / 6 / 2;
        const int32_t ix = imageobj != nullptr ? imageobj->x : 0;
        const int32_t iright = imageobj != nullptr ? imageobj->x + imageobj->w : 0;
        const int32_t left = ix - FMarginLeft;
        const int32_t right = FWidth - FMarginRight - iright;
        if (left >= q || right >= q) {
          // The wider side gets the text, and equal sides go to the right. With those measures, an
          // image at 120 of width 500 leaves 20 on the left and 80 on the right, so text runs on
          // the right. If both sides were below 50, the image would get no wrap.
          mode.Include(right < left ? zqImgLeftWrap : zqImgRightWrap);
        } else {
          mode.Include(zqImgNoWrap);
        }
        break;
      }
      default:
        break;
    }
  }
  if (objMode.Contains(zqobjObjectUnderText)) mode.Include(zqImageUnderPage);
  return mode;
}

bool TZqVirtPage::MoveImage(const TZqTextObj* Ref, int32_t x, int32_t Y) {
  TZqVirtPageImage* image = FindImage(Ref);
  if (image == nullptr) return false;
  image->x = x;
  image->y = Y;
  // Marks the image as moved. The overload that also sets a size leaves this flag alone.
  image->Mode.Include(zqAlreadyMoved);
  return true;
}

bool TZqVirtPage::MoveImage(const TZqTextObj* Ref, int32_t x, int32_t Y, int32_t w, int32_t h) {
  TZqVirtPageImage* image = FindImage(Ref);
  if (image == nullptr) return false;
  image->x = x;
  image->y = Y;
  image->w = w;
  image->h = h;
  return true;
}

TZqVirtPageImage* TZqVirtPage::FindImage(const TZqTextObj* Ref) const {
  for (int32_t i = 0; i < FImageRefs.Count(); ++i) {
    // The first image of the object answers, so MoveImage changes only that one if the object was
    // placed several times.
    if (FImageRefs.Get(i)->textobj == Ref) return FImageRefs.Get(i);
  }
  return nullptr;
}

void TZqVirtPage::SetImageRefCount(int32_t value) {
  if (value >= FImageRefs.Count()) return;
  // Cleared before the images go, as it may refer to one of those about to be freed. Layout has to
  // set it again if an image under the text remains.
  _ImageUnderText = nullptr;
  FImageRefs.Truncate(value);
}

void TZqVirtPage::DeleteImageRefs(const TZqTextObj* Ref) {
  _ImageUnderText = nullptr;
  for (int32_t i = FImageRefs.Count(); i-- > 0;) {
    if (FImageRefs.Get(i)->textobj == Ref) FImageRefs.Delete(i);
  }
}

// The images before nr stay and those from nr on are freed.
void TZqVirtPage::DeleteImageRefsUntil(int32_t nr) { SetImageRefCount(nr); }

void TZqVirtPage::FreeImages() {
  _ImageUnderText = nullptr;
  FImageRefs.Clear();
}

// ====================================================== objects, painting

int32_t TZqVirtPage::EmbeddedObjectCount(const TZqTextObjTypes& Mask,
                                         const UnicodeString& RequiredName) {
  // The collection is rebuilt on each call and then read by EmbeddedObjectGet, so an index is good
  // only until the next count, which may use another mask or name. The pointers are not owned;
  // ForgetTextObject takes out an object that goes away.
  FAllObjects.clear();
  for (int32_t i = 0; i < iLineResCount; ++i) {
    const TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
    TParagraph* par = line.Par;
    // Asking the paragraph once for objects spares the walk over the characters of plain lines.
    if (par == nullptr || (line.lineflags & (ZqLineFlagStructure | ZqLineFlagSkipInSearch)) != 0 ||
        !par->HasObjects(true, {})) {
      continue;
    }
    const int32_t start = par->LineOffset(line.LineNr);
    // Bounded by the characters present now, so a line measured when the paragraph was longer does
    // not lead past its end.
    const int32_t end = std::min(par->CharCount, start + par->LineLength(line.LineNr));
    for (int32_t pos = std::max(0, start); pos < end; ++pos) {
      TZqTextObj* obj = par->GetObjectRef(pos);
      if (obj == nullptr || !Mask.Contains(obj->ObjType()) ||
          obj->Mode().Contains(zqobjIsClosing)) {
        continue;
      }
      if (!RequiredName.empty() && !SameText(obj->Name(), RequiredName)) continue;
      FAllObjects.push_back(obj);
    }
  }
  return static_cast<int32_t>(FAllObjects.size());
}

TZqTextObj* TZqVirtPage::EmbeddedObjectGet(int32_t Index) const {
  if (Index < 0 || static_cast<size_t>(Index) >= FAllObjects.size()) return nullptr;
  return FAllObjects[static_cast<size_t>(Index)];
}

// With All set, Owner and NotUsed play no part. Otherwise only entries of that owner go, and with
// NotUsed only those not marked as used.
void TZqVirtPage::FreeDynamicObject(const TObject* Owner, bool NotUsed, bool All) {
  if (All) {
    DynamicObjects.clear();
    return;
  }
  DynamicObjects.erase(std::remove_if(DynamicObjects.begin(), DynamicObjects.end(),
                                      [&](const TZqVirtPageDynamicObject& item) {
                                        return item.Owner == Owner && (!NotUsed || !item.Used);
                                      }),
                       DynamicObjects.end());
}

// Hands each matching line to the callback together with a record that can live across several
// lines. The callback steers its span by setting FUseUntilIncludingPar or FUseUntilExcludingPar,
// and asks for a closing call with FCallAgainToClose. One run serves either the lines counting as
// text or the others, depending on CellsOnly.
void TZqVirtPage::LineCallback(const TZqVirtPagePaintEvent& CallBack, TObject* Sender,
                               TZqRTFEngineBasis* RTFEngine, bool PaintInEditor, TCanvas* Canvas,
                               int32_t PageNo, int32_t xoff, int32_t YOff, bool CellsOnly) {
  if (!CallBack || iLineResCount == 0) return;
  std::vector<std::unique_ptr<TZqVirtPagePaintParam>> records;
  auto closeAll = [&]() {
    // Closed in reverse order, so a record opened inside another is finished before the outer one.
    for (size_t i = records.size(); i-- > 0;) {
      if (records[i]->FCallAgainToClose) CallBack(Sender, RTFEngine, records[i].get(), true);
    }
  };
  try {
    for (int32_t i = 0; i < iLineResCount; ++i) {
      const TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
      if (line.Par == nullptr) continue;
      if (((line.lineflags & ZqLineFlagCountsAsText) != 0) != CellsOnly) continue;
      TZqVirtPagePaintParam* record = nullptr;
      // The newest record is tried first, so an inner span takes a line before the span around it.
      for (size_t j = records.size(); j-- > 0;) {
        TZqVirtPagePaintParam* r = records[j].get();
        const bool bound =
            r->FUseUntilIncludingPar != nullptr || r->FUseUntilExcludingPar != nullptr;
        // Reaching the excluded paragraph ends the record before it gets the line; the search goes
        // on to older records, and a new one is made if none fits.
        if (!r->FNotUsedAnyMore && r->FUseUntilExcludingPar == line.Par) {
          r->FNotUsedAnyMore = true;
          continue;
        }
        // A record with a span still open takes the line whatever its paragraph is.
        if (!r->FNotUsedAnyMore && bound) {
          record = r;
          break;
        }
        // Without an open span, a record serves only the paragraph it served last. If the callback
        // sets nothing, three lines of one paragraph share a record and the next paragraph gets a
        // new one.
        if ((r->FNotUsedAnyMore || !bound) && r->FPar == line.Par) {
          record = r;
          break;
        }
      }
      const RECT rect = LineRect(line, xoff, YOff);
      if (record == nullptr) {
        records.push_back(std::make_unique<TZqVirtPagePaintParam>());
        record = records.back().get();
        record->FCanvas = Canvas;
        record->FPaintingInEditor = PaintInEditor;
        record->FPage = this;
        record->FPageNo = PageNo;
        record->FTag = 0;
        record->FFirstPar = line.Par;
        // Fixed at the first line while FRect follows the current one; UnionRect builds the
        // covered area from these two.
        record->FFirstRect = rect;
      }
      record->FLineRef = line;
      record->FRect = rect;
      record->FLine = line.LineNr;
      record->FPar = line.Par;
      CallBack(Sender, RTFEngine, record, false);
      // Tested after the callback, which may have named this very paragraph just now. Its
      // remaining lines still reach the record through the comparison with FPar above.
      if (record->FUseUntilIncludingPar == line.Par) record->FNotUsedAnyMore = true;
    }
  } catch (...) {
    // Records that asked for a closing call get it after a failure too. An error raised while
    // closing is dropped so that the first one reaches the caller.
    try {
      closeAll();
    } catch (...) {
    }
    throw;
  }
  // Outside the try block, so an error from closing does not start the closing a second time.
  closeAll();
}

// ================================================================ numbers

bool TZqVirtPage::IsLastPage() const {
  if (FOwner == nullptr) return true;
  const TZqVirtPageList& list = FOwner->PageList();
  const int32_t n = list.Count();
  // The end of the list is tested first, so the usual question during layout needs no walk.
  if (n == 0 || list.Get(n - 1) == this) return true;
  for (int32_t i = 0; i < n - 1; ++i) {
    if (list.Get(i) == this) return false;
  }
  // A page that is not in its owner's list counts as the last one, like a page without an owner.
  return true;
}

// A number set explicitly comes first, then a body page's own zero-based number plus one. Pages of
// other blocks, which can appear on many pages, take the number of the page being painted:
// CurrentPaintPageNr 4 gives 5.
int32_t TZqVirtPage::GetPageNr() const {
  if (FPagenrAsDefined > 0) return FPagenrAsDefined;
  if (FOwner == nullptr || FOwner->Kind() == zqIsBody) return FRTFPageNr + 1;
  TZqRTFDataCollectionBase* doc = FOwner->RTFData();
  if (doc == nullptr) return 0;
  if (doc->CurrentPaintPageNr >= 0) return doc->CurrentPaintPageNr + 1;
  const TZqRTFDataBlock* body =
      doc->Body() != nullptr ? doc->Body() : doc->Find(zqIsBody, zqraOnAllPages, 0, u"");
  // With no page being painted, the body's last page count stands in, and 0 when there is no body.
  return body != nullptr ? body->FLastPageCount : 0;
}

// ======================================================= free rectangles

TZqVirtPagePrintRect* TZqVirtPage::GetFreeRect(int32_t Index) {
  if (Index < 0) return nullptr;
  Check16(Index, "rectangle");
  // Fills up to the wanted index, so asking for rectangle 2 on an empty page makes 0, 1 and 2.
  // Asking therefore changes the page. Earlier pointers stay valid, as each rectangle is allocated
  // by itself.
  while (FFreePageRects.size() <= static_cast<size_t>(Index)) {
    FFreePageRects.push_back(std::make_unique<TZqVirtPagePrintRect>());
  }
  return FFreePageRects[static_cast<size_t>(Index)].get();
}

void TZqVirtPage::SetFreeRectCount(int32_t value) {
  if (value < 0) value = 0;
  // Only reduces the number; rectangles are added by GetFreeRect when they are first asked for.
  if (static_cast<size_t>(value) < FFreePageRects.size()) {
    FFreePageRects.resize(static_cast<size_t>(value));
  }
}

void TZqVirtPage::AddFrameRect(int32_t x, int32_t Y, int32_t w, int32_t h, void* Options) {
  (void)x;
  (void)Y;
  (void)w;
  (void)h;
  (void)Options;
}

// =================================================================== list

TZqVirtPage* TZqVirtPageList::Get(int32_t index) const {
  // Null stands for an index out of range and also for a slot emptied by Release, so callers
  // walking the list must test each page.
  if (index < 0 || index >= Count()) return nullptr;
  return FPages[static_cast<size_t>(index)].get();
}

void TZqVirtPageList::Put(int32_t index, std::unique_ptr<TZqVirtPage> page) {
  if (index < 0 || index >= Count()) return;
  // The page that held the slot is freed, and pointers to it or its frames end here.
  FPages[static_cast<size_t>(index)] = std::move(page);
}

TZqVirtPage* TZqVirtPageList::Add(std::unique_ptr<TZqVirtPage> page) {
  // A page holds about 40 lines of the 100 its first step makes room for;
  // trimmed as the layout moves on, the room serves the next page.
  if (!FPages.empty() && FPages.back() != nullptr) FPages.back()->TrimLines();
  FPages.push_back(std::move(page));
  return FPages.back().get();
}

std::unique_ptr<TZqVirtPage> TZqVirtPageList::Release(int32_t index) {
  if (index < 0 || index >= Count()) return nullptr;
  // The slot stays behind as null and Count does not change, so the other pages keep their
  // indexes. This is why Add tests the last page for null before trimming it.
  return std::move(FPages[static_cast<size_t>(index)]);
}
