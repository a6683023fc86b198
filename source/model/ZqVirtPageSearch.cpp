// Questions about a laid-out page: the line, table border, image or link
// under a point, the first and last lines of text, and the room a line
// has beside images that text wraps around.
#include <algorithm>
#include <cmath>

#include "platform/rtl/sysmath.h"
#include "platform/rtl/types.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"

namespace {

bool IsBand(TZqParagraphType type) {
  return type == zqIsReportGroup || type == zqIsReportHeaderBand || type == zqIsReportDataBand ||
         type == zqIsReportFooterBand;
}

// A line that stands for text: not skipped, not a pure table structure,
// with a paragraph that is neither a table nor a row (nor a band).
bool IsTextLine(const TZqVirtPageImageLineRef& line, bool IgnoreBands) {
  if ((line.lineflags & ZqLineFlagSkipInSearch) != 0) return false;
  // A structure line passes if it is also marked as counting as text.
  if ((line.lineflags & ZqLineFlagStructure) != 0 && (line.lineflags & ZqLineFlagCountsAsText) == 0)
    return false;
  if (line.Par == nullptr) return false;
  const TZqParagraphType type = line.Par->ParagraphType();
  if (type == zqIsTable || type == zqIsTableRow) return false;
  return !IgnoreBands || !IsBand(type);
}

// Both ends belong to the range, so a point on a shared edge matches both neighbours and the
// search order decides between them.
bool Within(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

bool WrapsText(const TZqVirtPageImageMode& mode) {
  return mode.Contains(zqImgLeftWrap) || mode.Contains(zqImgRightWrap) ||
         mode.Contains(zqImgNoWrap);
}

bool OverlapsLine(const TZqVirtPageImage& image, int32_t Y, int32_t h) {
  // The two edges differ: for an image from 100 to 150, a line ending at 100 overlaps, while a
  // line starting at 150 is free.
  return image.y <= Y + h && Y < image.y + image.h;
}

}  // namespace

// ============================================================ text lines

int32_t TZqVirtPage::FindFirstTextLine() const {
  // Goes by the order in which the lines are stored, not by their height on the page.
  for (int32_t i = 0; i < iLineResCount; ++i) {
    if (IsTextLine(fLineRes[static_cast<size_t>(i)], false)) return i;
  }
  return -1;
}

bool TZqVirtPage::FindFirstTextLine(TParagraph*& Par, int32_t& lin) const {
  const int32_t i = FindFirstTextLine();
  if (i < 0) {
    // The outputs are set on failure too, so the caller never sees old values.
    Par = nullptr;
    lin = 0;
    return false;
  }
  Par = fLineRes[static_cast<size_t>(i)].Par;
  lin = fLineRes[static_cast<size_t>(i)].LineNr;
  return true;
}

int32_t TZqVirtPage::FindLastTextLine() const {
  int32_t found = -1;
  for (int32_t i = 0; i < iLineResCount; ++i) {
    const TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
    if (!IsTextLine(line, false)) continue;
    // The lowest line on the page wins, wherever it is stored. Among lines of equal Y the one
    // stored first is kept.
    if (found < 0 || line.Y > fLineRes[static_cast<size_t>(found)].Y) found = i;
  }
  return found;
}

TParagraph* TZqVirtPage::FindFirstTextPar(int32_t& posinpar, bool IgnoreBands) const {
  posinpar = 0;
  for (int32_t i = 0; i < iLineResCount; ++i) {
    const TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
    if (!IsTextLine(line, IgnoreBands)) continue;
    // Not always 0: the first text line on a page can be a later line of a paragraph.
    posinpar = line.Par->LineOffset(line.LineNr);
    return line.Par;
  }
  return nullptr;
}

TParagraph* TZqVirtPage::FindFirstTextParStart(bool IgnoreBands) const {
  for (int32_t i = 0; i < iLineResCount; ++i) {
    const TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
    // Only the first line of a paragraph counts, so a paragraph whose beginning is not on this
    // page is passed over.
    if (line.LineNr == 0 && IsTextLine(line, IgnoreBands)) return line.Par;
  }
  return nullptr;
}

// Picks the paragraph whose first line starts nearest above Y, or exactly at it. StartY receives
// that line's position, or -1 together with a null result.
TParagraph* TZqVirtPage::FindParBeforeY(int32_t Y, int32_t& StartY, bool IgnoreBands) const {
  const TZqVirtPageImageLineRef* best = nullptr;
  for (int32_t i = 0; i < iLineResCount; ++i) {
    const TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
    if (line.LineNr != 0 || line.Y > Y || !IsTextLine(line, IgnoreBands)) continue;
    if (best == nullptr || line.Y > best->Y) best = &line;
  }
  StartY = best != nullptr ? best->Y : -1;
  return best != nullptr ? best->Par : nullptr;
}

int32_t TZqVirtPage::FindPar(const TParagraph* par) const {
  for (int32_t i = 0; i < iLineResCount; ++i) {
    // Compares pointers only, so tables and rows are found as well as text. The result is the
    // paragraph's first stored line.
    if (fLineRes[static_cast<size_t>(i)].Par == par) return i;
  }
  return -1;
}

// ============================================================== hit tests

int32_t TZqVirtPage::FindLineXY(int32_t x, int32_t Y, bool OnlyTextIgnoreX) {
  // Stays true only if no line visited starts below Y. A direct hit ends the loop early, so the
  // flag then covers just the lines seen up to that point.
  _FindLineXYBelowText = true;
  // A 25th of an inch, which is 3 pixels at 96 per inch.
  const int32_t tolerance = FYPixelsPerInch / 25;
  int32_t cellLine = -1;
  int32_t nearLine = -1;
  for (int32_t i = iLineResCount - 1; i >= 0; --i) {
    const TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
    if ((line.lineflags & ZqLineFlagSkipInSearch) != 0) continue;
    // Tested ahead of the filters below, so that inactive paragraphs and pure structure lines also
    // count as something lying further down.
    if (Y < line.Y) _FindLineXYBelowText = false;
    if (line.Par != nullptr && line.Par->prop.Contains(paprInActive)) continue;
    const bool structure = (line.lineflags & ZqLineFlagStructure) != 0;
    const bool countsAsText = (line.lineflags & ZqLineFlagCountsAsText) != 0;
    if (structure && !countsAsText) continue;
    if (!OnlyTextIgnoreX && !Within(x, line.x, line.x + line.w)) continue;
    if (Within(Y, line.Y, line.Y + line.h)) {
      if (!OnlyTextIgnoreX) {
        if (!countsAsText) return i;
        if (cellLine < 0) cellLine = i;
      } else if (line.Par != nullptr && !structure) {
        return i;
      }
    } else if (!structure && Within(Y, line.Y - tolerance, line.Y + line.h + tolerance)) {
      // Overwritten by each further match, so the earliest stored line wins, whereas cellLine
      // keeps the last stored one.
      nearLine = i;
    }
  }
  return OnlyTextIgnoreX ? nearLine : cellLine;
}

// Checks the structure lines from last to first against a fixed series of zones around their
// edges. The first zone hit fills FrameBorder and ends the search, so the order of the tests
// decides where zones overlap. Without a hit the result is -1 and FrameBorder stays empty.
int32_t TZqVirtPage::FindTableBorderXY(int32_t x, int32_t Y, TZqFrameBorder& FrameBorder,
                                       bool FindCells, const TZqEditOptions& EditOptions,
                                       float zoom) const {
  FrameBorder = TZqFrameBorder();
  // A zoom of 0 (or less) would make the tolerance endless; it counts as 1.
  const double z = zoom > 0 ? zoom : 1.0;
  // 40 twips in pixels, 3 at 96 per inch. It is used further down to shift the zones at the lower
  // edge.
  const auto t40 = static_cast<int32_t>(Round(FXPixelsPerInch * 40.0 / 1440.0 + 0.5));
  // Dividing by the zoom keeps the grip about equally wide on screen: at 96 per inch it is 5 for
  // zoom 1 and 2 for zoom 2. It never drops below 2, so an edge can still be hit at high zoom.
  const auto u = std::max<int32_t>(2, static_cast<int32_t>(Round(FXPixelsPerInch / 20.0 / z)));
  const int32_t half = u / 2;
  const TZqRTFDataCollectionBase* doc = Document();
  const uint32_t ignoreBoth = zqfIgnoreMinimumRowheight | zqfIgnoreMaximumRowheight;
  // Row edges are dropped only when both ignore bits are set; one alone still allows them. Without
  // a document the edit option decides.
  const bool rowSizing = EditOptions.Contains(zqTableRowResizing) &&
                         (doc == nullptr || (doc->FormatOptionsEx() & ignoreBoth) != ignoreBoth);

  for (int32_t i = iLineResCount - 1; i >= 0; --i) {
    const TZqVirtPageImageLineRef& line = fLineRes[static_cast<size_t>(i)];
    if ((line.lineflags & ZqLineFlagSkipInSearch) != 0) continue;
    if ((line.lineflags & ZqLineFlagStructure) == 0 || line.Par == nullptr) continue;
    const TParagraph* par = line.Par;
    const int32_t lx = line.x;
    const int32_t right = line.x + line.w;
    const int32_t bottom = line.Y + line.h;
    const bool v = Within(Y, line.Y, bottom);

    if (!FindCells) {
      if (par->ParagraphType() != zqIsTable || !v) continue;
      // Only whole tables are tested in this mode, and their grips lie outside the table, apart
      // from the edge itself.
      if (x > lx - u && x <= lx) {
        FrameBorder = {zqLineLeft, zqIsTableBorder};
        return i;
      }
      if (Within(x, right, right + u)) {
        FrameBorder = {zqLineRight, zqIsTableBorder};
        return i;
      }
      continue;
    }

    if (!par->prop.Contains(paprIsTable)) continue;
    const TParagraph* row = par->ParentPar();
    const bool firstCell = par->PrevPar() == nullptr;
    // A cell without a parent row counts as being in both the first and the last row.
    const bool firstRow = row == nullptr || row->PrevPar() == nullptr;
    const bool lastRow = row == nullptr || row->NextPar() == nullptr;

    // The outer zone lies beyond the border grip. With u = 5 and a cell at 100 it covers 86 to 94,
    // and the border grip 96 to 100. It needs no edit option.
    if (v && firstCell && x > lx - 3 * u && x < lx - u) {
      FrameBorder = {zqIsTableOuterLeftBorder};
      return i;
    }
    if (v && firstCell && x > lx - u && x <= lx) {
      // When the option is off, the search goes on with the next line and skips the remaining
      // zones of this cell.
      if (!EditOptions.Contains(zqTableResizing)) continue;
      FrameBorder = {zqLineLeft, zqIsTableBorder};
      return i;
    }
    if (v && Within(x, right - u, right + u)) {
      const TParagraph* next = par->NextPar();
      if (next != nullptr) {
        const TParagraph* afterNext = next->NextPar();
        const bool mergedToEnd = (next->prop.Contains(paprColMerge) && afterNext == nullptr) ||
                                 (afterNext != nullptr && afterNext->prop.Contains(paprColMerge) &&
                                  afterNext->NextPar() == nullptr);
        if (mergedToEnd) {
          if (!EditOptions.Contains(zqTableResizing)) continue;
          FrameBorder = {zqLineRight, zqIsTableBorder};
          return i;
        }
        if (!EditOptions.Contains(zqTableColumnResizing)) continue;
        // An inner edge comes without zqIsTableBorder and depends on the column option, not on the
        // table option.
        FrameBorder = {zqLineRight};
        return i;
      }
      if (!EditOptions.Contains(zqTableResizing)) continue;
      FrameBorder = {zqLineRight, zqIsTableBorder};
      return i;
    }
    // Comparing the shifted value moves the lower zones up by t40. With u = 5 and t40 = 3, the row
    // grip runs from 4 pixels above the bottom edge to 2 below it.
    const int32_t y2 = Y + t40;
    if (y2 > bottom - u && y2 <= bottom + half && x > lx && x < lx + 2 * u) {
      FrameBorder = {zqLineBottomLeft};
      return i;
    }
    // A thin strip just above the cell, kept 2 * u away from both corners so that it stays clear
    // of the side grips.
    if (Y >= line.Y - half && Y < line.Y && x > lx + 2 * u && x < right - 2 * u) {
      FrameBorder = {zqLineTop};
      if (firstRow) FrameBorder.Include(zqIsTableBorder);
      return i;
    }
    // The zones above work without row sizing; those below are skipped when it is off.
    if (!rowSizing) continue;
    if (Within(y2, bottom - u / 3, bottom + u) && x > lx && x < right) {
      FrameBorder = {zqLineBottom};
      if (lastRow) FrameBorder.Include(zqIsTableBorder);
      return i;
    }
    if (firstRow && Y == line.Y + u && x > lx && x < right) {
      FrameBorder = {zqLineTop, zqIsTableBorder};
      return i;
    }
  }
  return -1;
}

// Searches from the last image to the first, so a later one wins where they overlap. Images under
// the text are handled separately: tsTRUE never returns one but leaves the first it meets in
// _ImageUnderText, while tsIgnore falls back to it if nothing else is hit. With any other value
// all images are treated alike.
TZqVirtPageImage* TZqVirtPage::FindImageXY(int32_t x, int32_t Y, TThreeState OverText) {
  _ImageUnderText = nullptr;
  TZqRTFDataCollectionBase* doc = Document();
  auto hit = [&](const TZqVirtPageImage& image) {
    if (image.Mode.Contains(zqImagePositionedAsChar) && !image.Mode.Contains(zqAlreadyMoved))
      return false;
    // Two extra pixels on each side make very thin or small images easier to hit.
    if (!Within(x, image.x - 2, image.x + image.w + 2) ||
        !Within(Y, image.y - 2, image.y + image.h + 2)) {
      return false;
    }
    if (doc != nullptr && image.textobj != nullptr) {
      const auto& deleted = doc->LatelyDeletedObjects();
      // With a document present, this check comes before underText reads the object, so an object
      // on the deleted list is not accessed through the image.
      if (std::find(deleted.begin(), deleted.end(), image.textobj) != deleted.end()) return false;
    }
    return true;
  };
  auto underText = [](const TZqVirtPageImage& image) {
    return image.textobj != nullptr && image.textobj->Mode().Contains(zqobjObjectUnderText);
  };
  if (OverText == tsIgnore || OverText == tsTRUE) {
    for (int32_t i = FImageRefs.Count() - 1; i >= 0; --i) {
      TZqVirtPageImage* image = FImageRefs.Get(i);
      if (!hit(*image)) continue;
      if (!underText(*image)) return image;
      if (_ImageUnderText == nullptr) _ImageUnderText = image;
    }
    if (OverText == tsTRUE) return nullptr;
  }
  // Takes the topmost image without asking whether it lies under the text. After tsIgnore, only
  // such images can still match here.
  for (int32_t i = FImageRefs.Count() - 1; i >= 0; --i) {
    TZqVirtPageImage* image = FImageRefs.Get(i);
    if (hit(*image)) return image;
  }
  return nullptr;
}

bool TZqVirtPage::FindImageOrLink(TZqRTFEngineBasis* Engine, int32_t x, int32_t Y,
                                  TZqVirtPageImage*& aImage, TZqPageHoverRects*& aLink,
                                  TThreeState OverText) {
  aLink = nullptr;
  // Since all is true, the mode passed is not compared and links of each mode are found. Link and
  // image are looked up independently, so both outputs can be set at once.
  if (OverText == tsIgnore || OverText == tsTRUE)
    aLink = FindLinkXY(x, Y, Engine, zqUserLink, true);
  aImage = FindImageXY(x, Y, OverText);
  return aImage != nullptr || aLink != nullptr;
}

// ================================================================= links

TZqPageHoverRects* TZqVirtPage::AddLinkRect(const RECT& r, TZqRTFEngineBasis* Engine,
                                            TZqPageHoverRectMode Mode) {
  auto link = std::make_unique<TZqPageHoverRects>();
  link->rec = r;
  link->fEngine = Engine;
  link->fdestmode = Mode;
  FHoverRects.push_back(std::move(link));
  // The page owns the link. Each one is a separate heap object, so the pointer stays valid while
  // the list grows, until FreeLinks removes the link. It is read from the list because the local
  // pointer is empty after the move.
  return FHoverRects.back().get();
}

TZqPageHoverRects* TZqVirtPage::FindLinkXY(int32_t x, int32_t Y, const TZqRTFEngineBasis* Engine,
                                           TZqPageHoverRectMode Mode, bool all) const {
  // Runs backwards so that the link added last wins where areas overlap. The decrement inside the
  // test ends the unsigned count properly, even for an empty list.
  for (size_t i = FHoverRects.size(); i-- > 0;) {
    TZqPageHoverRects* link = FHoverRects[i].get();
    // The engine has to match in each case; all lifts only the comparison of modes.
    if (link->fEngine != Engine || (!all && link->fdestmode != Mode)) continue;
    if (Within(x, link->rec.left, link->rec.right) && Within(Y, link->rec.top, link->rec.bottom))
      return link;
  }
  return nullptr;
}

void TZqVirtPage::FreeLinks(const TZqRTFEngineBasis* Engine, bool all) {
  // Here all means the links of every engine, unlike in FindLinkXY, where it concerns modes.
  if (all) {
    FHoverRects.clear();
    return;
  }
  FHoverRects.erase(std::remove_if(FHoverRects.begin(), FHoverRects.end(),
                                   [Engine](const auto& link) { return link->fEngine == Engine; }),
                    FHoverRects.end());
}

// ========================================================== wrap searches

TZqVirtPageFindMode TZqVirtPage::FindStartPos(int32_t minx, int32_t& x, int32_t x1, int32_t Y,
                                              int32_t w, int32_t h, int32_t& nospaceuntil) const {
  (void)minx;
  // Distance kept between image and text, 3 pixels at 96 per inch.
  const int32_t g = FXPixelsPerInch / 25;
  nospaceuntil = -1;
  TZqVirtPageFindMode result = zqNoChange;
  int32_t start = x;
  for (int32_t i = 0; i < FImageRefs.Count(); ++i) {
    const TZqVirtPageImage& image = *FImageRefs.Get(i);
    if (!WrapsText(image.Mode) || !OverlapsLine(image, Y, h)) continue;
    const int32_t imageBottom = image.y + image.h;
    if (image.Mode.Contains(zqImgNoWrap)) {
      // One pixel below the image, where the caller can try the line again. The value stays -1
      // unless the result is zqNoSpaceAtAll.
      nospaceuntil = imageBottom + 1;
      return zqNoSpaceAtAll;
    }
    const bool left = image.Mode.Contains(zqImgLeftWrap);
    const bool rightWrap = image.Mode.Contains(zqImgRightWrap);
    if (!left && !rightWrap) continue;
    // An image shares the height of the line, which is reported even if it does not change x.
    if (result == zqNoChange) result = zqFoundY;
    const int32_t edge = image.x + image.w + g;
    if (left && !rightWrap && image.x < x + w) {
      nospaceuntil = imageBottom + 1;
      return zqNoSpaceAtAll;
    }
    // Images that end before the line starts, or begin at or after its right limit, take no room
    // from it.
    if (edge <= x || image.x >= x1) continue;
    if ((rightWrap && !left) || image.x < x + w) {
      // The line must still fit to the right of the image. With x1 = 500 and w = 100, an edge of
      // 400 or more is too far, while an edge of 253 lets the line start at 253.
      if (edge >= x1 - w) {
        nospaceuntil = imageBottom + 1;
        return zqNoSpaceAtAll;
      }
      // With several images the line starts after the one reaching furthest right. x itself is
      // changed only after the loop, so each image is compared with the original start.
      start = std::max(start, edge);
      result = zqFoundXY;
    } else {
      // The image begins beyond the width asked for, so the start stays. The result still tells
      // the caller that an image stands further along, and FindEndPos works out where the line
      // must stop.
      result = zqFoundXY;
    }
  }
  if (result == zqFoundXY && start > x) x = start;
  return result;
}

// x enters as the start of the line and leaves as its right end, but only when the result is
// zqFoundXY; otherwise it is unchanged.
TZqVirtPageFindMode TZqVirtPage::FindEndPos(int32_t& x, int32_t x1, int32_t Y, int32_t w,
                                            int32_t h) const {
  (void)w;
  const int32_t g = FXPixelsPerInch / 25;
  int32_t limit = MaxInt;
  bool overlap = false;
  bool limited = false;
  for (int32_t i = 0; i < FImageRefs.Count(); ++i) {
    const TZqVirtPageImage& image = *FImageRefs.Get(i);
    const bool left = image.Mode.Contains(zqImgLeftWrap);
    const bool rightWrap = image.Mode.Contains(zqImgRightWrap);
    // Images that allow no text beside them are not considered here; FindStartPos already reports
    // those as no space.
    if ((!left && !rightWrap) || !OverlapsLine(image, Y, h)) continue;
    overlap = true;
    const bool onlyLeft = left && !rightWrap;
    if (image.x >= x1 || image.x + image.w <= x || (!onlyLeft && image.x <= x)) continue;
    if (image.x < limit) {
      // The text stops short of the image by the same gap that FindStartPos keeps after one: an
      // image at 300 gives 297 at 96 per inch.
      limit = image.x - g;
      limited = true;
    }
  }
  if (limited) {
    x = limit;
    return zqFoundXY;
  }
  // zqFoundY means that images share the line's height but none limits its end.
  return overlap ? zqFoundY : zqNoChange;
}
