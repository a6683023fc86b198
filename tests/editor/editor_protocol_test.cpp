// The editor's state and change protocol: read-only and modified state,
// the checks before and the report after a change, the active text block,
// the forwarders and the plain-text access.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/png_codec.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqParagraphObj.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqTextObj.h"

namespace {

// An edit link that answers the change check as told and counts the
// notifications.
class TTestEditLink : public IZqEditLinkCheck {
public:
  // The answer CheckChange gives; the table test sets it anew for each row.
  bool allow = true;
  int checks = 0;
  int notified = 0;
  // Counts the question whatever the answer is.
  bool CheckChange(TObject*, TParagraph*, int32_t) override {
    ++checks;
    return allow;
  }
  void ChangeNotify(TObject*, TParagraph*, int32_t) override { ++notified; }
};

// Gets its edit link from the test, so that the change protocol can be run without a real link.
class TProtocolEditor : public TZqCustomRtfEdit {
public:
  TProtocolEditor() : TZqCustomRtfEdit(nullptr) {}
  // Not owned; null means that the editor has no edit link.
  TTestEditLink* link = nullptr;
  // EditLink is written in both cases, so a result of false comes with a null pointer and not with
  // an old value.
  bool GetEditLink(IZqEditLinkCheck*& EditLink) override {
    EditLink = link;
    return link != nullptr;
  }
  using TZqCustomRtfEdit::InstallDocumentHooks;
};

// Holds an editor with a document and a cursor, and logs its updates, so that a test can call one
// step of the protocol and read the posted codes right after it.
class EditorProtocol : public ::testing::Test {
protected:
  EditorProtocol() {
    // Updates run at once and do not wait for a message loop, so the log is complete when a call
    // returns.
    editor._NoDelayedUpdate = true;
    // Code and parameter of one update go to the same index of the two lists, which LastParam
    // relies on.
    editor.AfterDelayedUpdate = [this](TObject*, int32_t& code, int32_t param) {
      codes.push_back(code);
      params.push_back(param);
    };
    data = editor.Memo()->RTFData();
    body = editor.Memo()->Body();
    // The tests that switch to a header expect to start from the body, so the cursor is put there.
    editor.Memo()->Cursor()->SetRTFData(body);
  }
  int Count(int32_t code) const {
    return static_cast<int>(std::count(codes.begin(), codes.end(), code));
  }
  // The parameter of the newest update of the code (-1: none).
  int32_t LastParam(int32_t code) const {
    // The condition compares before it decrements, so the body sees size - 1 down to 0 and an
    // empty log is passed over, although size_t cannot go below zero.
    for (size_t i = codes.size(); i-- > 0;) {
      if (codes[i] == code) return params[i];
    }
    return -1;
  }

