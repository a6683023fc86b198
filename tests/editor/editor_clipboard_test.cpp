// Copy, cut and paste on the offscreen platform's clipboard: the types a
// copy offers per option, the paste's choice among them, the blank rules,
// the paste modes, the attribute record, pictures, files of other programs
// pasted as they load, and private data that is short or forged.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/qt/clipboard.h"
#include "platform/qt/dialogs.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFSecurity.h"
#include "source/model/ZqTextObj.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

// The editor hands out UTF-16 text, while the tests compare with narrow literals and mime bytes,
// so both sides are brought to UTF-8 here.
std::string ClipS(const std::u16string& s) { return Utf8Encode(s); }

// One line per paragraph of the shown text: depth, type, cell marks, then
// the characters (objects as <objN>).
std::string ClipDump(TZqCustomRtfEdit& e) {
  std::string out;
  TZqRTFDataBlock* block = e.Memo()->DisplayedText();
  // Without a displayed text the dump is the empty string, which is different from an empty
  // paragraph: that one still gives its type and "||".
  if (block == nullptr) return out;
  for (const TParagraph* p = block->_FFirstPar(); p != nullptr; p = p->Next()) {
    // The depth is counted by climbing the parents until there is none, so a paragraph at the top
    // has depth 0 and a paragraph two parents down is indented by four blanks.
    int depth = 0;
    for (const TParagraph* q = p->ParentPar(); q != nullptr; q = q->ParentPar()) ++depth;
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + "t" +
           std::to_string(p->ParagraphType());
    if (p->prop.Contains(paprColMerge)) out += " colmerge";
    if (p->prop.Contains(paprRowMerge)) out += " rowmerge";
    out += " |";
    for (int32_t i = 0; i < p->CharCount; ++i) {
      if (p->IsCharObject(i)) {
        // An object character whose reference is null is dumped as <obj-1>, so a lost object shows
        // up as a difference between two dumps instead of crashing the test.
        const TZqTextObj* obj = p->GetObjectRef(i);
        out += "<obj" + std::to_string(obj != nullptr ? obj->ObjType() : -1) + ">";
      } else {
        out += Utf8Encode(std::u16string(1, p->CharItem[static_cast<size_t>(i)]));
      }
    }
    // The bars on both sides keep blanks at the paragraph's ends visible. An empty top paragraph
    // of type 0 reads "t0 ||".
    out += "|\n";
  }
  return out;
}

// The RTF after its header groups, where the text is.
std::string ClipBody(const std::string& rtf) {
  // Searches for character properties have to start behind the header, because the font table
  // there names "\f1" even if no text uses that font. If there is no generator group, the whole
  // RTF is returned.
  const size_t at = rtf.find("\\generator");
  return at == std::string::npos ? rtf : rtf.substr(at);
}

// Whether the RTF switches bold on (not the colour table's "\blue").
bool ClipHasBold(const std::string& rtf) {
  // Each hit is judged by the character after "\b": "\b0" switches bold off and is passed over
  // because of its '0', "\blue" because of its 'l'. At the end of the string a blank is assumed,
  // so a closing "\b" counts as bold.
  for (size_t at = rtf.find("\\b"); at != std::string::npos; at = rtf.find("\\b", at + 1)) {
    const char next = at + 2 < rtf.size() ? rtf[at + 2] : ' ';
    if (next == ' ' || next == '\\' || next == '1' || next == '{') return true;
  }
  return false;
}

// A set makes the comparison independent of the order in which the clipboard lists its types.
std::set<std::string> ClipOffered() {
  std::set<std::string> types;
  // Qt may return null for the clipboard's data; the answer is then the empty set, the same as for
  // a cleared clipboard.
  if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
    for (const QString& f : data->formats()) types.insert(f.toStdString());
  return types;
}

