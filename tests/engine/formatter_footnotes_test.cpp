// Footnotes in the page formatter with fixed metrics (10 x 20 pixels a
// character, 96 pixels per inch: 15 twips a pixel).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/strutils.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqTextObj.h"
#include "tests/engine/formatter_test_support.h"

using formatter_test::kCharHeight;
using formatter_test::kCharWidth;
using formatter_test::LayoutDoc;

namespace {

// A page whose text area is `chars` characters wide and `lines` lines high
// (plus `extra` pixels).
void NotesPage(LayoutDoc& d, int32_t chars, int32_t lines, int32_t extra = 0) {
  TTextHeader& h = d.doc.Header();
  h.SetLeftMargin(720);
  h.SetRightMargin(720);
  h.SetTopMargin(720);
  h.SetBottomMargin(720);
  h.SetPageWidth(chars * kCharWidth * 15 + 1440);
  h.SetPageHeight((lines * kCharHeight + extra) * 15 + 1440);
}

// A footnote reference at pos whose footnote text is `text`.
TZqTextObj* AddNote(LayoutDoc& d, TParagraph* par, int32_t pos, const std::u16string& text) {
  static int32_t counter = 0;
  const UnicodeString name = u"FOOT_" + IntToStr(++counter);
  TZqRTFDataBlock* note = d.doc.Get(zqIsFootnote, zqraOnAllPages, name);
  note->FirstPar()->Insert(0, text, 0);
  note->FirstPar()->prop.Include(paprMustInit);
  note->SetNeedReformat(true);
  TZqTextObj* ref = par->InsertNewObject(pos, zqobjFootnote, false, false, 0);
  ref->SetName(name);
  par->prop.Include(paprMustInit);
  return ref;
}

struct Area {
  int32_t Y;
  int32_t h;
};

std::vector<Area> NoteAreas(TZqVirtPage* page) {
  std::vector<Area> out;
  TZqVirtPageRTFDataFrame_Record frame;
  for (int32_t i = 0; page->GetRTFData(i, frame); ++i) {
    if (frame.txtobj != nullptr && frame.txtobj->ObjType() == zqobjFootnote) {
      out.push_back({frame.Y, frame.h});
    }
  }
  return out;
}

// The page of the paragraph's line.
int32_t LinePage(LayoutDoc& d, TParagraph* par, int32_t line) {
  for (int32_t i = 0; i < d.Pages(); ++i) {
    if (d.Page(i)->LineNrFromParLin(par, line) >= 0) return i;
  }
  return -1;
}

}  // namespace

TEST(FormatterFootnotesTest, ReferencesAreNumberedAndStackTheirAreas) {
  LayoutDoc d;
  NotesPage(d, 30, 20);
  TParagraph* par = d.Add(u"first second third");
  TZqTextObj* c = AddNote(d, par, 18, u"note three");
  TZqTextObj* b = AddNote(d, par, 12, u"note two");
  TZqTextObj* a = AddNote(d, par, 5, u"note one");
  d.Layout();
  EXPECT_EQ(a->CParam(), 1);
  EXPECT_EQ(b->CParam(), 2);
  EXPECT_EQ(c->CParam(), 3);
  EXPECT_EQ(a->ParentRTFPage(), 0);
  TZqVirtPage* page = d.Page(0);
  const std::vector<Area> areas = NoteAreas(page);
  ASSERT_EQ(areas.size(), 3u);
  ASSERT_EQ(page->BottomLineCount(), 3);
  // One under the other, in reference order, ending above the page's
  // bottom margin.
  for (size_t i = 1; i < areas.size(); ++i) {
    EXPECT_GT(areas[i].h, 0);
    EXPECT_EQ(areas[i].Y, areas[i - 1].Y + areas[i - 1].h);
  }
  EXPECT_LE(areas.back().Y + areas.back().h, 20 * kCharHeight + page->GetFreeRect(0)->Y);
  // The text area gave the notes their room.
  EXPECT_LE(page->GetFreeRect(0)->Y + page->GetFreeRect(0)->maxh, areas.front().Y);

  // Laid out again: the same numbers and one area each.
  d.Layout();
  EXPECT_EQ(a->CParam(), 1);
  EXPECT_EQ(c->CParam(), 3);
  EXPECT_EQ(NoteAreas(d.Page(0)).size(), 3u);
}

