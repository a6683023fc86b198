// Paired text objects: the pairs around a position, lists by type and
// name, renaming, the text between a pair, and new pairs and single
// objects put in by the program.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/rtl/streams.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextObjList.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace editor_codes {

// The test editor adds loading with a fresh history, placing the caret, selecting by paragraph and
// position, and a short picture of a paragraph in which the text objects can be seen.
class TCodesEditor : public TLoggedEditor {
public:
  // The window is shown at once because asking for screen positions needs a text that has been
  // laid out.
  TCodesEditor() { ShowAndSettle(600, 400); }
  void Load(const std::vector<std::string>& texts) {
    // The qualified name reaches the editor's own Clear(), which empties the text; the logged
    // editor has a Clear() of its own that leaves the text alone.
    TZqCustomRtfEdit::Clear();
    ASSERT_TRUE(LoadRTF(*this, Paragraphs(texts)));
    ASSERT_TRUE(CheckHasBody());
    ReformatAll(false, false);
    Pump();
    // History and mark are reset last, after loading and formatting, so that what a test finds in
    // Modified() or CanUndo() comes from its own calls.
    UndoClear();
    SetModified(false);
  }
  TParagraph* Par(int n) {
    TParagraph* par = Memo()->Body()->_FFirstPar();
    // Counting starts at 0, and a number past the last paragraph gives null. Tests that insert
    // paragraphs have to ask again, since the numbers behind the insertion move.
    for (int i = 0; i < n && par != nullptr; ++i) par = par->NextPar();
    return par;
  }
  void At(TParagraph* par, int pos) {
    // A selection left standing would be replaced or wrapped by the next InputCode(), so it is
    // taken off before the caret moves.
    TextCursor()->HideSelection();
    TextCursor()->MoveTo(par, pos, false);
  }
  void Select(TParagraph* par, int from, int to) {
    At(par, from);
    // The start is fixed first and the selection then extended to "to", which is not included
    // itself: 1 to 4 in "abcdef" selects "bcd".
    TextCursor()->SelectFromHere(par, from);
    TextCursor()->SelectToHere(par, to, false, true);
  }
  // Wraps the characters from..to of a paragraph in a pair.
  TZqTextObj* Wrap(TParagraph* par, int from, int to, TZqTextObjType type,
                   const UnicodeString& name) {
    // The result is the opening object, or null if the change was refused. Two characters are
    // added per pair, so positions behind the opening object move by 1 and those behind the
    // closing one by 2; later calls must count them in.
    Select(par, from, to);
    return InputCode(type, name, u"", TZqInputCodeOptions{zqinpWrapSelectedText});
  }
  // The paragraph's text with "[" and "]" for opening and closing objects
  // and "*" for single ones.
  static std::u16string Shape(TParagraph* par) {
    std::u16string out;
    for (int i = 0; i < par->CharCount; ++i) {
      // An object character without a reference takes the same path as plain text and shows its
      // raw character, so it does not pass for a single object.
      TZqTextObj* obj = par->IsCharObject(i) ? par->GetObjectRef(i) : nullptr;
      if (obj == nullptr) {
        out += par->CharItem[static_cast<size_t>(i)];
      } else if (obj->IsStartTag()) {
        out += u'[';
      } else if (obj->IsEndTag()) {
        out += u']';
      } else {
        out += u'*';
      }
    }
    return out;
  }
};

class EditorCodes : public ::testing::Test {
protected:
  TCodesEditor editor;
  TZqRTFDataCursor* Cursor() { return editor.TextCursor(); }
};

// a [ b [ c d ] e ] f: the outer pair "outer" around b..e, the inner
// "inner" around c d. Positions: a0 [1 b2 [3 c4 d5 ]6 e7 ]8 f9.
class EditorNestedCodes : public EditorCodes {
protected:
  void SetUp() override {
    // The second paragraph holds no objects; it serves as a place behind both pairs.
    editor.Load({"abcdef", "next"});
    par = editor.Par(0);
    outer = editor.Wrap(par, 1, 5, zqobjBookmark, u"outer");
    ASSERT_NE(outer, nullptr);
    // The first call has made "a[bcde]f", where c has moved from 2 to 3 and d from 3 to 4; hence 3
    // to 5 wraps just those two.
    inner = editor.Wrap(par, 3, 5, zqobjBookmark, u"inner");
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(TCodesEditor::Shape(par), u"a[b[cd]e]f");
  }
  TParagraph* par = nullptr;
  TZqTextObj* outer = nullptr;
  TZqTextObj* inner = nullptr;
};

