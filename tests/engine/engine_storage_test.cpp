/*
 * Checks how a storage component ties several editors to one shared document. Each test adds links
 * that name a block and an editor, then calls Loaded, which binds each editor's engine to the
 * storage's document and reads any stored text into the first editor. The tests then look at the
 * block each engine displays, at the document's single cursor and at the links. Others free
 * editors or the storage in different orders, or let an editor fail, to show that no side keeps a
 * pointer to something gone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/engine/ZqRTFStorage.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataCursor.h"
#include "tests/model/container_test_support.h"
#include "tests/model/loadsave_test_support.h"

namespace {

// An editor as the storage sees it: a component that owns its engine and
// offers the control surface.
class EditorDouble : public TComponent, public TZqCustomRTFControl {
public:
  explicit EditorDouble(const UnicodeString& name) : TComponent(nullptr) {
    SetName(name);
    // The engine gets this component as its owner and is freed with it, so the raw pointer must
    // not be used once the editor is reset.
    engine = new TZqRTFEngineEdit(this);
  }
  void DoUpdateState(int32_t) override {}
  TZqRTFDataCollectionBase* GetRTData() override { return engine->RTFData(); }
  TZqRTFEngineBasis* GetRTFEngine() override {
    // Simulates a control that cannot deliver its engine; tests switch it on to see the link drop
    // the control.
    if (failEngine) throw Exception("no engine");
    return engine;
  }
  TComponent* GetControlComponent() override { return this; }
  void Invalidate() override {}

  TZqRTFEngineEdit* engine;
  bool failEngine = false;
};

TZqRTFDataBlock* BodyOf(TZqRTFDataCollectionBase* doc) {
  return doc->Get(zqIsBody, zqraOnAllPages, u"");
}

// The defaults describe the body on all pages, shown as a stream and created when missing, so an
// empty {} in a test is a plain body link. The field order matters because tests initialise it by
// position.
struct LinkSpec {
  TZqLinkDisplayMode mode = zqDisplayTextStream;
  TZqPagePropertyKind kind = zqIsBody;
  TZqPagePropertyRange range = zqraOnAllPages;
  const char16_t* name = u"";
  bool create = true;
};

class StorageTest : public ::testing::Test {
protected:
  // The reader list is global, so the destructor must take the reader out again or it would stay
  // registered for later tests.
  StorageTest() { ZqGlobalEnviroment()->RegisterReader({Reader()}); }
  ~StorageTest() override { ZqGlobalEnviroment()->UnRegisterReader({Reader()}); }
  static TZqReaderWriterClass Reader() {
    return ZqReaderWriterClassOf<loadsave_test::TLineReader>();
  }

  // Editors named Edit1, Edit2, ... linked in order.
  void Link(const std::vector<LinkSpec>& specs) {
    // Can be called again in a test: it appends to the same storage and the numbering goes on, so
    // a second call after one link adds Edit2.
    for (const LinkSpec& spec : specs) {
      editors.push_back(std::make_unique<EditorDouble>(
          u"Edit" + IntToStr(static_cast<int64_t>(editors.size()) + 1)));
      TZqRTFStorageLink* link = storage->Links()->Add();
      link->SetDisplayMode(spec.mode);
      link->SetTextKind(spec.kind);
      link->SetTextRange(spec.range);
      link->SetTextName(spec.name);
      link->SetCreateText(spec.create);
      // The control is assigned last, when the link already has its mode and block settings.
      link->SetRTFControl(editors.back().get());
    }
  }
  // Only stores the text; it gets into a document when Loaded or Apply runs the reader. In these
  // tests the first line "#lines" is followed by one paragraph per line.
  void Store(const std::string& text) { storage->RtfText().SetAsString(AnsiString(text)); }
  // Types at the start of the block the engine displays. The cursor is first pointed at this
  // engine and its block, because editors of one document share it and it may stand in another
  // editor's block. The engine must display a block, as its first paragraph is used unchecked. A
  // failed assertion leaves this helper but does not end the calling test.
  static void Type(TZqRTFEngineEdit* engine, const UnicodeString& text) {
    TZqRTFDataCursor* cursor = engine->Cursor();
    cursor->SetRTFEngine(engine);
    cursor->SetRTFData(engine->DisplayedText());
    cursor->MoveTo(engine->DisplayedText()->FirstPar(), 0);
    ASSERT_TRUE(engine->InputString(text, false, 0));
  }

  // Declared first: freed after the storage (the editors outlive it too).
  std::vector<std::unique_ptr<EditorDouble>> editors;
  std::unique_ptr<TZqRTFStorage> storage = std::make_unique<TZqRTFStorage>(nullptr);
};

TEST_F(StorageTest, BodyAndHeaderEditorsShareOneDocument) {
  Link({{}, {zqDisplayTextStream, zqIsHeader}});
  storage->Loaded();
  TZqRTFDataCollection* doc = storage->RTFData();
  TZqRTFEngineEdit* body = editors[0]->engine;
  TZqRTFEngineEdit* header = editors[1]->engine;
  EXPECT_EQ(body->RTFData(), doc);
  EXPECT_EQ(header->RTFData(), doc);
  EXPECT_EQ(body->DisplayedText(), BodyOf(doc));
  TZqRTFDataBlock* headerBlock = doc->Find(zqIsHeader, zqraOnAllPages, 0, u"");
  ASSERT_NE(headerBlock, nullptr);
  EXPECT_EQ(header->DisplayedText(), headerBlock);
  EXPECT_NE(headerBlock->_FFirstPar(), nullptr);
  EXPECT_TRUE(editors[0]->FAllowMultiView);
  EXPECT_TRUE(editors[1]->FAllowMultiView);
  EXPECT_FALSE(body->FDisplayOnlyOnePage);
  // The cursor starts in the first editor's block.
  EXPECT_EQ(doc->Cursor()->RTFData(), BodyOf(doc));
  EXPECT_EQ(doc->Cursor()->active_paragraph, BodyOf(doc)->_FFirstPar());
  EXPECT_EQ(doc->Cursor()->active_posinpar, 0);

  // The header is typed into first although the cursor began in the body, so each text landing in
  // its own block shows that the editors do not mix.
  Type(header, u"head");
  Type(body, u"text");
  EXPECT_EQ(container_test::Texts(headerBlock), std::vector<UnicodeString>{u"head"});
  EXPECT_EQ(container_test::Texts(BodyOf(doc)), std::vector<UnicodeString>{u"text"});
}

TEST_F(StorageTest, TextAreaLinksShowOnePageEach) {
  // Asks for a header on odd pages on purpose: a text area link ignores that, and the checks below
  // find kind and range set back to the body on all pages.
  const LinkSpec area{zqDisplayTextArea, zqIsHeader, zqraOnOddPages};
  Link({area, area, area});
  storage->Loaded();
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TZqRTFEngineEdit* engine = editors[static_cast<size_t>(i)]->engine;
    EXPECT_TRUE(engine->FDisplayOnlyOnePage);
    EXPECT_EQ(engine->FDisplayOnlyPage, i + 1);
    EXPECT_EQ(engine->DisplayedText(), BodyOf(storage->RTFData()));
    EXPECT_EQ(storage->Links()->Items(i)->TextKind(), zqIsBody);
    EXPECT_EQ(storage->Links()->Items(i)->TextRange(), zqraOnAllPages);
  }
}

TEST_F(StorageTest, ApplyLoadsOnlyWithASingleLink) {
  Link({{}});
  storage->Loaded();
  Store("#lines\none\ntwo");
  storage->RtfText().Apply();
  EXPECT_EQ(container_test::Texts(editors[0]->engine->DisplayedText()),
            (std::vector<UnicodeString>{u"one", u"two"}));

  // With a second link present, Apply must leave the document alone, so "three" never appears.
  Link({{}});
  Store("#lines\nthree");
  storage->RtfText().Apply();
  EXPECT_EQ(container_test::Texts(BodyOf(storage->RTFData())),
            (std::vector<UnicodeString>{u"one", u"two"}));
}

TEST_F(StorageTest, LoadedPutsTheStoredTextIntoTheFirstEditor) {
  Store("#lines\nstored");
  Link({{}, {zqDisplayTextStream, zqIsFooter}});
  storage->Loaded();
  TZqRTFDataCollection* doc = storage->RTFData();
  EXPECT_EQ(editors[0]->engine->DisplayedText(), BodyOf(doc));
  EXPECT_EQ(container_test::Texts(BodyOf(doc)), std::vector<UnicodeString>{u"stored"});
  EXPECT_EQ(editors[1]->engine->DisplayedText(), doc->Find(zqIsFooter, zqraOnAllPages, 0, u""));
  EXPECT_EQ(doc->Cursor()->RTFData(), BodyOf(doc));
  EXPECT_EQ(doc->Cursor()->active_paragraph, BodyOf(doc)->_FFirstPar());
  // The text object must not hold on to the engine after reading, since the editor can be freed at
  // any time.
  EXPECT_EQ(storage->RtfText().FRTFEngine, nullptr);
}

TEST_F(StorageTest, AFailingStoredTextIsSwallowed) {
  // The reader fails after its first paragraph. Loaded must keep the exception to itself and still
  // bind the editor.
  Store("#lines\nkept\n!fail");
  Link({{}});
  EXPECT_NO_THROW(storage->Loaded());
  EXPECT_EQ(editors[0]->engine->DisplayedText(), BodyOf(storage->RTFData()));
  EXPECT_EQ(storage->RtfText().FRTFEngine, nullptr);
}

TEST_F(StorageTest, MissingBlockWithoutCreateTextShowsNothing) {
  // Both links forbid creating a block. "Letter" does not exist, so its editor shows nothing and
  // no block appears as a side effect; "Sign" is made by the Get call before loading and is found.
  Link({{zqDisplayTextStream, zqIsHeader, zqraNamed, u"Letter", false},
        {zqDisplayTextStream, zqIsFooter, zqraNamed, u"Sign", false}});
  TZqRTFDataBlock* sign = storage->RTFData()->Get(zqIsFooter, zqraNamed, u"Sign");
  storage->Loaded();
  EXPECT_EQ(editors[0]->engine->DisplayedText(), nullptr);
  EXPECT_EQ(storage->RTFData()->Find(zqIsHeader, zqraNamed, 0, u"Letter"), nullptr);
  EXPECT_EQ(editors[1]->engine->DisplayedText(), sign);
  // The first editor shows nothing, so the cursor is in no block.
  EXPECT_EQ(storage->RTFData()->Cursor()->RTFData(), nullptr);
}

TEST_F(StorageTest, FreeingTheEditorWithTheCursorLeavesTheOthersWorking) {
  Link({{}, {zqDisplayTextStream, zqIsHeader}});
  storage->Loaded();
  TZqRTFDataCollection* doc = storage->RTFData();
  TZqRTFEngineEdit* header = editors[1]->engine;
  // Gives the cursor the engine that is about to be freed, so the reset has to clear this pointer
  // too.
  doc->Cursor()->SetRTFEngine(editors[0]->engine);

  editors[0].reset();
  EXPECT_EQ(doc->Cursor()->RTFEngine(), nullptr);
  EXPECT_EQ(doc->RTFEngines().Count(), 1);
  // The link itself stays in the list, without control or engine, so the index of the second link
  // does not change.
  EXPECT_EQ(storage->Links()->Items(0)->RTFControl(), nullptr);
  EXPECT_EQ(storage->Links()->Items(0)->RTFEngine(), nullptr);
  EXPECT_EQ(storage->Links()->Items(0)->DisplayName(), u"<null>");
  EXPECT_EQ(storage->Links()->Items(1)->RTFControl(), editors[1].get());

  Type(header, u"still");
  EXPECT_EQ(container_test::Texts(header->DisplayedText()), std::vector<UnicodeString>{u"still"});
  EXPECT_EQ(header->RTFData(), doc);
}

TEST_F(StorageTest, EditorsFreedBeforeLoadingOrOutlivingTheStorage) {
  // Freed while the storage is not yet read: the link lets it go.
  Link({{}, {}});
  editors[0].reset();
  EXPECT_EQ(storage->Links()->Items(0)->RTFControl(), nullptr);
  storage->Loaded();
  EXPECT_EQ(editors[1]->engine->DisplayedText(), BodyOf(storage->RTFData()));
  // The storage goes first: the editor forgets its document and makes its
  // own on the next use.
  TZqRTFDataCollectionBase* shared = storage->RTFData();
  storage.reset();
  TZqRTFEngineEdit* left = editors[1]->engine;
  // Asked before RTFData(), because that call makes the engine a document of its own.
  EXPECT_EQ(left->DisplayedText(), nullptr);
  EXPECT_NE(left->RTFData(), shared);
  EXPECT_EQ(left->RTFData(), left->OwnRTFData());
}

TEST_F(StorageTest, ControlsThatFailAreDropped) {
  Link({{}});
  // From here GetRTFEngine throws, so Loaded has to catch the exception and clear the link's
  // control.
  editors[0]->failEngine = true;
  storage->Loaded();
  EXPECT_EQ(storage->Links()->Items(0)->RTFControl(), nullptr);
  EXPECT_FALSE(editors[0]->FAllowMultiView);

  // Assigned after loading: prepared at once, bound only by the next read.
  EditorDouble late(u"Late");
  TZqRTFStorageLink* link = storage->Links()->Add();
  link->SetRTFControl(&late);
  EXPECT_EQ(link->RTFEngine(), late.engine);
  EXPECT_TRUE(late.FAllowMultiView);
  // Assigning the control fetched the engine and allowed several views, but did not connect the
  // engine to the storage's document.
  EXPECT_FALSE(late.engine->HasData());
  late.failEngine = true;
  TZqRTFStorageLink* copy = storage->Links()->Add();
  // Assign asks the control for its engine again instead of copying the pointer, so the failing
  // control is not taken over by the copy.
  copy->Assign(link);
  EXPECT_EQ(copy->RTFControl(), nullptr);
  EXPECT_EQ(copy->RTFEngine(), nullptr);
  late.failEngine = false;
  copy->Assign(link);
  // The editor is a local that dies before the fixture's storage while the copy still points at
  // it, so the end of this test also relies on links letting go of freed controls.
  EXPECT_EQ(copy->RTFControl(), &late);
  link->SetRTFControl(nullptr);
  EXPECT_EQ(link->RTFEngine(), nullptr);
}

TEST_F(StorageTest, DisplayNames) {
  // Names are asked for without calling Loaded. An area link takes its page from its place in the
  // list, so the second one reads "Page 2", and a footnote link is shown as "Unused".
  Link({{zqDisplayTextArea},
        {zqDisplayTextArea},
        {zqDisplayTextStream, zqIsHeader},
        {zqDisplayTextStream, zqIsFootnote, zqraNotOnFirstPage}});
  TZqRTFStorageLink* empty = storage->Links()->Add();
  EXPECT_EQ(empty->DisplayName(), u"<null>");
  EXPECT_EQ(storage->Links()->Items(1)->DisplayName(), u"Edit2 Edit only Page 2");
  EXPECT_EQ(storage->Links()->Items(2)->DisplayName(), u"Edit3 Header[OnAllPages]");
  EXPECT_EQ(storage->Links()->Items(3)->DisplayName(), u"Edit4 Unused[NotOnFirstPage]");
}

TEST_F(StorageTest, LinksBelongOnlyToAStorage) {
  // A collection without a storage as owner: creating the item throws, and the count of 0 shows
  // that no half-made item is left behind.
  TCollection plain(NewCollectionItem<TZqRTFStorageLink>, nullptr);
  EXPECT_THROW(plain.Add(), EInvalidCast);
  EXPECT_EQ(plain.Count(), 0);
  EXPECT_EQ(storage->Links()->Add()->Storage(), storage.get());
}

TEST_F(StorageTest, PublishedValuesReachTheDocument) {
  storage->SetFormatOptionsEx(7);
  EXPECT_EQ(storage->RTFData()->FormatOptionsEx(), 7u);
  TTextHeader header;
  header.SetDefaultPageWidth(5000);
  storage->SetHeader(header);
  EXPECT_EQ(storage->RTFData()->Header().DefaultPageWidth(), 5000);
  // The same object, not an equal copy, so a property changed through the storage is seen by the
  // document.
  EXPECT_EQ(storage->RTFData()->RTFProps(), storage->RTFProps());
}

}  // namespace
