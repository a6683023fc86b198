// The preview control beside an editor on the offscreen platform: linking
// and unlinking in every order, the borrowed document, thumbnail clicks,
// the shown block, painting while the editor prints, and the thumbnails
// as the window shows them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/colors.h"
#include "platform/qt/input.h"
#include "platform/rtl/datetime.h"
#include "source/editor/ZqCTRMemoPreview.h"
#include "source/model/ZqRTEDefs.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCursor.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/editor/editor_test_support.h"

namespace editor_preview {

using namespace editor_test;

// The previews an editor knows, in the order they were linked.
using Previews = std::vector<TZqCustomRtfEdit*>;

// Pages of ordinary text, each ended by a page break.
std::string Pages(int pages) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs24 ";
  for (int p = 0; p < pages; ++p) {
    for (int l = 0; l < 4; ++l) {
      rtf += "Page " + std::to_string(p + 1) + ", line " + std::to_string(l + 1) +
             ": words that fill a line of ordinary text.\\par ";
    }
    if (p + 1 < pages) rtf += "\\page ";
  }
  return rtf + "}";
}

// A document with properties of its own, as a storage component gives
// one to its editors.
struct TGivenDocument {
  TGivenDocument() : Data(std::make_unique<TZqRTFDataCollection>(ZqDefaultBlockClass)) {
    Data->SetRTFProps(&Props);
  }
  TZqRTFProps Props{nullptr};
  std::unique_ptr<TZqRTFDataCollection> Data;
};

// A preview that writes down what it saw when its editor was freed.
class TWatchingPreview : public TZqPreview {
public:
  explicit TWatchingPreview(TComponent* owner = nullptr) : TZqPreview(owner) {}
  using TZqPreview::Paint;

  bool Told = false;
  bool EditorDetachedBefore = false;
  bool StillBorrowed = false;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Operation == opRemove && AComponent != nullptr && AComponent == Watched) {
      Told = true;
      // The editor let go of its preview before it told it.
      EditorDetachedBefore = ZqRichText() == nullptr;
      StillBorrowed = Memo()->_RTFDataMemo != nullptr;
    }
    TZqPreview::Notification(AComponent, Operation);
  }

public:
  TComponent* Watched = nullptr;
};

class PreviewTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetTickCountSource([this] { return Now; });
  }
  void TearDown() override {
    SetTickCountSource({});
    SetAsyncKeyState(VK_LBUTTON, false);
  }

  void OpenEditor(int pages, int width = 500, int height = 300) {
    editor = std::make_unique<TZqCustomRtfEdit>(nullptr);
    ASSERT_TRUE(ShowLoaded(*editor, Pages(pages), width, height));
    editor->ReformatAll(false, false);
    Pump();
  }
  void ShowPreview(TZqPreview& p, int width = 260, int height = 700) {
    p.SetBounds(0, 0, width, height);
    p.HandleNeeded();
    p.Show();
    p.Widget()->show();
    Pump();
    Repaint(p);
  }
  // Paints the whole window now (the window keeps its picture otherwise).
  void Repaint(TZqPreview& p) {
    p.Invalidate();
    p.Widget()->repaint();
    Pump();
  }
  QImage Grab(TZqPreview& p) {
    return p.Widget()
        ->grab(QRect(0, 0, p.ClientWidth(), p.ClientHeight()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  }
  // A paint page's rectangle in the window.
  QRect PageRect(TZqCustomRtfEdit& e, int page) {
    TZqRTFEnginePaint* engine = e.Memo();
    TZqRTFEnginePaintPages rec;
    TZqVirtPage* vp = nullptr;
    EXPECT_TRUE(engine->GetPaintPage(page, rec, vp)) << page;
    return QRect(rec.Left - engine->LeftOffset(), rec.Top - engine->TopOffset(),
                 rec.Right - rec.Left, rec.Bottom - rec.Top);
  }
  void ClickAt(TZqPreview& p, QPoint at) {
    QWidget* w = p.Widget();
    Now += 20;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(w->mapToGlobal(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    Pump();
    Now += 20;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(w->mapToGlobal(at)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    Pump();
    // The double-click time runs out: the click counts as a single one.
    Now += 300;
    p.Perform(WM_TIMER, ZqClickWatchTimerId, 0);
    Pump();
  }

  uint32_t Now = 500000;
  TFakeTimer timer;
  std::unique_ptr<TZqCustomRtfEdit> editor;
};

// ------------------------------------------------------------ creation

TEST_F(PreviewTest, ItIsAReadOnlyViewerAndThumbnailsChangeItsLayout) {
  TZqPreview preview(nullptr);
  EXPECT_TRUE(preview.FThisIsZqPreview);
  EXPECT_TRUE(preview.Readonly());
  for (TZqViewOption o : {zqHideSelection, zqDisableMisspellMarkers, zqDontGrayHeaderFooterInLayout,
                          zqUseOwnDoubleBuffer}) {
    EXPECT_TRUE(preview.ViewOptions().Contains(o)) << int(o);
  }
  EXPECT_TRUE(preview.EditOptions().Empty());
  EXPECT_EQ(preview.EditOptionsEx(), (TZqEditOptionsEx{zqDisableSelection, zqDisableCaret}));
  EXPECT_EQ(preview.Configuration(), zqPreviewStandard);
  EXPECT_EQ(preview.ZqRichText(), nullptr);
  preview.SetClickableCodes(TZqTextObjTypes{zqobjHyperlink, zqobjMergeField});
  EXPECT_EQ(preview.ClickableCodes(), (TZqTextObjTypes{zqobjHyperlink, zqobjMergeField}));
  const TZqLayoutMode standardLayout = preview.LayoutMode();

  preview.SetConfiguration(zqPreviewThumbnails);
  EXPECT_EQ(preview.LayoutMode(), zqThumbNailView);
  EXPECT_TRUE(preview.ViewOptions().Contains(zqCenterPaintPages));
  EXPECT_TRUE(preview.ViewOptions().Contains(zqDisable2PassPaint));
  EXPECT_TRUE(preview.ViewOptionsEx().Contains(zqAutoThumbnailMode));
  EXPECT_EQ(preview.ScrollBars(), ssVertical);

  // Back to the standard configuration only the value changes.
  preview.SetConfiguration(zqPreviewStandard);
  EXPECT_EQ(preview.Configuration(), zqPreviewStandard);
  EXPECT_EQ(preview.LayoutMode(), zqThumbNailView);
  EXPECT_NE(standardLayout, zqThumbNailView);
}

// -------------------------------------------------------------- linking

TEST_F(PreviewTest, ALinkedPreviewBorrowsTheDocumentAndGivesItBack) {
  OpenEditor(3);
  TZqRTFDataCollection* data = editor->RTFData();
  const int32_t engines = data->RTFEngines().Count();
  TZqRTFDataCursor* cursor = editor->TextCursor();
  IZqRTFEngine* cursorEngine = cursor->RTFEngine();
  {
    TZqPreview preview(nullptr);
    preview.SetZqRichText(editor.get());
    EXPECT_EQ(preview.ZqRichText(), editor.get());
    EXPECT_EQ(editor->FPreviews, Previews{&preview});
    EXPECT_EQ(preview.Memo()->RTFData(), data);
    EXPECT_EQ(preview.Memo()->OwnRTFData(), nullptr);
    EXPECT_EQ(data->RTFEngines().Count(), engines + 1);
    // Assigning the same editor again changes nothing.
    preview.SetZqRichText(editor.get());
    EXPECT_EQ(editor->FPreviews, Previews{&preview});

    ShowPreview(preview);
    EXPECT_EQ(preview.Memo()->RTFData(), data);
    EXPECT_GT(preview.Memo()->PaintPageCount(), 0);
    // The document's cursor stays the editor's.
    EXPECT_EQ(cursor->RTFEngine(), cursorEngine);

    preview.SetZqRichText(nullptr);
    EXPECT_EQ(preview.ZqRichText(), nullptr);
    EXPECT_TRUE(editor->FPreviews.empty());
    EXPECT_EQ(preview.Memo()->_RTFDataMemo, nullptr);
    EXPECT_EQ(data->RTFEngines().Count(), engines);

    // Linked again, then freed while linked.
    preview.SetZqRichText(editor.get());
    EXPECT_EQ(data->RTFEngines().Count(), engines + 1);
  }
  EXPECT_TRUE(editor->FPreviews.empty());
  EXPECT_EQ(data->RTFEngines().Count(), engines);
  // The editor goes on as before.
  editor->InputStringW(u"after");
  Pump();
  EXPECT_EQ(editor->RTFData(), data);
}

TEST_F(PreviewTest, APreviewAsAnotherPreviewsEditorLeavesItUnlinked) {
  OpenEditor(1);
  TZqPreview first(nullptr);
  TZqPreview second(nullptr);
  first.SetZqRichText(editor.get());
  second.SetZqRichText(&first);
  EXPECT_EQ(second.ZqRichText(), nullptr);
  EXPECT_TRUE(first.FPreviews.empty());
  EXPECT_EQ(second.Memo()->_RTFDataMemo, nullptr);

  // A preview counts as nil: a linked one is unlinked by it. Beside the
  // first one it was linked too, and the first one stays linked.
  second.SetZqRichText(editor.get());
  EXPECT_EQ(editor->FPreviews, (Previews{&first, &second}));
  second.SetZqRichText(&first);
  EXPECT_EQ(second.ZqRichText(), nullptr);
  EXPECT_EQ(editor->FPreviews, Previews{&first});
  // The first preview still shows the editor's document.
  EXPECT_EQ(first.ZqRichText(), editor.get());
  EXPECT_EQ(first.Memo()->RTFData(), editor->RTFData());
}

TEST_F(PreviewTest, FreeingTheEditorUnlinksThePreview) {
  // The editor's own document goes with it; a document it was given
  // outlives it.
  for (const bool ownDocument : {true, false}) {
    SCOPED_TRACE(ownDocument ? "own document" : "given document");
    OpenEditor(2);
    std::unique_ptr<TGivenDocument> given;
    if (!ownDocument) {
      given = std::make_unique<TGivenDocument>();
      editor->SetRTFData(given->Data.get());
      editor->InputStringW(u"given text");
      editor->ReformatAll(false, false);
    }
    TWatchingPreview preview(nullptr);
    preview.SetConfiguration(zqPreviewThumbnails);
    preview.SetZqRichText(editor.get());
    preview.Watched = editor.get();
    ShowPreview(preview);
    ASSERT_GT(preview.Memo()->PaintPageCount(), 0);

    editor.reset();
    EXPECT_TRUE(preview.Told);
    EXPECT_TRUE(preview.EditorDetachedBefore);
    // The engine had let an owned document go before it was freed.
    EXPECT_EQ(preview.StillBorrowed, !ownDocument);
    EXPECT_EQ(preview.ZqRichText(), nullptr);
    EXPECT_EQ(preview.Memo()->_RTFDataMemo, nullptr);
    if (given) {
      EXPECT_EQ(given->Data->RTFEngines().Count(), 0);
    }
    // It paints (nothing of the editor's) and takes a new editor.
    Repaint(preview);
    OpenEditor(3);
    preview.SetZqRichText(editor.get());
    preview.Refresh();
    Repaint(preview);
    EXPECT_EQ(preview.Memo()->RTFData(), editor->RTFData());
    EXPECT_EQ(preview.Memo()->PaintPageCount(), 3);
    preview.SetZqRichText(nullptr);
    editor.reset();
  }
}

TEST_F(PreviewTest, AnOwnerFreesItsLinkedPartnerCleanly) {
  // The editor owns the preview: the preview hears of the editor's end
  // before it goes itself.
  OpenEditor(2);
  auto* owned = new TZqPreview(editor.get());
  owned->SetZqRichText(editor.get());
  ShowPreview(*owned);
  editor.reset();

  // The preview owns the editor.
  auto preview = std::make_unique<TZqPreview>(nullptr);
  auto* inner = new TZqCustomRtfEdit(preview.get());
  ASSERT_TRUE(ShowLoaded(*inner, Pages(2), 400, 300));
  preview->SetZqRichText(inner);
  ShowPreview(*preview);
  EXPECT_EQ(inner->FPreviews, Previews{preview.get()});
  preview.reset();
}

TEST_F(PreviewTest, AnEditorGivenAnotherDocumentTakesItsPreviewAlong) {
  OpenEditor(2);
  TZqPreview preview(nullptr);
  preview.SetZqRichText(editor.get());
  ShowPreview(preview);
  TGivenDocument given;
  TZqRTFDataCollection* other = given.Data.get();
  // The editor's own document is freed here, while the preview shows it.
  editor->SetRTFData(other);
  EXPECT_EQ(preview.Memo()->RTFData(), other);
  EXPECT_EQ(preview.ZqRichText(), editor.get());
  EXPECT_EQ(other->RTFEngines().Count(), 2);
  // The document's cursor stays with the editor's engine.
  EXPECT_EQ(other->Cursor()->RTFEngine(), static_cast<IZqRTFEngine*>(editor->Memo()));
  editor->InputStringW(u"new text");
  editor->ReformatAll(false, false);
  Pump();
  Repaint(preview);
  EXPECT_EQ(preview.Memo()->DisplayedText(), other->Find(zqIsBody, zqraOnAllPages, 0, u"*"));
  // The editor goes first, then the document it was given.
  preview.SetZqRichText(nullptr);
  editor.reset();
  EXPECT_EQ(other->RTFEngines().Count(), 0);
}

TEST_F(PreviewTest, ALinkMadeWhileLoadingWaitsForLoaded) {
  OpenEditor(1);
  TZqRTFDataCollection* data = editor->RTFData();
  // A page of the editor's document that the preview's design-time
  // values must not overwrite.
  data->Header().SetPageWidth(8391);
  const int32_t width = data->Header().PageWidth();
  TZqPreview preview(nullptr);
  preview.BeginLoading();
  preview.SetZqRichText(editor.get());
  EXPECT_EQ(preview.ZqRichText(), editor.get());
  EXPECT_TRUE(editor->FPreviews.empty());
  EXPECT_EQ(preview.Memo()->_RTFDataMemo, nullptr);
  EXPECT_FALSE(preview.IsLoaded());
  preview.EndLoading();
  EXPECT_TRUE(preview.IsLoaded());
  EXPECT_EQ(editor->FPreviews, Previews{&preview});
  EXPECT_EQ(preview.Memo()->RTFData(), data);
  EXPECT_EQ(preview.Memo()->OwnRTFData(), nullptr);
  EXPECT_EQ(data->Header().PageWidth(), width);

  // Linked in code first, loaded as its window is made: the document
  // keeps its page all the same.
  TZqPreview linkedFirst(nullptr);
  linkedFirst.SetZqRichText(editor.get());
  ASSERT_FALSE(linkedFirst.IsLoaded());
  ShowPreview(linkedFirst);
  EXPECT_TRUE(linkedFirst.IsLoaded());
  EXPECT_EQ(linkedFirst.Memo()->RTFData(), data);
  EXPECT_EQ(editor->FPreviews, (Previews{&preview, &linkedFirst}));
  EXPECT_EQ(data->Header().PageWidth(), width);
}

TEST_F(PreviewTest, ANewWindowBorrowsAgainAndShowsTheEditorsBlock) {
  OpenEditor(2);
  TZqPreview preview(nullptr);
  preview.SetZqRichText(editor.get());
  ShowPreview(preview);
  TZqRTFDataCollection* data = editor->RTFData();
  TZqRTFDataBlock* header = data->Get(zqIsHeader, zqraOnAllPages, UnicodeString());
  editor->SetDisplayedText(header);
  // A new scroll bar makes the window anew.
  preview.SetScrollBars(ssVertical);
  Pump();
  EXPECT_EQ(preview.Memo()->RTFData(), data);
  EXPECT_EQ(preview.Memo()->DisplayedText(), header);
}

// --------------------------------------------------------- shown block

TEST_F(PreviewTest, ItFollowsTheShownHeaderAndFallsBackToTheBody) {
  OpenEditor(2);
  TZqPreview preview(nullptr);
  preview.SetZqRichText(editor.get());
  ShowPreview(preview);
  TZqRTFDataCollection* data = editor->RTFData();
  TZqRTFDataBlock* body = data->Find(zqIsBody, zqraOnAllPages, 0, u"*");
  EXPECT_EQ(preview.Memo()->DisplayedText(), body);

  TZqRTFDataBlock* header = data->Get(zqIsHeader, zqraOnAllPages, UnicodeString());
  editor->SetDisplayedText(header);
  EXPECT_EQ(preview.Memo()->DisplayedText(), header);

  // The block goes: at its next paint the preview shows the body.
  editor->AssignToHeader(nullptr, zqraOnAllPages);
  ASSERT_FALSE(data->Verify(header));
  Repaint(preview);
  EXPECT_EQ(preview.Memo()->DisplayedText(), body);
}

TEST_F(PreviewTest, ItDoesNotPaintWhileItsEditorPrints) {
  OpenEditor(2);
  TZqPreview preview(nullptr);
  int paints = 0;
  preview.OnPaint = [&](TObject*) { ++paints; };
  preview.SetZqRichText(editor.get());
  ShowPreview(preview);
  ASSERT_GT(paints, 0);

  paints = 0;
  ++editor->FPrinting;
  Repaint(preview);
  EXPECT_EQ(paints, 0);
  --editor->FPrinting;
  Repaint(preview);
  EXPECT_GT(paints, 0);
}

// --------------------------------------------------------------- pages

TEST_F(PreviewTest, APaintPlacesThePagesAgainWhenTheirCountOrSizeChanged) {
  OpenEditor(2);
  TZqPreview preview(nullptr);
  preview.SetConfiguration(zqPreviewThumbnails);
  preview.SetZqRichText(editor.get());
  ShowPreview(preview);
  EXPECT_EQ(preview.Memo()->PaintPageCount(), 2);

  // Two more pages in the editor.
  TZqRTFDataCollection* data = editor->RTFData();
  editor->TextCursor()->MoveTo(editor->Memo()->Body()->LastPar(), 0);
  editor->InputStringW(u"\f third page\f fourth page");
  editor->ReformatAll(false, false);
  ASSERT_EQ(editor->PageCount(), 4);
  Repaint(preview);
  EXPECT_EQ(preview.Memo()->PaintPageCount(), 4);

  // A new page size is taken up at the next paint and the mark cleared.
  data->Header()._UpdatedPageSize = true;
  Repaint(preview);
  EXPECT_FALSE(data->Header()._UpdatedPageSize);
}

TEST_F(PreviewTest, AThumbnailClickScrollsTheEditorUnlessOnClickPageIsSet) {
  OpenEditor(6, 500, 300);
  struct TCase {
    const char* name;
    TZqPreviewConfiguration config;
    bool handler;
    int32_t expectedEditorPage;
  };
  const TCase cases[] = {{"thumbnails", zqPreviewThumbnails, false, 2},
                         {"thumbnails with OnClickPage", zqPreviewThumbnails, true, 0},
                         {"standard", zqPreviewStandard, false, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    editor->SetPagenumber(0);
    Pump();
    ASSERT_EQ(editor->Pagenumber(), 0);
    TZqPreview preview(nullptr);
    preview.SetConfiguration(c.config);
    std::vector<int32_t> clicked;
    if (c.handler) {
      preview.OnClickPage = [&](TObject*, int32_t page) { clicked.push_back(page); };
    }
    preview.SetZqRichText(editor.get());
    ShowPreview(preview, 260, 900);
    ASSERT_GE(preview.Memo()->PaintPageCount(), 3);
    if (c.config != zqPreviewThumbnails) {
      // A standard preview pages by itself; the click goes to its own page.
      preview.CalcMousePageAtXY(PageRect(preview, 0).center().x(),
                                PageRect(preview, 0).center().y(), false);
      preview.DoClickPage();
    } else {
      const QRect third = PageRect(preview, 2);
      ASSERT_TRUE(QRect(0, 0, preview.ClientWidth(), preview.ClientHeight()).contains(third));
      ClickAt(preview, third.center());
    }
    Pump();
    EXPECT_EQ(editor->Pagenumber(), c.expectedEditorPage);
    // The editor's window shows the top of that page.
    const QRect shown = PageRect(*editor, editor->Pagenumber());
    EXPECT_LE(std::abs(shown.top()), 1);
    if (c.handler) {
      // Once per click: the press reports the thumbnail, the single click
      // that follows does not report it again.
      EXPECT_EQ(clicked, std::vector<int32_t>{2});
    }
  }
}

// ------------------------------------------------------------- picture

TEST_F(PreviewTest, AnOffscreenGrabShowsThePagesAsThumbnails) {
  OpenEditor(4);
  TZqPreview preview(nullptr);
  preview.SetConfiguration(zqPreviewThumbnails);
  preview.SetZqRichText(editor.get());
  ShowPreview(preview, 260, 900);
  TZqRTFEnginePaint* engine = preview.Memo();
  ASSERT_EQ(engine->PaintPageCount(), 4);
  const QImage grab = Grab(preview);
  const TColor desk = ColorToRGB(engine->DeskColor());
  const QRgb deskRgb = qRgb(desk & 0xFF, (desk >> 8) & 0xFF, (desk >> 16) & 0xFF);
  ASSERT_NE(deskRgb & 0xFFFFFF, 0xFFFFFFu);
  int pagesSeen = 0;
  for (int page = 0; page < 4; ++page) {
    const QRect r = PageRect(preview, page).intersected(grab.rect());
    if (r.width() < 20 || r.height() < 20) continue;
    ++pagesSeen;
    // Mostly paper inside the page, some ink of its text.
    int paper = 0;
    int dark = 0;
    int total = 0;
    for (int y = r.top() + 2; y < r.bottom() - 2; ++y) {
      for (int x = r.left() + 2; x < r.right() - 2; ++x) {
        const QRgb px = grab.pixel(x, y);
        ++total;
        paper += (px & 0xFFFFFF) == 0xFFFFFFu;
        dark += qGray(px) < 160;
      }
    }
    EXPECT_GT(paper, total / 2) << page;
    EXPECT_GT(dark, 0) << page;
  }
  EXPECT_GE(pagesSeen, 3);
  // Between and beside the pages lies the desk.
  const QRect first = PageRect(preview, 0);
  EXPECT_EQ(grab.pixel(first.left() - 3, first.center().y()) & 0xFFFFFF, deskRgb & 0xFFFFFF);
}

}  // namespace editor_preview