TEST_F(EditorNestedCodes, TheInnerPairComesFirstAndBothAreListed) {
  // Position 5 lies between c and d, inside both pairs. The search goes outward from there, so the
  // inner pair is entry 0 and the outer one entry 1.
  editor.At(par, 5);
  TZqTextObjList list;
  EXPECT_EQ(editor.OpenCodesAtCP(&list, zqobjBookmark), inner);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetAItem(0), inner);
  EXPECT_EQ(list.GetAItem(1), outer);
  EXPECT_EQ(editor.OpenCodesAtCPDepth(zqobjBookmark), 2);
  EXPECT_EQ(editor.OpenCodesAtCPDepth(zqobjHyperlink), 0);

  TZqTextObjList one;
  // With a limit of 1 the search ends at the nearest pair, although a second one encloses the
  // position too.
  EXPECT_EQ(editor.OpenCodes(par, 5, &one, TZqTextObjTypes{zqobjBookmark}, 1), inner);
  EXPECT_EQ(one.Count(), 1) << "MaxCount stops the walk";

  // A pair of another type shares the depth only when it is checked.
  EXPECT_EQ(editor.OpenCodeAt(par, 5, TZqTextObjTypes{zqobjHyperlink}), nullptr);
}

TEST_F(EditorNestedCodes, TheObjectAtThePositionIsNotLookedAt) {
  const TZqTextObjTypes bookmarks{zqobjBookmark};
  struct TCase {
    int pos;
    TZqTextObj* expected;
  };
  // A position stands in front of its character, so what counts lies to its left. At 7 the inner
  // closing object at 6 has been passed and the outer pair remains; at 9 the outer one at 8 has
  // been passed as well. Position 10 is the end of the paragraph.
  const std::vector<TCase> cases = {
      {0, nullptr},              // before everything
      {1, nullptr},              // on the outer opening object: it does not enclose
      {2, outer},   {3, outer},  // on the inner opening object
      {4, inner},   {6, inner},  // on the inner closing object
      {7, outer},   {8, outer}, {9, nullptr}, {10, nullptr},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(editor.OpenCodeAt(par, c.pos, bookmarks), c.expected) << "at " << c.pos;
  }
  // The next paragraph lies behind both pairs.
  EXPECT_EQ(editor.OpenCodeAt(editor.Par(1), 2, bookmarks), nullptr);
}

TEST_F(EditorNestedCodes, CodeInsideOfAtAClosingObjectAnswersItsOpeningObject) {
  struct TCase {
    int pos;
    TZqTextObj* expected;
  };
  const std::vector<TCase> cases = {
      {6, inner},  // on the inner closing object
      {8, outer},  // on the outer closing object
      {3, outer},  // on the inner opening object: the outer one encloses
      {5, inner}, {7, outer}, {0, nullptr}, {9, nullptr},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(editor.CodeInsideOf(par, c.pos, zqobjBookmark), c.expected) << "at " << c.pos;
  }
  EXPECT_EQ(editor.CodeInsideOf(par, 5, zqobjHyperlink), nullptr);
  // Without a position the caret's own is used; at 7, on the e, the inner pair is already closed.
  editor.At(par, 7);
  EXPECT_EQ(editor.CodeInsideOf(zqobjBookmark), outer);
}

