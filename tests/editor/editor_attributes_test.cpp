// The editor's attribute commands: single codes and tab stops on the
// selection or the cursor paragraph (and the check that may refuse them),
// the style of the selection, the default attributes and their stack, the
// font lists, the format brush across editors and the clipboard's style
// record.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include <cstring>
#include <string>
#include <vector>

#include "platform/qt/clipboard.h"
#include "platform/qt/screen.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoEnviroment.h"
#include "source/model/ZqAttrEmulator.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

// An edit link that answers every change check as told.
class TAttrEditLink : public IZqEditLinkCheck {
public:
  // The answer given to each check. Tests flip it between commands while the editor keeps the same
  // link.
  bool allow = true;
  bool CheckChange(TObject*, TParagraph*, int32_t) override { return allow; }
  void ChangeNotify(TObject*, TParagraph*, int32_t) override {}
};

// An editor whose edit link the test can plug in and pull out. The link is borrowed, not owned,
// and while it is null GetEditLink reports that there is none, so changes go unchecked.
class TAttrEditor : public TLoggedEditor {
public:
  TAttrEditLink* link = nullptr;
  bool GetEditLink(IZqEditLinkCheck*& EditLink) override {
    EditLink = link;
    return link != nullptr;
  }
};

std::string S(const UnicodeString& s) { return Utf8Encode(s); }

// The bytes of one clipboard format (without the ending zero); empty when
// the format is not there.
std::string ClipboardBytes(UINT format) {
  std::string bytes;
  if (!OpenClipboard(nullptr)) return bytes;
  if (auto block = static_cast<HGLOBAL>(GetClipboardData(format))) {
    const char* data = static_cast<const char*>(GlobalLock(block));
    // The block may be larger than the text and need not end in a zero, so its size bounds the
    // search for the end. The handle belongs to the clipboard, so it is unlocked but not freed.
    bytes.assign(data, strnlen(data, GlobalSize(block)));
    GlobalUnlock(block);
  }
  // An open clipboard keeps other callers out, so it is closed whether or not the format was
  // found.
  CloseClipboard();
  return bytes;
}

// Provides two shown editors, because the brush and the clipboard's style record carry formatting
// from one to the other. The brush state and the screen's cursor are shared by the whole program,
// which is why they are reset both before and after a test.
class EditorAttributes : public ::testing::Test {
protected:
  void SetUp() override {
    QGuiApplication::clipboard()->clear();
    ZqFormatBrush() = TZqFormatBrushState{};
    Screen().SetCursor(crDefault);
    for (TAttrEditor* e : {&a, &b}) {
      e->ShowAndSettle(600, 400);
      // Adds undo to the options the editor already has. Several tests check that a command is
      // taken back in one step.
      e->SetEditOptions(e->EditOptions() + TZqEditOptions{zqActivateUndo});
    }
  }
  void TearDown() override {
    ZqFormatBrush() = TZqFormatBrushState{};
    Screen().SetCursor(crDefault);
  }
  // Replaces the editor's document and brings it into the state the commands expect. A failed
  // ASSERT here leaves only this function, so the calling test goes on and fails at its own
  // checks.
  void Load(TZqCustomRtfEdit& e, const std::string& rtf) {
    e.ClearEx(false, false, false);
    ASSERT_TRUE(LoadRTF(e, rtf));
    ASSERT_TRUE(e.CheckHasBody());
    // The selection's changes ask protection and record their undo through
    // the cursor's engine: the editor's own document gives it its cursor
    // before any focus came.
    ASSERT_EQ(e.TextCursor()->RTFEngine(), static_cast<IZqRTFEngine*>(e.Memo()));
    // Formatting and the events it leaves pending are finished here, before a test sets a
    // selection.
    e.ReformatAll(false, false);
    Pump();
  }
  // Counts from 0 along the chain of paragraphs and gives null when the document has fewer.
  static TParagraph* Par(TZqCustomRtfEdit& e, int n) {
    TParagraph* p = e.Memo()->DisplayedText()->_FFirstPar();
    while (p != nullptr && n-- > 0) p = p->Next();
    return p;
  }
  // A paragraph style of the editor's document (made when missing).
  static TZqRTFStyleElement* Style(TZqCustomRtfEdit& e, const char16_t* name) {
    return e.ParStyles()->Add(name, ZqStyleUsedByAll);
  }
  // The value of a code at the paragraph, with -1 for one that is not set. That keeps "not set"
  // apart from a stored 0.
  static int32_t Code(TParagraph* p, int32_t code) { return p->AGetDef(code, -1); }
  // Tests compare this text from before and after a command to show that nothing changed.
  std::string Rtf(TZqCustomRtfEdit& e) { return S(e.SaveToString(u"RTF", false)); }
  // Whether the character at pos of paragraph n is bold.
  static bool BoldAt(TZqCustomRtfEdit& e, int n, int32_t pos) {
    TParagraph* p = Par(e, n);
    // The editor's text cursor is shared by many operations, so it is pointed at the displayed
    // text before a character is looked up through it.
    e.TextCursor()->SetRTFData(e.Memo()->DisplayedText());
    TZqCursorCharAttrInterface attr(e.TextCursor(), pos, p);
    bool yes = false;
    // HasStyle's result says whether bold is defined at all, and yes says whether it is on. Both
    // are needed, since bold can also be defined as off.
    return attr.HasStyle(afsBold, yes) && yes;
  }

