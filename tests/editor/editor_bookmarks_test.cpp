// Bookmarks, hyperlinks, text fields and the table of contents of the
// editor.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/datetime.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"
#include "source/model/ZqTextObjList.h"
#include "source/model/ZqTextStyle.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

// The paragraph's text with its objects drawn: links as [ ], bookmarks as
// { }, merge fields as < >, references as #, other objects as *.
std::string Shown(TParagraph* par) {
  // An object fills one place in the paragraph, just as a character does, and gives one sign here.
  // For the ASCII texts of these tests an offset in the result is therefore also a cursor offset
  // in the paragraph: in "a{b}c{d}e" the second opening marker is at 5, which is where the
  // bookmark tests expect the cursor.
  std::u16string text;
  for (int32_t i = 0; i < par->CharCount; ++i) {
    TZqTextObj* obj = par->GetObjectRef(i);
    if (obj == nullptr) {
      text += par->CharItem[i];
      continue;
    }
    // Both ends of a pair have the same object type, so the mode has to tell which end this is.
    // References and the default case draw one sign and do not use it.
    const bool closing = obj->Mode().Contains(zqobjIsClosing);
    switch (obj->ObjType()) {
      case zqobjHyperlink:
        text += closing ? u']' : u'[';
        break;
      case zqobjBookmark:
        text += closing ? u'}' : u'{';
        break;
      case zqobjMergeField:
        text += closing ? u'>' : u'<';
        break;
      case zqobjReference:
        text += u'#';
        break;
      default:
        text += u'*';
        break;
    }
  }
  return Utf8Encode(text);
}

// Base for all tests here. A test loads an RTF text with Open, acts through the editor or its
// cursor, and compares the paragraphs as drawn by Shown. First and Cursor ask the memo afresh at
// every call, so they follow the document when Open is called again or an edit replaces
// paragraphs.
class EditorBookmarks : public ::testing::Test {
protected:
  // ASSERT_TRUE leaves the function by a plain return, so this helper has to return void.
  void Open(const std::string& rtf) {
    ASSERT_TRUE(ShowLoaded(editor, rtf, 600, 400));
    editor.Clear();
  }
  TZqRTFDataCursor* Cursor() { return editor.Memo()->Cursor(); }
  TParagraph* First() { return editor.Memo()->Body()->FirstPar(); }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (TParagraph* p = First(); p != nullptr; p = p->NextPar()) lines.push_back(Shown(p));
    return lines;
  }

  TLoggedEditor editor;
};

// ================================================================ bookmarks

TEST_F(EditorBookmarks, FindGivesMinusOneAPositionOrAHeaderBookmark) {
  Open(
      Document("{\\header \\pard H{\\*\\bkmkstart head}ea{\\*\\bkmkend head}d\\par}"
               "\\pard one\\par\\pard ab{\\*\\bkmkstart Mark}cd{\\*\\bkmkend Mark}e\n"));
  // A hit is a character position and may be 0 or more, so a missing name has to give -1.
  EXPECT_EQ(editor.BookmarkFind(u"nothing", true), -1);
  // "one" and its end (4), then "ab": the opening object stands at 6.
  EXPECT_EQ(editor.BookmarkFind(u"Mark", false), 6);
  EXPECT_EQ(editor.BookmarkFind(u"head", false), -1);
  // The header's bookmark counts in its own text: after "H".
  EXPECT_EQ(editor.BookmarkFind(u"head", true), 1);

  // Moving lands on the opening object, the same 6 that BookmarkFind returned. Selecting gives
  // "cd" as text, without a character for either marker.
  ASSERT_TRUE(editor.BookmarkMoveTo(u"Mark", false));
  EXPECT_EQ(Cursor()->position(), 6);
  ASSERT_TRUE(editor.BookmarkSelect(u"Mark", true));
  EXPECT_EQ(Utf8Encode(Cursor()->GetSelTextW()), "cd");
  EXPECT_FALSE(editor.BookmarkSelect(u"nothing", true));

  std::unique_ptr<TStringList> names = std::make_unique<TStringList>();
  // The flag decides whether the header's text is searched as well. The same list is filled twice:
  // first with "Mark" alone, then with both names. A count of 2 after the second call shows that
  // "Mark" is not left in it twice.
  editor.BookmarkGetList(names.get(), false);
  ASSERT_EQ(names->Count(), 1);
  EXPECT_EQ(Utf8Encode(names->Strings(0)), "Mark");
  editor.BookmarkGetList(names.get(), true);
  EXPECT_EQ(names->Count(), 2);
  TZqTextObjList objects;
  // The document holds four marker objects, two for each bookmark, but the list gets one object
  // per bookmark.
  editor.BookmarkGetList(&objects, true);
  EXPECT_EQ(objects.Count(), 2);
}