TEST_F(EditorNestedCodes, WindowPointsFindThePairsUnderThem) {
  int32_t x = 0, y = 0, w = 0, h = 0;
  // The rectangle of character 5 yields a point sure to lie on the text: one pixel in from its
  // left edge and halfway down the line.
  ASSERT_TRUE(editor.GetTextScreenRect(par, 5, x, y, w, h, true));
  const int32_t px = x + 1;
  const int32_t py = y + h / 2;
  TParagraph* hitPar = nullptr;
  int32_t hitPos = -1;
  // This call's paragraph and position are the yardstick for the other overloads below, so no
  // fixed position has to be assumed for the pixel.
  TZqTextObj* byInt = editor.CodeInsideOf(px, py, zqobjBookmark, hitPar, hitPos);
  ASSERT_EQ(hitPar, par);
  TParagraph* fPar = nullptr;
  int32_t fPos = -1;
  // Both fractions lead back to the same pixel. Cutting them off would not: 20 - 0.4 is 19.6,
  // which rounds to 20 but truncates to 19.
  EXPECT_EQ(editor.CodeInsideOf(static_cast<float>(px) + 0.3F, static_cast<float>(py) - 0.4F,
                                zqobjBookmark, fPar, fPos),
            byInt)
      << "fractions round to the nearest pixel";
  EXPECT_EQ(fPar, hitPar);
  EXPECT_EQ(fPos, hitPos);
  EXPECT_EQ(editor.CodeInsideOf(px, py, zqobjBookmark), byInt);
  EXPECT_EQ(editor.OpenCodeAt(px, py, TZqTextObjTypes{zqobjBookmark}),
            editor.OpenCodeAt(par, hitPos, TZqTextObjTypes{zqobjBookmark}));
  // Undefined coordinates find nothing.
  EXPECT_EQ(
      editor.CodeInsideOf(std::numeric_limits<float>::quiet_NaN(), 1.0F, zqobjBookmark, fPar, fPos),
      nullptr);
  // The variable still held the paragraph of the hit before, so null shows that a failed search
  // resets its results.
  EXPECT_EQ(fPar, nullptr);
}