// Puts types with their bytes on the clipboard as another program would.
void ClipOffer(const std::vector<std::pair<std::string, std::string>>& items) {
  auto* data = new QMimeData;
  for (const auto& [type, bytes] : items) {
    // Plain text goes through setText(), so that Qt holds it as text and text() gives it back;
    // other types keep their raw bytes under their own name.
    if (type == "text/plain") {
      data->setText(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
    } else {
      // The size is passed along because the private data contains zero bytes, at which a
      // conversion from a C string would stop.
      data->setData(QString::fromStdString(type),
                    QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
  }
  // The clipboard takes ownership of the data object, so it is neither deleted here nor used after
  // this call.
  QGuiApplication::clipboard()->setMimeData(data);
}

std::string ClipPng(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  // QImage writes only to an open device. The buffer appends straight to the byte array, which
  // holds the finished PNG once save() returns.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png.toStdString();
}

// In these tests a is mostly the editor copied from and b the one pasted into. GoogleTest builds a
// new fixture for each test, so both start with default options every time.
class EditorClipboard : public ::testing::Test {
protected:
  void SetUp() override {
    // The clipboard belongs to the application and outlives the fixture, so what the previous test
    // left there has to go first.
    QGuiApplication::clipboard()->clear();
    a.ShowAndSettle(600, 400);
    b.ShowAndSettle(600, 400);
  }
  // The responder may capture a test's local variables by reference, so it must not stay
  // registered after the test has ended.
  void TearDown() override { SetMessageBoxResponder(nullptr); }
  // A failed ASSERT leaves only this helper, not the calling test: the test is marked as failed
  // but runs on with whatever text the editor holds then.
  void Load(TZqCustomRtfEdit& e, const std::string& rtf) {
    e.ClearEx(false, false, false);
    ASSERT_TRUE(LoadRTF(e, rtf));
    ASSERT_TRUE(e.CheckHasBody());
    Pump();
  }
  std::string Text(TZqCustomRtfEdit& e) { return ClipS(e.GetTextFast()); }
  // With false the whole text is written. The comparisons with a copy pass true instead, which
  // writes the selection.
  std::string Rtf(TZqCustomRtfEdit& e) { return ClipS(e.SaveToString(u"RTF", false)); }
  // b's text with the clipboard pasted at position pos.
  std::string PasteInto(const std::string& text, int32_t pos,
                        TZqPasteTextMode mode = zqPasteStandard) {
    // The text is loaded anew on each call, so rounds of a loop do not build on each other. The
    // clipboard must be filled and b's options set before the call; loading leaves those options
    // in force.
    Load(b, Paragraphs({text}));
    b.SetSelPosLen(pos, 0, false);
    b.PasteFromClipboard(mode);
    return Text(b);
  }
  TLoggedEditor a, b;
};

// ================================================================= copy

TEST_F(EditorClipboard, TheTypesOfferedFollowTheOptions) {
  const std::set<std::string> standard = {"application/x-zq-qvx", "text/rtf", "application/rtf",
                                          "text/plain"};
  // The expected set is complete, so a type offered too many fails a case just as a missing one
  // does. In the last case the security mode beats the options: HTML is asked for, yet the private
  // type stands alone.
  struct Case {
    const char* name;
    TZqClipboardOptions options;
    TZqSecurityModes security;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {"standard", {}, {}, standard},
      {"html too",
       {zqcoAlsoCopyHTML},
       {},
       {"application/x-zq-qvx", "text/rtf", "application/rtf", "text/plain", "text/html"}},
      {"no rtf", {zqcoDontCopyRTF}, {}, {"application/x-zq-qvx", "text/plain"}},
      {"no private text", {zqcoDontCopyQUORVEX}, {}, {"text/rtf", "application/rtf", "text/plain"}},
      {"no plain text",
       {zqcoDontCopyANSI, zqcoDontCopyUNICODE},
       {},
       {"application/x-zq-qvx", "text/rtf", "application/rtf"}},
      {"only internal",
       {zqcoAlsoCopyHTML},
       {zqSecDontUseGlobalSettings, zqSecOnlyInternalClipboard},
       {"application/x-zq-qvx-private"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without clearing, a copy that did nothing would leave the types of the previous case in
    // place and could pass for a success.
    QGuiApplication::clipboard()->clear();
    Load(a, Paragraphs({"alpha beta"}));
    // The same editor serves all rounds, so options and security are set each time, the empty sets
    // included; they undo what the case before had set.
    a.SetClipboardOptions(c.options);
    a.SetSecurityOptions(c.security);
    a.SetSelPosLen(0, 5, false);
    a.CopyToClipboard(false);
    EXPECT_EQ(ClipOffered(), c.expected);
  }
}

TEST_F(EditorClipboard, TheOfferedTextIsOurWritersOutput) {
  Load(a, Paragraphs({"gr\\u252?n {\\b bold} end"}));
  a.SetClipboardOptions({zqcoAlsoCopyHTML});
  a.SetSelPosLen(0, 9, false);
  a.CopyToClipboard(false);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  // The selection must still stand here, because the comparison writes it a second time with the
  // same writer and expects the same bytes.
  EXPECT_EQ(data->data("text/rtf").toStdString(), ClipS(a.SaveToString(u"RTF", true)));
  EXPECT_EQ(data->data("application/rtf"), data->data("text/rtf"));
  EXPECT_EQ(data->text().toStdString(), "gr\xC3\xBCn bold");
  EXPECT_NE(data->data("text/html").toStdString().find("bold"), std::string::npos);
}

TEST_F(EditorClipboard, ACopyWithoutSelectionStillReportsAndPostsTheEditState) {
  ClipOffer({{"text/plain", "kept"}});
  Load(a, Paragraphs({"alpha"}));
  std::vector<bool> reports;
  a.AfterCopyToClipboard = [&](TObject*, bool inCut) { reports.push_back(inCut); };
  a.SetSelPosLen(2, 0, false);
  // This empties what the logged editor has counted, not its text: the copy at the end of the test
  // still finds "alpha".
  a.Clear();
  a.CopyToClipboard(false);
  // The edit state is posted, not delivered at once, so the message queue has to run before the
  // notices are counted.
  Pump();
  // One report has to come although nothing was copied, and its false says that the copy was not
  // part of a cut.
  EXPECT_EQ(reports, std::vector<bool>{false});
  EXPECT_EQ(a.Count(5), 1);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "kept");
  // The whole text goes without a selection when asked for.
  a.CopyToClipboard(true);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "alpha");
}

TEST_F(EditorClipboard, RefusalsLeaveTheClipboardAlone) {
  struct Case {
    const char* name;
    std::function<void(TLoggedEditor&)> setup;
  };
  const Case cases[] = {
      {"security", [](TLoggedEditor& e) {
         e.SetSecurityOptions({zqSecDontUseGlobalSettings, zqSecDontAllowCopy});
       }},
      {"event", [](TLoggedEditor& e) { e.BeforeCopyEvent = [](TObject*, bool& allow) { allow = false; }; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The marker text tells a refusal from a copy: had the copy gone through, "alpha" would stand
    // here, and had the clipboard merely been cleared, nothing.
    ClipOffer({{"text/plain", "kept"}});
    // A new editor for each case keeps one refusal from hiding the next; security modes and
    // handlers would otherwise pile up.
    TLoggedEditor e;
    e.ShowAndSettle(300, 200);
    Load(e, Paragraphs({"alpha"}));
    c.setup(e);
    e.SetSelPosLen(0, 5, false);
    e.CopyToClipboard(false);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "kept");
  }
}

// ================================================================== cut

TEST_F(EditorClipboard, ACutDeletesOnlyWhatItCopied) {
  struct Case {
    const char* name;
    std::function<void(TLoggedEditor&)> setup;
    const char* text;
    const char* clipboard;
  };
  // The counter lives outside the table because the handler refers to it while the cut runs, long
  // after the setup function has returned.
  int asked = 0;
  const Case cases[] = {
      {"plain cut", [](TLoggedEditor&) {}, "beta", "alpha "},
      {"copy refused by security",
       [](TLoggedEditor& e) { e.SetSecurityOptions({zqSecDontUseGlobalSettings, zqSecDontAllowCopy}); },
       "alpha beta", "kept"},
      {"copy refused by the second question",
       [&](TLoggedEditor& e) {
         asked = 0;
         // The first question is answered with yes and the second with no. The cut thus begins,
         // but the copy inside it is refused, and then the deletion must not happen either.
         e.BeforeCutEvent = [&](TObject*, bool& allow) { allow = ++asked == 1; };
       },
       "alpha beta", "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipOffer({{"text/plain", "kept"}});
    TLoggedEditor e;
    e.ShowAndSettle(300, 200);
    Load(e, Paragraphs({"alpha beta"}));
    c.setup(e);
    // Six characters take "alpha" and the blank after it, so a cut that goes through leaves
    // exactly "beta".
    e.SetSelPosLen(0, 6, false);
    e.CutToClipboard();
    EXPECT_EQ(ClipS(e.GetTextFast()), c.text);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.clipboard);
    // The flag has to be down again on the refused paths too, not just after a cut that went
    // through.
    EXPECT_FALSE(e.FInCutToClipboard);
  }
}

// ================================================================ paste

TEST_F(EditorClipboard, CopyAndPasteKeepTheFormatting) {
  Load(a, Paragraphs({"one {\\b two} three"}));
  // "two" starts at 4, behind "one" and a blank, and is three characters long, so just the bold
  // word is copied.
  a.SetSelPosLen(4, 3, false);
  a.CopyToClipboard(false);
  EXPECT_EQ(PasteInto("x", 1), "xtwo");
  // The text alone would also match after a plain text paste; the bold in b's body shows that a
  // formatted type was read.
  EXPECT_TRUE(ClipHasBold(ClipBody(Rtf(b))));
}

TEST_F(EditorClipboard, ThePrivateCopyPastesInTheSameProcess) {
  Load(a, Paragraphs({"one {\\b two} three"}));
  a.SetSecurityOptions({zqSecDontUseGlobalSettings, zqSecOnlyInternalClipboard});
  a.SetSelPosLen(4, 3, false);
  a.CopyToClipboard(false);
  // The whole set is compared, since one readable type beside the private one would give the text
  // away to other programs.
  ASSERT_EQ(ClipOffered(), std::set<std::string>{"application/x-zq-qvx-private"});
  // The bytes on the clipboard do not show the text.
  const std::string bytes =
      QGuiApplication::clipboard()->mimeData()->data("application/x-zq-qvx-private").toStdString();
  EXPECT_EQ(bytes.find("two"), std::string::npos);
  // The same bytes that do not show the word must still give it back, with its formatting, to
  // another editor of this process.
  EXPECT_EQ(PasteInto("x", 1), "xtwo");
  EXPECT_TRUE(ClipHasBold(ClipBody(Rtf(b))));
}

TEST_F(EditorClipboard, ShortOrForgedPrivateDataPastesNothing) {
  // A genuine private copy to forge from.
  Load(a, Paragraphs({"secret"}));
  a.SetSecurityOptions({zqSecDontUseGlobalSettings, zqSecOnlyInternalClipboard});
  a.SetSelPosLen(0, 6, false);
  a.CopyToClipboard(false);
  const std::string good =
      QGuiApplication::clipboard()->mimeData()->data("application/x-zq-qvx-private").toStdString();
  // At least ten bytes make the computed length at least 5, so that taking 3 from it further down
  // cannot wrap below zero.
  ASSERT_GT(good.size(), 9u);
  // Returns the genuine bytes with another length in the first four, lowest byte first: 0x80000001
  // is stored as 01 00 00 80. The data behind the field stays as it was.
  auto withLength = [&](uint32_t length) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(length >> (8 * i));
    return bytes;
  };
  // The stored length counts one byte less than what follows the field. For a copy of 105 bytes,
  // 101 follow the field and the length is 100; a length of 102 then reaches one byte past the
  // end.
  const uint32_t real = static_cast<uint32_t>(good.size()) - 5;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Literals with zero bytes need their size, or the string would end at the first zero. The two
  // large lengths aim at the arithmetic: 0xFFFFFFF0 plus 16 wraps to 0 in 32 bits, and 0x80000001
  // is negative when read as signed.
  const Case cases[] = {
      {"empty", ""},
      {"shorter than the length field", std::string("\x05\x00", 2)},
      {"length alone", std::string("\x00\x00\x00\x00", 4)},
      {"length past the data", withLength(real + 2)},
      {"huge length", withLength(0xFFFFFFF0u)},
      {"negative as signed", withLength(0x80000001u)},
      {"cut short", good.substr(0, good.size() / 2)},
      {"without its ending zeros", withLength(real - 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipOffer({{"application/x-zq-qvx-private", c.bytes}});
    // An unchanged "x" shows both that the bad data brought no text and that the paste came back
    // without harm to the document.
    EXPECT_EQ(PasteInto("x", 1), "x");
  }
  // The counter-check: the unforged bytes, offered the same way, do paste. The refusals above are
  // therefore due to the forging and not to the way the data reached the clipboard.
  ClipOffer({{"application/x-zq-qvx-private", good}});
  EXPECT_EQ(PasteInto("x", 1), "xsecret");
}

// The selection's own copy pasted over it leaves the text as it was: no
// mark, no step to undo, the caret at the selection's end. Pasted over
// another selection, the same copy replaces it, marks the text and goes
// with one undo. Through the shared and the private clipboard alike.
TEST_F(EditorClipboard, TheSelectionsOwnCopyPastedOverItChangesNothing) {
  // The test asks CanUndo() and Undo(), so undo recording is switched on here and taken back at
  // the end.
  b.SetEditOptions(b.EditOptions() + TZqEditOptions{zqActivateUndo});
  for (const bool privately : {false, true}) {
    SCOPED_TRACE(privately ? "private" : "shared");
    b.SetSecurityOptions(privately ? TZqSecurityModes{zqSecDontUseGlobalSettings,
                                                      zqSecOnlyInternalClipboard}
                                   : TZqSecurityModes{});
    Load(b, Paragraphs({"one {\\b two} three"}));
    const std::string before = Rtf(b);
    b.SetSelPosLen(4, 3, false);
    b.CopyToClipboard(false);
    // Copying is over; from here on a set mark can only come from the paste.
    b.SetModified(false);
    b.PasteFromClipboard(zqPasteStandard);
    EXPECT_EQ(Rtf(b), before);
    EXPECT_FALSE(b.Modified());
    EXPECT_FALSE(b.CanUndo());
    EXPECT_FALSE(b.IsSelected());
    // The selection ran from 4 to 7, and the caret ends at 7 with nothing selected, just where it
    // would stand after a real paste of three characters.
    EXPECT_EQ(b.CPPosition(), 7);

    // Now "one" is selected while the clipboard still holds "two". A blank already follows the
    // selection, so the paste adds none and the result is "two two three".
    b.SetSelPosLen(0, 3, false);
    b.PasteFromClipboard(zqPasteStandard);
    EXPECT_EQ(Text(b), "two two three");
    EXPECT_TRUE(b.Modified());
    EXPECT_TRUE(b.Undo());
    EXPECT_EQ(Text(b), "one two three") << "one undo";
  }
  b.SetSecurityOptions({});
  b.SetEditOptions(b.EditOptions() - TZqEditOptions{zqActivateUndo});
}

// That the paste changes nothing is told from what the copy noted: the
// selection is not written again (a picture in it is not saved once more).
// A selection changed since, though past this editor (as another view of
// the document changes it), and other bytes of the same length on the
// clipboard are pasted.
TEST_F(EditorClipboard, TheOwnCopyIsToldWithoutWritingTheSelectionAgain) {
  b.SetEditOptions(b.EditOptions() + TZqEditOptions{zqActivateUndo});
  std::string hex;
  // The bytes are read as unsigned so that the shift gives a valid index: the first byte of a PNG,
  // 0x89, becomes "89", while a signed char would be negative there.
  for (const unsigned char c : ClipPng(4, 4)) {
    static const char digits[] = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  // The picture sits between two blanks and counts as one character: "one " is 4, the picture 1, "
  // two three" 10, together the 15 checked after loading.
  const std::string document =
      Paragraphs({"one {\\pict\\pngblip\\picw4\\pich4\\picwgoal60\\pichgoal60 " + hex +
                  "} two three"});
  int saves = 0;
  // The handler is called for a picture being written, so the counter tells whether the selection
  // went through a writer. It refers to a local variable and is therefore removed at the end of
  // the test.
  b.AfterImageSaving = [&saves](TZqRTFDataCollectionBase*, TZqCustomTextWriter*, TZqTextObj*) {
    ++saves;
  };
  enum Change { kNone, kTextPastTheEditor, kOtherBytesAlike };
  const struct {
    const char* name;
    Change change;
  } cases[] = {
      {"as copied", kNone},
      {"text changed past the editor", kTextPastTheEditor},
      {"other bytes of the same length", kOtherBytesAlike},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(b, document);
    ASSERT_EQ(b.Memo()->Body()->FirstPar()->CharCount, 15);
    // Nine characters are "one ", the picture and " two", so writing the selection cannot avoid
    // the picture.
    b.SetSelPosLen(0, 9, false);
    saves = 0;
    b.CopyToClipboard(false);
    EXPECT_GT(saves, 0) << "the copy writes the picture";
    if (c.change == kTextPastTheEditor) {
      TParagraph* par = b.Memo()->Body()->FirstPar();
      // The attribute is read before the character is deleted, so the new letter looks like the
      // old one and the text differs in nothing but that letter.
      const uint32_t attr = par->CharAttr[0];
      // One letter goes and one comes: "one" turns into "oNe" with the length unchanged, so the
      // lengths alone cannot reveal the change. The calls go to the paragraph, not to the editor.
      par->DeleteChars(1, 1);
      par->Insert(1, u"N", attr);
      ASSERT_EQ(Text(b).substr(0, 2), "oN");
    } else if (c.change == kOtherBytesAlike) {
      std::string qvx =
          QGuiApplication::clipboard()->mimeData()->data("application/x-zq-qvx").toStdString();
      // The text, where the paragraph's tag ends.
      const size_t one = qvx.find(">one ");
      ASSERT_NE(one, std::string::npos) << qvx;
      // Three letters replace three, so the offered data keeps its size and only a look at the
      // bytes can tell it from the editor's own copy.
      qvx.replace(one + 1, 3, "ONE");
      ClipOffer({{"application/x-zq-qvx", qvx}});
    }
    b.SetSelPosLen(0, 9, false);
    b.SetModified(false);
    // The copy above has written the picture, so the count starts again before the paste that must
    // not write it.
    saves = 0;
    b.PasteFromClipboard(zqPasteStandard);
    EXPECT_EQ(saves, 0) << "nothing written to decide";
    EXPECT_EQ(b.Modified(), c.change != kNone);
    EXPECT_EQ(b.CanUndo(), c.change != kNone);
    // The changed paragraph reads "one" again because the paste puts the copied text over "oNe";
    // with the altered clipboard, "ONE" arrives instead.
    EXPECT_EQ(Text(b).substr(0, 3), c.change == kOtherBytesAlike ? "ONE" : "one");
    EXPECT_EQ(b.Memo()->Body()->FirstPar()->CharCount, 15) << ClipDump(b);
    // Steps left from this round would make CanUndo() true in the next one, whatever its paste
    // did.
    b.RTFData()->UndoClear();
  }
  b.AfterImageSaving = nullptr;
  b.SetEditOptions(b.EditOptions() - TZqEditOptions{zqActivateUndo});
}

TEST_F(EditorClipboard, HtmlOrRtfIsChosenByTheOption) {
  const std::string html = "<html><body><p>from html</p></body></html>";
  const std::string rtf = "{\\rtf1 from rtf}";
  struct Case {
    const char* name;
    TZqClipboardOptions options;
    std::vector<std::pair<std::string, std::string>> offered;
    const char* text;
  };
  // Where both are offered, HTML is put on the clipboard first and RTF still wins, so the paste
  // goes by its own ranking and not by the order of the offer. Refusing a type makes the paste
  // fall back to the next one it may use.
  const Case cases[] = {
      {"rtf wins by default", {}, {{"text/html", html}, {"text/rtf", rtf}}, "from rtf"},
      {"html when asked", {zqcoPasteHTMLWhenAvailable}, {{"text/html", html}, {"text/rtf", rtf}},
       "from html"},
      {"html alone", {}, {{"text/html", html}, {"text/plain", "plain"}}, "from html"},
      {"html refused", {zqcoDontPasteHTML}, {{"text/html", html}, {"text/plain", "plain"}}, "plain"},
      {"rtf by its other name", {}, {{"application/rtf", rtf}, {"text/plain", "plain"}}, "from rtf"},
      {"rtf refused", {zqcoDontPasteRTF}, {{"text/rtf", rtf}, {"text/plain", "plain"}}, "plain"},
      // The first type present wins, even when it holds no text.
      {"private text first", {}, {{"application/x-zq-qvx", ""}, {"text/rtf", rtf}}, ""},
      {"plain text in utf-8", {}, {{"text/plain", "gr\xC3\xBCn"}}, "gr\xC3\xBCn"},
      {"plain text refused", {zqcoDontPasteUNICODE, zqcoDontPasteANSI}, {{"text/plain", "plain"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipOffer(c.offered);
    b.SetClipboardOptions(c.options);
    // Pasting into an empty paragraph leaves no neighbouring text, so the result is the pasted
    // text alone and no blank is added behind it.
    EXPECT_EQ(PasteInto("", 0), c.text);
  }
  b.SetClipboardOptions({});
}

// HTML as web browsers leave it alone on the clipboard: a fragment without
// a body, UTF-16 with its mark, a document with fragment markers.
TEST_F(EditorClipboard, HtmlAsBrowsersLeaveItPastes) {
  // Writes the byte order mark FF FE and then the low byte of each unit before the high one: 'G'
  // becomes 47 00. The braces append both bytes as characters, so the zeros are kept.
  const auto utf16 = [](std::u16string_view text) {
    std::string s = "\xFF\xFE";
    for (char16_t c : text) s += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return s;
  };
  const struct {
    const char* name;
    std::string html;
    const char* text;
  } cases[] = {
      {"fragment", "<meta charset='utf-8'><span>Hello <b>w\xC3\xB6rld</b></span>",
       "Hello w\xC3\xB6rld"},
      {"utf-16", utf16(u"<html><body><p>Gr\u00FC\u00DFe</p></body></html>"), "Gr\xC3\xBC\xC3\x9F" "e"},
      {"markers",
       "<html><body>\n<!--StartFragment--><p>caf\xC3\xA9</p><!--EndFragment-->\n</body></html>",
       "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClipOffer({{"text/html", c.html}});
    EXPECT_EQ(PasteInto("", 0), c.text);
  }
}

// The blank rules, and one undo takes each paste back whole (the replaced
// selection, the text and the blank typed after it).
TEST_F(EditorClipboard, APastedWordGetsOneBlankBeforeTheNextWord) {
  // A blank is added when the pasted text ends in a word and a word follows directly. Replacing
  // "two " (length 4) brings "three" next to the paste, so one is added; replacing "two" (length
  // 3) leaves the old blank, and none is. In front of the paste nothing is added: "a b" becomes
  // "aword b".
  struct Case {
    const char* text;
    int32_t pos, len;
    const char* pasted;
    TZqClipboardOptions options;
    const char* expected;
  };
  const Case cases[] = {
      {"other", 0, 0, "word", {}, "word other"},
      {"a b", 1, 0, "word", {}, "aword b"},
      {"a.b", 1, 0, "word", {}, "aword.b"},
      {"other", 0, 0, "word ", {}, "word other"},
      {"other", 0, 0, "word(", {}, "word(other"},
      {"other", 0, 0, "word", {zqcoDontAutoAppendSpace}, "wordother"},
      {"other", 5, 0, "word", {}, "otherword"},
      {"one two three", 4, 4, "word", {}, "one word three"},
      {"one two three", 4, 3, "word", {}, "one word three"},
      {"one two three", 4, 3, "first\nsecond", {}, "one first\rsecond three"},
  };
  b.SetEditOptions(b.EditOptions() + TZqEditOptions{zqActivateUndo});
  for (const Case& c : cases) {
    // The name shows text and paste only, so cases that differ in position or options share it.
    SCOPED_TRACE(std::string(c.text) + " + " + c.pasted);
    ClipOffer({{"text/plain", c.pasted}});
    b.SetClipboardOptions(c.options);
    Load(b, Paragraphs({c.text}));
    b.SetSelPosLen(c.pos, c.len, false);
    b.PasteFromClipboard(zqPasteStandard);
    EXPECT_EQ(Text(b), c.expected);
    // A single call has to be enough: if the blank or the deletion of the selection were steps of
    // their own, the text would not be back to what was loaded.
    EXPECT_TRUE(b.Undo());
    EXPECT_EQ(Text(b), c.text) << "one undo";
  }
  b.SetClipboardOptions({});
  b.SetEditOptions(b.EditOptions() - TZqEditOptions{zqActivateUndo});
}

TEST_F(EditorClipboard, PasteModesShapeTheText) {
  // The sample carries one property for each question below: \b on the first word, and font 1 with
  // size \fs40, which is 20 points, on all of it.
  const std::string rtf =
      "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\pard\\f1\\fs40 {\\b big} one\\par two\\par}";
  struct Case {
    TZqPasteTextMode mode;
    const char* text;
    bool keepsBold;
    bool keepsFont;
  };
  // The simplified mode lies between the others: it keeps bold but drops font and size. As an
  // input string the paragraph break turns into a blank, so "one" and "two" meet on one line.
  const Case cases[] = {
      {zqPasteStandard, "big one\rtwo", true, true},
      {zqPasteAsText, "big one\rtwo", false, false},
      {zqPasteSimplified, "big one\rtwo", true, false},
      {zqPasteAsInputString, "big one two", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    ClipOffer({{"text/rtf", rtf}});
    b.SetClipboardOptions({zqcoDontAutoAppendSpace});
    const std::string text = PasteInto("", 0, c.mode);
    // The sample's last \par can leave empty paragraphs at the end, which read as '\r' and are cut
    // off. If nothing but '\r' were there, npos + 1 is 0 and the comparison would see an empty
    // string.
    EXPECT_EQ(text.substr(0, text.find_last_not_of('\r') + 1), c.text);
    const std::string out = ClipBody(Rtf(b));
    EXPECT_EQ(ClipHasBold(out), c.keepsBold) << out;
    // Font and size must both be found for the formatting to count as kept. The search runs over
    // the body, since the font table alone would already satisfy the first half.
    EXPECT_EQ(out.find("\\f1") != std::string::npos && out.find("\\fs40") != std::string::npos,
              c.keepsFont)
        << out;
  }
  b.SetClipboardOptions({});
  ClipOffer({{"text/rtf", rtf}});
  const std::string multi = PasteInto("", 0, zqPasteAsInputStringMultiLine);
  EXPECT_NE(multi.find("big one"), std::string::npos);
  EXPECT_NE(multi.find("two"), std::string::npos);
  EXPECT_EQ(multi.find("one two"), std::string::npos) << "the paragraphs stay apart";
}

TEST_F(EditorClipboard, TheHandlersSeeAndMayDropThePastedText) {
  ClipOffer({{"text/plain", "dropped"}});
  int seen = 0;
  b.BeforePasteText = [&](TObject*, TZqRTFDataCollectionBase* data, TParagraph*, TStream*,
                          TZqCustomTextReader*, bool, TZqRTFDataBlock*& loaded) {
    ++seen;
    data->DeleteRTFData(loaded);
    // The block has just been deleted, so the caller's pointer must not go on naming it; null also
    // tells the paste that there is nothing left to insert.
    loaded = nullptr;
  };
  EXPECT_EQ(PasteInto("x", 1), "x");
  EXPECT_EQ(seen, 1);
  // The handler refers to the local counter, while the editor outlives the test body, so it is
  // taken off here.
  b.BeforePasteText = nullptr;
}

TEST_F(EditorClipboard, TheAttributeRecordStylesTheSelection) {
  // The character field of a bold writing state.
  Load(a, Paragraphs({"{\\b bold}"}));
  // The caret stands inside the bold word without a selection, and GetCharAttr() then takes over
  // the attributes found there for CopyAttr() to write down.
  a.SetSelPosLen(1, 0, false);
  a.GetCharAttr(tsIgnore);
  const UnicodeString bold = a.CopyAttr();
  // An empty record would style nothing, and the checks below would then blame the paste for a
  // failed copy.
  ASSERT_FALSE(bold.empty());
  Load(b, Paragraphs({"plain text"}));
  b.SetSelPosLen(0, 5, false);
  ClipOffer({{"application/x-zq-styles", "##\x01" + ClipS(bold) + "\x01##"}});
  b.PasteFromClipboard(zqPasteStandard);
  EXPECT_EQ(Text(b), "plain text") << "the record brings no text";
  const std::string out = ClipBody(Rtf(b));
  // The backslash right after "plain" means that a control word follows at once, so the bold run
  // ends with the selection.
  EXPECT_NE(out.find("\\b plain\\"), std::string::npos) << out;
  // Two blanks are expected: the first ends the control word \b0, the second is the text's own
  // blank between the words.
  EXPECT_NE(out.find("\\b0  text"), std::string::npos) << "only the selection: " << out;
}

TEST_F(EditorClipboard, PasteAttrReappliesTheLastCopiedAttributes) {
  Load(a, Paragraphs({"{\\i it} plain"}));
  a.SetSelPosLen(1, 0, false);
  a.GetCharAttr(tsIgnore);
  const UnicodeString italic = a.CopyAttr();
  EXPECT_EQ(a.fLastCopyAttr, italic);
  a.SetSelPosLen(3, 5, false);
  // An empty argument stands for the record kept by the last CopyAttr(), here the italic one, so
  // the second word is styled without passing it again.
  a.PasteAttr(u"");
  const std::string out = ClipBody(Rtf(a));
  EXPECT_NE(out.find("\\i plain\\par"), std::string::npos) << out;
}

TEST_F(EditorClipboard, AWidePictureIsScaledToTheTextWidth) {
  // A document has to be loaded before its section's page size and margins can be asked for.
  Load(b, Paragraphs({""}));
  TZqRTFSectionProps* section = b.RTFData()->GetSectionProps(0);
  // What the margins leave of the page is the widest a picture may become; the widths are in the
  // same unit as WidthTW(), so they can be compared directly.
  const int32_t textWidth = section->PageWidth() - section->LeftMargin() - section->RightMargin();
  struct Case {
    int w, h;
    bool scaled;
  };
  for (const Case& c : {Case{3000, 100, true}, Case{60, 30, false}}) {
    SCOPED_TRACE(c.w);
    ClipOffer({{"image/png", ClipPng(c.w, c.h)}});
    TZqObject* seen = nullptr;
    // The handler only notes the object and leaves it in place, so that its size can be read after
    // the paste. It is set again in each round because the variable it refers to lives for one
    // round.
    b.BeforePasteImage = [&](TObject*, TZqRTFDataCollectionBase*, TZqObject*& obj) { seen = obj; };
    Load(b, Paragraphs({""}));
    b.PasteFromClipboard(zqPasteStandard);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(ClipDump(b).find("<obj") != std::string::npos, true);
    if (c.scaled) {
      EXPECT_EQ(seen->WidthTW(), textWidth);
      const double ratio = double(seen->WidthTW()) / seen->HeightTW();
      // The height is a whole number, so the ratio may be slightly off: 3000 by 100 asks for 30,
      // and half a unit is allowed for the rounding.
      EXPECT_NEAR(ratio, double(c.w) / c.h, 0.5);
    } else {
      // No width is stored for a picture that fits; 0 stands for the size the picture brings
      // along.
      EXPECT_EQ(seen->WidthTW(), 0) << "natural size";
    }
  }
  b.BeforePasteImage = nullptr;
  ClipOffer({{"image/png", ClipPng(20, 20)}});
  b.SetClipboardOptions({zqcoDontPasteGraphics});
  Load(b, Paragraphs({""}));
  b.PasteFromClipboard(zqPasteStandard);
  EXPECT_EQ(ClipDump(b).find("<obj"), std::string::npos);
  b.SetClipboardOptions({});
}

TEST_F(EditorClipboard, ALoneCopiedPictureIsOfferedAsAPicture) {
  ClipOffer({{"image/png", ClipPng(40, 20)}});
  Load(a, Paragraphs({""}));
  a.PasteFromClipboard(zqPasteStandard);
  ASSERT_NE(ClipDump(a).find("<obj"), std::string::npos);
  // The picture takes the place of one character, so a length of 1 selects it and nothing else.
  a.SetSelPosLen(0, 1, false);
  a.CopyToClipboard(false);
  EXPECT_EQ(ClipOffered().count("image/png"), 1u);
  QImage image;
  ASSERT_TRUE(image.loadFromData(QGuiApplication::clipboard()->mimeData()->data("image/png")));
  // The offered bytes are decoded again to show that the picture came through paste and copy with
  // its own pixel size.
  EXPECT_EQ(image.width(), 40);
  EXPECT_EQ(image.height(), 20);
}

TEST_F(EditorClipboard, SecurityAndStateRefuseThePaste) {
  struct Case {
    const char* name;
    std::function<void(TLoggedEditor&)> setup;
  };
  const Case cases[] = {
      {"security", [](TLoggedEditor& e) {
         e.SetSecurityOptions({zqSecDontUseGlobalSettings, zqSecDontAllowPaste});
       }},
      {"key lock", [](TLoggedEditor& e) { e.SetKeyInLock(true); }},
      {"selection", [](TLoggedEditor& e) {
         e.SetClipboardOptions({zqcoDontPasteWhenTextIsSelected});
         e.SetSelPosLen(0, 1, false);
       }},
      {"read only", [](TLoggedEditor& e) { e.SetReadonly(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipOffer({{"text/plain", "new"}});
    TLoggedEditor e;
    e.ShowAndSettle(300, 200);
    Load(e, Paragraphs({"old"}));
    // The caret is placed before the case is set up, because the selection case makes a selection
    // of its own that this call would remove.
    e.SetSelPosLen(3, 0, false);
    c.setup(e);
    e.PasteFromClipboard(zqPasteStandard);
    // At the end of the text a paste that went through would give "oldnew".
    EXPECT_EQ(ClipS(e.GetTextFast()), "old");
  }
}

TEST_F(EditorClipboard, FormatNamesOfTheRegistry) {
  struct Case {
    UINT format;
    const char16_t* name;
  };
  // The private type and the styles record have no public name and answer with an empty string,
  // and so do a bitmap and the number 0.
  const Case cases[] = {
      {a.FormatRTF, u"RTF"},      {a.FormatQVX, u"QUORVEX"},     {a.FormatHTM, u"HTML"},
      {CF_TEXT, u"ANSI"},         {CF_UNICODETEXT, u"UNICODE"},  {a.FormatQVXSec, u""},
      {a.FormatQVXStyle, u""},    {CF_BITMAP, u""},              {0, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(a.ClipbrdFormatName(c.format), c.name) << c.format;
}

TEST_F(EditorClipboard, DebugDumpsGoToTheTemporaryFolder) {
  std::vector<std::string> messages;
  // Answering here keeps a real message box from opening and stopping the test. Text and caption
  // are joined with "|", and as the caption is empty, the expected message ends in that bar.
  SetMessageBoxResponder([&](const TMessageBoxRequest& r) {
    messages.push_back(ClipS(r.Text) + "|" + ClipS(r.Caption));
    return IDOK;
  });
  const std::filesystem::path tmp = std::filesystem::temp_directory_path();
  ClipOffer({{"text/plain", "dumped"}});
  b.SetDebugMode({zqClipDebug});
  EXPECT_EQ(PasteInto("", 0), "dumped");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "The file \"" + (tmp / "clpbrd.txt").string() + "\" has been written!|");
  // Six characters at two bytes each make 12, so the file has neither a byte order mark nor a
  // closing zero.
  EXPECT_EQ(ReadFile((tmp / "clpbrd.txt").string()).size(), 12u) << "UTF-16 text";
  messages.clear();
  Load(a, Paragraphs({"saved"}));
  a.SetDebugMode({zqClipSaveDebug});
  a.SetSelPosLen(0, 5, false);
  a.CopyToClipboard(false);
  // A copy in the standard types writes two files, the private format first and then the RTF, each
  // with a message of its own.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("clpbrd.qvx"), std::string::npos);
  EXPECT_NE(messages[1].find("clpbrd.rtf"), std::string::npos);
  EXPECT_EQ(ReadFile((tmp / "clpbrd.rtf").string()), ClipS(a.SaveToString(u"RTF", true)));
}

TEST_F(EditorClipboard, OutsideDataGoesInAtTheCursor) {
  Load(b, Paragraphs({"ab"}));
  b.SetSelPosLen(1, 0, false);
  const std::string rtf = "{\\rtf1 X}";
  // The blank after \rtf1 ends the control word and is not text, so just "X" goes in. The blank in
  // "aX b" comes from the rule for words, which holds here as it does for a paste.
  EXPECT_TRUE(b.InsertMimeData("application/rtf", rtf.data(), rtf.size()));
  EXPECT_EQ(Text(b), "aX b");
  const std::string plain = "Y";
  // The parameter after the semicolon must not keep the type from being recognised.
  EXPECT_TRUE(b.InsertMimeData("text/plain;charset=utf-8", plain.data(), plain.size()));
  EXPECT_FALSE(b.InsertMimeData("image/x-unknown", plain.data(), plain.size()));
  TZqClipboardFormatSet formats;
  Load(a, Paragraphs({"alpha"}));
  a.SetSelPosLen(0, 5, false);
  // The formats are collected in memory, and the first of them is fed back below without going
  // through the clipboard.
  ASSERT_TRUE(a.SaveClipboardFormats(false, formats));
  ASSERT_FALSE(formats.empty());
  EXPECT_EQ(formats.front().Format, a.FormatQVX) << "the copy's order";
  Load(b, Paragraphs({""}));
  EXPECT_TRUE(b.InsertClipboardData(formats.front().Format, formats.front().Bytes.data(),
                                    formats.front().Bytes.size()));
  EXPECT_EQ(Text(b).substr(0, 5), "alpha");
}

// ===================================================== other programs

class EditorClipboardPeers : public EditorClipboard {};

TEST_F(EditorClipboardPeers, FilesOfOtherProgramsPasteAsTheyLoad) {
  struct Case {
    const char* file;
    const char* type;
    const char16_t* loadFormat;
  };
  // One RTF file appears under both of its mime names, so the two names have to lead to the same
  // result.
  const Case cases[] = {
      {"rtf/peers/sample.lo.rtf", "text/rtf", u"RTF"},
      {"rtf/peers/sample.pandoc.rtf", "text/rtf", u"RTF"},
      {"rtf/peers/tables.lo.rtf", "text/rtf", u"RTF"},
      {"rtf/peers/sample.lo.rtf", "application/rtf", u"RTF"},
      {"html/peers/tables.html", "text/html", u"HTML"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + c.type);
    const std::string bytes = ReadFile(DataPath(c.file));
    ASSERT_FALSE(bytes.empty());
    // The file loaded as such.
    a.ClearEx(false, false, false);
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position at the end of the stream; without going back, the load would
    // find nothing to read.
    stream.SetPosition(0);
    // With the options a paste gives the reader (spans of an HTML
    // fragment are not kept).
    ASSERT_TRUE(a.LoadFromStream(stream, UnicodeString(c.loadFormat) + u"-IgnoreSpan,", true));
    // The first paragraph's text goes into the paragraph at the cursor,
    // which keeps its kind.
    const std::string loaded = ClipDump(a).substr(ClipDump(a).find(' '));
    // The same bytes pasted into an empty editor.
    ClipOffer({{c.type, bytes}});
    // The load takes nested tables and document variables as they come, so the paste is told to do
    // so too; otherwise the two dumps could not match.
    b.SetClipboardOptions({zqcoPasteAsNestedTable, zqcoAlsoPasteRTFVariables});
    b.ClearEx(false, false, false);
    ASSERT_TRUE(b.CheckHasBody());
    b.PasteFromClipboard(zqPasteStandard);
    // The dump is taken from its first blank on, which drops the type of the first paragraph: "t0
    // |abc|" becomes " |abc|". The other paragraphs are compared with type, depth and cell marks.
    const std::string pasted = ClipDump(b).substr(ClipDump(b).find(' '));
    EXPECT_EQ(pasted, loaded);
    EXPECT_NE(pasted.find("|"), std::string::npos);
  }
  b.SetClipboardOptions({});
}

}  // namespace