TEST_F(EditorBookmarks, NextWalksOnAndDeletingKeepsOrTakesTheText) {
  Open(
      Document("\\pard a{\\*\\bkmkstart x1}b{\\*\\bkmkend x1}c{\\*\\bkmkstart y2}d"
               "{\\*\\bkmkend y2}e\n"));
  TParagraph* par = First();
  ASSERT_EQ(Shown(par), "a{b}c{d}e");
  Cursor()->MoveTo(par, 0, false);
  // An empty name matches any bookmark. The search starts behind the cursor's place, so the second
  // call goes from 1 on to 5, and the third finds nothing after 5 and returns false.
  ASSERT_TRUE(editor.BookmarkMoveToNext(u"", true));
  EXPECT_EQ(Cursor()->active_posinpar, 1);
  ASSERT_TRUE(editor.BookmarkMoveToNext(u"", true));  // on, not the same one
  EXPECT_EQ(Cursor()->active_posinpar, 5);
  EXPECT_FALSE(editor.BookmarkMoveToNext(u"", true));
  Cursor()->MoveTo(par, 0, false);
  // From 0 the first bookmark on the way is x1 at 1. A given name passes over it and stops at y2.
  ASSERT_TRUE(editor.BookmarkMoveToNext(u"y2", false));
  EXPECT_EQ(Cursor()->active_posinpar, 5);

  // Offset 6 is the "d" between the markers at 5 and 7, so the cursor is inside y2.
  // BookmarkFirstInPar does not depend on the cursor and still names x1.
  Cursor()->MoveTo(par, 6, false);
  ASSERT_NE(editor.BookmarkAtCP(), nullptr);
  EXPECT_EQ(Utf8Encode(editor.BookmarkAtCP()->Name()), "y2");
  EXPECT_EQ(Utf8Encode(editor.BookmarkFirstInPar(par)), "x1");

  // With the last argument false the letter "b" stays and just the two markers go. The same call
  // with true also takes the "d" between the markers of y2.
  editor.BookmarkDelete(u"x1", true, false);  // the markers only
  EXPECT_EQ(Shown(First()), "abc{d}e");
  editor.BookmarkDelete(u"y2", true, true);  // the text and the markers
  EXPECT_EQ(Shown(First()), "abce");
  EXPECT_EQ(editor.BookmarkFind(u"y2", true), -1);
}

TEST_F(EditorBookmarks, MarkersGoByNameOrAllAndByPrefixInAParagraph) {
  Open(
      Document("\\pard {\\*\\bkmkstart toc1}a{\\*\\bkmkend toc1}{\\*\\bkmkstart Keep}b"
               "{\\*\\bkmkend Keep}\\par\\pard {\\*\\bkmkstart TOC2}c{\\*\\bkmkend TOC2}\n"));
  // The prefix is compared without regard to case, so "TOC" removes "toc1", while "Keep" stays.
  // The result tells whether something was removed, hence false when the same call is repeated.
  EXPECT_TRUE(editor.BookmarkDeleteInPar(u"TOC", First()));
  EXPECT_EQ(Shown(First()), "a{b}");
  EXPECT_FALSE(editor.BookmarkDeleteInPar(u"TOC", First()));
  editor.BookmarkDeleteAllMarkers();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ab", "c"}));

  // A paragraph without bookmark gets one round it, named with its tag.
  const UnicodeString name = editor.BookmarkForceInPar(First(), u"_Ref%d");
  // The number put in for %d is not fixed, so only the part before it is compared.
  ASSERT_EQ(name.substr(0, 4), u"_Ref");
  EXPECT_EQ(Shown(First()), "{ab}");
  // The paragraph has a bookmark by now. Its name is returned and the new pattern is not used, so
  // repeated calls do not pile up bookmarks.
  EXPECT_EQ(editor.BookmarkForceInPar(First(), u"_Other%d"), name);
  EXPECT_GE(editor.BookmarkFind(name, false), 0);
}