TEST_F(EditorCodes, GetCodeTagsFiltersByNameInAnyCase) {
  editor.Load({"one two three", "four"});
  TParagraph* par = editor.Par(0);
  // Each wrap shifts the next word by two. "two" starts at 4 in the loaded text and at 6 behind
  // the first pair, "three" at 8 and then at 12.
  TZqTextObj* intro = editor.Wrap(par, 0, 3, zqobjBookmark, u"Intro");    // [one]
  TZqTextObj* other = editor.Wrap(par, 6, 9, zqobjBookmark, u"other");    // [two]
  TZqTextObj* link = editor.Wrap(par, 12, 17, zqobjHyperlink, u"intro");  // [three]
  ASSERT_NE(intro, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(link, nullptr);
  editor.At(editor.Par(1), 4);
  // The single object shares type and name with the first pair except for the case of its letters,
  // so the search by name below has to find both.
  TZqTextObj* single = editor.InputSingleCode(zqobjBookmark, u"INTRO", u"cmd");
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(TCodesEditor::Shape(editor.Par(1)), u"four*");

  TZqTextObjList all;
  // "*ALL*" stands for any name, but the type still counts, so the hyperlink is left out. Openings
  // and closings share their index, and a single object has null as its closing.
  EXPECT_TRUE(editor.GetCodeTags(all, zqobjBookmark, u"*ALL*", false));
  ASSERT_EQ(all.Count(), 3);
  EXPECT_EQ(all.GetAItem(0), intro);
  EXPECT_EQ(all.GetAClosing(0), intro->EndTag());
  EXPECT_EQ(all.GetAItem(1), other);
  EXPECT_EQ(all.GetAClosing(1), other->EndTag());
  EXPECT_EQ(all.GetAItem(2), single);
  EXPECT_EQ(all.GetAClosing(2), nullptr);

  TZqTextObjList named;
  // The spelling matches neither stored name exactly, so the two hits prove that case is ignored.
  EXPECT_TRUE(editor.GetCodeTags(named, zqobjBookmark, u"iNtRo", true));
  ASSERT_EQ(named.Count(), 2) << "the pair and the single object, not the link";
  EXPECT_EQ(named.GetAItem(0), intro);
  EXPECT_EQ(named.GetAClosing(0), intro->EndTag());
  EXPECT_EQ(named.GetAItem(1), single);
  // The list is not cleared first.
  EXPECT_TRUE(editor.GetCodeTags(named, zqobjBookmark, u"other", false));
  // The one new entry is added to the two found before; a caller who wants only new results needs
  // an empty list.
  EXPECT_EQ(named.Count(), 3);

  TZqTextObjList none;
  EXPECT_FALSE(editor.GetCodeTags(none, zqobjBookmark, u"missing", false));
  EXPECT_EQ(none.Count(), 0) << "no closing partner without its opening entry";

  auto links = editor.CodeListTags(zqobjHyperlink, u"*ALL*", true);
  ASSERT_EQ(links->Count(), 1);
  EXPECT_EQ(links->GetAItem(0), link);
  EXPECT_EQ(links->GetAClosing(0), link->EndTag());

  EXPECT_TRUE(editor.CodeExistInText(zqobjBookmark, false));
  // With a paragraph given, the pairs in the paragraph before it are not seen: the single bookmark
  // is found there, the hyperlink is not.
  EXPECT_TRUE(editor.CodeExistInText(zqobjBookmark, true, editor.Par(1)));
  EXPECT_FALSE(editor.CodeExistInText(zqobjHyperlink, false, editor.Par(1)));
  EXPECT_FALSE(editor.CodeExistInText(zqobjMergeField, true));
}

TEST_F(EditorCodes, CodeRenameMatchesNamesAsAsked) {
  editor.Load({"one two three"});
  TParagraph* par = editor.Par(0);
  TZqTextObj* intro = editor.Wrap(par, 0, 3, zqobjBookmark, u"Intro");
  ASSERT_NE(intro, nullptr);
  ASSERT_NE(editor.Wrap(par, 6, 9, zqobjHyperlink, u"Intro"), nullptr);
  // Wrapping has marked the text as modified, and that would hide whether the renaming does.
  editor.SetModified(false);

  // The last argument asks for the exact case: with true "INTRO" does not match "Intro" and
  // nothing happens, with false it does. The result counts objects, not pairs, so one renamed pair
  // gives 2.
  EXPECT_EQ(editor.CodeRename(zqobjBookmark, u"INTRO", u"Start", false, true), 0);
  EXPECT_FALSE(editor.Modified()) << "nothing renamed, nothing changed";
  EXPECT_EQ(editor.CodeRename(zqobjBookmark, u"INTRO", u"Start", false, false), 2)
      << "the opening and the closing object";
  EXPECT_EQ(intro->Name(), u"Start");
  EXPECT_EQ(intro->EndTag()->Name(), u"Start");
  EXPECT_TRUE(editor.Modified());
  EXPECT_EQ(editor.CodeListTags(zqobjHyperlink, u"Intro", false)->Count(), 1)
      << "other types keep their names";
  EXPECT_EQ(editor.CodeRename(zqobjBookmark, u"Start", u"Begin", true, true), 2);
  EXPECT_EQ(intro->Name(), u"Begin");
}

TEST_F(EditorCodes, TheTextBetweenAPairIsSavedLoadedAndEmptied) {
  editor.Load({"keep inner tail", "ghi"});
  TParagraph* par = editor.Par(0);
  TZqTextObj* pair = editor.Wrap(par, 5, 10, zqobjCode, u"Part");  // keep [inner] tail
  ASSERT_NE(pair, nullptr);
  ASSERT_EQ(pair->EmbeddedText(), u"inner");
  // The caret is put into the other paragraph on purpose, so that the check after loading can see
  // whether it was brought back.
  editor.At(editor.Par(1), 1);
  const TZqCodeLocateOptions byName{zqCompareName};

  TMemoryStream saved;
  // The third argument chooses the direction: true writes the text between the objects to the
  // stream, false replaces it by what the stream holds.
  EXPECT_TRUE(editor.CodeLoadSaveEmbeddedText(&saved, u"RTF", true, u"Part", zqobjCode, byName));
  // The stream's memory has no closing zero, so the string is built with its size.
  const std::string rtf(reinterpret_cast<const char*>(saved.Memory()),
                        static_cast<size_t>(saved.Size()));
  EXPECT_NE(rtf.find("inner"), std::string::npos);
  EXPECT_EQ(rtf.find("keep"), std::string::npos) << "only the text between the objects";
  EXPECT_EQ(rtf.find("tail"), std::string::npos) << "only the text between the objects";
  // Saving needs a stream and fails without one, whereas loading takes a missing stream as empty
  // content, as shown further down.
  EXPECT_FALSE(editor.CodeLoadSaveEmbeddedText(nullptr, u"RTF", true, u"Part", zqobjCode, byName));

  const std::string xyz = Document("\\pard xyz\n");
  TMemoryStream source;
  source.Write(xyz.data(), static_cast<int64_t>(xyz.size()));
  // The load reads from the current position, which writing has left at the end.
  source.SetPosition(0);
  EXPECT_TRUE(editor.CodeLoadSaveEmbeddedText(&source, u"RTF", false, u"Part", zqobjCode, byName));
  EXPECT_EQ(pair->EmbeddedText(), u"xyz");
  EXPECT_EQ(Cursor()->active_paragraph, editor.Par(1)) << "the cursor returns";
  EXPECT_EQ(Cursor()->active_posinpar, 1);

  editor.SetModified(false);
  EXPECT_TRUE(editor.CodeLoadSaveEmbeddedText(nullptr, u"RTF", false, u"Part", zqobjCode, byName));
  EXPECT_EQ(pair->EmbeddedText(), u"");
  EXPECT_EQ(TCodesEditor::Shape(editor.Par(0)), u"keep [] tail");
  EXPECT_TRUE(editor.Modified());

  // A name that does not occur and a name that occurs with another type both give false.
  EXPECT_FALSE(
      editor.CodeLoadSaveEmbeddedText(nullptr, u"RTF", false, u"Other", zqobjCode, byName));
  EXPECT_FALSE(
      editor.CodeLoadSaveEmbeddedText(nullptr, u"RTF", false, u"Part", zqobjBookmark, byName));
}

TEST_F(EditorCodes, RepeatedLoadsFromTheCursorWalkThroughAllPairs) {
  editor.Load({"ab cd ef"});
  TParagraph* par = editor.Par(0);
  TZqTextObj* first = editor.Wrap(par, 0, 2, zqobjCode, u"F");   // [ab] cd ef
  // The first pair has moved "cd" from 3 to 5.
  TZqTextObj* second = editor.Wrap(par, 5, 7, zqobjCode, u"F");  // [ab] [cd] ef
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(TCodesEditor::Shape(par), u"[ab] [cd] ef");
  editor.At(par, 0);
  // The search begins at the caret instead of the start of the text. As the same call empties
  // first one pair and then the other, each success has to leave the caret where the pair just
  // handled is not found again; the third call finds none and returns false.
  const TZqCodeLocateOptions fromCursor{zqStartAtCursorPosition, zqCompareName};
  EXPECT_TRUE(editor.CodeLoadSaveEmbeddedText(nullptr, u"RTF", false, u"F", zqobjCode, fromCursor));
  EXPECT_TRUE(editor.CodeLoadSaveEmbeddedText(nullptr, u"RTF", false, u"F", zqobjCode, fromCursor));
  EXPECT_FALSE(
      editor.CodeLoadSaveEmbeddedText(nullptr, u"RTF", false, u"F", zqobjCode, fromCursor));
  EXPECT_EQ(TCodesEditor::Shape(par), u"[] [] ef");
}

TEST_F(EditorCodes, WrappingKeepsTheSelectionAndIsOneUndoStep) {
  editor.Load({"abcdef"});
  TParagraph* par = editor.Par(0);
  editor.Select(par, 1, 4);
  TZqTextObj* open =
      editor.InputCode(zqobjBookmark, u"bm", u"cmd", TZqInputCodeOptions{zqinpWrapSelectedText});
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(TCodesEditor::Shape(par), u"a[bcd]ef");
  EXPECT_EQ(open->ObjType(), zqobjBookmark);
  EXPECT_EQ(open->Name(), u"bm");
  EXPECT_EQ(open->Source(), u"cmd");
  TZqTextObj* close = open->EndTag();
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->Name(), u"bm");
  EXPECT_EQ(close->StartTag(), open);
  EXPECT_EQ(open->EmbeddedText(), u"bcd");

  int32_t spos = -1;
  int32_t epos = -1;
  ASSERT_TRUE(Cursor()->IsSelected(true));
  EXPECT_EQ(Cursor()->GetBlockStart(spos), par);
  // The selection still covers "bcd", which the opening object has moved from 1..4 to 2..5; the
  // objects themselves stay outside.
  EXPECT_EQ(spos, 2);
  EXPECT_EQ(Cursor()->GetBlockEnd(epos), par);
  EXPECT_EQ(epos, 5);
  EXPECT_TRUE(editor.Modified());
  EXPECT_TRUE(Cursor()->FInserting);

  ASSERT_TRUE(editor.CanUndo());
  // Two objects went in, but a single Undo() has to remove both, or an opening object could be
  // left without its partner.
  EXPECT_TRUE(editor.Undo());
  EXPECT_EQ(TCodesEditor::Shape(editor.Par(0)), u"abcdef") << "both objects in one step";
}

