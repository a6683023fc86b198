// Property: after a single edit, a speed reformat from the page of the
// edited paragraph gives the same pages and lines as a full layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/strutils.h"
#include "source/model/ZqOTextBox.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqVirtPage.h"
#include "tests/engine/formatter_test_support.h"

using formatter_test::LayoutDoc;

namespace {

struct SpeedLine {
  TZqVirtPageImageLineRef ref;
  bool operator==(const SpeedLine& o) const {
    return ref.Par == o.ref.Par && ref.lineflags == o.ref.lineflags && ref.txoff == o.ref.txoff &&
           ref.x == o.ref.x && ref.Y == o.ref.Y && ref.w == o.ref.w && ref.h == o.ref.h &&
           ref.LineNr == o.ref.LineNr && ref.tybase == o.ref.tybase &&
           ref.NextLineNr == o.ref.NextLineNr && ref.rectset_nr == o.ref.rectset_nr;
  }
};

struct SpeedPage {
  std::vector<SpeedLine> lines;
  // Footnote areas and text box frames (Y, h), placed images (x, y, w, h).
  std::vector<int32_t> frames;
  std::vector<int32_t> images;
  TParagraph* start = nullptr;
  TParagraph* lastText = nullptr;
  int32_t printedY = 0;
  int32_t number = 0;
  bool operator==(const SpeedPage& o) const {
    return lines == o.lines && frames == o.frames && images == o.images && start == o.start && lastText == o.lastText &&
           printedY == o.printedY && number == o.number;
  }
};

struct SpeedPar {
  std::vector<int32_t> values;
  bool operator==(const SpeedPar& o) const { return values == o.values; }
};

struct SpeedLayout {
  std::vector<SpeedPage> pages;
  std::vector<SpeedPar> pars;
  // The footnote numbers, in text order.
  std::vector<int32_t> notes;
};

SpeedLayout SpeedCapture(LayoutDoc& d) {
  SpeedLayout out;
  for (int32_t i = 0; i < d.Pages(); ++i) {
    TZqVirtPage* page = d.Page(i);
    SpeedPage p;
    TZqVirtPageImageLineRef ref;
    for (int32_t k = 0; page->GetLine(k, ref); ++k) p.lines.push_back({ref});
    TZqVirtPageRTFDataFrame_Record frame;
    for (int32_t k = 0; page->GetRTFData(k, frame); ++k) {
      p.frames.insert(p.frames.end(), {frame.Y, frame.h});
    }
    for (int32_t k = 0; k < page->ImageRefCount(); ++k) {
      const TZqVirtPageImage* image = page->GetImageRef(k);
      p.images.insert(p.images.end(), {image->x, image->y, image->w, image->h});
    }
    p.start = page->FStartPar;
    p.lastText = page->FLastTextPar;
    p.printedY = page->FLastPrintedYPos;
    p.number = page->FPagenrAsDefined;
    out.pages.push_back(p);
  }
  for (TParagraph* par = d.body->_FFirstPar(); par != nullptr; par = par->Next()) {
    SpeedPar p;
    p.values.push_back(par->LineStartNr());
    for (const TLine& line : par->Lines) {
      p.values.insert(p.values.end(), {line.CharStart, line.CharPLen, line.PageNum, line.PageLineNr,
                                       line.Height, line.RectWidth});
    }
    out.pars.push_back(p);
    for (int32_t i = 0; i < par->CharCount; ++i) {
      const TZqTextObj* obj = par->IsCharObject(i) ? par->GetObjectRef(i) : nullptr;
      if (obj != nullptr && obj->ObjType() == zqobjFootnote) out.notes.push_back(obj->CParam());
    }
  }
  return out;
}

// Footnote references, text boxes and the documents' counters for names.
int32_t SpeedNoteCount(LayoutDoc& d) {
  int32_t count = 0;
  for (TParagraph* par = d.body->_FFirstPar(); par != nullptr; par = par->Next()) {
    for (int32_t i = 0; i < par->CharCount; ++i) {
      const TZqTextObj* obj = par->IsCharObject(i) ? par->GetObjectRef(i) : nullptr;
      count += obj != nullptr && obj->ObjType() == zqobjFootnote ? 1 : 0;
    }
  }
  return count;
}

// The page on which a paragraph's first line lies.
int32_t SpeedFirstPage(LayoutDoc& d, const TParagraph* par) {
  for (int32_t i = 0; i < d.Pages(); ++i) {
    if (d.Page(i)->LineNrFromParLin(par, 0) >= 0) return i;
  }
  return 0;
}

std::u16string SpeedRandomText(std::mt19937& rng, int32_t length) {
  std::u16string text;
  std::uniform_int_distribution<int32_t> letter(0, 25);
  std::uniform_int_distribution<int32_t> blank(0, 6);
  for (int32_t i = 0; i < length; ++i) {
    const int32_t b = blank(rng);
    text += b == 0 ? u' ' : static_cast<char16_t>(u'a' + letter(rng));
    if (b == 1 && letter(rng) == 0) text.back() = u'\t';
  }
  return text;
}

// A footnote of one to three lines at a random place of par.
void SpeedAddNote(LayoutDoc& d, std::mt19937& rng, TParagraph* par, int32_t& names) {
  const UnicodeString name = u"FOOT_" + IntToStr(++names);
  TZqRTFDataBlock* note = d.doc.Get(zqIsFootnote, zqraOnAllPages, name);
  note->FirstPar()->Insert(0, SpeedRandomText(rng, 1 + static_cast<int32_t>(rng() % 50)), 0);
  note->FirstPar()->prop.Include(paprMustInit);
  const int32_t at = static_cast<int32_t>(rng() % static_cast<uint32_t>(par->CharCount + 1));
  TZqTextObj* ref = par->InsertNewObject(at, zqobjFootnote, false, false, 0);
  ref->SetName(name);
}

// A text box anchored at the start of par, one to three lines of text.
void SpeedAddTextBox(LayoutDoc& d, std::mt19937& rng, TParagraph* par, int32_t& names) {
  const UnicodeString name = u"BOX_" + IntToStr(++names);
  TZqRTFDataBlock* block = d.doc.Append(zqIsOwnerSelected, zqraNamed, name);
  block->FirstPar()->Insert(0, SpeedRandomText(rng, 1 + static_cast<int32_t>(rng() % 25)), 0);
  block->FirstPar()->prop.Include(paprMustInit);
  auto box = std::make_unique<TZqORTFTextBox>(&d.doc);
  box->Setobjname(name);
  TZqTextObj* obj = par->InsertNewObject(0, zqobjImage, false, false, 0);
  obj->SetObjRef(box.release());
  TZqTextObjModes mode;
  mode.Include(zqobjRelativeToParagraph);
  obj->SetMode(mode);
  obj->SetWidth(1500);
  obj->SetHeight(300);
}

void SpeedBuildDocument(LayoutDoc& d, std::mt19937& rng) {
  TTextHeader& h = d.doc.Header();
  h.SetLeftMargin(720);
  h.SetRightMargin(720);
  h.SetTopMargin(720);
  h.SetBottomMargin(720);
  h.SetPageWidth(20 * 10 * 15 + 1440);
  h.SetPageHeight(12 * 20 * 15 + 1440);
  std::uniform_int_distribution<int32_t> percent(0, 99);
  uint32_t optionsEx = 0;
  if (percent(rng) < 40) optionsEx |= zqfAvoidWidows;
  if (percent(rng) < 40) optionsEx |= zqfAvoidOrphans;
  d.doc.SetFormatOptionsEx(optionsEx);
  // Tables that never break, alone or with the tables after them.
  if (percent(rng) < 25) {
    d.doc.SetFormatOptionsEx2(d.doc.FormatOptionsEx2() | zqfDontBreakTables);
    if (percent(rng) < 50) {
      d.doc.SetFormatOptions(d.doc.FormatOptions() | zqKeepTogetherAdjacentTables);
    }
  }
  // Rows that do not fit move whole, with the rows kept with them.
  if (percent(rng) < 20) {
    d.doc.SetFormatOptionsEx2(d.doc.FormatOptionsEx2() | zqfDontIgnoreKeepNInTable);
  }
  const int32_t count = 15 + percent(rng) % 40;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t kind = percent(rng);
    const int32_t length = kind < 10 ? 0 : (kind < 80 ? percent(rng) % 60 : 40 + percent(rng) * 3);
    TParagraph* par = d.Add(SpeedRandomText(rng, length));
    if (percent(rng) < 5) par->prop.Include(paprNewPage);
    if (percent(rng) < 10) par->ASet(ZqAT_ParKeep, 1);
    if (percent(rng) < 15) par->ASet(ZqAT_SpaceBefore, 150);
    if (percent(rng) < 10) par->ASet(ZqAT_SpaceAfter, 90);
    if (percent(rng) < 10) par->ASet(ZqAT_Alignment, percent(rng) % 4);
    if (percent(rng) < 5) par->ASet(ZqAT_LineHeight, 150);
    if (percent(rng) < 12) {
      static int32_t names = 0;
      SpeedAddNote(d, rng, par, names);
      if (percent(rng) < 40) SpeedAddNote(d, rng, par, names);
    }
    if (percent(rng) < 5) {
      static int32_t boxes = 0;
      SpeedAddTextBox(d, rng, par, boxes);
    }
    if (percent(rng) < 5) {
      // An image the text flows around, or one it leaves whole lines to.
      TZqTextObj* obj = par->InsertNewObject(0, zqobjImage, false, false, 0);
      TZqTextObjModes mode;
      mode.Include(zqobjRelativeToParagraph);
      if (percent(rng) < 30) mode.Include(zqobjPositionAtRight);
      obj->SetMode(mode);
      const TTextObjWrap wraps[] = {zqwrBoth, zqwrLeft, zqwrRight, zqwrUseWholeLine};
      obj->SetWrap(wraps[percent(rng) % 4]);
      obj->SetWidth(450 + 150 * (percent(rng) % 8));
      obj->SetHeight(300 + 150 * (percent(rng) % 6));
      obj->_SetRelYUntranslated(150 * (percent(rng) % 4));
    }
    if (percent(rng) < 8) {
      // A table of a header row and a few rows of two cells, one of them
      // of several lines.
      TParagraph* table = TParagraph::CreateTable(par);
      TParagraph* last = nullptr;
      const int32_t rows = 2 + percent(rng) % 12;
      for (int32_t r = 0; r < rows; ++r) {
        std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
        style->SetLastRow(last);
        style->InputCell()->Insert(0, SpeedRandomText(rng, percent(rng) % 30), 0);
        style->InputCell()->Insert(0, SpeedRandomText(rng, percent(rng) % 8), 0);
        last = table->EndRow(std::move(style));
      }
      table->ChildPar()->prop.Include(paprIsHeader);
      if (percent(rng) < 20) table->ASet(ZqAT_ParKeep, 1);
      // Rows kept with the next row.
      for (TParagraph* row = table->ChildPar()->NextPar(); row != nullptr; row = row->NextPar()) {
        if (percent(rng) < 15) row->ASet(ZqAT_ParKeepN, 1);
      }
      // The first cell of the second row merged down into the rows below.
      if (rows > 3 && percent(rng) < 40) {
        const int32_t down = 1 + percent(rng) % (rows - 3);
        TParagraph* row = table->ChildPar()->NextPar()->NextPar();
        for (int32_t r = 0; r < down && row != nullptr; ++r, row = row->NextPar()) {
          row->ChildPar()->prop.Include(paprRowMerge);
        }
      }
      for (TParagraph* row = table->ChildPar(); row != nullptr; row = row->NextPar()) {
        for (TParagraph* cell = row->ChildPar(); cell != nullptr; cell = cell->NextPar()) {
          cell->prop.Include(paprMustInit);
        }
      }
    }
  }
}