// =============================================================== hyperlinks

TEST_F(EditorBookmarks, LinkTextGetsANewAddressAndNewLinksWrapOrType) {
  Open(Document("\\pard see here now\n"));
  TParagraph* par = First();
  // "here" becomes a link, the selection stays on its text.
  Cursor()->MoveTo(par, 4, false);
  // "here" covers the offsets 4 to 8, with the end not included. Once the link is made, the
  // opening object takes 4 and the word moves to 5, so the selection has to move with it.
  Cursor()->SelectToHere(par, 8);
  TZqTextObj* link = editor.InputHyperlink(u"http://a.example/");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(Shown(par), "see [here] now");
  EXPECT_EQ(Utf8Encode(Cursor()->GetSelTextW()), "here");
  // The same text selected again: only the address changes.
  EXPECT_EQ(editor.InputHyperlink(u"http://b.example/"), link);
  // The drawing is unchanged, so no second pair was put inside or around the first. Both ends
  // store the address, and a change has to reach the two of them.
  EXPECT_EQ(Shown(par), "see [here] now");
  EXPECT_EQ(Utf8Encode(link->Source()), "http://b.example/");
  EXPECT_EQ(Utf8Encode(link->EndTag()->Source()), "http://b.example/");

  UnicodeString text;
  UnicodeString address;
  // In "see [here] now" offset 6 lies inside the link and offset 1 before it. The failed read also
  // has to empty both strings, which still hold the values of the read before.
  Cursor()->MoveTo(par, 6, false);
  ASSERT_TRUE(editor.ReadHyperlink(text, address));
  EXPECT_EQ(Utf8Encode(text), "here");
  EXPECT_EQ(Utf8Encode(address), "http://b.example/");
  Cursor()->MoveTo(par, 1, false);
  EXPECT_FALSE(editor.ReadHyperlink(text, address));
  EXPECT_TRUE(text.empty() && address.empty());

  // Links are looked up by their address, not by their text. Moving goes to the opening object at
  // 4.
  EXPECT_TRUE(editor.HyperlinkMoveTo(u"http://b.example/"));
  EXPECT_EQ(Cursor()->active_posinpar, 4);
  EXPECT_TRUE(editor.HyperlinkSelect(u"http://b.example/", true));
  EXPECT_EQ(Utf8Encode(Cursor()->GetSelTextW()), "here");

  // A link typed at the cursor: the cursor ends behind it.
  Cursor()->HideSelection();
  // The selection of "here" is dropped first, so the new link is typed as text of its own at the
  // end. The six places of "[mail]" take the cursor from 14 to 20.
  Cursor()->MoveTo(par, par->CharCount, false);
  ASSERT_NE(editor.InputHyperlink(u"mail", u"mailto:x@example.org"), nullptr);
  EXPECT_EQ(Shown(par), "see [here] now[mail]");
  EXPECT_EQ(Cursor()->active_posinpar, par->CharCount);
}

TEST_F(EditorBookmarks, DeleteHyperlinkKeepsOrRemovesTheText) {
  // Both variants run on a freshly loaded text, since the first pass already takes the link apart.
  for (const bool removeText : {false, true}) {
    Open(Document("\\pard ab\n"));
    TParagraph* par = First();
    // The pair is appended behind "ab", which puts the opening object at 2 and the closing one at
    // 5. The link is built in code, so the test does not depend on how RTF fields are read.
    ASSERT_NE(par->AppendNewObjectPair(zqobjHyperlink, u"cd", 0), nullptr);
    par->Append(u"ef", 0);
    ASSERT_EQ(Shown(par), "ab[cd]ef");
    Cursor()->MoveTo(par, 1, false);
    editor.DeleteHyperlink(removeText);  // nothing outside a link
    EXPECT_EQ(Shown(First()), "ab[cd]ef");
    // The closing object still counts as part of the link, so a cursor standing at it is enough to
    // delete the pair.
    Cursor()->MoveTo(par, 5, false);  // at the closing object
    editor.DeleteHyperlink(removeText);
    EXPECT_EQ(Shown(First()), removeText ? "abef" : "abcdef") << removeText;
  }
}