TEST(FormatterFootnotesTest, AKeptParagraphMovedOnKeepsItsNumbersAndOneAreaEach) {
  LayoutDoc d;
  NotesPage(d, 20, 10);
  d.AddWords(8 * 20 - 5);  // eight lines
  const int32_t fullHeight = [&] {
    d.Layout();
    return d.Page(0)->GetFreeRect(0)->maxh;
  }();
  // Four lines kept together, a footnote on each of the first three.
  TParagraph* kept = d.AddWords(4 * 20 - 5);
  kept->ASet(ZqAT_ParKeep, 1);
  std::vector<TZqTextObj*> refs;
  for (int32_t pos : {55, 33, 3}) refs.insert(refs.begin(), AddNote(d, kept, pos, u"note"));
  d.Layout();
  ASSERT_EQ(d.Pages(), 2);
  EXPECT_EQ(LinePage(d, kept, 0), 1);
  for (size_t i = 0; i < refs.size(); ++i) {
    EXPECT_EQ(refs[i]->CParam(), static_cast<int32_t>(i + 1));
    EXPECT_EQ(refs[i]->ParentRTFPage(), 1);
  }
  // The first page got its room back; the second has one area per note.
  EXPECT_EQ(d.Page(0)->BottomLineCount(), 0);
  EXPECT_TRUE(NoteAreas(d.Page(0)).empty());
  EXPECT_EQ(d.Page(0)->GetFreeRect(0)->maxh, fullHeight);
  EXPECT_EQ(NoteAreas(d.Page(1)).size(), 3u);
}

TEST(FormatterFootnotesTest, ALineWhoseFootnoteDoesNotFitMovesOnWithIt) {
  struct Case {
    const char* name;
    // An earlier reference in the line whose note fits.
    bool earlierReference;
  };
  for (const Case& c : {Case{"whole line", false}, Case{"from the earlier reference", true}}) {
    SCOPED_TRACE(c.name);
    LayoutDoc d;
    // Room below the tenth line for a one-line note, not for three lines.
    NotesPage(d, 20, 10, 30);
    d.AddWords(9 * 20 - 5);  // nine lines
    TParagraph* par = d.Add(u"aaa bbb ccc ddd");
    TZqTextObj* late =
        AddNote(d, par, 15, u"a long note of three lines of text here that goes on and on");
    TZqTextObj* early = c.earlierReference ? AddNote(d, par, 3, u"x") : nullptr;
    d.Layout();
    ASSERT_EQ(d.Pages(), 2);
    // The late reference and its note went to the next page.
    EXPECT_EQ(late->ParentRTFPage(), 1);
    ASSERT_EQ(NoteAreas(d.Page(1)).size(), 1u);
    const int32_t lateAt = par->CharCount - 1;
    ASSERT_EQ(par->GetObjectRef(lateAt), late);
    int32_t lateLine = -1;
    for (int32_t l = 0; l < par->LineCount(); ++l) {
      const TLine& line = par->Lines[l];
      if (lateAt >= line.CharStart && lateAt < line.CharStart + line.CharPLen) lateLine = l;
    }
    ASSERT_GE(lateLine, 0);
    EXPECT_EQ(LinePage(d, par, lateLine), 1);
    if (c.earlierReference) {
      // The text up to the earlier reference stays with its note.
      EXPECT_EQ(LinePage(d, par, 0), 0);
      EXPECT_EQ(par->Lines[0].CharPLen, 4);
      EXPECT_EQ(par->Lines[1].CharStart, 4);
      EXPECT_EQ(early->ParentRTFPage(), 0);
      EXPECT_EQ(NoteAreas(d.Page(0)).size(), 1u);
      EXPECT_EQ(early->CParam(), 1);
      EXPECT_EQ(late->CParam(), 2);
    } else {
      EXPECT_EQ(LinePage(d, par, 0), 1);
      EXPECT_TRUE(NoteAreas(d.Page(0)).empty());
      EXPECT_EQ(d.Page(1)->FStartPar, par);
      EXPECT_EQ(late->CParam(), 1);
    }
  }
}

