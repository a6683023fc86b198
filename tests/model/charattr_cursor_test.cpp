/*
 * Exercises the attribute interfaces a cursor hands out: for the selection, for the character at
 * the cursor, for writing mode, for the older record form and for text found by a search.
 * Characters hold a word whose index part points into a shared attribute cache, so the tests turn
 * attribute values into words to prepare text and turn words back into records to check it. The
 * selection and found-text interfaces remember what they read, so SetNeedReadCA has to follow a
 * change of range or options before the next question.
 */
#include <gtest/gtest.h>

#include <vector>

#include "cursor_test_support.h"
#include "platform/rtl/exceptions.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqAttrEmulator.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqRTEDefsConsts.h"

namespace {

using cursor_test::CursorDocument;

class CursorAttributes : public CursorDocument {
protected:
  // Collects the values in one record and returns its cache index, which serves directly as a
  // character's attribute word.
  uint32_t Attr(std::initializer_list<std::pair<int32_t, int32_t>> codes) {
    TZqCharAttr ca;
    for (const auto& [code, value] : codes) ca.Set(code, value);
    return static_cast<uint32_t>(props.Attributes()->GetIndex(ca));
  }
  // The reverse of Attr. The mask keeps only the index part of the word, since other bits would
  // not lead to a cache entry.
  TZqCharAttr Record(uint32_t word) {
    TZqCharAttr ca;
    props.Attributes()->GetCharAttr(word & ZqCharAttrIndexMask, ca);
    return ca;
  }
  // NeedAttr goes before the first SetCharAttr, so that the paragraph has its attributes ready
  // when words are written one character at a time.
  void SetAll(TParagraph* par, uint32_t word) {
    par->NeedAttr();
    for (int32_t i = 0; i < par->CharCount; ++i) par->SetCharAttr(i, word);
  }
  // Takes any non-empty list despite its name: the range runs from the start of the first
  // paragraph to the end of the last. The cursor goes to the start, and the selection interface is
  // told to read afresh.
  void SelectAll3(const std::vector<TParagraph*>& pars) {
    Select(pars.front(), 0, pars.back(), pars.back()->CharCount);
    cursor->active_paragraph = pars.front();
    cursor->active_posinpar = 0;
    cursor->SelectedTextAttr()->SetNeedReadCA();
  }
  TZqSelectedTextAttrInterface* sel() { return cursor->SelectedTextAttr(); }
};

TEST_F(CursorAttributes, CommonAttributesOfAMixedSelection) {
  std::vector<TParagraph*> pars = Pars({u"abc", u"def"});
  // Both paragraphs agree on the style and differ in size, 1000 against 1400 hundredths of a
  // point. The style is therefore common to the selection, and GetFontSize reports false.
  SetAll(pars[0],
         Attr({{ZqAT_CharStyleON, 1}, {ZqAT_CharStyleMask, 1}, {ZqAT_CharFontSize, 1000}}));
  SetAll(pars[1],
         Attr({{ZqAT_CharStyleON, 1}, {ZqAT_CharStyleMask, 1}, {ZqAT_CharFontSize, 1400}}));
  doc.ANSITextAttr()->WriteValue(ZqAT_CharColor, 5);
  SelectAll3(pars);

  uint16_t styles = 0;
  EXPECT_TRUE(sel()->GetStyles(styles));
  EXPECT_EQ(styles, 1);
  float size = 0;
  EXPECT_FALSE(sel()->GetFontSize(size));
  int32_t color = 0;
  EXPECT_TRUE(sel()->GetColorNr(color));  // from the plain-text attributes
  EXPECT_EQ(color, 5);
  EXPECT_EQ(cursor->CurrAttribute(), sel());

  // With this option the plain-text attributes no longer fill in what the characters leave open,
  // so the colour becomes unknown. The reread in between is needed because the earlier answer was
  // already formed.
  engine.optionsEx.Include(zqDontInitSelTextAttrWithDefaultFont);
  sel()->SetNeedReadCA();
  EXPECT_FALSE(sel()->GetColorNr(color));

  // CurrAttribute follows the selection: without one it switches from the selection interface to
  // the writing-mode one.
  cursor->HideSelection();
  EXPECT_EQ(cursor->CurrAttribute(), cursor->WritingTextAttr());
  EXPECT_FALSE(sel()->ReadCharAttr(true));  // nothing selected
}

TEST_F(CursorAttributes, TabStopsCommonAndDifferent) {
  std::vector<TParagraph*> pars = Pars({u"one", u"two", u"three"});
  // The paragraph's TabstopAdd takes the fill before the final number, while the interface's
  // version used below takes them the other way round.
  pars[0]->TabstopAdd(1000, tkLeft, tkNoFill, 0);
  pars[0]->TabstopAdd(2000, tkLeft, tkNoFill, 0);
  pars[1]->TabstopAdd(1000, tkLeft, tkNoFill, 0);
  pars[2]->TabstopAdd(1000, tkLeft, tkNoFill, 0);
  pars[2]->TabstopAdd(3000, tkLeft, tkNoFill, 0);
  SelectAll3(pars);
  // Gathers positions through either getter. The getters hand their results back through
  // references, so the forwarding lambdas must take auto& for the values to arrive here.
  auto positions = [](int32_t count, auto get) {
    std::vector<int32_t> list;
    for (int32_t i = 0; i < count; ++i) {
      int32_t value = 0;
      int32_t color = 0;
      TTabFill fill;
      TTabKind kind;
      get(i, value, color, fill, kind);
      list.push_back(value);
    }
    return list;
  };
  // Only 1000 stands in all three paragraphs. 2000 is missing from the second and third, and 3000
  // from the first and second, so both count as different.
  EXPECT_EQ(positions(sel()->TabstopCount(), [&](auto&... a) { sel()->TabstopGet(a...); }),
            (std::vector<int32_t>{1000}));
  EXPECT_EQ(positions(sel()->TabstopDiffCount(), [&](auto&... a) { sel()->TabstopDiffGet(a...); }),
            (std::vector<int32_t>{2000, 3000}));

  // Adding a stop goes to every selected paragraph.
  EXPECT_TRUE(sel()->TabstopAdd(4000, tkRight, 0, tkNoFill));
  for (TParagraph* p : pars) EXPECT_GE(p->TabstopFind(4000), 0);
}

TEST_F(CursorAttributes, ToggleUnderlineCleansUpModeAndColour) {
  std::vector<TParagraph*> pars = Pars({u"abc", u"de"});
  const int32_t u = ZqStyleElementBit(afsUnderline);
  // Both paragraphs are underlined, one with a mode and the other with a colour, so the first
  // toggle finds the style on everywhere and switches it off.
  SetAll(pars[0], Attr({{ZqAT_CharStyleON, u}, {ZqAT_CharStyleMask, u}, {ZqAT_UnderlineMode, 2}}));
  SetAll(pars[1], Attr({{ZqAT_CharStyleON, u}, {ZqAT_CharStyleMask, u}, {ZqAT_UnderlineColor, 3}}));
  SelectAll3(pars);
  sel()->ToggleCharstyle(u);
  for (TParagraph* p : pars) {
    for (int32_t i = 0; i < p->CharCount; ++i) {
      const TZqCharAttr ca = Record(p->GetCharAttr(i));
      EXPECT_EQ(ca.Value(ZqAT_CharStyleON) & u, 0);
      // The mask bit stays while the ON bit goes: the underline is stated as off, which differs
      // from not being stated at all.
      EXPECT_NE(ca.Value(ZqAT_CharStyleMask) & u, 0);  // defined off
      EXPECT_FALSE(ca.Has(ZqAT_UnderlineMode));
      EXPECT_FALSE(ca.Has(ZqAT_UnderlineColor));
    }
  }
  // Now that the style is off throughout, the same call switches it on again.
  sel()->ToggleCharstyle(u);
  EXPECT_NE(Record(pars[1]->GetCharAttr(0)).Value(ZqAT_CharStyleON) & u, 0);
}

TEST_F(CursorAttributes, QueuedChangesAndTheirUndoLevel) {
  std::vector<TParagraph*> pars = Pars({u"abc", u"def", u"ghi"});
  SetAll(pars[1], Attr({{ZqAT_CharFontSize, 1000}}));
  // Recording starts only after the text and its sizes are set up. Those steps are then not
  // undoable, which the check for an empty undo list further down relies on.
  engine.options.Include(zqActivateUndo);
  body->SetActivateUNDO(true);
  SelectAll3(pars);

  sel()->BeginUpdate();
  sel()->IncludeStyle(afsBold);
  sel()->ASet(ZqAT_IndentLeft, 200);
  // Only the indent is counted in the queue; the bold change is held apart until EndUpdate.
  EXPECT_EQ(sel()->StyleChangeCount(), 1);  // the style bits wait for the end
  EXPECT_TRUE(sel()->EndUpdate());
  EXPECT_EQ(sel()->StyleChangeCount(), 0);
  for (TParagraph* p : pars) {
    EXPECT_EQ(Record(p->GetCharAttr(1)).Value(ZqAT_CharStyleON), 1);
    EXPECT_EQ(p->AGetDef(ZqAT_IndentLeft, 0), 200);
  }
  doc.Undo();  // one step for the batch
  // Walks the body's own list and not the earlier pointers, so the check covers the paragraphs the
  // document holds after the undo.
  for (TParagraph* p = body->_FFirstPar(); p != nullptr; p = p->Next()) {
    EXPECT_FALSE(Record(p->GetCharAttr(1)).Has(ZqAT_CharStyleON));
    EXPECT_EQ(p->AGetDef(ZqAT_IndentLeft, 0), 0);
  }
  EXPECT_FALSE(doc.CanUndo());

  // Apply keeps the queue: a second Apply repeats it; Clear empties it.
  pars = {body->_FFirstPar(), body->_FFirstPar()->NextPar(),
          body->_FFirstPar()->NextPar()->NextPar()};
  SelectAll3(pars);
  sel()->BeginUpdate();
  // Size 1000 in the second paragraph becomes 1100 with the first Apply and 1200 with the second,
  // as the increment remains queued.
  sel()->AInc(ZqAT_CharFontSize, 100, 0);
  sel()->Apply();
  EXPECT_EQ(sel()->StyleChangeCount(), 1);
  sel()->Apply();
  EXPECT_EQ(Record(pars[1]->GetCharAttr(0)).Value(ZqAT_CharFontSize), 1200);
  // Clear comes before EndUpdate, so the batch closes with an empty queue.
  sel()->Clear();
  sel()->EndUpdate();
  EXPECT_EQ(sel()->StyleChangeCount(), 0);
  // The last argument must not be negative: 0 is accepted above, -1 raises the error.
  EXPECT_THROW(sel()->AInc(ZqAT_CharFontSize, 1, -1), ERangeError);
}

TEST_F(CursorAttributes, TheCharacterAtTheCursor) {
  std::vector<TParagraph*> pars = Pars({u"abc", u""});
  TZqCursorCharAttrInterface* cur = cursor->CurrentCharAttr();
  cursor->active_paragraph = pars[0];
  cursor->active_posinpar = 3;  // behind the text
  int32_t value = 0;
  // Position 3 in a text of three characters has no character, so reading fails and writing
  // changes nothing, not even the last character. A batch there ends with false.
  EXPECT_FALSE(cur->ReadValue(ZqAT_CharFontSize, value));
  cur->WriteValue(ZqAT_CharFontSize, 1200);
  EXPECT_EQ(pars[0]->GetCharAttr(2), 0u);
  cur->BeginUpdate();
  cur->WriteValue(ZqAT_CharFontSize, 1200);
  EXPECT_FALSE(cur->EndUpdate());

  // Outside a batch every change goes to its own character.
  cursor->active_posinpar = 0;
  // The two styles go to characters 0 and 2. Character 2 ends with the value 2 and not 3, so
  // nothing of the first change is carried along when the cursor moves.
  cur->SetCharStyles(1, 1);
  cursor->active_posinpar = 2;
  cur->SetCharStyles(2, 2);
  EXPECT_EQ(Record(pars[0]->GetCharAttr(0)).Value(ZqAT_CharStyleON), 1);
  EXPECT_FALSE(Record(pars[0]->GetCharAttr(1)).Has(ZqAT_CharStyleON));
  EXPECT_EQ(Record(pars[0]->GetCharAttr(2)).Value(ZqAT_CharStyleON), 2);
  EXPECT_TRUE(cur->ReadValue(ZqAT_CharStyleON, value));
  EXPECT_EQ(value, 2);

  // In an empty paragraph a batch ends in the empty-paragraph entry.
  cursor->active_paragraph = pars[1];
  cursor->active_posinpar = 0;
  // There is no character to write to, so size and style are merged into one record that the
  // paragraph keeps as its LoadedCharAttr.
  cur->BeginUpdate();
  cur->WriteValue(ZqAT_CharFontSize, 1600);
  cur->SetCharStyles(4, 4);
  EXPECT_TRUE(cur->EndUpdate());
  const TZqCharAttr loaded = Record(pars[1]->LoadedCharAttr());
  EXPECT_EQ(loaded.Value(ZqAT_CharFontSize), 1600);
  EXPECT_EQ(loaded.Value(ZqAT_CharStyleON), 4);

  // Paragraph values go to the paragraph (the cell with FModifyCellsOnly).
  cursor->active_paragraph = pars[0];
  cur->ASet(ZqAT_IndentLeft, 360);
  EXPECT_EQ(pars[0]->AGetDef(ZqAT_IndentLeft, 0), 360);
  EXPECT_TRUE(cur->AGet(ZqAT_IndentLeft, value));
  // A paragraph value set through the cursor also flags the paragraph with paprMustInit.
  EXPECT_TRUE(pars[0]->prop.Contains(paprMustInit));
  cur->TabstopAdd(720, tkLeft, 0, tkNoFill);
  EXPECT_EQ(cur->TabstopCount(), 1);
}

TEST_F(CursorAttributes, WritingModeClearsParagraphAndDefaults) {
  std::vector<TParagraph*> pars = Pars({u"abc"});
  pars[0]->ASet(ZqAT_IndentLeft, 100);
  doc.DefaultAttr()->WriteValue(ZqAT_CharFontSize, 1300);
  cursor->active_paragraph = pars[0];
  TZqCurrentWritingmodeAttrInterface* writing = cursor->WritingTextAttr();
  int32_t value = 0;
  // In writing mode paragraph values come from the paragraph at the cursor, while character values
  // come from the document's DefaultAttr.
  EXPECT_TRUE(writing->AGet(ZqAT_IndentLeft, value));
  EXPECT_TRUE(writing->ReadValue(ZqAT_CharFontSize, value));
  EXPECT_EQ(value, 1300);
  writing->AInc(ZqAT_CharFontSize, 200, 0);
  EXPECT_TRUE(doc.DefaultAttr()->ReadValue(ZqAT_CharFontSize, value));
  EXPECT_EQ(value, 1500);
  writing->AInc(ZqAT_CharFontSize, 70000, 0);  // capped where the defaults end
  EXPECT_TRUE(doc.DefaultAttr()->ReadValue(ZqAT_CharFontSize, value));
  EXPECT_EQ(value, 1500);  // an increment beyond 16 bits is skipped
  // This increment fits 16 bits but the sum, 1500 + 65000 = 66500, does not, so the result stops
  // at 65534.
  writing->AInc(ZqAT_CharFontSize, 65000, 0);
  EXPECT_TRUE(doc.DefaultAttr()->ReadValue(ZqAT_CharFontSize, value));
  EXPECT_EQ(value, 65534);
  // Clears both places at once: the indent of the paragraph and the size in the defaults.
  writing->ClearAttr(true, true);
  EXPECT_FALSE(pars[0]->AHasAttrib(ZqAT_IndentLeft));
  EXPECT_FALSE(doc.DefaultAttr()->ReadValue(ZqAT_CharFontSize, value));
}

TEST_F(CursorAttributes, LockedBordersContinueIntoANewParagraph) {
  std::vector<TParagraph*> pars = Pars({u"abc"});
  TZqCurrentWritingmodeAttrInterface* writing = cursor->WritingTextAttr();
  pars[0]->ASet(ZqAT_BorderFlags, 0x0F);
  // Splitting at 3, the end of the text, returns the paragraph created behind it. Without the lock
  // it gets no border flags, although the first paragraph has them.
  EXPECT_FALSE(pars[0]->SplitAt(3, false)->AHasAttrib(ZqAT_BorderFlags));
  writing->LockBorder();
  EXPECT_TRUE(pars[0]->SplitAt(3, false)->AHasAttrib(ZqAT_BorderFlags));
  // One unlock matches the one lock and brings the count back to 0.
  writing->UnlockBorder();
  EXPECT_EQ(writing->BorderLocked(), 0);
}

TEST_F(CursorAttributes, EmulatorOffersTheRecordForm) {
  std::vector<TParagraph*> pars = Pars({u"abcd"});
  cursor->active_paragraph = pars[0];
  cursor->active_posinpar = 1;
  TZqTAttrEmulator* emu = cursor->CPAttr();
  // The record is packed: its fields are copied before they are compared.
  const TAttr none = emu->Attr();
  EXPECT_EQ(none.Font + none.CharSet + none.Color + none.BGColor + none.Style, 0);
  // The unary plus makes a temporary from the packed field, since the comparison macro takes
  // references and those cannot bind to a packed member.
  EXPECT_EQ(+none.Size, 0.0f);
  EXPECT_EQ(emu->FontName(), u"");
  EXPECT_FALSE(emu->HasStyle(afsBold));
  EXPECT_EQ(emu->UnderlineMode(), 0);

  struct SizeCase {
    int32_t stored;
    int32_t points;
  };
  // Sizes are read as whole points and halves go to the even neighbour: 10.5 gives 10, while 11.5
  // and 12.5 both give 12.
  for (const SizeCase& c : {SizeCase{1050, 10}, SizeCase{1150, 12}, SizeCase{1250, 12}}) {
    emu->Ex()->WriteValue(ZqAT_CharFontSize, c.stored);
    EXPECT_EQ(emu->Size(), c.points) << c.stored;
  }

  emu->SetUnderlineMode(2);
  int32_t value = 0;
  EXPECT_TRUE(emu->Ex()->ReadValue(ZqAT_UnderlineMode, value));
  EXPECT_EQ(value, 2);
  EXPECT_EQ(emu->UnderlineMode(), 2);
  // Mode 0 removes the stored mode and leaves the underline defined as off, so its mask bit is
  // still set.
  emu->SetUnderlineMode(0);
  EXPECT_FALSE(emu->Ex()->ReadValue(ZqAT_UnderlineMode, value));
  EXPECT_TRUE(emu->Ex()->ReadValue(ZqAT_CharStyleMask, value));
  EXPECT_NE(value & ZqStyleElementBit(afsUnderline), 0);
  EXPECT_EQ(emu->UnderlineMode(), 0);
  emu->SetUnderlineMode(1);
  EXPECT_EQ(emu->UnderlineMode(), 1);

  TAttr attr;
  attr.Font = 0;
  attr.CharSet = 77;
  attr.Size = 10.5f;
  attr.Style = 1;
  attr.Color = 3;
  attr.BGColor = 4;
  emu->SetAttr(attr);
  EXPECT_TRUE(emu->Ex()->ReadValue(ZqAT_CharFontSize, value));
  EXPECT_EQ(value, 1050);  // fractions are written
  // The second write keeps every other field, so only the zero character set is new, and the 77
  // must survive it.
  attr.CharSet = 0;
  emu->SetAttr(attr);
  const TAttr back = emu->Attr();
  EXPECT_EQ(+back.CharSet, 77);  // 0 leaves it alone
  EXPECT_EQ(+back.Style, 1);
  EXPECT_EQ(+back.Color, 3);
  EXPECT_EQ(+back.BGColor, 4);
  // The stored value is 1050, but the record form reads whole points and so returns 10.
  EXPECT_EQ(+back.Size, 10.0f);
  EXPECT_EQ(pars[0]->GetCharAttr(0), 0u);  // only the character at the cursor

  cursor->active_posinpar = 4;
  EXPECT_EQ(emu->Tag(), 0);
  // The cursor is behind the last character, so the tag has nowhere to go and still reads 0.
  emu->SetTag(3);
  EXPECT_EQ(emu->Tag(), 0);
  EXPECT_FALSE(emu->IsObject());
}

TEST_F(CursorAttributes, FoundTextIsReadAndChangedAsSearched) {
  std::vector<TParagraph*> pars = Pars({u"find me here"});
  SetAll(pars[0], Attr({{ZqAT_CharFontSize, 1000}}));
  pars[0]->SetCharAttr(5, Attr({{ZqAT_CharFontSize, 1200}}));
  TZqFoundRange match;
  bool found = false;
  // The lambda captures match and found by reference, so the test can move the match between
  // questions without building a new interface.
  TZqFoundTextAttrInterface foundText(cursor, [&](TZqFoundRange& range) {
    range = match;
    return found;
  });
  float size = 0;
  EXPECT_FALSE(foundText.GetFontSize(size));  // no match yet
  found = true;
  // A backward match starts at 7 and ends at 5, covering characters 5 and 6. Only character 5 was
  // set to 1200, so there is no common size.
  match = {pars[0], 7, pars[0], 5, true};  // searched backwards: "me"
  foundText.SetNeedReadCA();
  EXPECT_FALSE(foundText.GetFontSize(size));  // 12 and 10 points
  match = {pars[0], 0, pars[0], 4, false};
  foundText.SetNeedReadCA();
  EXPECT_TRUE(foundText.GetFontSize(size));
  EXPECT_FLOAT_EQ(size, 10);
  // The range 0 to 4 excludes its end: characters up to 3 become 1400 and the space at 4 keeps
  // 1000.
  foundText.SetFontSize(14);
  EXPECT_EQ(Record(pars[0]->GetCharAttr(3)).Value(ZqAT_CharFontSize), 1400);
  EXPECT_EQ(Record(pars[0]->GetCharAttr(4)).Value(ZqAT_CharFontSize), 1000);
  // The change goes straight to the match and leaves no selection behind.
  EXPECT_FALSE(cursor->IsSelected());
}

}  // namespace