TEST_F(EditorBookmarks, OldDoubleUnderlinedLinksAreConverted) {
  // "Home" double underlined with its hidden address behind it; "Plain"
  // double underlined alone.
  Open(Document("\\pard go Homehttp://h.example/ or Plain end\n"));
  TParagraph* par = First();
  auto format = [&](int32_t from, int32_t to, bool hidden) {
    if (hidden) {
      // The hidden bit goes into the mask as well as into the ON value. Both are combined by OR,
      // so other style bits of these characters are kept. The last argument is a length: 7 to 24
      // gives the 17 characters of the address.
      par->CharAttrModify(ZqAT_CharStyleMask, 1 << afsHidden, zqOrValue, from, to - from);
      par->CharAttrModify(ZqAT_CharStyleON, 1 << afsHidden, zqOrValue, from, to - from);
    } else {
      par->CharAttrModify(ZqAT_UnderlineMode, 6, zqSetValue, from, to - from);
    }
  };
  // These calls change attributes and leave the characters alone, so all offsets can be counted in
  // the loaded string, in any order. The comparison below confirms it before the conversion
  // starts.
  format(28, 33, false);
  format(7, 24, true);
  format(3, 7, false);
  ASSERT_EQ(Shown(par), "go Homehttp://h.example/ or Plain end");

  // With true a double underlined text counts only if hidden text follows it. "Home" qualifies and
  // "Plain" does not, hence 1. The hidden address leaves the text and becomes the link's source.
  EXPECT_EQ(editor.HyperlinkConvertOldQVX3Links(true), 1);
  EXPECT_EQ(Shown(First()), "go [Home] or Plain end");
  TZqTextObj* link = First()->GetObjectRef(3);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(Utf8Encode(link->Source()), "http://h.example/");
  TZqCharAttr ca;
  // Offset 3 is now the opening object, so 4 is the "H". The paragraph gives an attribute index,
  // which the attribute cache turns into values. The underline may be gone or have another value,
  // as long as it is not 6.
  First()->RTFProps()->Attributes()->GetCharAttr(First()->GetCharAttr(4), ca);
  EXPECT_FALSE(ca.Has(ZqAT_UnderlineMode) && ca.Value(ZqAT_UnderlineMode) == 6);

  // Without the hidden-text condition the plain one is a link too.
  EXPECT_EQ(editor.HyperlinkConvertOldQVX3Links(false), 1);
  // The count is 1 and not 2, because "Home" has lost its double underline and is not converted a
  // second time.
  EXPECT_EQ(Shown(First()), "go [Home] or [Plain] end");
}

// ============================================================== text fields

TEST_F(EditorBookmarks, TextFieldsAreSingleObjectsNamedByType) {
  Open(Document("\\pard ab\n"));
  struct TCase {
    TZqTextFieldType type;
    const char* name;
  };
  const TCase cases[] = {{zqoPageNumber, "PAGE"},
                         {zqoNextPage, "NEXTPAGE"},
                         {zqoPriorPage, "PRIORPAGE"},
                         {zqoNumPages, "NUMPAGES"},
                         {zqoDate, "DATE"},
                         {zqoTime, "TIME"},
                         {zqoSectionNumPages, "SECTIONPAGES"},
                         {zqFormCheckbox, "FORMCHECKBOX"}};
  for (const TCase& c : cases) {
    // An insertion leaves the cursor behind the new object, so it is set back to 1 every time. The
    // newest field then stands at 1 and pushes the earlier ones to the right.
    Cursor()->MoveTo(First(), 1, false);
    TZqTextObj* obj = editor.InputTextField(c.type, u"dd.MM.yyyy", u"");
    ASSERT_NE(obj, nullptr) << c.name;
    EXPECT_EQ(obj->ObjType(), zqobjTextObject);
    EXPECT_EQ(Utf8Encode(obj->Name()), c.name);
    EXPECT_EQ(Utf8Encode(obj->Source()), "dd.MM.yyyy");
    EXPECT_TRUE(obj->Params().empty());
    EXPECT_FALSE(obj->Mode().Contains(zqobjUsedPairwise));
    EXPECT_EQ(First()->GetObjectRef(1), obj);
    EXPECT_EQ(Cursor()->active_posinpar, 2);
  }
  // This one goes in at the cursor, at 2. With the eight fields of the loop it makes the nine
  // stars below.
  TZqTextObj* named = editor.InputTextFieldName(u"AUTHOR", u"", u"upper");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(Utf8Encode(named->Params()), "upper");
  EXPECT_EQ(Shown(First()), "a*********b");
}

