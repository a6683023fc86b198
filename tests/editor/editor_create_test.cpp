// Creation of the editor control: its defaults, the window it makes, the
// components it links to, the document it binds and what it leaves behind.
#include <gtest/gtest.h>

#include <memory>

#include "platform/qt/menus.h"
#include "platform/rtl/exceptions.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqRTFContents.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/editor/editor_test_support.h"

using namespace editor_test;

namespace {

// The editor has no parent and is never shown, so the values checked here must all be in place
// when the constructor returns. Keep calls such as RTFData() out of this test: they would make a
// document and the HasData() check at the end would fail.
TEST(EditorCreate, NewEditorHasItsDefaults) {
  TZqCustomRtfEdit editor(nullptr);
  EXPECT_EQ(editor.ScrollBars(), ssBoth);
  EXPECT_EQ(editor.XOffset(), 144);
  EXPECT_EQ(editor.YOffset(), 144);
  EXPECT_EQ(editor.XBetween(), 144);
  EXPECT_EQ(editor.YBetween(), 144);
  EXPECT_EQ(editor.SetZoomMode_AutoZoom(), zqAutoZoomAdjustColumnCount);
  EXPECT_EQ(editor.SetZoomMode_PageLayout(), zqlayFullLayout);
  EXPECT_TRUE(editor.WantTabs());
  EXPECT_TRUE(editor.WantReturns());
  EXPECT_EQ(editor.ClickableCodes(), TZqTextObjTypes{zqobjHyperlink});
  EXPECT_EQ(editor.AvailableDialogs(), TZqCustomRtfEditDialogs{zqStartPrint});
  EXPECT_EQ(editor.DefaultNumberIndent(), 360);
  EXPECT_EQ(editor.HyperLinkCursor(), crArrow);
  EXPECT_EQ(editor.TextObjectCursor(), crHandPoint);
  EXPECT_EQ(editor.BorderStyle(), bsNone);
  EXPECT_FALSE(editor.AcceptFiles());
  EXPECT_FALSE(editor.AllowMultiView());
  EXPECT_EQ(editor.FIDEFormatOptions, static_cast<TZqFormatOptions>(zqDisableAutosizeTables));
  EXPECT_EQ(editor.FIDEWriteObjectMode, wobRTF);
  EXPECT_FLOAT_EQ(editor.FScrollVMulti, 1.0f);
  EXPECT_FLOAT_EQ(editor.FScrollHMulti, 1.0f);
  EXPECT_FALSE(editor.IDEValueLoaded());
  EXPECT_EQ(editor.Memo()->_EditBox, &editor);
  EXPECT_TRUE(editor.Memo()->DualPageViewAlternate());
  EXPECT_EQ(editor.Locked(), 0);
  EXPECT_FALSE(editor.IsDynamic());
  EXPECT_FALSE(editor.ControlStyle().Contains(csAcceptsControls));
  EXPECT_FALSE(editor.ControlStyle().Contains(csSetCaption));
  EXPECT_TRUE(editor.ControlStyle().Contains(csFramed));
  EXPECT_TRUE(editor.ControlStyle().Contains(csDoubleClicks));
  // The clipboard formats are registered, each with a number of its own.
  EXPECT_NE(editor.FormatQVX, 0u);
  // Two formats sharing one number could not be told apart on the clipboard.
  EXPECT_NE(editor.FormatQVX, editor.FormatHTM);
  EXPECT_NE(editor.FormatRTF, editor.FormatQVXSec);
  EXPECT_NE(editor.FormatQVXStyle, editor.FormatQVXSec);
  // No engine document is made before one is needed.
  EXPECT_FALSE(editor.Memo()->HasData());
}

// Counts the windows the editor makes.
class TCountingEditor : public TLoggedEditor {
public:
  int Created = 0;
  TCreateParams Params;

protected:
  // A first showing and a later recreation both come through this virtual, so Created is 1 after
  // ShowAndSettle() and goes up by one for each recreation. Params is read after the inherited
  // call because the parameters are those of the window just made.
  void CreateWnd() override {
    ++Created;
    TLoggedEditor::CreateWnd();
    Params = CurrentParams();
  }
};

TEST(EditorCreate, ScrollBarsRecreateTheWindowOnlyForANewValue) {
  TCountingEditor editor;
  editor.ShowAndSettle();
  ASSERT_EQ(editor.Created, 1);
  EXPECT_TRUE(editor.Params.Style & WS_VSCROLL);
  EXPECT_TRUE(editor.Params.Style & WS_HSCROLL);
  EXPECT_EQ(editor.Params.WinClassName, u"RICHEDIT20W");
  // Code 5 serves as a marker: it stays pending while the window lives and is lost when the window
  // is recreated.
  editor.StartUpdate(5, 0);
  // ssBoth is already the default, so the setter must leave the window alone and Created stays 1.
  editor.SetScrollBars(ssBoth);
  EXPECT_EQ(editor.Created, 1);
  EXPECT_TRUE(editor.PendingUpdate(5));
  editor.SetScrollBars(ssVertical);
  EXPECT_EQ(editor.Created, 2);
  // Params was overwritten by the second CreateWnd(), so these two lines read the styles of the
  // new window.
  EXPECT_TRUE(editor.Params.Style & WS_VSCROLL);
  EXPECT_FALSE(editor.Params.Style & WS_HSCROLL);
  // The codes of the old window are forgotten; the new window asks for a
  // layout and a repaint.
  EXPECT_FALSE(editor.PendingUpdate(5));
  EXPECT_TRUE(editor.PendingUpdate(1));
  EXPECT_TRUE(editor.PendingUpdate(3));
  editor.Clear();
  Pump();
  // The code 5 requested for the old window must not arrive through the new one, while code 3
  // arrives exactly once.
  EXPECT_EQ(editor.Count(5), 0);
  EXPECT_EQ(editor.Count(3), 1);
}

// The counts are exact on purpose: 1 after showing, then 2 for the border, 3 for accepting files
// and 4 for transparency. A setter that recreated the window twice would fail as well as one that
// did not recreate it.
TEST(EditorCreate, WindowStylesFollowTheProperties) {
  TCountingEditor editor;
  editor.ShowAndSettle();
  editor.SetBorderStyle(bsSingle);
  EXPECT_EQ(editor.Created, 2);
  EXPECT_TRUE(editor.Params.Style & WS_BORDER);
  editor.SetAcceptFiles(true);
  EXPECT_EQ(editor.Created, 3);
  EXPECT_TRUE(editor.Params.ExStyle & WS_EX_ACCEPTFILES);
  // Both values are already set, so neither call may recreate the window.
  editor.SetAcceptFiles(true);
  editor.SetBorderStyle(bsSingle);
  EXPECT_EQ(editor.Created, 3);
  editor.SetTransparent(true);
  EXPECT_EQ(editor.Created, 4);
  EXPECT_TRUE(editor.Params.ExStyle & WS_EX_TRANSPARENT);
  EXPECT_TRUE(editor.Params.Style & WS_CLIPCHILDREN);
  editor.SetScrollBars(ssNone);
  EXPECT_FALSE(editor.Params.Style & (WS_VSCROLL | WS_HSCROLL));
}

// The test owns the linked components and the editor only refers to them. When one is destroyed
// the editor must reset its reference, otherwise the getter would hand out a dangling pointer.
TEST(EditorCreate, RemovedComponentsAreForgotten) {
  TZqCustomRtfEdit editor(nullptr);
  auto menu = std::make_unique<TPopupMenu>(nullptr);
  editor.SetGraphicPopupMenu(menu.get());
  EXPECT_EQ(editor.GraphicPopupMenu(), menu.get());
  menu.reset();
  EXPECT_EQ(editor.GraphicPopupMenu(), nullptr);

  auto props = std::make_unique<TZqRTFProps>(nullptr);
  editor.SetZqRTFPropsComponent(props.get());
  EXPECT_EQ(editor.ZqRTFPropsComponent(), props.get());
  props.reset();
  EXPECT_EQ(editor.ZqRTFPropsComponent(), nullptr);
  // The engine no longer holds the properties: its document gets its own.
  TZqRTFDataCollection* data = editor.RTFData();
  ASSERT_NE(data, nullptr);
  ASSERT_NE(data->RTFProps(), nullptr);
  EXPECT_EQ(data->RTFProps(), editor.Memo()->OwnRTFEngineProps());
}

TEST(EditorCreate, APropertiesComponentBecomesTheDocumentsProperties) {
  TZqCustomRtfEdit editor(nullptr);
  // Declared after the editor, the component is destroyed before it. The document refers to the
  // component, so RemoveRTFData() has to run before the scope ends.
  TZqRTFProps props(nullptr);
  editor.SetZqRTFPropsComponent(&props);
  EXPECT_EQ(editor.RTFData()->RTFProps(), &props);
  editor.RemoveRTFData();
}

// Values set on the editor before any document exists are held there and copied when the first
// document is initialised. The first RTFData() call drives it all: one handler supplies the
// document, the values go in, the other handler is told.
TEST(EditorCreate, DesignTimeValuesGoOnceIntoASuppliedDocument) {
  TZqCustomRtfEdit editor(nullptr);
  editor.IDETextHeader()->SetPageWidth(7777);
  // The default is zqDisableAutosizeTables, so reading 0 from the document later shows that the
  // changed value arrived.
  editor.FIDEFormatOptions = 0;
  editor.IDERTFVariables()->SetString(u"customer", u"Miller");
  // The test keeps ownership of the supplied document. It is destroyed before the editor, which
  // must therefore let go of it through RemoveRTFData() at the end.
  std::unique_ptr<TZqRTFDataCollection> supplied;
  int asked = 0, told = 0;
  editor.OnInitializeRTFDataObject = [&](TObject*, TZqRTFDataCollection*& data,
                                         TZqRTFProps*& props) {
    ++asked;
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(props, nullptr);
    // release() hands the new document over to supplied; without it the temporary would delete the
    // document at the end of the statement.
    supplied.reset(static_cast<TZqRTFDataCollection*>(
        ZqNewEdCollection(nullptr).release()));
    supplied->MakeRTFProps();
    data = supplied.get();
  };
  editor.OnInitializedRTFData = [&](TObject*, TZqRTFDataCollection*& data, TZqRTFProps*&) {
    ++told;
    EXPECT_EQ(data, supplied.get());
  };
  TZqRTFDataCollection* data = editor.RTFData();
  ASSERT_EQ(data, supplied.get());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(editor.IDEValueLoaded());
  EXPECT_EQ(data->Header().PageWidth(), 7777);
  EXPECT_EQ(data->FormatOptions(), 0u);
  EXPECT_EQ(data->RTFVariables()->GetString(u"customer"), u"Miller");
  // Once only: a later initialisation leaves the document's values alone.
  data->Header().SetPageWidth(5000);
  // The event runs again, so told becomes 2, but the values were already loaded. Copying them a
  // second time would turn 5000 back into 7777.
  editor.DoInitializedRTFData(editor.Memo());
  EXPECT_EQ(told, 2);
  EXPECT_EQ(data->Header().PageWidth(), 5000);
  editor.RemoveRTFData();
}

// With no handler installed the engine makes the document itself, and the same copying must take
// place.
TEST(EditorCreate, TheEnginesOwnDocumentGetsTheDesignTimeValues) {
  TZqCustomRtfEdit editor(nullptr);
  editor.IDETextHeader()->SetPageWidth(9000);
  EXPECT_EQ(editor.RTFData()->Header().PageWidth(), 9000);
  EXPECT_TRUE(editor.IDEValueLoaded());
  EXPECT_NE(editor.BodyText(), nullptr);
}

TEST(EditorCreate, SetRTFDataShowsTheBodyOfAnotherDocument) {
  TZqCustomRtfEdit owner(nullptr);
  TZqCustomRtfEdit viewer(nullptr);
  TZqRTFDataCollection* data = owner.RTFData();
  // The viewer made a document of its own first: it gives that one up.
  ASSERT_NE(viewer.RTFData(), data);
  viewer.SetRTFData(data);
  EXPECT_EQ(viewer.RTFData(), data);
  EXPECT_EQ(viewer.RTFText()->FRTFEngine, data);
  EXPECT_EQ(viewer.Memo()->DisplayedText(), data->Find(zqIsBody, zqraOnAllPages, 0, u""));
  // Needed beside the comparison above, which would also hold if both sides were null.
  EXPECT_NE(viewer.Memo()->DisplayedText(), nullptr);
  // The document belongs to the other editor, so the viewer detaches from it before either is
  // destroyed.
  viewer.SetRTFData(nullptr);
  viewer.RemoveRTFData();
}

// Unlike the test before, the viewer has made no document of its own when it receives the foreign
// one.
TEST(EditorCreate, ViewRTFDataShowsAForeignDocumentOnce) {
  TZqCustomRtfEdit owner(nullptr);
  TZqCustomRtfEdit viewer(nullptr);
  TZqRTFDataCollection* data = owner.RTFData();
  viewer.SetViewRTFData(data);
  EXPECT_EQ(viewer.ViewRTFData(), data);
  EXPECT_EQ(viewer.RTFData(), data);
  EXPECT_NE(viewer.Memo()->DisplayedText(), nullptr);
  viewer.SetViewRTFData(data);
  EXPECT_EQ(viewer.RTFData(), data);
  viewer.SetViewRTFData(nullptr);
  EXPECT_EQ(viewer.ViewRTFData(), nullptr);
}

TEST(EditorCreate, DestroyingTheFocusedEditorClearsTheLastFocusedOne) {
  auto editor = std::make_unique<TZqCustomRtfEdit>(nullptr);
  // The global is set by hand, so the test does not depend on real keyboard focus.
  LastFocusedEditor = editor.get();
  TZqCustomRtfEdit other(nullptr);
  other.SetBounds(0, 0, 10, 10);
  editor.reset();
  EXPECT_EQ(LastFocusedEditor, nullptr);
  // Another editor going leaves the reference alone.
  auto second = std::make_unique<TZqCustomRtfEdit>(nullptr);
  LastFocusedEditor = &other;
  second.reset();
  EXPECT_EQ(LastFocusedEditor, &other);
  // The global must not carry a pointer to this test's local editor into later tests.
  LastFocusedEditor = nullptr;
}

// There is no expectation: the test passes if Pump() finishes without a message reaching the
// destroyed editor.
TEST(EditorCreate, DestroyingAShownEditorLeavesNoCodeBehind) {
  auto editor = std::make_unique<TLoggedEditor>();
  editor->ShowAndSettle();
  editor->StartUpdate(3, 0);
  editor->StartUpdate(250, 0);
  editor.reset();
  Pump();  // the posted messages went with the window
}

TEST(EditorCreate, ObjectsForFilesNeedAClassForTheirExtension) {
  TZqCustomRtfEdit editor(nullptr);
  // No class belongs to this extension, so without the last argument there is nothing to create.
  EXPECT_EQ(TZqCustomRtfEdit::CreateObjectForFile(&editor, u"/no/such/file.zzq", false), nullptr);
  std::unique_ptr<TZqObject> linked =
      TZqCustomRtfEdit::CreateObjectForFile(&editor, u"/no/such/file.zzq", true);
  ASSERT_NE(linked, nullptr);
  TQuorvexBasicEnviroment* env = editor.Enviroment();
  // The linked object falls back to the class used for BMP. Names are compared, so the test does
  // not fix which class that is.
  EXPECT_EQ(UnicodeString(env->GetZqObjectForExtension(editor.RTFData(), u"BMP")->ClassName),
            linked->ClassName());
  EXPECT_EQ(linked->StreamName(), u"/no/such/file.zzq");
  // The file does not exist, so there is no picture to take a size from and both measures stay 0.
  EXPECT_EQ(linked->WidthTW(), 0);
  EXPECT_EQ(linked->HeightTW(), 0);
}

}  // namespace