  TProtocolEditor editor;
  // Taken from the editor's memo in the constructor; the fixture never deletes data or body.
  TZqRTFDataCollectionBase* data = nullptr;
  TZqRTFDataBlock* body = nullptr;
  std::vector<int32_t> codes;
  std::vector<int32_t> params;
};

// Changing, SaveChanging and the read-only state, as a table of editor
// states and what each operation answers.
TEST_F(EditorProtocol, ChangeChecksAsATable) {
  struct Case {
    const char* what;
    bool readonly;
    int protectionOff;  // DisableProtection calls
    int beforeChange;   // -1: no handler, 0: refuses, 1: allows
    // The edit link's own answer, asked along with the read-only state.
    bool linkAllows;
    bool changing;
    bool saveChanging;
  };
  // For Changing, read-only and the edit link give a first answer, and a BeforeChange handler
  // replaces it in either direction: it opens a read-only text and closes an editable one. For
  // SaveChanging neither read-only nor the handler counts, and its column equals linkAllows in
  // each row.
  const Case cases[] = {
      {"editable", false, 0, -1, true, true, true},
      {"read-only", true, 0, -1, true, false, true},
      {"read-only, BeforeChange allows", true, 0, 1, true, true, true},
      {"editable, BeforeChange refuses", false, 0, 0, true, false, true},
      {"read-only, protection switched off", true, 1, -1, true, true, true},
      {"edit link refuses", false, 0, -1, false, false, false},
      {"edit link refuses, BeforeChange allows", false, 0, 1, false, true, false},
  };
  TTestEditLink link;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor.FReadonly = c.readonly;
    // The calls are matched by EnableProtection at the end of the row; left open, they would lift
    // the protection for the rows that follow.
    for (int i = 0; i < c.protectionOff; ++i) editor.Memo()->DisableProtection();
    link.allow = c.linkAllows;
    editor.link = &link;
    int fired = 0;
    if (c.beforeChange >= 0) {
      // Besides answering, the handler checks that InBeforeChange is up while it runs; after the
      // operations it must be down again.
      editor.BeforeChange = [&](TObject* Sender, bool& allow) {
        EXPECT_EQ(Sender, &editor);
        EXPECT_TRUE(editor.InBeforeChange());
        ++fired;
        allow = c.beforeChange == 1;
      };
    } else {
      editor.BeforeChange = nullptr;
    }
    // The previous row ended with the text marked as modified, so each row has to start by
    // clearing the mark.
    data->SetModified(false);
    // Switching protection off hides the read-only state from Readonly() while FReadonly stays
    // set.
    EXPECT_EQ(editor.Readonly(), c.readonly && c.protectionOff == 0);
    EXPECT_EQ(editor.Changing(), c.changing);
    EXPECT_FALSE(editor.Modified());  // asking changes nothing
    EXPECT_EQ(fired, c.beforeChange >= 0 ? 1 : 0);
    EXPECT_EQ(editor.SaveChanging(), c.saveChanging);
    EXPECT_TRUE(editor.Modified());                 // a program change marks the text
    EXPECT_EQ(fired, c.beforeChange >= 0 ? 1 : 0);  // and asks no handler
    EXPECT_FALSE(editor.InBeforeChange());
    // The counter must be back at 0 after both operations, or the next call would be taken for a
    // nested one.
    EXPECT_EQ(editor.FInChanging, 0);
    for (int i = 0; i < c.protectionOff; ++i) editor.Memo()->EnableProtection();
  }
}

TEST_F(EditorProtocol, NestedChangingAsksOnceAndSurvivesAFailingHandler) {
  editor.FReadonly = true;
  int fired = 0;
  bool inner = false;
  editor.BeforeChange = [&](TObject*, bool& allow) {
    ++fired;
    inner = editor.Changing();  // nested: passes without asking again
    allow = false;
  };
  // The inner call answers true although the text is read-only and the handler refuses; the outer
  // call alone decides, and asks once.
  EXPECT_FALSE(editor.Changing());
  EXPECT_TRUE(inner);
  EXPECT_EQ(fired, 1);

  // The exception leaves through Changing, which must still reset its flag and counter. Otherwise
  // later calls would look nested and pass without asking the handler.
  editor.BeforeChange = [](TObject*, bool&) { throw Exception("handler failed"); };
  EXPECT_THROW(editor.Changing(), Exception);
  EXPECT_FALSE(editor.InBeforeChange());
  EXPECT_EQ(editor.FInChanging, 0);
  fired = 0;
  editor.BeforeChange = [&](TObject*, bool&) { ++fired; };
  editor.Changing();
  EXPECT_EQ(fired, 1);  // the handler is asked again afterwards
}

TEST_F(EditorProtocol, ModifiedPostsOnChangeAndTicksEveryTime) {
  // The starting value does not matter, so the ticks are compared with it and not with fixed
  // numbers.
  const int32_t tick = editor._ModifiedTick;
  editor.SetModified(true);
  editor.SetModified(true);
  EXPECT_TRUE(editor.Modified());
  // The second call finds the text already modified, so it posts no second 53, yet it raises the
  // tick: two calls give tick + 2.
  EXPECT_EQ(Count(53), 1);
  EXPECT_EQ(LastParam(53), 1);
  EXPECT_EQ(editor._ModifiedTick, tick + 2);
  // Taking the mark away posts 53 with parameter 0 and leaves the tick alone.
  editor.SetModified(false);
  EXPECT_EQ(Count(53), 2);
  EXPECT_EQ(LastParam(53), 0);
  EXPECT_EQ(editor._ModifiedTick, tick + 2);
}

