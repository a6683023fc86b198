// Typed characters: the history ring, word completion, automatic
// hyperlinks, the type-ahead buffer, the control characters and the small
// editing helpers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/input.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/editor/ZqCTRMemoView.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqTextObj.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

// An editor that writes down the clipboard commands it is asked for.
class TTypingEditor : public TLoggedEditor {
public:
  void CutToClipboard() override { Commands.push_back("cut"); }
  void CopyToClipboard(bool CompleteText) override {
    Commands.push_back(CompleteText ? "copy all" : "copy");
  }
  void PasteFromClipboard(TZqPasteTextMode Mode) override {
    Commands.push_back(Mode == zqPasteStandard ? "paste" : "paste other");
  }
  bool GetEditLink(IZqEditLinkCheck*& EditLink) override {
    EditLink = Link;
    return Link != nullptr;
  }
  std::vector<std::string> Commands;
  IZqEditLinkCheck* Link = nullptr;
};

// The paragraph as text, hyperlink objects shown as "[" and "]", other
// objects as "#".
std::string Shown(TParagraph* par) {
  std::u16string text;
  for (int32_t i = 0; i < par->CharCount; ++i) {
    if (TZqTextObj* obj = par->GetObjectRef(i)) {
      if (obj->ObjType() == zqobjHyperlink) {
        text += obj->IsEndTag() ? u']' : u'[';
      } else {
        text += u'#';
      }
    } else {
      text += par->CharItem[i];
    }
  }
  return Utf8Encode(text);
}

class EditorTyping : public ::testing::Test {
protected:
  void Open(const std::string& rtf) {
    ASSERT_TRUE(ShowLoaded(editor, rtf, 500, 300));
    editor.Clear();
  }
  TZqRTFDataCursor* Cursor() { return editor.Memo()->Cursor(); }
  TParagraph* Par() { return Cursor()->active_paragraph; }
  // The cursor to the end of the first paragraph.
  void ToEnd() {
    TParagraph* first = editor.Memo()->Body()->FirstPar();
    Cursor()->MoveTo(first, first->CharCount, false);
  }
  // Each character as the window hands it to the editor (nothing waits
  // behind it, so each one reaches the text at once).
  void Type(const std::u16string& text) {
    for (char16_t c : text) {
      char16_t key = c;
      editor.KeyPress(key);
    }
  }
  void TypeLatin(const std::string& text) { Type(Utf8Decode(text)); }

  TFakeTimer timer;
  TTypingEditor editor;
};

// ================================================================ history

TEST(EditorHistory, TheRingAnswersTheLastTypedCharacters) {
  struct Case {
    std::u16string typed;  // 0 is a cursor move, 8 a backspace
    int32_t count;
    std::u16string expected;
  };
  std::u16string fortyFive;
  for (int i = 0; i < 45; ++i) fortyFive += static_cast<char16_t>(u'A' + i % 26);
  const std::u16string lastForty = fortyFive.substr(5);
  const Case cases[] = {
      {u"abc def", 3, u"def"},
      {u"abc def", -10, u"def"},
      {u"abc def", 10, u"abc def"},
      {std::u16string(u"abc") + u'\0' + u"xy", 10, u"xy"},
      {fortyFive, 40, lastForty},
      {fortyFive, 45, lastForty},
      {fortyFive, -45, lastForty},
      {u"abc\b", 10, u"ab"},
      {u"abc\b\bz", 10, u"az"},
      {u"", 10, u""},
      {std::u16string(u"ab") + u'\0', 10, u""},
      // Word ends: ( ) ! , ? and the blank; not the full stop, the at sign
      // or characters above 255.
      {u"x(ab", -10, u"ab"},
      {u"x)ab", -10, u"ab"},
      {u"x!ab", -10, u"ab"},
      {u"x,ab", -10, u"ab"},
      {u"x?ab", -10, u"ab"},
      {u"x\tab", -10, u"ab"},
      {u"x.ab", -10, u"x.ab"},
      {u"x@ab", -10, u"x@ab"},
      {u"x\u2014ab", -10, u"x\u2014ab"},
      {u"x\u00e9ab", -10, u"x\u00e9ab"},
  };
  for (const Case& c : cases) {
    TZqCustomRtfEdit editor(nullptr);
    for (char16_t ch : c.typed) editor.AddHistoryChar(ch);
    EXPECT_EQ(Utf8Encode(editor.GetHistoryChars(c.count)), Utf8Encode(c.expected))
        << Utf8Encode(c.typed) << " / " << c.count;
  }
}