  TAttrEditor a, b;
};

// ======================================================== attribute codes

TEST_F(EditorAttributes, AGetOfAMixedSelectionGivesWhatTheCursorParagraphInherits) {
  Load(a, Paragraphs({"first", "second", "third"}));
  TZqRTFStyleElement* spaced = Style(a, u"Spaced");
  spaced->GetTextStyle()->ASet(ZqAT_SpaceBefore, 500);
  Par(a, 0)->ASet(ZqAT_SpaceBefore, 100);
  // The paragraph has no space of its own, so AGet has to go through the style to find the 500.
  Par(a, 1)->ASetBaseStyle(spaced->StyleID());  // 500 through its style
  Par(a, 2)->ASet(ZqAT_SpaceBefore, 100);
  Par(a, 1)->ASet(ZqAT_Alignment, 2);
  Par(a, 2)->ASet(ZqAT_Alignment, 2);
  // The cursor stands at the start of the selection.
  struct Case {
    const char* what;
    int32_t pos, len;
    int32_t code;
    bool found;
    int32_t value;
  };
  // A paragraph break takes one position: "first" fills 0 to 4 and "second" starts at 6. So 6 with
  // length 10 reaches into "third", and 0 with length 9 covers "first" and part of "second". In
  // the fourth case the cursor's paragraph has no alignment, so the mixed selection yields
  // nothing.
  const Case cases[] = {
      {"mixed, the cursor in the styled paragraph", 6, 10, ZqAT_SpaceBefore, true, 500},
      {"mixed, the cursor in the first paragraph", 0, 9, ZqAT_SpaceBefore, true, 100},
      {"uniform", 6, 10, ZqAT_Alignment, true, 2},
      {"mixed and inherited by nobody", 0, 9, ZqAT_Alignment, false, 0},
      {"no selection: the writing attributes", 2, 0, ZqAT_SpaceBefore, true, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a.SetSelPosLen(c.pos, c.len, false);
    // Brings the writing attributes up to the new cursor position. The case without a selection is
    // answered from them.
    a.GetCharAttr(tsIgnore);
    int32_t value = 0;
    EXPECT_EQ(a.AGet(static_cast<uint8_t>(c.code), value), c.found);
    if (c.found) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// Each changing command on the selection and on the cursor paragraph, with
// the edit link allowing and refusing it: a refusal changes nothing.
TEST_F(EditorAttributes, ChangingCommandsActOnTheTargetUnlessRefused) {
  struct Op {
    const char* what;
    int32_t code;  // checked code; 0 checks the tab stop count
    int32_t before;
    int32_t after;
    std::function<void(TAttrEditor&)> run;
  };
  // The flag commands work on bits: 1 with 6 added is 7, and 1 without bit 1 is 0, a stored zero
  // and not a missing code. Every paragraph starts with stops at 720 and 1440, so adding 2880
  // gives three, deleting 720 leaves one and clearing leaves none.
  const Op ops[] = {
      {"ASet", ZqAT_Alignment, 1, 2, [](TAttrEditor& e) { e.ASet(ZqAT_Alignment, 2); }},
      {"ADel", ZqAT_Alignment, 1, -1, [](TAttrEditor& e) { e.ADel(ZqAT_Alignment); }},
      {"ASetAdd", ZqAT_CELLFlags, 1, 7, [](TAttrEditor& e) { e.ASetAdd(ZqAT_CELLFlags, 6); }},
      {"ASetDel", ZqAT_CELLFlags, 1, 0, [](TAttrEditor& e) { e.ASetDel(ZqAT_CELLFlags, 1); }},
      {"TabstopAdd", 0, 2, 3,
       [](TAttrEditor& e) { EXPECT_EQ(e.TabstopAdd(2880, tkRight, tkDots, 0), e.link->allow); }},
      {"TabstopDelete", 0, 2, 1,
       [](TAttrEditor& e) { EXPECT_EQ(e.TabstopDelete(720), e.link->allow); }},
      {"TabstopClear", 0, 2, 0, [](TAttrEditor& e) { e.TabstopClear(); }},
  };
  TAttrEditLink link;
  a.link = &link;
  // Runs seven commands with four settings each, and reloads the document every time because an
  // allowed command alters it.
  for (const Op& op : ops) {
    for (bool selected : {true, false}) {
      for (bool allow : {true, false}) {
        SCOPED_TRACE(std::string(op.what) + (selected ? " selected" : " at the cursor") +
                     (allow ? " allowed" : " refused"));
        // The link is taken off while the paragraphs are prepared. Otherwise a refusal left from
        // the round before could stop the preparation itself.
        a.link = nullptr;
        Load(a, Paragraphs({"one", "two", "three"}));
        for (int n = 0; n < 3; ++n) {
          Par(a, n)->ASet(ZqAT_Alignment, 1);
          Par(a, n)->ASet(ZqAT_CELLFlags, 1);
          Par(a, n)->TabstopAdd(720, tkLeft, tkNoFill, 0);
          Par(a, n)->TabstopAdd(1440, tkLeft, tkNoFill, 0);
        }
        // The selection covers the first two paragraphs; the cursor stands
        // in the second.
        a.SetSelPosLen(selected ? 0 : 5, selected ? 6 : 0, false);
        a.link = &link;
        link.allow = allow;
        op.run(a);
        auto value = [&](int n) {
          return op.code == 0 ? Par(a, n)->TabstopCount() : Code(Par(a, n), op.code);
        };
        const int32_t changed = allow ? op.after : op.before;
        // The first paragraph belongs to the target only through the selection. With a bare cursor
        // it must keep its value even when the change is allowed.
        EXPECT_EQ(value(0), selected ? changed : op.before);
        EXPECT_EQ(value(1), changed);
        EXPECT_EQ(value(2), op.before) << "outside the target";
      }
    }
  }
}

TEST_F(EditorAttributes, AHasStyleDefLooksAtTheCursorParagraphsStyle) {
  Load(a, Paragraphs({"styled", "plain"}));
  TZqRTFStyleElement* spacing = Style(a, u"Spacing");
  spacing->GetTextStyle()->ASet(ZqAT_SpaceBetween, 240);
  TZqRTFStyleElement* derived = Style(a, u"Derived");
  // Builds a chain: the paragraph uses Derived, which is based on Spacing. The space between lines
  // is set only in Spacing, so finding it proves that the search follows the base.
  derived->GetTextStyle()->ASetBaseStyle(spacing->StyleID());
  derived->GetTextStyle()->ASet(ZqAT_SpaceBefore, 120);
  Par(a, 0)->ASetBaseStyle(derived->StyleID());
  a.SetSelPosLen(2, 0, false);
  EXPECT_TRUE(a.AHasStyleDef(ZqAT_LineHeight)) << "a spacing stands for the line height";
  EXPECT_TRUE(a.AHasStyleDef(ZqAT_SpaceBetween)) << "through the style's base";
  EXPECT_TRUE(a.AHasStyleDef(ZqAT_SpaceBefore));
  EXPECT_FALSE(a.AHasStyleDef(ZqAT_SpaceAfter));
  a.SetSelPosLen(0, 3, false);
  EXPECT_FALSE(a.AHasStyleDef(ZqAT_SpaceBefore)) << "not with a selection";
  // Position 9 lies in "plain", which starts at 7 and has no style.
  a.SetSelPosLen(9, 0, false);
  EXPECT_FALSE(a.AHasStyleDef(ZqAT_LineHeight)) << "no style";
}

// ========================================================== paragraph style

TEST_F(EditorAttributes, ActiveStyleNameReadsAndSetsTheStyle) {
  Load(a, Paragraphs({"one", "two", "three"}));
  const int32_t heading = Style(a, u"Heading")->StyleID();
  Par(a, 0)->ASetBaseStyle(heading);
  Par(a, 1)->ASetBaseStyle(heading);
  a.SetSelPosLen(1, 0, false);
  EXPECT_EQ(S(a.ActiveStyleName()), "Heading");
  a.SetSelPosLen(9, 0, false);
  EXPECT_EQ(S(a.ActiveStyleName()), "");
  // The breaks count, so "two" starts at 4 and "three" at 8. Length 6 stays within the two
  // headings, while length 10 reaches the paragraph without a style.
  a.SetSelPosLen(0, 6, false);
  EXPECT_EQ(S(a.ActiveStyleName()), "Heading") << "the same style throughout";
  a.SetSelPosLen(0, 10, false);
  EXPECT_EQ(S(a.ActiveStyleName()), "") << "different styles";

  // A new name becomes a style of the selected paragraphs.
  const int32_t styles = a.ParStyles()->Count();
  // Quote does not exist yet, so setting the name has to create the style as well as assign it to
  // the three selected paragraphs.
  a.SetActiveStyleName(u"Quote");
  EXPECT_EQ(a.ParStyles()->Count(), styles + 1);
  const int32_t quote = a.ParStyles()->GetStyle(u"Quote")->StyleID();
  for (int n = 0; n < 3; ++n) EXPECT_EQ(Par(a, n)->BaseStyleNr(), quote) << n;
  EXPECT_EQ(S(a.ActiveStyleName()), "Quote");
  EXPECT_TRUE(a.Undo());
  // The first paragraph returns to Heading and the third to 0, which stands for no style. One call
  // to Undo therefore has to cover paragraphs with different former styles.
  EXPECT_EQ(Par(a, 0)->BaseStyleNr(), heading) << "one undo step";
  EXPECT_EQ(Par(a, 2)->BaseStyleNr(), 0);
}

TEST_F(EditorAttributes, AnEmptyStyleNameKeepsTheAttributesAtTheCursor) {
  Load(a, Paragraphs({"{\\b bold} text"}));
  a.SetSelPosLen(2, 0, false);
  a.GetCharAttr(tsIgnore);
  bool bold = false;
  // Makes sure the cursor really stands in bold text. Without this the later checks could pass for
  // the wrong reason.
  ASSERT_TRUE(a.WritingAttr()->HasStyle(afsBold, bold) && bold);
  a.SetActiveStyleName(u"Heading");
  EXPECT_EQ(S(a.ActiveStyleName()), "Heading");
  EXPECT_FALSE(a.WritingAttr()->HasStyle(afsBold, bold)) << "a style starts from clean attributes";
  a.SetActiveStyleName(u"");
  // An empty name takes the style off the paragraph; it does not create a style with an empty
  // name.
  EXPECT_EQ(Par(a, 0)->BaseStyleNr(), 0);
  EXPECT_EQ(S(a.ActiveStyleName()), "");
  EXPECT_TRUE(a.WritingAttr()->HasStyle(afsBold, bold) && bold) << "the cursor's attributes again";
}

// A paragraph in the shape the program's files give it: the runs carry
// the font and size of their style, Normal; one word is bold, one red, one
// in a font of its own.
const char kStyledRuns[] =
    "<!Quorvex_Format V=800/>\n"
    "<stylesheet><pstyle name=\"Normal\" nr=1 "
    "zqsty=[[CharFont:&#39;Arial&#39;;CharFontSize:1100;SpaceAfter:120;]]/>\n"
    "<pstyle name=\"Heading 1\" nr=2 base=1 next=\"Normal\" "
    "zqsty=[[CharFont:&#39;Arial&#39;;CharFontSize:1600;CharStyleMask:1;CharStyleON:1;"
    "SpaceBefore:120;SpaceAfter:240;]]/>\n"
    "</stylesheet>"
    "<cs nr=1 zqsty=[[CharFont:&#39;Arial&#39;;CharFontSize:1100;]]/>"
    "<cs nr=2 zqsty=[[CharFont:&#39;Arial&#39;;CharFontSize:1100;CharStyleMask:1;"
    "CharStyleON:1;]]/>"
    "<cs nr=3 zqsty=[[CharFont:&#39;Arial&#39;;CharFontSize:1100;"
    "CharColor:&#39;FF0000&#39;;]]/>"
    "<cs nr=4 zqsty=[[CharFont:&#39;Courier New&#39;;CharFontSize:1100;]]/>"
    "<div cs=1 base=1><c nr=1/>plain <c nr=2/>bold<c nr=1/> <c nr=3/>red<c nr=1/> "
    "<c nr=4/>mono</div>\n";

// The attributes a character carries itself, in words.
std::string OwnAttrs(TZqCustomRtfEdit& e, TParagraph* p, int32_t pos) {
  // Reads what the run itself defines and leaves out what it inherits from the paragraph's style.
  // An empty result therefore means that the style alone decides the look.
  TZqCursorCharAttrInterface attr(e.TextCursor(), pos, p);
  std::string out;
  UnicodeString font;
  if (attr.GetFontName(font)) out += S(font) + " ";
  float size = 0;
  if (attr.GetFontSize(size)) out += std::to_string(static_cast<int>(size)) + "pt ";
  bool bold = false;
  // Three outcomes are kept apart: undefined adds nothing, defined as off adds "not bold", defined
  // as on adds "bold".
  if (attr.HasStyle(afsBold, bold)) out += bold ? "bold " : "not bold ";
  TColor color = 0;
  if (attr.GetColor(color)) out += "colour " + std::to_string(color) + " ";
  // Cuts the blank after the last word. The test for empty has to come first, because size() - 1
  // on an empty string would wrap around.
  return out.empty() ? out : out.substr(0, out.size() - 1);
}

// A paragraph style takes over the text that held just what the former
// style gave it; what the user gave a word stays. By the cursor and by a
// selection, undone in one step, and so in the DOCX written.
TEST_F(EditorAttributes, AStyleReplacesTheFormerStylesLookOfTheText) {
  struct Word {
    int32_t pos;
    const char* own;  // after "Heading 1"
  };
  // The text is "plain bold red mono", so these positions fall inside its four words: 0 to 4, 6 to
  // 9, 11 to 13 and 15 to 18. The colour FF0000 appears as 255 because TColor keeps red in its
  // lowest byte.
  const Word words[] = {{2, ""}, {7, "bold"}, {12, "colour 255"}, {16, "Courier New"}};
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "a selection" : "the cursor");
    a.ClearEx(false, false, false);
    ASSERT_TRUE(a.LoadFromString(AnsiString(kStyledRuns), u"QVX", true));
    ASSERT_TRUE(a.CheckHasBody());
    a.ReformatAll(false, false);
    Pump();
    TParagraph* p = Par(a, 0);
    ASSERT_EQ(S(p->ABaseStyleName()), "Normal");
    ASSERT_EQ(OwnAttrs(a, p, 2), "Arial 11pt");
    // The selection runs from position 3 to 7, which is just "in", the blank and "bo". The whole
    // paragraph must take the style all the same.
    a.SetSelPosLen(selected ? 3 : 2, selected ? 5 : 0, false);

    a.SetActiveStyleName(u"Heading 1");
    // The paragraph is looked up again after each command, so the test does not depend on the old
    // object surviving a style change or an undo.
    p = Par(a, 0);
    EXPECT_EQ(S(p->ABaseStyleName()), "Heading 1");
    for (const Word& w : words) {
      // The first check is on the size in effect, the second on what the run carries itself. The
      // 11 pt equalled Normal's size and goes, so Heading's 1600, meaning 16 pt, shows through,
      // while "Courier New" differed from Normal's font and stays.
      EXPECT_EQ(p->FontSizeAtPosition(w.pos), 1600) << w.pos;
      EXPECT_EQ(OwnAttrs(a, p, w.pos), w.own) << w.pos;
    }

    EXPECT_TRUE(a.Undo());
    p = Par(a, 0);
    EXPECT_EQ(S(p->ABaseStyleName()), "Normal") << "one undo step";
    EXPECT_EQ(OwnAttrs(a, p, 2), "Arial 11pt");
    EXPECT_EQ(OwnAttrs(a, p, 16), "Courier New 11pt");

    // There and back again: if the first change had left a size of 16 pt on the runs, Normal could
    // not show its 1100 here.
    a.SetActiveStyleName(u"Heading 1");
    a.SetActiveStyleName(u"Normal");
    p = Par(a, 0);
    EXPECT_EQ(S(p->ABaseStyleName()), "Normal");
    for (const Word& w : words) EXPECT_EQ(p->FontSizeAtPosition(w.pos), 1100) << w.pos;
  }

  // Written as DOCX and read back: the heading's size.
  a.SetActiveStyleName(u"Heading 1");
  TMemoryStream saved;
  ASSERT_TRUE(a.SaveToStream(saved, u"DOCX"));
  // Writing left the position at the end of the stream, so it is set back to the start for
  // reading.
  saved.SetPosition(0);
  // A separate editor reads the file, so what it shows comes from the DOCX and not from a's
  // document. It needs its window and a body before the load.
  TZqCustomRtfEdit fresh(nullptr);
  fresh.HandleNeeded();
  fresh.CheckHasBody();
  ASSERT_TRUE(fresh.LoadFromStream(saved, u"DOCX", true));
  TParagraph* back = fresh.Memo()->DisplayedText()->_FFirstPar();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(S(back->ABaseStyleName()), "Heading 1");
  EXPECT_EQ(back->FontSizeAtPosition(2), 1600);
  EXPECT_EQ(back->FontSizeAtPosition(16), 1600);
}

// ===================================================== default attributes

TEST_F(EditorAttributes, AttrReadsAndWritesTheDefaultAttributes) {
  Load(a, Paragraphs({"text"}));
  ASSERT_NE(a.CPAttr(), nullptr);
  ASSERT_NE(a.CurrentCharAttr(), nullptr);
  TAttr attr{};
  // The record holds numbers of the document's font and colour tables, not names or colour values,
  // so they are asked from the same editor that gets the record.
  attr.Font = a.GetFontNr(u"Courier New");
  attr.CharSet = 1;
  attr.Size = 14.5f;
  attr.Style = static_cast<uint16_t>(ZqStyleElementBit(afsBold) | ZqStyleElementBit(afsItalic));
  attr.Color = a.GetColorNr(clRed);
  attr.BGColor = a.GetColorNr(clYellow);
  // A value that does go in and must not come out: reading the record back gives a tag of 0.
  attr.Tag = 77;
  a.SetAttr(attr);
  const TAttr back = a.Attr();
  // The record is packed: its fields are compared as copies.
  EXPECT_EQ(int32_t{back.Font}, int32_t{attr.Font});
  EXPECT_EQ(int32_t{back.CharSet}, 1);
  EXPECT_FLOAT_EQ(float{back.Size}, 14.5f);
  EXPECT_EQ(uint16_t{back.Style}, uint16_t{attr.Style});
  EXPECT_EQ(int32_t{back.Color}, int32_t{attr.Color});
  EXPECT_EQ(int32_t{back.BGColor}, int32_t{attr.BGColor});
  EXPECT_EQ(int32_t{back.Tag}, 0) << "the tag is not part of the attributes";
  UnicodeString name;
  // Read through the other interface, the font shows that SetAttr wrote into the default
  // attributes themselves and not into a copy kept for Attr.
  ASSERT_TRUE(a.DefaultAttr()->GetFontName(name));
  EXPECT_EQ(S(name), "Courier New");
}

TEST_F(EditorAttributes, PopAttrRestoresWhatPushAttrSaved) {
  Load(a, Paragraphs({"text"}));
  TZqOwnedCharAttrInterface* def = a.DefaultAttr();
  // Reads through the pointer fetched once above, so the test also requires that pushing and
  // popping keep the same default attributes object.
  auto font = [&] {
    UnicodeString name;
    def->GetFontName(name);
    return S(name);
  };
  // The stack is last in, first out: Arial is saved, then Courier New, and Times New Roman is not
  // saved at all. The first pop therefore gives Courier New and the second Arial.
  def->SetFontName(u"Arial");
  a.PushAttr();
  def->SetFontName(u"Courier New");
  a.PushAttr();
  def->SetFontName(u"Times New Roman");
  def->SetFontSize(20);
  a.PopAttr();
  EXPECT_EQ(font(), "Courier New");
  a.PopAttr();
  EXPECT_EQ(font(), "Arial");
  EXPECT_TRUE(a.FAttrStack.empty());
  // One pop more than there were pushes must change nothing.
  a.PopAttr();
  EXPECT_EQ(font(), "Arial") << "an empty stack is left alone";
}

// ================================================================== fonts

TEST_F(EditorAttributes, FontListAssignWritesFavouritesAndScreenFonts) {
  // A document whose text and defaults name no font.
  a.ClearEx(false, false, false);
  ASSERT_TRUE(a.CheckHasBody());
  // Even an empty document can name fonts in its default and plain text attributes. Clearing them
  // leaves no favourite to list.
  for (TZqOwnedCharAttrInterface* attr : {a.DefaultAttr(), a.RTFData()->ANSITextAttr()})
    if (attr != nullptr) attr->Clear();
  TStringList list;
  list.Add(u"kept");
  // The mode alone does not bring a separator. It is written only when favourites stand next to
  // it, and the entry already in the list stays.
  EXPECT_EQ(a.FontListAssign(list, {zqfla_Favorites, zqfla_Seperator}), 0);
  ASSERT_EQ(list.Count(), 1) << "no separator without favourites";

  Load(a,
       "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}{\\f2 @Vertical;}}"
       "\\f0\\fs24\n\\pard {\\f1 times} {\\f2 vertical} arial}");
  // The separator entry is a row of six no-break spaces, which no font name looks like.
  const std::string sep = S(UnicodeString(6, u'\u00A0'));
  struct Case {
    const char* what;
    TZqFontListAssignMode modes;
    std::vector<std::string> before, after;
    int32_t result;
  };
  // The result counts the favourites and the separator that were written: three fonts give 3, with
  // the separator 4. Leaving out the @ names strips them from the entries the list already had,
  // but not from the document's own fonts, so @Vertical stays.
  const Case cases[] = {
      {"favourites appended, sorted",
       {zqfla_Favorites},
       {"x"},
       {"x", "@Vertical", "Arial", "Times New Roman"},
       3},
      {"at the start with a separator",
       {zqfla_Favorites, zqfla_InsertAtStart, zqfla_Seperator},
       {"x"},
       {"@Vertical", "Arial", "Times New Roman", sep, "x"},
       4},
      {"cleared first",
       {zqfla_Clear, zqfla_Favorites},
       {"x"},
       {"@Vertical", "Arial", "Times New Roman"},
       3},
      {"no @ names, favourites stay",
       {zqfla_Favorites, zqfla_No_AT_Fonts},
       {"@Old", "x", "@Other"},
       {"x", "@Vertical", "Arial", "Times New Roman"},
       3},
      {"only the @ names go", {zqfla_No_AT_Fonts}, {"@Old", "x"}, {"x"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TStringList l;
    for (const std::string& s : c.before) l.Add(Utf8Decode(s));
    EXPECT_EQ(a.FontListAssign(l, c.modes), c.result);
    std::vector<std::string> got;
    for (int32_t i = 0; i < l.Count(); ++i) got.push_back(S(l.Strings(i)));
    EXPECT_EQ(got, c.after);
  }

  // The screen fonts in the system's order, after the favourites.
  const TStrings& screen = Screen().Fonts();
  TStringList l;
  // The screen fonts are not part of the result: 4 is three favourites plus the separator,
  // although the list then holds many more entries.
  EXPECT_EQ(
      a.FontListAssign(l, {zqfla_Favorites, zqfla_Seperator, zqfla_Screen, zqfla_InsertAtStart}),
      4);
  ASSERT_EQ(l.Count(), 4 + screen.Count());
  // The favourites take the indexes 0 to 2, the separator 3, and the screen fonts follow from 4
  // on.
  EXPECT_EQ(S(l.Strings(3)), sep);
  for (int32_t i = 0; i < screen.Count(); ++i) EXPECT_EQ(l.Strings(4 + i), screen.Strings(i));
}

// ============================================================ format brush

TEST_F(EditorAttributes, BrushStartWithoutAPickUpEndsTheBrush) {
  Load(a, Paragraphs({"{\\b bold} plain"}));
  // A cursor other than the default makes it visible that ending the brush restores the editor's
  // own cursor.
  a.SetCursor(crIBeam);
  // Tab stops alone, the continue flag alone and the empty mode name nothing to pick up, so
  // starting with them puts an active brush down.
  for (const TZqFormatBrushMode& mode :
       {TZqFormatBrushMode{zqTabstops}, TZqFormatBrushMode{zqBrushContinue},
        TZqFormatBrushMode{}}) {
    // The brush is started anew in each round, because the call under test has to find it active.
    a.BrushStart({zqBrushCharProp});
    ASSERT_FALSE(ZqFormatBrush().Mode.Empty());
    EXPECT_EQ(a.Cursor(), crZqBrush);
    EXPECT_EQ(Screen().Cursor(), crZqBrush);
    a.BrushStart(mode);
    EXPECT_TRUE(ZqFormatBrush().Mode.Empty());
    EXPECT_EQ(a.Cursor(), crIBeam) << "the cursor from before the brush";
    EXPECT_EQ(Screen().Cursor(), crDefault);
  }
}

TEST_F(EditorAttributes, TheBrushPaintsTheNextSelection) {
  Load(a, Paragraphs({"{\\b bold} plain text here"}));
  a.SetCursor(crIBeam);
  a.SetSelPosLen(2, 0, false);
  // The brush picks up its formatting from the place of the cursor, so the writing attributes are
  // refreshed for the bold word first.
  a.GetCharAttr(tsIgnore);
  a.BrushStart({zqBrushCharProp});
  a.BrushStart({zqBrushCharProp});  // a second start keeps the first cursor
  EXPECT_EQ(ZqFormatBrush().Mode, TZqFormatBrushMode{zqBrushCharProp});

  const std::string before = Rtf(a);
  a.SetSelPosLen(7, 0, false);
  a.BrushApply();
  EXPECT_EQ(Rtf(a), before) << "no selection: nothing to paint";
  EXPECT_FALSE(ZqFormatBrush().Mode.Empty()) << "and the brush stays";

  // Positions 5 to 9 are the word "plain". Position 11 belongs to the next word and shows that the
  // painting stops at the selection.
  a.SetSelPosLen(5, 5, false);
  a.BrushApply();
  EXPECT_TRUE(BoldAt(a, 0, 5));
  EXPECT_TRUE(BoldAt(a, 0, 9));
  EXPECT_FALSE(BoldAt(a, 0, 11));
  EXPECT_FALSE(a.IsSelected()) << "the selection goes";
  EXPECT_TRUE(ZqFormatBrush().Mode.Empty()) << "one application";
  EXPECT_EQ(a.Cursor(), crIBeam);
  a.Undo();
  EXPECT_FALSE(BoldAt(a, 0, 5)) << "one undo step takes it back";
}

TEST_F(EditorAttributes, AContinuingBrushPaintsIntoAnotherEditor) {
  Load(a, Paragraphs({"{\\b bold} source"}));
  const int32_t heading = Style(a, u"Heading")->StyleID();
  Par(a, 0)->ASetBaseStyle(heading);
  Par(a, 0)->ASet(ZqAT_Alignment, 1);
  Par(a, 0)->TabstopAdd(1000, tkCenter, tkNoFill, 0);
  a.SetSelPosLen(2, 0, false);
  a.GetCharAttr(tsIgnore);
  // With the continue flag the brush outlasts an application, so one pick-up can serve two
  // selections. The other four flags name what is carried over.
  a.BrushStart({zqBrushCharProp, zqBrushParProp, zqBrushStyle, zqTabstops, zqBrushContinue});

  Load(b, Paragraphs({"first target", "second target", "untouched"}));
  b.SetSelPosLen(0, 5, false);
  b.BrushApply();
  // "first target" has 12 characters and its break takes position 12, so the second paragraph
  // starts at 13.
  b.SetSelPosLen(13, 6, false);
  b.BrushApply();
  EXPECT_FALSE(ZqFormatBrush().Mode.Empty()) << "a continuing brush stays";
  // Character formatting reaches just the selected word, as the check at position 7 shows.
  // Alignment, tab stops and style apply to the whole paragraph the selection touches.
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    TParagraph* p = Par(b, n);
    EXPECT_TRUE(BoldAt(b, n, 0));
    EXPECT_EQ(Code(p, ZqAT_Alignment), 1);
    EXPECT_EQ(p->TabstopCount(), 1);
    // b had no style of that name. Style numbers belong to one document, so the style has to be
    // found or made in b by its name.
    EXPECT_EQ(S(p->ABaseStyleName()), "Heading") << "the style comes along by name";
  }
  EXPECT_FALSE(BoldAt(b, 0, 7));
  EXPECT_EQ(Par(b, 2)->BaseStyleNr(), 0);
  EXPECT_EQ(Code(Par(b, 2), ZqAT_Alignment), -1);
  // The brush was started in a and is ended through b, which works because both use the same
  // program-wide state.
  b.BrushEnd();
  EXPECT_TRUE(ZqFormatBrush().Mode.Empty());
}

TEST_F(EditorAttributes, ParagraphAttributesWithoutTabStopsKeepTheTargetsStops) {
  Load(a, Paragraphs({"source"}));
  Par(a, 0)->ASet(ZqAT_Alignment, 1);
  Par(a, 0)->TabstopAdd(1000, tkCenter, tkNoFill, 0);
  Load(b, Paragraphs({"first", "second"}));
  for (int n = 0; n < 2; ++n) {
    Par(b, n)->TabstopAdd(3000, tkLeft, tkNoFill, 0);
    Par(b, n)->TabstopAdd(4000, tkLeft, tkNoFill, 0);
  }
  a.SetSelPosLen(1, 0, false);
  // The mode leaves out zqTabstops, so a's alignment is to be applied but its stop at 1000 is not.
  a.BrushStart({zqBrushParProp});
  // "first" and its break take the positions 0 to 5, so eight characters reach into "second" and
  // both paragraphs are targets.
  b.SetSelPosLen(0, 8, false);
  b.BrushApply();
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    TParagraph* p = Par(b, n);
    EXPECT_EQ(Code(p, ZqAT_Alignment), 1);
    ASSERT_EQ(p->TabstopCount(), 2);
    // TabstopFind gives a negative number when there is no stop at that position and an index
    // otherwise.
    EXPECT_LT(p->TabstopFind(1000), 0);
    EXPECT_GE(p->TabstopFind(3000), 0);
    // The state that shields the tab stops must not be left on a paragraph afterwards, or it could
    // affect later commands.
    EXPECT_FALSE(p->State().Contains(zqstystateProtectTabs));
  }
}

TEST_F(EditorAttributes, TheBrushLeavesTextThatMayNotChange) {
  Load(a, Paragraphs({"{\\b bold} plain"}));
  a.SetSelPosLen(2, 0, false);
  a.GetCharAttr(tsIgnore);
  a.BrushStart({zqBrushCharProp});
  Load(b, Paragraphs({"target"}));
  // Only the target is locked, after its text is loaded. The refused application must also leave
  // the brush active, so it is not used up by a document it could not change.
  b.SetReadonly(true);
  const std::string before = Rtf(b);
  b.SetSelPosLen(0, 6, false);
  b.BrushApply();
  EXPECT_EQ(Rtf(b), before);
  EXPECT_FALSE(ZqFormatBrush().Mode.Empty());
  b.SetReadonly(false);
}

// ====================================================== the style record

TEST_F(EditorAttributes, TheStyleRecordOnTheClipboard) {
  Load(a, Paragraphs({"{\\b bold} source"}));
  a.SetSelPosLen(2, 0, false);
  a.GetCharAttr(tsIgnore);
  a.CopyToClipboardAttr({});
  // The record has three parts divided by the character 1, and "##" marks a part that carries
  // nothing. With an empty mode that holds for all three.
  EXPECT_EQ(ClipboardBytes(a.FormatQVXStyle), "##\x01##\x01##");

  // Pasted, the empty record changes nothing.
  Load(b, Paragraphs({"target text"}));
  b.SetSelPosLen(0, 6, false);
  const std::string before = Rtf(b);
  b.PasteFromClipboard(zqPasteStandard);
  EXPECT_EQ(Rtf(b), before);
  EXPECT_EQ(S(b.GetTextFast()), "target text");

  // Full records carry the formatting to the other editor.
  Par(a, 0)->ASetBaseStyle(Style(a, u"Heading")->StyleID());
  Par(a, 0)->ASet(ZqAT_Alignment, 2);
  // The style flag is missing on purpose: a's paragraph has the style Heading, but b's must still
  // report style 0 after the paste.
  a.CopyToClipboardAttr({zqBrushParProp, zqBrushCharProp, zqTabstops});
  // The paste before may have moved the selection, so it is set again. It covers "target", and
  // position 7 in the next word checks that bold ends there.
  b.SetSelPosLen(0, 6, false);
  b.PasteFromClipboard(zqPasteStandard);
  EXPECT_TRUE(BoldAt(b, 0, 0));
  EXPECT_FALSE(BoldAt(b, 0, 7));
  EXPECT_EQ(Code(Par(b, 0), ZqAT_Alignment), 2);
  EXPECT_EQ(Par(b, 0)->BaseStyleNr(), 0);
  a.CopyToClipboardAttr({zqBrushStyle});
  const std::string record = ClipboardBytes(a.FormatQVXStyle);
  // With the style flag alone the first two parts stay empty and the third holds the style's name,
  // not its number. This is how the paste below can find or make the style in another document.
  EXPECT_EQ(record, "##\x01##\x01Heading");
  b.SetSelPosLen(0, 6, false);
  b.PasteFromClipboard(zqPasteStandard);
  EXPECT_EQ(S(Par(b, 0)->ABaseStyleName()), "Heading");
}

}  // namespace