TEST_F(EditorProtocol, ChangeAppliedReportsUnlessTheHandlerTookItBack) {
  TTestEditLink link;
  editor.link = &link;
  int changes = 0;
  // The handler already finds the text modified, so the mark has to be set before the event fires.
  editor.OnChange = [&](TObject* Sender) {
    EXPECT_EQ(Sender, &editor);
    EXPECT_TRUE(editor.Modified());
    ++changes;
  };
  editor.ChangeApplied();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Count(22), 1);
  EXPECT_EQ(link.notified, 1);

  // This handler takes the change back by clearing the mark. Code 22 is still posted, so its count
  // goes from 1 to 2, but the edit link hears nothing and stays at 1.
  editor.OnChange = [&](TObject*) { editor.SetModified(false); };
  editor.ChangeApplied();
  EXPECT_FALSE(editor.Modified());
  EXPECT_EQ(Count(22), 2);
  EXPECT_EQ(link.notified, 1);
}

TEST_F(EditorProtocol, HeaderActivationByLayout) {
  TZqRTFDataBlock* header = data->Get(zqIsHeader, zqraOnAllPages, u"");
  ASSERT_NE(header, nullptr);
  editor.Memo()->SetDisplayedText(body);
  // Written to the field directly, so that SetActiveText is the one step that can change the
  // displayed text between the checks.
  editor.Memo()->FLayoutMode = zqlayFullLayout;
  editor.SetActiveText(header);
  EXPECT_EQ(editor.DisplayedText(), body);  // edited where it stands on the pages
  EXPECT_EQ(editor.CursorOnText(), header);
  EXPECT_EQ(editor.ActiveText(), header);

  // The cursor returns to the body so that the second activation is a real change of block again.
  editor.SetActiveText(body);
  EXPECT_EQ(editor.CursorOnText(), body);
  editor.Memo()->FLayoutMode = zqlayNormal;
  editor.SetActiveText(header);
  EXPECT_EQ(editor.DisplayedText(), header);  // shown alone
  EXPECT_EQ(editor.CursorOnText(), header);
}

TEST_F(EditorProtocol, BodyOnlyEditingRefusesOtherBlocksUnlessTheHandlerAllows) {
  TZqRTFDataBlock* header = data->Get(zqIsHeader, zqraOnAllPages, u"");
  editor.Memo()->SetDisplayedText(body);
  editor.Memo()->FLayoutMode = zqlayNormal;
  // Added to the present set, so that the other options stay as they are.
  editor.SetEditOptionsEx(editor.EditOptionsEx() +
                          TZqEditOptionsEx{zqDisableEditOfNonBodyDataBlocks});
  EXPECT_TRUE(editor.BodyOnlyEditing());
  std::vector<bool> asked;
  editor.OnLeaveRTFDataBlock = [&](TObject* Sender, TZqRTFDataBlock* from, TZqRTFDataBlock* to,
                                   bool& allowed) {
    EXPECT_EQ(Sender, &editor);
    EXPECT_EQ(from, body);
    EXPECT_EQ(to, header);
    // Keeps the value the handler was given and does not change it. The single false shows that
    // the editor refuses by default and asks once.
    asked.push_back(allowed);
  };
  editor.SetActiveText(header);
  EXPECT_EQ(asked, std::vector<bool>{false});
  EXPECT_EQ(editor.ActiveText(), body);

  editor.OnLeaveRTFDataBlock = [&](TObject*, TZqRTFDataBlock*, TZqRTFDataBlock*, bool& allowed) {
    allowed = true;
  };
  editor.SetActiveText(header);
  EXPECT_EQ(editor.ActiveText(), header);
  EXPECT_FALSE(editor.BodyOnlyEditing());  // the cursor left the body
}

TEST_F(EditorProtocol, EngineBlockChangesReachTheEditorsEvent) {
  TZqRTFDataBlock* header = data->Get(zqIsHeader, zqraOnAllPages, u"");
  int asked = 0;
  editor.OnLeaveRTFDataBlock = [&](TObject* Sender, TZqRTFDataBlock* from, TZqRTFDataBlock* to,
                                   bool& allowed) {
    EXPECT_EQ(Sender, &editor);
    EXPECT_EQ(from, body);
    EXPECT_EQ(to, header);
    allowed = false;
    ++asked;
  };
  // The editor has connected this engine event itself. The test fires it with the engine as sender
  // and expects its own event to name the editor.
  ASSERT_TRUE(editor.Memo()->FOnLeaveRTFDataBlock);
  bool allowed = true;
  editor.Memo()->FOnLeaveRTFDataBlock(editor.Memo(), body, header, allowed);
  EXPECT_EQ(asked, 1);
  // The refusal has to travel back through the reference, as the engine reads its answer there.
  EXPECT_FALSE(allowed);
}