TEST(EditorHistory, BackspacesWrapRoundTheRing) {
  TZqCustomRtfEdit editor(nullptr);
  editor.AddHistoryChar(u'a');
  editor.AddHistoryChar(8);  // from 1 to 40
  EXPECT_EQ(editor.FHistoryPos, 40);
  EXPECT_EQ(Utf8Encode(editor.GetHistoryChars(10)), "");
  editor.AddHistoryChar(8);  // from 40 to 39
  EXPECT_EQ(editor.FHistoryPos, 39);
  editor.AddHistoryChar(u'q');  // at 39, then the ring starts again at 0
  editor.AddHistoryChar(u'r');
  EXPECT_EQ(editor.FHistoryPos, 1);
  EXPECT_EQ(Utf8Encode(editor.GetHistoryChars(10)), "qr");
}

TEST(EditorHistory, TheWordEventsRunInOrderAndMayChangeTheCharacter) {
  TZqCustomRtfEdit editor(nullptr);
  std::vector<std::string> calls;
  editor._3RDParty_AfterCompleteWord = [&](TObject*, char16_t& c, bool& ignore) {
    calls.push_back("internal " + std::string(1, static_cast<char>(c)));
    EXPECT_TRUE(editor.FInAfterCompleteWordEvent);
    c = u';';
    ignore = calls.size() > 1;
  };
  editor.AfterCompleteWordEvent = [&](TObject*, char16_t& c) {
    calls.push_back("application " + std::string(1, static_cast<char>(c)));
    c = u'!';
  };
  editor.FCPWordModified = true;
  char16_t c = u' ';
  editor.DoAfterCompleteWord(c);
  EXPECT_EQ(c, u'!');
  EXPECT_FALSE(editor.FCPWordModified);
  EXPECT_FALSE(editor.FInAfterCompleteWordEvent);
  // The internal handler keeps the application's from running.
  c = u',';
  editor.DoAfterCompleteWord(c);
  EXPECT_EQ(c, u';');
  EXPECT_EQ(calls, (std::vector<std::string>{"internal  ", "application ;", "internal ,"}));
  // A failing handler still ends the run.
  editor._3RDParty_AfterCompleteWord = [](TObject*, char16_t&, bool&) { throw Exception(u"x"); };
  EXPECT_THROW(editor.DoAfterCompleteWord(c), Exception);
  EXPECT_FALSE(editor.FInAfterCompleteWordEvent);
}

// ============================================================ hyperlinks