TEST_F(EditorCodes, TheRangeAndTheCursorFollowTheOptions) {
  struct TCase {
    const char* what;
    TZqInputCodeOptions options;
    bool select;
    std::u16string shape;
    int cursor;
  };
  // The caret's place follows from the shape. In "ab[]cdef" the objects are at 2 and 3, so behind
  // the pair is 4 and between them 3; in "a[bcd]ef" the place behind the opening object is 2.
  const std::vector<TCase> cases = {
      {"at the cursor", {}, false, u"ab[]cdef", 4},
      {"cursor after the start", {zqinpPlaceCursorAfterStart}, false, u"ab[]cdef", 3},
      {"selection deleted", {zqinpDeleteSelectedText}, true, u"a[]ef", 3},
      {"selection replaced without an option", {}, true, u"a[]ef", 3},
      {"wrapped, cursor inside",
       {zqinpWrapSelectedText, zqinpPlaceCursorAfterStart},
       true,
       u"a[bcd]ef",
       2},
  };
  for (const TCase& c : cases) {
    editor.Load({"abcdef"});
    TParagraph* par = editor.Par(0);
    if (c.select) {
      editor.Select(par, 1, 4);
    } else {
      editor.At(par, 2);
    }
    // In overwrite mode an insertion could eat the characters behind the caret. The shapes show
    // that it does not, and the mode must be off again afterwards.
    Cursor()->FInserting = false;
    ASSERT_NE(editor.InputCode(zqobjCode, u"c", u"", c.options), nullptr) << c.what;
    EXPECT_EQ(TCodesEditor::Shape(editor.Par(0)), c.shape) << c.what;
    EXPECT_EQ(Cursor()->active_paragraph, editor.Par(0)) << c.what;
    EXPECT_EQ(Cursor()->active_posinpar, c.cursor) << c.what;
    EXPECT_FALSE(Cursor()->FInserting) << c.what << ": the insert mode comes back";
  }
}