TEST_F(EditorProtocol, HiddenEditorOpensNoDialog) {
  int asked = 0;
  editor.OnOpenDialog = [&](TObject*, TZqCustomRtfEditDialog type, bool& result) {
    // The result comes in as false, so a handler that leaves it alone means that no dialog was
    // opened.
    EXPECT_EQ(type, zqdiaFind);
    EXPECT_FALSE(result);
    ++asked;
    result = true;
  };
  editor.SetVisible(true);
  EXPECT_TRUE(editor.OpenDialog(zqdiaFind, u""));
  editor.SetVisible(false);
  // A hidden editor refuses before it asks, which is why the count stays at 1.
  EXPECT_FALSE(editor.OpenDialog(zqdiaFind, u""));
  EXPECT_EQ(asked, 1);
  editor.SetVisible(true);
  editor.OnOpenDialog = nullptr;
  EXPECT_FALSE(editor.OpenDialog(zqdiaFind, u""));

  TZqSelNr typ = zqtSize;
  editor.OnToolBarSelectionEvent = [&](TObject* Sender, TZqSelNr& t, const UnicodeString& s,
                                       int32_t n) {
    EXPECT_EQ(Sender, &editor);
    EXPECT_EQ(s, u"12");
    EXPECT_EQ(n, 7);
    t = zqtNone;
  };
  // The sender passed in is null, yet the event must get the editor. The type goes by reference,
  // so the handler's zqtNone reaches the caller.
  editor.OnToolBarSelection(nullptr, typ, u"12", 7);
  EXPECT_EQ(typ, zqtNone);
}

// The cursor's moves between edit fields reach the editor's event with the
// field's name, the direction and the opening object, then the internal
// handler; an abort keeps the cursor where it was.
TEST_F(EditorProtocol, EditFieldMovesReachTheEditorsEvents) {
  TParagraph* par = body->FirstPar();
  par->Insert(0, u"axbyc", 0);
  // a [ x ] b [ y ] c: two edit fields, each a pair of objects.
  auto addObject = [&](int32_t pos, TZqTextObjModes mode, intptr_t tag) {
    auto obj = std::make_unique<TZqTextObj>();
    obj->_SetObjType(zqobjMergeField);
    obj->SetMode(mode + TZqTextObjModes{zqobjUsedPairwise, zqobjWithinEditable});
    obj->SetTag(tag);
    TZqTextObj* raw = obj.get();
    par->Insert(pos, std::move(obj), u'\x01', 0);
    return raw;
  };
  // The closing end goes in first, so that the opening end can use the letter's own index. In
  // axbyc, x is at 1: closing at 2, then opening at 1. The text is now a[x]byc with y at 5, hence
  // 6 and 5 for the second pair.
  addObject(2, {zqobjIsClosing}, 71);
  TZqTextObj* first = addObject(1, {zqobjIsOpening}, 71);
  addObject(6, {zqobjIsClosing}, 72);
  TZqTextObj* second = addObject(5, {zqobjIsOpening}, 72);
  first->SetName(u"first");
  second->SetName(u"second");
  editor.Memo()->SetProtectedProp({ppAllExceptForEditFields});
  TZqRTFDataCursor* cursor = editor.Memo()->Cursor();
  cursor->SetRTFEngine(editor.Memo());

  std::vector<std::string> order;
  std::vector<TZqTextObj*> objects;
  bool refuse = false;
  editor.OnEditFieldFocus = [&](TObject* Sender, const UnicodeString& name, bool enter,
                                TZqTextObj* object, bool& abort) {
    EXPECT_EQ(Sender, &editor);
    order.push_back("public " + Utf8Encode(name) + (enter ? " in" : " out"));
    objects.push_back(object);
    // Refuses entering but not leaving, so the second run gets as far as the second field before
    // it is stopped.
    abort = refuse && enter;
  };
  editor._InternalOnEditFieldFocus = [&](TObject*, const UnicodeString& name, bool, TZqTextObj*,
                                         bool&) {
    order.push_back("internal " + Utf8Encode(name));
  };
  cursor->active_paragraph = par;
  // In a[x]b[y]c position 2 lies before x in the first field, and position 6 before y in the
  // second.
  cursor->active_posinpar = 2;
  EXPECT_TRUE(cursor->MoveTo(par, 6));
  EXPECT_EQ(order, (std::vector<std::string>{"public first out", "internal first",
                                             "public second in", "internal second"}));
  EXPECT_EQ(objects, (std::vector<TZqTextObj*>{first, second}));

  order.clear();
  refuse = true;
  // The first move left the cursor at 6, so it is put back by hand to repeat the same move.
  cursor->active_posinpar = 2;
  EXPECT_FALSE(cursor->MoveTo(par, 6));
  EXPECT_EQ(cursor->active_posinpar, 2);
  // The first field's leaving has been reported to both handlers when the abort comes; the
  // internal handler is not told of the field that was refused.
  EXPECT_EQ(order,
            (std::vector<std::string>{"public first out", "internal first", "public second in"}));
}