// ======================================================= table of contents

// Three headings whose styles give outline levels and number levels 1, 2
// and 1, with a paragraph between them.
const char* const kStyles =
    "{\\stylesheet{\\s0 Normal;}{\\s1\\toc1\\ilvl0 heading 1;}{\\s2\\toc2\\ilvl1 heading 2;}"
    "{\\s3\\toc1 plain heading;}}";

// Adds a tick count under the test's control, because the numbers in the generated bookmark names
// are taken from it.
class EditorContents : public EditorBookmarks {
protected:
  void SetUp() override {
    // The lambda reads Ticks through this, so a test can change the value between two calls. It
    // must not outlive the fixture, which is why TearDown removes it.
    SetTickCountSource([this] { return Ticks; });
  }
  void TearDown() override { SetTickCountSource(nullptr); }
  uint32_t Ticks = 500;
};

TEST_F(EditorContents, ThreeHeadingsGiveThreeIndentedLinesAndBookmarks) {
  Open(
      Document("\\pard\\par\\pard\\s1 Intro\\par\\pard\\s0 text\\par\\pard\\s2 Details\\par"
               "\\pard\\s1 End\n",
               kStyles));
  Cursor()->MoveTo(First(), 0, false);
  // The outline flag picks paragraphs by their style's outline level, so "text" in style 0 gives
  // no line. The other two flags put bookmarks round the headings and links round the lines.
  const TZqCreateTableOfContentsMode mode{zqtocUseParIsOutline, zqtocCreateOutlineBookmarks,
                                          zqtocCreateHyperlinks};
  EXPECT_EQ(editor.CreateTableOfContents(u"toc", u"_Toc", mode, nullptr, u"", nullptr), 3);
  // A single merge field pair encloses the table. It opens in the first line and closes in a
  // paragraph of its own, which separates the table from the text.
  const std::vector<std::string> expected{"<[Intro\t#]", "[Details\t#]", "[End\t#]",  ">",
                                          "{Intro}",     "text",         "{Details}", "{End}"};
  EXPECT_EQ(Lines(), expected);
  std::vector<int32_t> indents;
  TParagraph* p = First();
  for (int i = 0; i < 3; ++i, p = p->NextPar()) {
    int32_t indent = 0;
    p->AGet(ZqAT_IndentLeft, indent);
    indents.push_back(indent);
    EXPECT_FALSE(p->AHasAttrib(ZqAT_IndentFirst));
    EXPECT_EQ(p->TabstopCount(), 1);
  }
  // The left indent follows the number level and not the outline level: "Details" with ilvl1 gets
  // 360, the two headings with ilvl0 get 0.
  EXPECT_EQ(indents, (std::vector<int32_t>{0, 360, 0}));
  // The bookmarks count on from the tick source; links and references
  // name them.
  EXPECT_EQ(editor.BookmarkFind(u"_Toc500", false) >= 0, true);
  EXPECT_EQ(editor.BookmarkFind(u"_Toc501", false) >= 0, true);
  EXPECT_EQ(editor.BookmarkFind(u"_Toc502", false) >= 0, true);
  TZqTextObj* link = First()->NextPar()->GetObjectRef(0);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(Utf8Encode(link->Source()), "_Toc501");
  EXPECT_EQ(link->CParam(), 1108);
  // In "[Details\t#]" the link opens at 0, the seven letters take 1 to 7 and the tab 8, so the
  // reference is at 9.
  TZqTextObj* ref = First()->NextPar()->GetObjectRef(9);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(Utf8Encode(ref->Name()), "_Toc501");

  // A second call replaces the table and keeps the bookmarks.
  Ticks = 900;
  // The ticks were changed so that newly made bookmarks would start at _Toc900. That name must not
  // appear, because the headings already have their bookmarks. The title takes the first
  // paragraph, behind the opening of the merge field.
  EXPECT_EQ(editor.CreateTableOfContents(u"toc", u"_Toc", mode, nullptr, u"Contents", nullptr), 3);
  const std::vector<std::string> again{"<Contents", "[Intro\t#]", "[Details\t#]", "[End\t#]", ">",
                                       "{Intro}",   "text",       "{Details}",    "{End}"};
  EXPECT_EQ(Lines(), again);
  EXPECT_EQ(editor.BookmarkFind(u"_Toc900", false), -1);
}