TEST_F(EditorCodes, MarkersAreDroppedOutsideOrInside) {
  struct TCase {
    TZqInputCodeOption option;
    int first;
    int second;
  };
  // In "a[bcd]ef" the objects are at 1 and 5. Outside markers stand in front of the first and
  // behind the last, at 1 and 6; inside ones stand behind the first and in front of the last, at 2
  // and 5.
  for (const TCase& c :
       {TCase{zqinpDropMarkersOutside, 1, 6}, TCase{zqinpDropMarkersInside, 2, 5}}) {
    editor.Load({"abcdef"});
    editor.Select(editor.Par(0), 1, 4);
    // Markers of the round before have to go, so that the numbers 1 and 2 and the count belong to
    // this call.
    Cursor()->CollectAllMarker();
    ASSERT_NE(editor.InputCode(zqobjCode, u"m", u"", {zqinpWrapSelectedText, c.option}), nullptr);
    ASSERT_EQ(Cursor()->MarkerCount(), 2);
    EXPECT_EQ(editor._InputCodeMarker, 2);
    ASSERT_TRUE(Cursor()->GotoMarker(1));
    EXPECT_EQ(Cursor()->active_posinpar, c.first);
    ASSERT_TRUE(Cursor()->GotoMarker(2));
    EXPECT_EQ(Cursor()->active_posinpar, c.second);
  }
  editor.Load({"abcdef"});
  editor.At(editor.Par(0), 1);
  ASSERT_NE(editor.InputCode(zqobjCode, u"m", u"", {}), nullptr);
  // The member holds 2 after a call that dropped markers and is back to 0 after one that did not,
  // so an old value does not linger.
  EXPECT_EQ(editor._InputCodeMarker, 0);
}