std::vector<TParagraph*> SpeedParagraphs(LayoutDoc& d) {
  std::vector<TParagraph*> pars;
  for (TParagraph* p = d.body->_FFirstPar(); p != nullptr; p = p->NextPar()) pars.push_back(p);
  return pars;
}

// One random edit; answers the paragraph the edit starts in.
TParagraph* SpeedRandomEdit(LayoutDoc& d, std::mt19937& rng, std::string& what) {
  std::vector<TParagraph*> pars = SpeedParagraphs(d);
  std::uniform_int_distribution<size_t> pick(0, pars.size() - 1);
  TParagraph* par = pars[pick(rng)];
  // Text edits go to paragraphs, not to tables.
  for (int32_t tries = 0; par->IsTable() && tries < 20; ++tries) par = pars[pick(rng)];
  if (par->IsTable()) {
    what = "none";
    return par;
  }
  std::uniform_int_distribution<int32_t> kind(0, 5);
  const int32_t n = par->CharCount;
  switch (kind(rng)) {
    case 0: {  // typing
      const int32_t at = n == 0 ? 0 : static_cast<int32_t>(rng() % static_cast<uint32_t>(n + 1));
      par->Insert(at, SpeedRandomText(rng, 1 + static_cast<int32_t>(rng() % 40)), 0);
      what = "type";
      break;
    }
    case 1: {  // deleting
      if (n == 0) {
        par->Insert(0, u"x", 0);
      } else {
        const int32_t at = static_cast<int32_t>(rng() % static_cast<uint32_t>(n));
        const int32_t len = std::min(n - at, 1 + static_cast<int32_t>(rng() % 60));
        par->Replace(at, len, u"");
      }
      what = "delete";
      break;
    }
    case 2: {  // splitting
      const int32_t at = n == 0 ? 0 : static_cast<int32_t>(rng() % static_cast<uint32_t>(n + 1));
      TParagraph* next = par->SplitAt(at, false);
      if (next != nullptr) next->prop.Include(paprMustInit);
      what = "split";
      break;
    }
    case 3:  // page break on or off
      if (par->prop.Contains(paprNewPage)) {
        par->prop.Exclude(paprNewPage);
      } else {
        par->prop.Include(paprNewPage);
      }
      what = "pagebreak";
      break;
    case 4: {  // keep together on or off
      par->ASet(ZqAT_ParKeep, par->AGetDef(ZqAT_ParKeep, 0) != 0 ? 0 : 1);
      what = "keep";
      break;
    }
    default: {  // a run of paragraphs goes
      size_t first = pick(rng);
      const size_t count = std::min(pars.size() - 1 - first, 3 + rng() % 25);
      if (first == 0) first = 1;
      if (count == 0 || first + count > pars.size()) {
        what = "none";
        return par;
      }
      par = pars[first - 1];
      for (size_t i = 0; i < count && first + i < pars.size(); ++i) {
        TParagraph::FreeChain(pars[first + i]->UnlinkParagraph());
      }
      what = "drop";
      break;
    }
  }
  par->prop.Include(paprMustInit);
  return par;
}

}  // namespace