TEST_F(EditorTyping, AddressesBecomeHyperlinksAsTheyAreTyped) {
  struct Case {
    const char* before;  // text of the paragraph
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      // "www" then "." opens the link over "www"; the blank closes it.
      {"go ", "www.x ", "go [www.x] "},
      {"go ", "WWW.x ", "go [WWW.x] "},
      // A word holding "@": the whole word, cut at a blank or ( ) , ! ?.
      {"", "mail me@host.org ", "mail [me@host.org] "},
      {"", "x(me@host.org ", "x([me@host.org] "},
      // "https:" takes its 6 characters, "http:" and "link:" their 5,
      // "ftp:" its 4: the blank before the address stays outside.
      {"", "see https://a.b ", "see [https://a.b] "},
      {"", "see http://a.b ", "see [http://a.b] "},
      {"", "see link://a ", "see [link://a] "},
      {"", "see ftp://a.b ", "see [ftp://a.b] "},
      {"", "write mailto:a@b ", "write [mailto:a@b] "},
      // At the start of a paragraph.
      {"", "http://a.b ", "[http://a.b] "},
      // Punctuation that ends the sentence leaves the link.
      {"", "www.example.org. ", "[www.example.org]. "},
      {"", "(www.example.org) ", "([www.example.org]) "},
      {"", "www.example.org! ", "[www.example.org]! "},
      // ")" , "!" and ">" close the link at once.
      {"", "<www.a> ", "<[www.a]> "},
      // No prefix, no link.
      {"", "see ww.a/b ", "see ww.a/b "},
  };
  for (const Case& c : cases) {
    Open(std::string("{\\rtf1 ") + c.before + "\\par}");
    TZqEditOptions options = editor.EditOptions();
    options.Include(zqAutoDetectHyperlinks);
    editor.SetEditOptions(options);
    ToEnd();
    editor.AddHistoryChar(0);
    TypeLatin(c.typed);
    EXPECT_EQ(Shown(editor.Memo()->Body()->FirstPar()), c.expected) << c.typed;
    EXPECT_FALSE(editor.FJustCreatedAutomaticHyperlink) << c.typed;
  }
}

TEST_F(EditorTyping, TheLinkStaysOpenWhileTheAddressIsTyped) {
  Open("{\\rtf1 \\par}");
  TZqEditOptions options = editor.EditOptions();
  options.Include(zqAutoDetectHyperlinks);
  editor.SetEditOptions(options);
  ToEnd();
  TypeLatin("www.");
  EXPECT_TRUE(editor.FJustCreatedAutomaticHyperlink);
  EXPECT_EQ(Shown(Par()), "[www.]");
  EXPECT_EQ(Cursor()->active_posinpar, 5);  // inside, before the closing object
  TZqTextObj* link = editor.HyperlinkAtCP();
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->IsStartTag());
  EXPECT_TRUE(link->Mode().Contains(zqobjReadSourceFromEmbeddedText));
  EXPECT_EQ(Utf8Encode(link->EmbeddedText()), "www.");
  TypeLatin("q");
  EXPECT_EQ(Utf8Encode(link->EmbeddedText()), "www.q");
  // Without the option nothing happens.
  Open("{\\rtf1 \\par}");
  options.Exclude(zqAutoDetectHyperlinks);
  editor.SetEditOptions(options);
  ToEnd();
  TypeLatin("www.q ");
  EXPECT_EQ(Shown(Par()), "www.q ");
}

TEST_F(EditorTyping, AnEmptiedLinkGoesOnABlank) {
  Open("{\\rtf1 ab\\par}");
  TZqEditOptions options = editor.EditOptions();
  options.Include(zqAutoDetectHyperlinks);
  editor.SetEditOptions(options);
  ToEnd();
  TypeLatin(" www.");
  ASSERT_EQ(Shown(Par()), "ab [www.]");
  Type(u"\b\b\b\b");
  ASSERT_EQ(Shown(Par()), "ab []");
  EXPECT_EQ(Utf8Encode(editor.GetHistoryChars(10)), " ");
  TypeLatin(" ");
  EXPECT_EQ(Shown(Par()), "ab  ");
  EXPECT_FALSE(editor.FJustCreatedAutomaticHyperlink);
}

TEST_F(EditorTyping, UndoTakesTheLinkBackWithoutLosingText) {
  Open("{\\rtf1 ab\\par}");
  TZqEditOptions options = editor.EditOptions();
  options.Include(zqAutoDetectHyperlinks);
  options.Include(zqActivateUndo);
  editor.SetEditOptions(options);
  ToEnd();
  TypeLatin(" www.x. ");
  ASSERT_EQ(Shown(Par()), "ab [www.x]. ");
  TZqRTFDataCollectionBase* data = editor.RTFData();
  std::vector<std::string> seen{Shown(Par())};
  while (data->CanUndo()) {
    data->Undo();
    seen.push_back(Shown(editor.Memo()->Body()->FirstPar()));
    ASSERT_LT(seen.size(), 20u);
  }
  EXPECT_EQ(seen.back(), "ab");
  // Every step shows a whole text: links open and close in pairs.
  for (const std::string& s : seen) {
    EXPECT_EQ(std::count(s.begin(), s.end(), '['), std::count(s.begin(), s.end(), ']')) << s;
  }
}