TEST_F(EditorCodes, ARefusedChangeInsertsNothing) {
  editor.Load({"abcdef"});
  TParagraph* par = editor.Par(0);
  TZqTextObj* nested = nullptr;
  int asked = 0;
  editor.BeforeChange = [&](TObject*, bool& allow) {
    ++asked;
    // Calls from inside the question pass.
    if (asked == 1) nested = editor.InputSingleCode(zqobjCode, u"inner", u"");
    // The answer refuses the outer call, while the nested one has already gone through by then.
    allow = false;
  };
  editor.Select(par, 1, 4);
  EXPECT_EQ(editor.InputCode(zqobjBookmark, u"bm", u"", {zqinpWrapSelectedText}), nullptr);
  // If the nested call had asked too, the counter would have been 2, the answer false and this
  // pointer null.
  ASSERT_NE(nested, nullptr) << "the nested call was not asked again";
  editor.BeforeChange = nullptr;
  const std::u16string shape = TCodesEditor::Shape(par);
  // Only the missing "[" is checked, because the nested call was allowed to change the paragraph
  // and has put in its single object.
  EXPECT_EQ(shape.find(u'['), std::u16string::npos) << "no pair went in";

  editor.Load({"abcdef"});
  par = editor.Par(0);
  // This handler refuses without changing anything itself, so here the text, the selection, the
  // mark and the history can all be compared with the state before the calls.
  editor.BeforeChange = [](TObject*, bool& allow) { allow = false; };
  editor.Select(par, 1, 4);
  EXPECT_EQ(editor.InputCode(zqobjBookmark, u"bm", u"", {zqinpWrapSelectedText}), nullptr);
  EXPECT_EQ(editor.InputSingleCode(zqobjBookmark, u"bm", u""), nullptr);
  EXPECT_EQ(editor.InputTextProtection({}), nullptr);
  EXPECT_EQ(TCodesEditor::Shape(par), u"abcdef");
  EXPECT_TRUE(Cursor()->IsSelected(true)) << "the selection stays";
  EXPECT_FALSE(editor.Modified());
  EXPECT_FALSE(editor.CanUndo());
  editor.BeforeChange = nullptr;
}