TEST_F(EditorContents, StylesWithoutNumberLevelsIndentNothingAndNumbersAreTheLinks) {
  Open(Document("\\pard\\par\\pard\\s3 One\\par\\pard\\s3 Two\n", kStyles));
  Cursor()->MoveTo(First(), 0, false);
  const TZqCreateTableOfContentsMode mode{zqtocUseParIsOutline, zqtocCreateOutlineBookmarks,
                                          zqtocCreateHyperlinkNumbers};
  EXPECT_EQ(editor.CreateTableOfContents(u"", u"", mode, nullptr, u"", nullptr), 2);
  // In this mode the link encloses just the reference, and the heading's text stays outside it.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"<One\t[#]", "Two\t[#]", ">", "{One}", "{Two}"}));
  for (TParagraph* p = First(); p != First()->NextPar()->NextPar(); p = p->NextPar()) {
    // Starting from -1 shows that the 0 really comes from AGet. The loop ends before the third
    // paragraph, so it covers the two table lines.
    int32_t indent = -1;
    p->AGet(ZqAT_IndentLeft, indent);
    EXPECT_EQ(indent, 0);
  }
  // Without outline bookmarks nothing is found in a text without any.
  Open(Document("\\pard\\par\\pard\\s3 One\n", kStyles));
  Cursor()->MoveTo(First(), 0, false);
  EXPECT_EQ(
      editor.CreateTableOfContents(u"", u"", TZqCreateTableOfContentsMode{zqtocUseParIsOutline},
                                   nullptr, u"", nullptr),
      0);
}

TEST_F(EditorContents, UndoTakesTheWholeTableBack) {
  Open(Document("\\pard\\par\\pard\\s1 Intro\\par\\pard\\s2 Details\n", kStyles));
  TZqEditOptions options = editor.EditOptions();
  // Undo has to be switched on before the table is made. The current options are read and
  // extended, so the others stay as they are.
  options.Include(zqActivateUndo);
  editor.SetEditOptions(options);
  const std::vector<std::string> before = Lines();
  Cursor()->MoveTo(First(), 0, false);
  EXPECT_EQ(
      editor.CreateTableOfContents(
          u"", u"", TZqCreateTableOfContentsMode{zqtocUseParIsOutline, zqtocCreateOutlineBookmarks},
          nullptr, u"", nullptr),
      2);
  // Makes sure the table did change the text, as otherwise the comparison after Undo would prove
  // nothing.
  EXPECT_NE(Lines(), before);
  // Protection and insert mode are back.
  EXPECT_TRUE(Cursor()->FInserting);
  // One call has to take back the table lines and also the bookmarks set round the headings, since
  // the drawing shows both.
  editor.Undo();
  EXPECT_EQ(Lines(), before);
}

}  // namespace

namespace {

TEST_F(EditorContents, BookmarkedParagraphsGiveTheTextOfTheNextOneFilteredById) {
  Open(Document("\\pard\\par\\pard {\\*\\bkmkstart sec1}A{\\*\\bkmkend sec1}\\par\\pard   First\\par"
                "\\pard {\\*\\bkmkstart other}B{\\*\\bkmkend other}\\par\\pard Skipped\\par"
                "\\pard {\\*\\bkmkstart sec2}C{\\*\\bkmkend sec2}\\par\\pard Second\n"));
  Cursor()->MoveTo(First(), 0, false);
  // "sec" is compared with the start of the bookmark names, so "other" and the paragraph after it
  // are left out. A line takes the text of the paragraph that follows the bookmark, not "A" or
  // "C".
  EXPECT_EQ(editor.CreateTableOfContents(u"", u"sec",
                                         TZqCreateTableOfContentsMode{zqtocLocateTextAfterBookmark},
                                         nullptr, u"", nullptr),
            2);
  const std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  // Of the three blanks after \pard the first ends the control word and two belong to the text, so
  // leading blanks are cut from the entry. No link flag is set, so the lines have no brackets.
  EXPECT_EQ(lines[0], "<First\t#");
  EXPECT_EQ(lines[1], "Second\t#");
  EXPECT_EQ(lines[2], ">");
}

}  // namespace
