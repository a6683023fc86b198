/*
 * Checks which edits the engine refuses at a given place in the text. IsProtected answers with a
 * set of forbidden actions, worked out from the rule set given to SetProtectedProp, the attributes
 * of characters and paragraphs, the objects around the position and, if assigned, an event
 * handler. An empty set means that everything is allowed. One fixture builds a document with a
 * paragraph for each situation, so a single table of cases can cover the rules; later tests look
 * at nested switching, rows, long runs of protected paragraphs and the cursor's moves between edit
 * fields.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "tests/engine/engine_typing_support.h"

namespace {

using typing_test::EditFixture;

const TZqProtectedMode kProtAll{zqNoOverwrite, zqNoInsertPar, zqNoInsertChar, zqNoDeletePar,
                                zqNoDeleteChar};
// Existing characters are locked, but typing and splitting are still possible, as at the front
// edge of a protected run.
const TZqProtectedMode kProtOverDel{zqNoOverwrite, zqNoDeleteChar};
// The plus forms the union of both sets. Compared with kProtAll only zqNoDeletePar is absent.
const TZqProtectedMode kProtInside = kProtOverDel + TZqProtectedMode{zqNoInsertPar, zqNoInsertChar};

// One document holding every case: a paragraph with a protected run, a
// protected table, a protected paragraph around a text box, a paragraph
// that starts and ends protected, an edit field, two fields and a last
// paragraph.
class ProtectionFixture : public EditFixture {
protected:
  ProtectionFixture() {
    run = Fill({u"abc"})[0];
    // The protected characters take positions 3 to 5, with free text on both sides.
    run->Insert(3, u"DEF", Protected());
    run->Insert(6, u" ghi", 0);  // "abcDEF ghi"

    TParagraph* table = paragraph_table(run);
    cell = table->RowFirst()->ChildPar();

    boxed = body->AppendNewPar(true);
    boxed->Insert(0, u"outer", 0);
    // The attribute sits on the outer paragraph only. The text box and the paragraph inside it
    // carry none, which lets the cases show that it is not passed down into the box.
    boxed->ASet(ZqAT_ParProtected, 1);
    TParagraph* box = boxed->AppendChild(nullptr);
    box->SetParagraphType(zqIsTextBoxPar);
    inBox = box->AppendChild(nullptr);
    inBox->Insert(0, u"in box", 0);

    whole = body->AppendNewPar(true);
    whole->Insert(0, u"XYZ", Protected());

    fields = body->AppendNewPar(true);
    fields->Insert(0, u"a in b", 0);
    // "a" [open] " in " [close] "b": the field holds " in ".
    auto pair = AddPair(fields, 1, 5, zqobjMergeField, 7, {zqobjWithinEditable});
    // The position is looked up because inserting the objects shifts the text: 'a' is at 0, the
    // opening object at 1, " in " at 2 to 5, and the closing object at 6.
    fieldClose = fields->PositionOfObject(pair.second);

    named = body->AppendNewPar(true);
    named->Insert(0, u"..", 0);
    AddObject(named, 1, zqobjTextObject, {})->SetName(u"page");
    // Inserted at 0 after the other object, it pushes that one from position 1 to 2; the cases use
    // 0 for SYMBOL and 2 for page.
    AddObject(named, 0, zqobjTextObject, {})->SetName(u"SYMBOL");  // "[S].[p]."

    last = body->AppendNewPar(true);
    last->Insert(0, u"end", 0);
  }

  // Builds a table of one row and one cell. The row's style object has to be handed back through
  // EndRow, which takes over its ownership, and the protection is set on the table and not on the
  // cell.
  TParagraph* paragraph_table(TParagraph* after) {
    TParagraph* table = TParagraph::CreateTable(after);
    std::unique_ptr<TZqTableRowStyle> style = table->CreateRow(nullptr, true);
    style->InputCell()->Insert(0, u"cell", 0);
    table->EndRow(std::move(style));
    table->ASet(ZqAT_ParProtected, 1);
    return table;
  }

public:
  TParagraph* run = nullptr;
  TParagraph* cell = nullptr;
  TParagraph* boxed = nullptr;
  TParagraph* inBox = nullptr;
  TParagraph* whole = nullptr;
  TParagraph* fields = nullptr;
  int32_t fieldClose = 0;
  TParagraph* named = nullptr;
  TParagraph* last = nullptr;
};

TEST_F(ProtectionFixture, RulesAsATable) {
  struct Case {
    const char* what;
    TZqProtectedProp props;
    // A pointer to a member, so each case names its paragraph and the loop fetches it from the
    // fixture.
    TParagraph* ProtectionFixture::*par;
    // Likewise -3 stands for the closing object of the edit field. Negative values serve as marks
    // because no real position is below 0.
    int32_t pos;  // -2: the paragraph's end
    TZqProtectedMode expected;
  };
  const TZqProtectedProp prot{ppProtected};
  // A position means the place before that character. In "abcDEF ghi" position 3 lies between the
  // free 'c' and the protected 'D', so text may still be inserted; at 4 both neighbours are
  // protected and insertion is refused too; at 6 the next character is a free blank and nothing is
  // refused. The edit-before and edit-after rules tighten these edges.
  const std::vector<Case> cases = {
      {"no rules", {}, &ProtectionFixture::run, 4, {}},
      {"start of a protected run", prot, &ProtectionFixture::run, 3, kProtOverDel},
      {"inside a protected run", prot, &ProtectionFixture::run, 4, kProtInside},
      {"right after the run, before a blank", prot, &ProtectionFixture::run, 6, {}},
      {"after the run before a blank, edit-after on",
       {ppProtected, ppNoEditAfterProtection},
       &ProtectionFixture::run,
       6,
       kProtInside},
      {"run ending the paragraph, at its end", prot, &ProtectionFixture::whole, -2, {}},
      {"run ending the paragraph, edit-after on",
       {ppProtected, ppNoEditAfterProtection},
       &ProtectionFixture::whole,
       -2,
       kProtOverDel},
      {"first position of a protected start", prot, &ProtectionFixture::whole, 0, kProtOverDel},
      {"first position, edit-before on",
       {ppProtected, ppNoEditBeforeProtection},
       &ProtectionFixture::whole,
       0,
       kProtOverDel + TZqProtectedMode{zqNoInsertChar}},
      {"cell of a protected table", {ppParProtected}, &ProtectionFixture::cell, 1, kProtAll},
      {"protected paragraph", {ppParProtected}, &ProtectionFixture::boxed, 0, kProtAll},
      {"text box inside it", {ppParProtected}, &ProtectionFixture::inBox, 0, {}},
      {"outside edit fields", {ppAllExceptForEditFields}, &ProtectionFixture::fields, 0, kProtAll},
      {"inside an edit field", {ppAllExceptForEditFields}, &ProtectionFixture::fields, 3, {}},
      {"closing object of an edit field",
       {ppAllExceptForEditFields},
       &ProtectionFixture::fields,
       -3,
       TZqProtectedMode{zqNoOverwrite, zqNoDeletePar, zqNoDeleteChar}},
      {"no new paragraphs in fields",
       {ppAllExceptForEditFields, ppNoNewParagraphsInEditFields},
       &ProtectionFixture::fields,
       3,
       TZqProtectedMode{zqNoInsertPar, zqNoDeletePar}},
      {"merged text", {ppIsMergedText}, &ProtectionFixture::fields, 3, kProtAll},
      {"field named page stays editable", {ppIsTextObjectCustom}, &ProtectionFixture::named, 2, {}},
      {"text object SYMBOL is protected",
       {ppIsTextObjectCustom},
       &ProtectionFixture::named,
       0,
       kProtOverDel},
      {"text objects without the custom rule",
       {ppIsTextObject},
       &ProtectionFixture::named,
       2,
       kProtOverDel},
      {"end of an inner paragraph outside fields",
       {ppAllExceptForEditFields, ppAllowEditAtTextEnd},
       &ProtectionFixture::run,
       -2,
       kProtAll},
      {"end of the text with edit-at-end",
       {ppAllExceptForEditFields, ppAllowEditAtTextEnd},
       &ProtectionFixture::last,
       -2,
       TZqProtectedMode{zqNoOverwrite, zqNoDeletePar, zqNoDeleteChar}},
  };
  for (const Case& c : cases) {
    // Replaces the whole rule set, so no case inherits rules from the one before.
    engine.SetProtectedProp(c.props);
    TParagraph* par = this->*c.par;
    const int32_t pos = c.pos == -2 ? par->CharCount : c.pos == -3 ? fieldClose : c.pos;
    EXPECT_EQ(engine.IsProtected(par, pos, false), c.expected) << c.what;
  }
}

TEST_F(ProtectionFixture, SwitchingOffAndTheEvent) {
  // With ppCheckAllText the handler is also asked about text that no rule protects; this is what
  // lets it lock position 1 below.
  engine.SetProtectedProp({ppProtected, ppCheckAllText});
  std::vector<int32_t> asked;
  engine.FOnCheckProtection = [&](TObject* Sender, TParagraph* Par, int32_t pos,
                                  TZqProtectedMode& mode, bool) {
    EXPECT_EQ(Sender, &engine);
    EXPECT_EQ(Par, run);
    asked.push_back(pos);
    // The mode arrives with the engine's own answer and may be changed in place. At position 4 it
    // is left alone, so the result of the rules stands.
    if (pos == 1) mode = kProtAll;
  };
  EXPECT_EQ(engine.IsProtected(run, 1, false), kProtAll);  // asked although unprotected
  EXPECT_EQ(engine.IsProtected(run, 4, false), kProtInside);
  EXPECT_EQ(asked, (std::vector<int32_t>{1, 4}));

  // Calls to switch protection off are counted: after two of them the first enable changes nothing
  // and the second brings protection back.
  engine.DisableProtection();
  engine.DisableProtection();
  EXPECT_TRUE(engine.IsProtected(run, 4, false).Empty());
  engine.EnableProtection();
  EXPECT_TRUE(engine.IsProtected(run, 4, false).Empty());
  engine.EnableProtection();
  EXPECT_EQ(engine.IsProtected(run, 4, false), kProtInside);
  try {
    engine.EnableProtection();
    FAIL() << "one enable too many must raise";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "too many EnableProtection()!");
  }
  // The surplus call raises without upsetting the count, so protection still works afterwards.
  EXPECT_EQ(engine.IsProtected(run, 4, false), kProtInside);  // still on
}

TEST_F(ProtectionFixture, RowsHoldProtectionOfTheirCells) {
  engine.SetProtectedProp({ppProtected});
  TParagraph* table = cell->ParentTable();
  // Without the table's own attribute, only the characters inside the cell can make the row count
  // as protected.
  table->ADel(ZqAT_ParProtected);
  TParagraph* row = cell->ParentRow();
  EXPECT_FALSE(engine.IsProtectedRow(row, false));
  cell->Insert(cell->CharCount, u"!", Protected());
  EXPECT_TRUE(engine.IsProtectedRow(row, false));
  // The second argument limits the check to selected cells, so the protected "!" does not count
  // until the cell is marked as selected.
  EXPECT_FALSE(engine.IsProtectedRow(row, true));  // the cell is not selected
  cell->prop.Include(paprCellIsSelected);
  EXPECT_TRUE(engine.IsProtectedRow(row, true));
  // A null row is accepted and reported as unprotected.
  EXPECT_FALSE(engine.IsProtectedRow(nullptr, false));
}

// Insertion at the start of a paragraph is refused when the paragraph
// before ends protected; a long run of one-character protected paragraphs
// is answered without deep recursion.
TEST_F(EditFixture, StartAfterAProtectedParagraphEndRefusesInsertion) {
  engine.SetProtectedProp({ppProtected});
  TParagraph* first = Fill({u"open"})[0];
  first->Insert(4, u"P", Protected());
  TParagraph* par = first;
  // At position 0 the answer depends on how the paragraph before ends, and here each of those is
  // itself a single protected character. Going back one call per paragraph would nest 20000 deep.
  for (int i = 0; i < 20000; ++i) {
    par = par->AppendNewPar(true);
    par->Insert(0, u"x", Protected());
  }
  const TZqProtectedMode mode = engine.IsProtected(par, 0, false);
  // The protected 'x' at position 0 accounts for kProtOverDel, and the protected end of the
  // paragraph before adds the ban on inserting characters.
  EXPECT_EQ(mode, kProtOverDel + TZqProtectedMode{zqNoInsertChar});
  // Before an unprotected paragraph end, only the run itself counts.
  first->DeleteChar(4);
  TParagraph* second = first->Next();
  EXPECT_EQ(engine.IsProtected(second, 0, false), kProtOverDel);
}

}  // namespace

// The cursor's moves between edit fields reach the engine's event with the
// field's name, the direction and the opening object; Abort keeps the
// cursor where it was.
TEST_F(EditFixture, EditFieldMovesReachTheEngineEvent) {
  TParagraph* par = Fill({u"axbyc"})[0];
  // a [ x ] b [ y ] c: two edit fields.
  TZqTextObj* first = AddPair(par, 1, 2, zqobjMergeField, 71, {zqobjWithinEditable}).first;
  // The first pair has already shifted the text by two, so 'y' is now at 5. In the finished
  // paragraph 'x' is at 2 and 'y' at 6, the two positions used for the moves below.
  TZqTextObj* second = AddPair(par, 5, 6, zqobjMergeField, 72, {zqobjWithinEditable}).first;
  first->SetName(u"first");
  second->SetName(u"second");
  engine.SetProtectedProp({ppAllExceptForEditFields});
  cursor->SetRTFEngine(&engine);  // the engine holds the cursor

  struct Call {
    UnicodeString name;
    bool enter;
    TZqTextObj* object;
  };
  std::vector<Call> calls;
  bool refuse = false;
  EXPECT_FALSE(engine.EditFieldFocusAssigned());
  engine.FOnEditFieldFocus = [&](TObject* Sender, const UnicodeString& name, bool enter,
                                 TZqTextObj* object, bool& abort) {
    EXPECT_EQ(Sender, &engine);
    calls.push_back({name, enter, object});
    // Only entering is refused; the event for leaving the first field passes in both rounds.
    if (enter && refuse) abort = true;
  };
  EXPECT_TRUE(engine.EditFieldFocusAssigned());

  Place(par, 2);
  EXPECT_TRUE(cursor->MoveTo(par, 6));
  // One move raises two events in a fixed order, leaving the old field and then entering the new
  // one. Place itself raises none, or the count would be higher.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, u"first");
  EXPECT_FALSE(calls[0].enter);
  EXPECT_EQ(calls[0].object, first);
  EXPECT_EQ(calls[1].name, u"second");
  EXPECT_TRUE(calls[1].enter);
  EXPECT_EQ(calls[1].object, second);

  calls.clear();
  refuse = true;
  Place(par, 2);
  EXPECT_FALSE(cursor->MoveTo(par, 6));
  EXPECT_EQ(cursor->active_posinpar, 2);
  // The leave event has already been sent when entering is refused, so a handler can see a field
  // being left although the cursor stays in it.
  EXPECT_EQ(calls.size(), 2u);
}