// Keys typed one after the other are taken back a word at a time: the
// letters of a word and the blank behind it are one step. A move of the
// cursor or a deletion starts a new step; redo brings every step back.
TEST_F(EditorTyping, UndoTakesTypedTextBackAWordAtATime) {
  Open("{\\rtf1 start\\par}");
  TZqEditOptions options = editor.EditOptions();
  options.Include(zqActivateUndo);
  options.Include(zqActivateRedo);
  editor.SetEditOptions(options);
  ToEnd();
  editor.RTFData()->UndoClear();
  auto first = [&] { return Shown(editor.Memo()->Body()->FirstPar()); };
  auto undoAll = [&] {
    std::vector<std::string> seen;
    while (editor.CanUndo() && seen.size() < 40) {
      editor.Undo();
      seen.push_back(first());
    }
    return seen;
  };

  TypeLatin(" quick brown fox");
  ASSERT_EQ(first(), "start quick brown fox");
  EXPECT_EQ(undoAll(), (std::vector<std::string>{"start quick brown ", "start quick ", "start ",
                                                 "start"}));
  EXPECT_EQ(Cursor()->active_posinpar, 5);
  int redone = 0;
  while (editor.Redo() && redone < 40) ++redone;
  EXPECT_EQ(first(), "start quick brown fox");
  EXPECT_EQ(redone, 4);

  struct Case {
    const char* name;
    std::function<void()> between;
    std::vector<std::string> undone;
  };
  const std::vector<Case> cases = {
      {"backspace", [&] { Type(u"\b"); }, {"startab", "startabc", "start"}},
      {"cursor moved away", [&] { Cursor()->MoveTo(Par(), 0, false); }, {"startabc", "start"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open("{\\rtf1 start\\par}");
    editor.SetEditOptions(options);
    ToEnd();
    editor.RTFData()->UndoClear();
    TypeLatin("abc");
    c.between();
    TypeLatin("d");
    EXPECT_EQ(undoAll(), c.undone);
  }
}

TEST_F(EditorTyping, DeleteHyperlinkKeepsOrRemovesTheText) {
  for (const bool removeText : {false, true}) {
    Open("{\\rtf1 ab\\par}");
    TParagraph* par = editor.Memo()->Body()->FirstPar();
    TZqTextObj* opening = par->AppendNewObjectPair(zqobjHyperlink, u"cd", 0);
    ASSERT_NE(opening, nullptr);
    par->Append(u"ef", 0);
    ASSERT_EQ(Shown(par), "ab[cd]ef");
    Cursor()->MoveTo(par, 4, false);
    EXPECT_EQ(editor.HyperlinkAtCP(), opening);
    Cursor()->MoveTo(par, 5, false);  // at the closing object
    EXPECT_EQ(editor.HyperlinkAtCP(), opening);
    Cursor()->MoveTo(par, 1, false);
    EXPECT_EQ(editor.HyperlinkAtCP(), nullptr);
    editor.DeleteHyperlink(removeText);  // nothing outside a link
    EXPECT_EQ(Shown(par), "ab[cd]ef");
    Cursor()->MoveTo(par, 4, false);
    editor.DeleteHyperlink(removeText);
    EXPECT_EQ(Shown(editor.Memo()->Body()->FirstPar()), removeText ? "abef" : "abcdef")
        << removeText;
  }
}

// =============================================================== type-ahead

TEST_F(EditorTyping, ElevenQuickKeysMakeOneEditOfEleven) {
  Open("{\\rtf1 start\\par second\\par}");
  TZqEditOptions options = editor.EditOptions();
  options.Include(zqActivateUndo);
  editor.SetEditOptions(options);
  ToEnd();
  editor.RTFData()->UndoClear();
  TParagraph* par = Par();
  const std::string before = Shown(par);
  std::vector<size_t> buffered;
  std::vector<std::string> text;
  editor.OnKeyPress = [&](TObject*, char16_t&) {
    buffered.push_back(editor.Memo()->_InputBuffer.size());
    text.push_back(Shown(par));
  };
  editor.SetFocus();
  Pump();
  QTest::keyClicks(editor.Widget(), "abcdefghijk");
  Pump();
  EXPECT_EQ(buffered, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(text, std::vector<std::string>(11, before));
  EXPECT_EQ(Shown(par), before + "abcdefghijk");
  // Every character that waited is measured, not only those next to the
  // last one.
  ASSERT_GE(par->CharPos.size(), static_cast<size_t>(par->CharCount));
  for (int32_t i = 0; i < par->CharCount; ++i) EXPECT_GT(par->CharPos[i].Width, 0) << i;
  EXPECT_TRUE(editor.Memo()->_InputBuffer.empty());
  EXPECT_FALSE(editor.Memo()->_InKeyIn);
  EXPECT_EQ(editor.GetHistoryChars(20), u"abcdefghijk");
  // One edit: one undo takes all eleven back.
  ASSERT_TRUE(editor.RTFData()->CanUndo());
  editor.RTFData()->Undo();
  EXPECT_EQ(Shown(editor.Memo()->Body()->FirstPar()), before);
  EXPECT_FALSE(editor.RTFData()->CanUndo());
}

TEST_F(EditorTyping, TwelveQuickKeysGoInAfterTheEleventh) {
  Open("{\\rtf1 \\par}");
  ToEnd();
  TParagraph* par = Par();
  std::vector<int32_t> counts;
  editor.OnKeyPress = [&](TObject*, char16_t&) { counts.push_back(par->CharCount); };
  QTest::keyClicks(editor.Widget(), "abcdefghijkl");
  Pump();
  // Ten wait, the eleventh takes them in, the twelfth starts again.
  EXPECT_EQ(counts, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 11}));
  EXPECT_EQ(Shown(par), "abcdefghijkl");
}

TEST_F(EditorTyping, AWaitingMouseMessageEndsTheBurst) {
  Open("{\\rtf1 \\par}");
  ToEnd();
  TParagraph* par = Par();
  std::vector<int32_t> counts;
  editor.OnKeyPress = [&](TObject*, char16_t& key) {
    counts.push_back(par->CharCount);
    if (key == u'b') PostMessage(&editor, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  };
  QTest::keyClicks(editor.Widget(), "abcd");
  Pump();
  // "a" waits; at "b" a mouse move waits too: both go in.
  EXPECT_EQ(counts, (std::vector<int32_t>{0, 0, 2, 2}));
  EXPECT_EQ(Shown(par), "abcd");
}

TEST_F(EditorTyping, BackspaceTakesABufferedCharacterBack) {
  Open("{\\rtf1 xy\\par}");
  ToEnd();
  TParagraph* par = Par();
  std::vector<std::string> atKey;
  editor.OnKeyPress = [&](TObject*, char16_t&) {
    atKey.push_back(Shown(par) + "|" + Utf8Encode(editor.Memo()->_InputBuffer));
  };
  QTest::keyClicks(editor.Widget(), "abc");
  QTest::keyClick(editor.Widget(), Qt::Key_Backspace);
  QTest::keyClicks(editor.Widget(), "d");
  Pump();
  // Backspace takes "c" from the buffer: the text never held it, and the
  // rest goes in as the key ends.
  EXPECT_EQ(atKey, (std::vector<std::string>{"xy|", "xy|a", "xy|ab", "xy|abc", "xyab|"}));
  EXPECT_EQ(Shown(par), "xyabd");
  EXPECT_EQ(Utf8Encode(editor.GetHistoryChars(10)), "abd");
}

// ==================================================== control characters

TEST_F(EditorTyping, ClipboardKeysFollowShiftReadOnlyAndTheChangeCheck) {
  struct Case {
    const char* name;
    bool readOnly;
    bool refuse;  // BeforeChange says no
    Qt::KeyboardModifiers modifiers;
    std::vector<std::string> commands;  // after Ctrl+C, Ctrl+V, Ctrl+X
  };
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
  const Case cases[] = {
      {"plain", false, false, ctrl, {"copy", "paste", "cut"}},
      {"with Shift", false, false, ctrlShift, {}},
      {"refused", false, true, ctrl, {"copy", "copy"}},
      {"read-only", true, false, ctrl, {"copy"}},
  };
  for (const Case& c : cases) {
    Open("{\\rtf1 abcdef\\par}");
    editor.SetReadonly(c.readOnly);
    editor.BeforeChange = [&](TObject*, bool& allow) {
      if (c.refuse) allow = false;
    };
    editor.SetSelPosLen(1, 2, false);
    editor.Commands.clear();
    for (const Qt::Key key : {Qt::Key_C, Qt::Key_V, Qt::Key_X}) {
      QTest::keyClick(editor.Widget(), key, c.modifiers);
      Pump();
    }
    EXPECT_EQ(editor.Commands, c.commands) << c.name;
    EXPECT_EQ(Shown(editor.Memo()->Body()->FirstPar()), "abcdef") << c.name;
    editor.BeforeChange = nullptr;
    editor.SetReadonly(false);
  }
}

TEST_F(EditorTyping, LockedOrVetoedKeysTypeNothing) {
  class TVeto : public IZqEditLinkCheck {
  public:
    bool CheckKeyPress(TObject*, TParagraph*, char16_t Key, int32_t posinpar) override {
      Asked.push_back(std::to_string(static_cast<int>(Key)) + "@" + std::to_string(posinpar));
      return Key != u'n';
    }
    std::vector<std::string> Asked;
  } veto;
  Open("{\\rtf1 ab\\par}");
  ToEnd();
  editor.SetKeyInLock(true);
  TypeLatin("x");
  EXPECT_EQ(Shown(Par()), "ab");
  editor.SetKeyInLock(false);
  editor.Link = &veto;
  TypeLatin("ny");
  EXPECT_EQ(Shown(Par()), "aby");
  EXPECT_EQ(veto.Asked, (std::vector<std::string>{"110@2", "121@2"}));
  EXPECT_FALSE(editor.Memo()->_InKeyIn);
  editor.Link = nullptr;
}

TEST_F(EditorTyping, AReplacedWordTypesTheBlankAtOnce) {
  Open("{\\rtf1 \\par}");
  ToEnd();
  editor.AfterCompleteWordEvent = [&](TObject*, char16_t& c) {
    if (c == u' ') editor.FCPWordModified = true;
    if (c == u',') c = u';';
  };
  TypeLatin("ab cd,");
  EXPECT_EQ(Shown(Par()), "ab cd;");
  // The blank went in once, and a separator stands before it in the history.
  EXPECT_EQ(Utf8Encode(editor.GetHistoryChars(10)), " cd;");
}

TEST_F(EditorTyping, EscEndsTheBrushOrTheLinkAndTheSelection) {
  Open("{\\rtf1 abcdef\\par}");
  ZqFormatBrush().Mode = TZqFormatBrushMode{zqBrushCharProp};
  editor.SetCursor(crZqBrush);
  editor.FOrgCursor = crIBeam;
  editor.SetSelPosLen(1, 2, false);
  char16_t esc = 27;
  editor.KeyPress(esc);
  EXPECT_TRUE(ZqFormatBrush().Mode.Empty());
  EXPECT_EQ(editor.Cursor(), crIBeam);
  EXPECT_TRUE(Cursor()->IsSelected());  // the brush alone went
  editor.Memo()->_FMouseDown = true;
  esc = 27;
  editor.KeyPress(esc);
  EXPECT_FALSE(Cursor()->IsSelected());
  EXPECT_FALSE(editor.Memo()->_FMouseDown);
}

// ============================================================ small edits

TEST_F(EditorTyping, DeleteCharDeletesOneByOneAndAsksForOneLayout) {
  Open("{\\rtf1 ab\\par cd\\par ef\\par}");
  TParagraph* first = editor.Memo()->Body()->FirstPar();
  Cursor()->MoveTo(first, 2, false);
  editor.DeleteChar(0);
  editor.DeleteChar(-2);
  Pump();
  EXPECT_EQ(Shown(first), "ab");
  EXPECT_EQ(editor.Count(1), 0);
  // The paragraph end, "c" and "d": the joins ask for a layout, once.
  editor.DeleteChar(3);
  Pump();
  EXPECT_EQ(Shown(editor.Memo()->Body()->FirstPar()), "ab");
  EXPECT_EQ(Utf8Encode(editor.Memo()->Body()->FirstPar()->NextPar()->WideText()), "ef");
  EXPECT_EQ(editor.Count(1), 1);
}

TEST_F(EditorTyping, CleanTemporaryCharAttrKeepsTheAttributeIndex) {
  Open("{\\rtf1 a{\\b b}\\par {\\i cd}\\par}");
  std::vector<TParagraph*> pars;
  std::vector<TZqPackedArray<uint32_t>> entries;
  for (TParagraph* par = editor.Memo()->Body()->FirstPar(); par != nullptr; par = par->NextPar()) {
    if (par->CharAttr.empty()) par->CharAttr.assign(static_cast<size_t>(par->CharCount), 0u);
    pars.push_back(par);
    entries.push_back(par->CharAttr);
    for (size_t i = 0; i < par->CharAttr.size(); ++i)
      par->CharAttr.Set(i, par->CharAttr[i] | 0xA5000000u);
    par->prop.Exclude(paprMustInit);
  }
  ASSERT_EQ(pars.size(), 2u);
  EXPECT_NE(entries[0][0], entries[0][1]);  // plain and bold differ
  editor.CleanTemporaryCharAttr();
  for (size_t i = 0; i < pars.size(); ++i) {
    EXPECT_EQ(pars[i]->CharAttr, entries[i]) << i;
    EXPECT_TRUE(pars[i]->prop.Contains(paprMustInit)) << i;
  }
}

TEST_F(EditorTyping, SelRectSpansTheSelectionEnds) {
  Open("{\\rtf1 abcdef\\par ghijkl\\par}");
  TParagraph* first = editor.Memo()->Body()->FirstPar();
  // Corners stand at the characters: their x, their line's top.
  int32_t x1 = 0, y1 = 0, w = 0, h = 0, unused = 0;
  ASSERT_TRUE(editor.GetTextScreenRect(first, 1, x1, unused, w, h, true));
  ASSERT_TRUE(editor.GetTextScreenRect(first, 1, unused, y1, w, h, false));
  int32_t x2 = 0, y2 = 0, h2 = 0;
  TParagraph* second = first->NextPar();
  ASSERT_TRUE(editor.GetTextScreenRect(second, 4, x2, unused, w, h2, true));
  ASSERT_TRUE(editor.GetTextScreenRect(second, 4, unused, y2, w, h2, false));
  editor.SetSelPosLen(1, 10, false);  // "bcdef", the end, "ghij"
  const RECT r = editor.SelRect();
  EXPECT_EQ(r.left, std::min(x1, x2));
  EXPECT_EQ(r.right, std::max(x1, x2));
  EXPECT_EQ(r.top, y1);
  EXPECT_GT(r.bottom, y2);
  EXPECT_LE(r.bottom, y2 + 2 * h2);
  // Without a selection: the cursor's place, one character high.
  Cursor()->HideSelection();
  Cursor()->MoveTo(first, 1, false);
  ASSERT_FALSE(Cursor()->IsSelected());
  const RECT c = editor.SelRect();
  EXPECT_EQ(c.left, x1);
  EXPECT_EQ(c.right, x1);
  EXPECT_GT(c.bottom, c.top);
}

}  // namespace