TEST(FormatterSpeedPropertyTest, SpeedReformatFromTheEditedPageEqualsAFullLayout) {
  int32_t speedRuns = 0;
  // Edits after which the document has two or more pages fewer.
  int32_t bigDrops = 0;
  int32_t withNotes = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    LayoutDoc d;
    SpeedBuildDocument(d, rng);
    d.Layout();
    const int32_t pagesBefore = d.Pages();
    const int32_t notesBefore = SpeedNoteCount(d);
    std::string what;
    // The edited paragraph's page, as the old layout shows it.
    TParagraph* edited = SpeedRandomEdit(d, rng, what);
    // A speed reformat reads footnote numbers from their references: after
    // a reference went, the numbers behind it wait for a full layout.
    const bool notesKept = SpeedNoteCount(d) == notesBefore;
    const int32_t fromPage = SpeedFirstPage(d, edited);
    d.body->Reformat(fromPage, d.Pages(), nullptr, nullptr);
    if (d.doc.LastReformatWasSpeedReformat) ++speedRuns;
    const SpeedLayout speed = SpeedCapture(d);
    d.Layout();
    const SpeedLayout full = SpeedCapture(d);
    if (pagesBefore - d.Pages() >= 2) ++bigDrops;
    SCOPED_TRACE("seed " + std::to_string(seed) + " edit " + what + " from page " +
                 std::to_string(fromPage) + " of " + std::to_string(pagesBefore));
    ASSERT_EQ(speed.pages.size(), full.pages.size());
    for (size_t i = 0; i < full.pages.size(); ++i) {
      SCOPED_TRACE("page " + std::to_string(i));
      ASSERT_EQ(speed.pages[i].lines.size(), full.pages[i].lines.size());
      for (size_t k = 0; k < full.pages[i].lines.size(); ++k) {
        ASSERT_TRUE(speed.pages[i].lines[k] == full.pages[i].lines[k]) << "line " << k;
      }
      ASSERT_TRUE(speed.pages[i] == full.pages[i]);
    }
    ASSERT_EQ(speed.pars.size(), full.pars.size());
    for (size_t i = 0; i < full.pars.size(); ++i) {
      ASSERT_TRUE(speed.pars[i] == full.pars[i]) << "paragraph " << i;
    }
    if (notesKept) {
      ASSERT_EQ(speed.notes, full.notes);
    }
    if (!full.notes.empty()) ++withNotes;
  }
  EXPECT_GT(withNotes, 100);
  // Most edits keep the page count, so most runs stay speed reformats.
  EXPECT_GT(speedRuns, 30);
  EXPECT_GT(bigDrops, 0);
}