TEST_F(EditorCodes, ProtectionSingleObjectsSelectingAndMoving) {
  editor.Load({"abcdef", "ghi"});
  TParagraph* par = editor.Par(0);
  editor.Select(par, 2, 4);
  TZqTextObj* prot = editor.InputTextProtection({zqinpWrapSelectedText});
  ASSERT_NE(prot, nullptr);
  EXPECT_EQ(prot->ObjType(), zqobjTextProtection);
  EXPECT_TRUE(prot->Mode().Contains(zqobjWithinProtected));
  EXPECT_EQ(prot->Name(), u"");
  ASSERT_EQ(TCodesEditor::Shape(par), u"ab[cd]ef");

  // One character is replaced by one object, so the pair keeps its positions: the opening object
  // stays at 2 and the closing one at 5.
  editor.Select(par, 0, 1);
  TZqTextObj* single = editor.InputSingleCode(zqobjCode, u"s", u"x");
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(TCodesEditor::Shape(par), u"*b[cd]ef") << "the selection is replaced";
  EXPECT_FALSE(single->Mode().Contains(zqobjUsedPairwise));
  EXPECT_EQ(single->Source(), u"x");

  // A closing object selects its pair's text, with or without the objects.
  EXPECT_TRUE(editor.CodeSelectText(prot->EndTag(), false));
  int32_t s = -1, e = -1;
  Cursor()->GetBlockStart(s);
  Cursor()->GetBlockEnd(e);
  EXPECT_EQ(s, 3);
  EXPECT_EQ(e, 5);
  EXPECT_TRUE(editor.CodeSelectText(prot, true));
  Cursor()->GetBlockStart(s);
  Cursor()->GetBlockEnd(e);
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 6);
  EXPECT_FALSE(editor.CodeSelectText(single, false)) << "a single object has no pair";
  EXPECT_FALSE(editor.CodeSelectText(nullptr, false));

  editor.At(editor.Par(1), 2);
  // The object lies in the paragraph before the caret and is still found, as no option ties the
  // search to the caret. The caret then stands directly in front of it.
  EXPECT_TRUE(editor.CodeMoveTo(u"s", zqobjCode, {}, TZqCodeLocateOptions{zqCompareName}));
  EXPECT_EQ(Cursor()->active_paragraph, par);
  EXPECT_EQ(Cursor()->active_posinpar, 0);
  EXPECT_FALSE(editor.CodeMoveTo(u"none", zqobjCode, {}, TZqCodeLocateOptions{zqCompareName}));
}

TEST_F(EditorCodes, PairsOverParagraphsNewParagraphsAndTabs) {
  editor.Load({"ab", "cd"});
  TParagraph* first = editor.Par(0);
  TParagraph* second = editor.Par(1);
  editor.At(first, 0);
  Cursor()->SelectFromHere(first, 0);
  // The selection runs from the start of the first paragraph to the end of the second, so the two
  // objects end up in different paragraphs and are still partners.
  Cursor()->SelectToHere(second, 2, false, true);
  TZqTextObj* outer = editor.InputCode(zqobjCode, u"o", u"", {zqinpWrapSelectedText});
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(TCodesEditor::Shape(first), u"[ab");
  EXPECT_EQ(TCodesEditor::Shape(second), u"cd]");
  EXPECT_EQ(outer->EndTag()->ParentPar(), second);
  int32_t s = -1, e = -1;
  EXPECT_EQ(Cursor()->GetBlockStart(s), first);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(Cursor()->GetBlockEnd(e), second);
  // The end stays at 2 because the closing object goes in behind it and the opening one stands in
  // the other paragraph; the start moves to 1.
  EXPECT_EQ(e, 2);

  // At a paragraph start inside one open code: one tab before the pair.
  editor.At(second, 0);
  ASSERT_NE(editor.InputCode(zqobjCode, u"t", u"", {zqinpAutoTabs}), nullptr);
  EXPECT_EQ(TCodesEditor::Shape(second), u"\t[]cd]");
  // The tab is at 0 and the pair at 1 and 2, so 3 is the place right behind the new pair.
  EXPECT_EQ(Cursor()->active_posinpar, 3);

  // A paragraph that holds a pair already gets the new one in a new
  // paragraph of its own.
  editor.At(first, 3);
  ASSERT_NE(editor.InputCode(zqobjCode, u"n", u"", {zqinpNewParagraph}), nullptr);
  // The paragraphs are looked up by number again, since the new ones have moved the old second
  // paragraph from 1 to 3. The caret goes along into the paragraph of the new pair.
  EXPECT_EQ(TCodesEditor::Shape(editor.Par(0)), u"[ab");
  EXPECT_EQ(TCodesEditor::Shape(editor.Par(1)), u"[]");
  EXPECT_EQ(TCodesEditor::Shape(editor.Par(2)), u"");
  EXPECT_EQ(TCodesEditor::Shape(editor.Par(3)), u"\t[]cd]");
  EXPECT_EQ(Cursor()->active_paragraph, editor.Par(1));
}

}  // namespace editor_codes
