// Text boxes, footnotes and the object lists: walking from footnote to
// footnote, the "name=source" list, the named text-box paragraphs and a
// box whose text becomes the edited text.
#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextObjList.h"
#include "tests/editor/editor_test_support.h"
#include "tests/editor/footnote_support.h"

using namespace editor_test;

namespace editor_textboxes {

// Drives one shown editor through its footnote, object-list and text-box calls and checks what
// ends up in the document. A test begins with Show, which loads plain paragraphs and sets cursor
// and body, both null until then. It then places the cursor by paragraph and position before most
// inserts. Results are read back from the objects at known positions, from the cursor, from
// Outline, or by saving and loading again.
class EditorTextBoxes : public ::testing::Test {
protected:
  void Show(const std::vector<std::string>& lines) {
    // ASSERT_TRUE needs a function returning void, so the cursor and the body are handed over
    // through members.
    ASSERT_TRUE(ShowLoaded(editor, Paragraphs(lines), 700, 500));
    cursor = editor.TextCursor();
    body = editor.Memo()->Body();
  }
  // The paragraphs of a block as "T:name" for text-box paragraphs and
  // "text" for the others, joined by "|".
  std::string Outline(TZqRTFDataBlock* block) {
    std::string out;
    // A block without paragraphs gives an empty string. With a text box "a" in front of two plain
    // paragraphs the result is "T:a|first|second", so one comparison checks kind, name and order.
    for (TParagraph* p = block->FirstPar(); p != nullptr; p = p->NextPar()) {
      if (p != block->FirstPar()) out += "|";
      out += p->ParagraphType() == zqIsTextBoxPar ? "T:" + Utf8Encode(p->Name())
                                                  : Utf8Encode(p->WideText());
    }
    return out;
  }

  // Each test gets a new fixture and so its own editor. The two pointers below it are only
  // borrowed and are never deleted here.
  TZqCustomRtfEdit editor{nullptr};
  TZqRTFDataCursor* cursor = nullptr;
  TZqRTFDataBlock* body = nullptr;
};

TEST_F(EditorTextBoxes, FootnoteWalksSkipTheOneAtTheCursorAndFailInPlace) {
  Show({"one two three"});
  TParagraph* par = body->FirstPar();
  cursor->MoveTo(par, 3, false);
  TZqTextObj* first = editor.InputFootnote(false, true, u"first");
  ASSERT_NE(first, nullptr);
  // The first footnote takes position 3 itself and moves the rest by one, so the end of "two" is
  // now at 8 instead of 7.
  cursor->MoveTo(par, 8, false);
  TZqTextObj* second = editor.InputFootnote(u"second", TZqInputFootnoteModes{});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->ObjType(), zqobjFootnote);
  // The walks below are checked by position, so both footnotes must first be where those numbers
  // say.
  ASSERT_EQ(par->GetObjectRef(3), first);
  ASSERT_EQ(par->GetObjectRef(8), second);

  cursor->MoveTo(par, 3, false);
  EXPECT_EQ(editor.FootNoteAtCP(), first);
  EXPECT_TRUE(editor.FootnoteFindNext()) << "the one at the cursor is passed";
  EXPECT_EQ(cursor->active_posinpar, 8);
  EXPECT_EQ(editor.FootNoteAtCP(), second);
  EXPECT_FALSE(editor.FootnoteFindNext());
  EXPECT_EQ(cursor->active_paragraph, par);
  EXPECT_EQ(cursor->active_posinpar, 8) << "a failed walk puts the cursor back";
  EXPECT_TRUE(editor.FootnoteFindPrior());
  EXPECT_EQ(cursor->active_posinpar, 3);
  EXPECT_FALSE(editor.FootnoteFindPrior());
  EXPECT_EQ(cursor->active_posinpar, 3);
  // Position 0 holds plain text, and FootNoteAtCP answers null there although footnotes follow in
  // the same paragraph.
  cursor->MoveTo(par, 0, false);
  EXPECT_EQ(editor.FootNoteAtCP(), nullptr);
}