// The editor's request after a keystroke covers only a few pages after the
// edited one: those pages, and all before them, come out as a full layout
// lays them out.
TEST(FormatterSpeedPropertyTest, SpeedReformatOfAFewPagesLaysThemOutAsAFullLayout) {
  int32_t compared = 0;
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    LayoutDoc d;
    SpeedBuildDocument(d, rng);
    d.Layout();
    std::string what;
    TParagraph* edited = SpeedRandomEdit(d, rng, what);
    const int32_t fromPage = SpeedFirstPage(d, edited);
    const int32_t toPage = fromPage + static_cast<int32_t>(seed % 3);
    d.body->Reformat(fromPage, toPage, nullptr, nullptr);
    const SpeedLayout speed = SpeedCapture(d);
    d.Layout();
    const SpeedLayout full = SpeedCapture(d);
    SCOPED_TRACE("seed " + std::to_string(seed) + " edit " + what + " from page " +
                 std::to_string(fromPage));
    const size_t upTo =
        std::min<size_t>({speed.pages.size(), full.pages.size(), static_cast<size_t>(toPage) + 1});
    for (size_t i = 0; i < upTo; ++i) {
      SCOPED_TRACE("page " + std::to_string(i));
      ASSERT_EQ(speed.pages[i].lines.size(), full.pages[i].lines.size());
      for (size_t k = 0; k < full.pages[i].lines.size(); ++k) {
        ASSERT_TRUE(speed.pages[i].lines[k] == full.pages[i].lines[k]) << "line " << k;
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 300);
}