TEST(FormatterFootnotesTest, ATwentiethOfAnInchSeparatesTextAndNotes) {
  // The room for notes is measured first; then the text area is made just
  // high enough for ten lines and the notes without the gap.
  int32_t noteArea = 0;
  {
    LayoutDoc d;
    NotesPage(d, 20, 30);
    TParagraph* par = d.AddWords(20 * 20 - 5);
    AddNote(d, par, 3, u"note");
    d.Layout();
    const std::vector<Area> areas = NoteAreas(d.Page(0));
    ASSERT_EQ(areas.size(), 1u);
    noteArea = areas[0].h;
  }
  // The page keeps a thirtieth of an inch below its notes.
  const int32_t pageGap = formatter_test::kResolution / 30;
  for (int32_t gapExtra : {0, 4}) {
    SCOPED_TRACE(gapExtra);
    LayoutDoc d;
    NotesPage(d, 20, 10, noteArea + pageGap + gapExtra);
    TParagraph* par = d.AddWords(20 * 20 - 5);
    AddNote(d, par, 3, u"note");
    d.Layout();
    int32_t onFirst = 0;
    for (int32_t l = 0; l < par->LineCount(); ++l) onFirst += LinePage(d, par, l) == 0 ? 1 : 0;
    // 96 / 20 = 4 pixels keep the tenth line off the first page until the
    // page has them to spare.
    EXPECT_EQ(onFirst, gapExtra >= 4 ? 10 : 9);
  }
}

TEST(FormatterFootnotesTest, TheBlankBeforeAReferenceNeverStartsALine) {
  LayoutDoc d;
  NotesPage(d, 10, 10);
  // "aaaa bbbb " and the reference: the line would break at the second
  // blank, but that one binds the reference to "bbbb".
  TParagraph* par = d.Add(u"aaaa bbbb ");
  AddNote(d, par, 10, u"note");
  d.Layout();
  ASSERT_EQ(par->LineCount(), 2);
  EXPECT_EQ(par->Lines[0].CharPLen, 5);
  EXPECT_EQ(par->Lines[1].CharStart, 5);
  // The text is not rewritten.
  EXPECT_EQ(par->CharItem[9], u' ');
  EXPECT_FALSE(d.doc.Modified());
}

TEST(FormatterFootnotesTest, ASpeedReformatReadsTheNumbersFromTheReferences) {
  LayoutDoc d;
  NotesPage(d, 20, 5);
  TParagraph* first = d.AddWords(3 * 20 - 5);
  AddNote(d, first, 3, u"one");
  for (int32_t i = 0; i < 6; ++i) d.AddWords(5 * 20 - 5);
  TParagraph* late = d.AddWords(2 * 20 - 5);
  TZqTextObj* ref = AddNote(d, late, 3, u"two");
  d.Layout();
  ASSERT_EQ(ref->CParam(), 2);
  const int32_t page = ref->ParentRTFPage();
  ASSERT_GE(page, 4);
  // A number the full layout would not give shows that it was read.
  ref->SetCParam(7);
  late->prop.Include(paprMustInit);
  d.body->Reformat(page, d.Pages(), nullptr, nullptr);
  ASSERT_TRUE(d.doc.LastReformatWasSpeedReformat);
  EXPECT_EQ(ref->CParam(), 7);
  d.Layout();
  EXPECT_EQ(ref->CParam(), 2);
}

// A kept row that moves to the next page takes its footnotes along: the old
// page gets back the room the notes took.
TEST(FormatterFootnotesTest, AMovedTableRowGivesItsFootnoteRoomBack) {
  int32_t roomWithout = 0;
  for (const bool withNote : {false, true}) {
    SCOPED_TRACE(withNote ? "with a footnote" : "without");
    LayoutDoc d;
    NotesPage(d, 20, 10);
    TParagraph* first = d.Add(u"1\n2\n3\n4\n5\n6");
    TParagraph* table = TParagraph::CreateTable(first);
    std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
    style->InputCell()->Insert(0, u"a\nb\nc\nd\ne\nf", 0);
    TParagraph* row = table->EndRow(std::move(style));
    row->ASet(ZqAT_ParKeep, 1);
    TParagraph* cell = row->ChildPar();
    cell->prop.Include(paprMustInit);
    TZqTextObj* ref = withNote ? AddNote(d, cell, 1, u"note") : nullptr;
    d.Layout();
    ASSERT_GE(d.Pages(), 2);
    EXPECT_EQ(LinePage(d, cell, 0), 1);
    EXPECT_TRUE(NoteAreas(d.Page(0)).empty());
    EXPECT_EQ(d.Page(0)->BottomLineCount(), 0);
    if (withNote) {
      EXPECT_EQ(ref->CParam(), 1);
      EXPECT_EQ(NoteAreas(d.Page(1)).size(), 1u);
      EXPECT_EQ(d.Page(0)->GetFreeRect(0)->maxh, roomWithout);
    } else {
      roomWithout = d.Page(0)->GetFreeRect(0)->maxh;
    }
  }
}