// A document saved in a format and read into a fresh editor: its first
// footnote's text, raised parts marked; the saved bytes in `bytes`.
std::string ReadBackFootnote(TZqCustomRtfEdit& editor, const UnicodeString& format,
                             std::string& bytes) {
  TMemoryStream saved;
  // Failures come back as text in brackets, so the caller's comparison fails and prints which half
  // went wrong. bytes is left untouched when saving fails.
  if (!editor.SaveToStream(saved, format)) return "(not saved)";
  bytes.assign(reinterpret_cast<const char*>(saved.Memory()), static_cast<size_t>(saved.Size()));
  // Loading must start at the first byte, so the stream is rewound after the save.
  saved.SetPosition(0);
  // A second editor has no share in the first one's document, so what it shows can only have come
  // through the saved bytes.
  TZqCustomRtfEdit fresh(nullptr);
  fresh.HandleNeeded();
  fresh.CheckHasBody();
  if (!fresh.LoadFromStream(saved, format, true)) return "(not read)";
  return footnote_test::FootnoteMarked(fresh.RTFData());
}

// Text typed into a new footnote takes the footnote paragraph's own
// attributes, not those of the raised number before it: on screen (the
// characters' attributes) and in the files written. The number stays
// raised.
TEST_F(EditorTextBoxes, TextTypedIntoANewFootnoteIsNotRaised) {
  const TZqInputFootnoteModes modes{zqPlaceCursorInFootnote, zqCreateNumberInFootnote,
                                    zqNumberInFootnoteIsSuperScript};
  Show({"one two three"});
  cursor->MoveTo(body->FirstPar(), 3, false);
  ASSERT_NE(editor.InputFootnote(u"", modes), nullptr);
  // The keys go wherever the cursor is. Without this check they could land in the body and the
  // later failures would mislead.
  ASSERT_EQ(cursor->RTFData()->Kind(), zqIsFootnote);
  QTest::keyClicks(editor.Widget(), "Note text here");
  Pump();
  // The carets enclose the raised part. The closing one has to come before the typed text, which
  // shows that the number's style ends there.
  EXPECT_EQ(footnote_test::FootnoteMarked(editor.RTFData()), "^#^Note text here");
  std::string rtf;
  EXPECT_EQ(ReadBackFootnote(editor, u"RTF", rtf), "^#^Note text here");
  std::string docx;
  EXPECT_EQ(ReadBackFootnote(editor, u"DOCX", docx), "^#^Note text here");
  const std::string notes = footnote_test::DocxMember(docx, u"word/footnotes.xml");
  const std::string run = footnote_test::RunBefore(notes, "Note text here");
  // A search in an empty run also answers npos, so the check for "vertAlign" would pass without
  // having looked at anything.
  ASSERT_FALSE(run.empty()) << notes;
  EXPECT_EQ(run.find("vertAlign"), std::string::npos) << run;
  // This searches the whole notes part, not the text's run. Together the two checks say that
  // something there is raised and the typed text is not.
  EXPECT_NE(notes.find("w:val=\"superscript\""), std::string::npos) << "the number: " << notes;

  // The text of a second footnote deleted down to its number: what is
  // typed then is not raised either.
  cursor->SetRTFData(body);
  cursor->MoveTo(body->FirstPar(), 9, false);
  ASSERT_NE(editor.InputFootnote(u"x", modes), nullptr);
  TParagraph* second = cursor->active_paragraph;
  QTest::keyClick(editor.Widget(), Qt::Key_Backspace);
  QTest::keyClicks(editor.Widget(), "y");
  Pump();
  // Two characters are left, the number at index 0 and "y" at index 1. Index 1 is what the
  // attribute check reads.
  ASSERT_EQ(second->CharCount, 2);
  bool raised = false;
  const std::unique_ptr<TZqStoredCharAttrInterface> attr = second->GetCharAttrInterface(1);
  // Passes when there are no attributes, when the style is not reported, or when it is reported as
  // off. Only a style reported as on fails.
  EXPECT_FALSE(attr && attr->HasStyle(afsSuper, raised) && raised);
}