// Two paragraphs, "ab" and "c": five characters with the paragraph ends;
// four bytes take the first paragraph, its end and the closing zero.
TEST_F(EditorProtocol, TextBufferCountsEverythingAndCopiesWhatFits) {
  // An empty document counts as 0, although the end of its one paragraph is counted as soon as
  // there is text.
  EXPECT_EQ(editor.GetTextLen(), 0);
  TParagraph* first = body->FirstPar();
  first->Insert(0, u"ab", 0);
  first->AppendNewPar(true)->Insert(0, u"c", 0);
  EXPECT_EQ(editor.GetTextLen(), 5);
  char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  // The result is the length of the whole text, 5, not the number of bytes copied, so a caller can
  // tell that the text was cut.
  EXPECT_EQ(editor.GetTextBuf(small, 4), 5);
  // The expected string is given its length, because a plain literal would end at the zero that is
  // to be compared.
  EXPECT_EQ(std::string(small, 4), std::string("ab\r\0", 4));
  // The byte behind the given size must stay untouched.
  EXPECT_EQ(small[4], 'x');
  char large[16];
  EXPECT_EQ(editor.GetTextBuf(large, sizeof large), 5);
  EXPECT_EQ(std::string(large), "ab\rc\r");
  char one[1] = {'x'};
  // A size of 1 has room for the closing zero alone.
  EXPECT_EQ(editor.GetTextBuf(one, 1), 5);
  EXPECT_EQ(one[0], '\0');
}

// Without a handler an image named in a document loads only from below the
// document's folder, and nothing loads while the clipboard is read.
TEST_F(EditorProtocol, ImageRequestsWithoutAHandlerStayBelowTheLoadPath) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "zq_editor_image_hook";
  // Removes what an earlier, broken-off run may have left under the same name.
  fs::remove_all(root);
  fs::create_directories(root / "doc" / "pics");
  TPNGImage png;
  png.CreateBlank(COLOR_RGB, 8, 1, 1);
  const std::vector<uint8_t> bytes = png.SaveToBytes();
  // Both files hold the same valid image, so when secret.png is refused the reason is its place
  // and not its content.
  for (const fs::path& file : {root / "doc" / "pics" / "a.png", root / "secret.png"}) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a request reads it.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  editor.InstallDocumentHooks(data);
  const UnicodeString loadPath = Utf8Decode((root / "doc").string());
  struct Case {
    const char* what;
    UnicodeString url;
    bool clipboard;
    bool loads;
  };
  // Relative names count from the doc folder. The name pics/../../secret.png starts inside it but
  // resolves to a file one level above, so looking at the start of a name is not enough.
  const Case cases[] = {
      {"relative name", u"pics/a.png", false, true},
      {"relative name, backslash", u"pics\\a.png", false, true},
      {"absolute path", Utf8Decode((root / "secret.png").string()), false, false},
      {"step up", u"../secret.png", false, false},
      {"step up inside", u"pics/../../secret.png", false, false},
      {"file URL", u"file:///" + Utf8Decode((root / "secret.png").string()), false, false},
      {"web URL", u"http://host/a.png", false, false},
      {"drive", u"c:\\secret.png", false, false},
      {"missing file", u"pics/b.png", false, false},
      {"clipboard read", u"pics/a.png", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TZqTextObj image;
    editor.Memo()->_InClipboardOP = c.clipboard;
    // Starts as the opposite of the expected answer, so the hook has to write ok for a refusal as
    // well as for a load.
    bool ok = !c.loads;
    bool handled = false;
    data->InternOnRequestHTTPImage(data, nullptr, loadPath, c.url, &image, ok, handled);
    EXPECT_TRUE(handled);  // the document's own lookup never runs
    EXPECT_EQ(ok, c.loads);
  }
  // The last row left the flag set, which would turn the next request into a clipboard read.
  editor.Memo()->_InClipboardOP = false;

  // A handler decides alone.
  int asked = 0;
  editor.OnRequestHTTPImage = [&](TZqRTFDataCollectionBase* RTFData, TZqCustomTextReader*,
                                  const UnicodeString& path, const UnicodeString& url, TZqTextObj*,
                                  bool& ok) {
    EXPECT_EQ(RTFData, data);
    EXPECT_EQ(path, loadPath);
    // This absolute path would be refused without a handler; here it arrives unchanged, and the
    // handler's ok is final.
    EXPECT_EQ(url, u"/etc/anything");
    ++asked;
    ok = true;
  };
  TZqTextObj image;
  bool ok = false;
  bool handled = false;
  data->InternOnRequestHTTPImage(data, nullptr, loadPath, u"/etc/anything", &image, ok, handled);
  EXPECT_TRUE(ok);
  EXPECT_EQ(asked, 1);
  fs::remove_all(root);
}

// Code 16 reformats the pending page range; while the document says the
// paint pages are already right it leaves them, and a full layout clears
// that flag.
TEST_F(EditorProtocol, PageRangeReformatKeepsThePaintPagesWhileFlagged) {
  TZqRTFEnginePaint* engine = editor.Memo();
  engine->SetDisplayedText(body);
  TParagraph* first = body->FirstPar();
  first->Insert(0, u"one", 0);
  // Appends twenty short paragraphs at a time and lays out again until there are three pages.
  // Going by the page count keeps the test free of assumptions about font and page height.
  for (TParagraph* last = first; body->PageList().Count() < 3;) {
    for (int i = 0; i < 20; ++i) {
      last = last->AppendNewPar(true);
      last->Insert(0, u"line", 0);
    }
    engine->ReformatAll(true, false, nullptr);
  }
  const int32_t pages = engine->InitializePaintPages();
  ASSERT_EQ(engine->PaintPageCount(), pages);
  // A change on the first page that keeps the page count: a speed reformat.
  first->Insert(3, u"two", 0);
  // The mark has the changed paragraph measured anew within the pending page range set below.
  first->prop.Include(paprMustInit);
  data->FrmFromPage = 0;
  data->FrmToPage = 1;
  // A document that needs a full reformat would not fit the speed reformat tested here.
  ASSERT_FALSE(data->NeedsReformat());
  engine->_PaintPages.clear();  // what the reformat leaves shows here

  data->LastReformatWasSpeedReformatNeedInitPages = true;
  editor.StartUpdate(16, 0);
  // Guards the check that follows: if the layout had not run as a speed reformat, the empty paint
  // pages would prove nothing.
  ASSERT_TRUE(data->LastReformatWasSpeedReformat);
  EXPECT_EQ(engine->PaintPageCount(), 0);  // left as they were
  EXPECT_TRUE(data->LastReformatWasSpeedReformatNeedInitPages);

  // The same call with the flag off now fills the emptied list again, from 0 to the full count, so
  // the flag alone made the difference.
  data->LastReformatWasSpeedReformatNeedInitPages = false;
  editor.StartUpdate(16, 0);
  EXPECT_EQ(engine->PaintPageCount(), pages);

  data->LastReformatWasSpeedReformatNeedInitPages = true;
  engine->ReformatAll(false, false, nullptr);
  EXPECT_FALSE(data->LastReformatWasSpeedReformatNeedInitPages);
}

}  // namespace