TEST_F(EditorTextBoxes, TheListsNameEachFootnoteAndFindTheImages) {
  Show({"text with notes"});
  TParagraph* par = body->FirstPar();
  cursor->MoveTo(par, 4, false);
  // The insert positions 4, 9 and 12 rise, so insertion order and document order agree and the
  // list can be checked by index.
  TZqTextObj* plain = editor.FootNoteInsert(u'*', 7, u"a plain note");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->ObjType(), zqobjFootnote);
  EXPECT_EQ(plain->Params(), u"*");
  EXPECT_EQ(plain->Name(), u"");
  cursor->MoveTo(par, 9, false);
  TZqTextObj* bare = editor.FootNoteInsert(1, u"bare");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->Params(), u"");
  cursor->MoveTo(par, 12, false);
  TZqTextObj* engine = editor.InputFootnote(u"numbered", TZqInputFootnoteModes{});
  ASSERT_NE(engine, nullptr);

  TStringList names;
  editor.FootnoteGetList(names, false);
  ASSERT_EQ(names.Count(), 3);
  EXPECT_EQ(Utf8Encode(names.Strings(0)), "=a plain note") << "an empty name starts with =";
  EXPECT_EQ(Utf8Encode(names.Strings(1)), "=bare");
  // rfind with start 0 can match only at the beginning, so this is a prefix test. The name is
  // taken from the object because the editor chose it, and the part behind "=" is left open.
  EXPECT_EQ(Utf8Encode(names.Strings(2)).rfind(Utf8Encode(engine->Name()) + "=", 0), 0u);
  EXPECT_EQ(names.Objects(0), plain);
  EXPECT_EQ(names.Objects(2), engine);

  TZqTextObjList list;
  editor.FootnoteGetList(list, true);
  EXPECT_EQ(list.Count(), 3);
  TZqTextObjList images;
  editor.ImageGetList(images, true);
  EXPECT_EQ(images.Count(), 0);
  // The same list is filled a second time. Had the call appended, the count would be 6.
  editor.FootnoteGetList(names, false);
  EXPECT_EQ(names.Count(), 3) << "the list is cleared first";
}

TEST_F(EditorTextBoxes, TextBoxParagraphsAreFoundOrMadeWhereAsked) {
  Show({"first", "second"});
  EXPECT_EQ(editor.FindTextBoxPar(u"box", zqDontCreate), nullptr);
  EXPECT_EQ(Outline(body), "first|second") << "nothing made";
  TParagraph* a = editor.FindTextBoxPar(u"a", zqCreateAtStart);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Outline(body), "T:a|first|second");
  TParagraph* b = editor.FindTextBoxPar(u"b", zqAppendAtStart);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Outline(body), "T:a|T:b|first|second") << "behind the leading text-box paragraphs";
  TParagraph* c = editor.FindTextBoxPar(u"c", zqCreateAtEnd);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(Outline(body), "T:a|T:b|first|second|T:c");
  // The mode asks for creation, but an existing name wins: b comes back, and the outline below
  // shows no fourth box.
  EXPECT_EQ(editor.FindTextBoxPar(u"B", zqCreateAtEnd), b) << "found by name, any case";
  EXPECT_EQ(editor.FindTextBoxPar(u"c", zqDontCreate), c);
  EXPECT_EQ(Outline(body), "T:a|T:b|first|second|T:c");
  EXPECT_EQ(editor.FindParagraph(u"a"), a);
  // The order is a, b, first, second, so three steps from the first paragraph lead to "second".
  EXPECT_EQ(editor.FindParWithText(u"second"), body->FirstPar()->NextPar()->NextPar()->NextPar());
}

TEST_F(EditorTextBoxes, AnActivatedBoxBecomesTheEditedText) {
  Show({"body"});
  TZqTextObj* kept = editor.InputTextbox("", 2000, 1000, false);
  ASSERT_NE(kept, nullptr);
  // The last argument decides: with false the box is made, but the body stays the edited text.
  EXPECT_EQ(editor.ActiveText(), body) << "not activated";
  cursor->MoveTo(body->FirstPar(), 4, false);
  TZqTextObj* box = editor.InputTextbox("inside the box", 3000, 1500, true);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->Width(), 3000);
  EXPECT_EQ(box->Height(), 1500);
  TZqRTFDataBlock* text = editor.ActiveText();
  ASSERT_NE(text, nullptr);
  // body still points to the main text, so a different block here means that editing has moved
  // into the box.
  EXPECT_NE(text, body);
  EXPECT_EQ(cursor->RTFData(), text) << "the cursor edits the box";
  ASSERT_NE(text->FirstPar(), nullptr);
  EXPECT_EQ(Utf8Encode(text->FirstPar()->WideText()), "inside the box");
}

}  // namespace editor_textboxes
