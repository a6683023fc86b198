/*
 * Shows paragraph styles as a strip of small pages in an editor that takes no typing, and applies
 * a style when its page is clicked. UpdateStyleList builds the pages from the style collection,
 * giving each page's first paragraph the style as its base style; painting and clicks later read
 * the name back from that paragraph. FCurrStyleName says which page is framed, an empty name
 * standing for the no-style page. Editors reach the strip through SetEditbox or an announcing
 * message, and a click goes to the first kind before the second. Both links rely on free
 * notifications, so Notification must clear them when an editor goes.
 */
#include "controls/ZqCTRStyleScroller.h"

#include <cmath>

#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemoMessages.h"
#include "source/editor/ZqCTRMemoStyleApply.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqCharAttrInterfaceCursor.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEPlatformDraw.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/model/ZqRTFStyleCollection.h"
#include "source/model/ZqTextStyle.h"
#include "source/paint/ZqRTFEnginePaint.h"

namespace {

// The message through which an action hands its editor to the controls it
// serves.
constexpr UINT ZqMsgAnnounceEditor = 47105;

constexpr int32_t kPageWidth = 2000;
constexpr int32_t kPageMargin = 50;

// The page height for an aspect text; 0 when the text gives none.
int32_t HeightOfAspect(const UnicodeString& text) {
  double aspect = 0;
  // Written as !(aspect > 0) so that a NaN is refused too, which a plain aspect <= 0 would let
  // through.
  if (!TryStrToFloat(Trim(text), aspect) || !(aspect > 0) || !std::isfinite(aspect)) return 0;
  // "0.33" gives 0.33 * 2000 = 660; "0.0002" gives 0.4, which rounds to 0 and is refused below.
  const double height = std::nearbyint(aspect * kPageWidth);
  // A page the layout can still handle.
  if (height < 1 || height > 20 * 1440 * 20) return 0;
  // The range was checked on the double, so this cast cannot overflow.
  return static_cast<int32_t>(height);
}

// What typing, pasting or an input method would put into the strip's own
// pages. The strip never has the focus, so these come only when someone
// hands them to it; it takes none of them.
bool IsTypingMessage(UINT msg) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_CHAR:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Settings are applied while FConstructed is still false, which keeps SetAspect from reformatting
// a half-prepared strip. SetPageSize is called on its own as well because SetAspect returns early
// when FAspect already holds the same text.
TZqStyleScroller::TZqStyleScroller(TComponent* AOwner) : TZqCustomRtfEdit(AOwner) {
  SetLayoutMode(zqlayFullLayout);
  SetAutoZoom(zqAutoZoomHorizontalTiles);
  SetScrollBars(ssHorizontal);
  SetPageSize();
  SetAspect(u"0.33");
  SetFormatOptionsEx(zqfAlwaysFormatWithScreenRes | zqfIgnoreSoftPagebreaks |
                     zqfIgnoreSoftParagraphbreaks);
  FMemo->_MaxFontHeight = 1667;
  SetEditOptions(TZqEditOptions{zqNoVertScrolling});
  // The extended option sets are read, extended and written back, so flags already set stay;
  // SetEditOptions above replaces its whole set instead.
  TZqEditOptionsEx ex = EditOptionsEx();
  ex.Include(zqDisableSelection);
  ex.Include(zqDisableCaret);
  ex.Include(zqDisableGetFocus);
  ex.Include(zqDontClearStylesInNew);
  SetEditOptionsEx(ex);
  TZqEditOptionsEx2 ex2 = EditOptionsEx2();
  ex2.Include(zqShowPageHoverframe);
  SetEditOptionsEx2(ex2);
  TZqViewOptions view = ViewOptions();
  view.Include(zqDontPaintPageFrame);
  view.Include(zqDontDisplayScrollPageHint);
  view.Include(zqDontClearPageBackground);
  SetViewOptions(view);
  TZqViewOptionsEx viewEx = ViewOptionsEx();
  viewEx.Include(zqPaintPageShade);
  SetViewOptionsEx(viewEx);
  SetXBetween(160);
  SetYBetween(160);
  SetXOffset(80);
  SetYOffset(20);
  SetBounds(Left(), Top(), 200, 50);
  // Can only add a selection: a page already marked as selected stays so. The handler captures
  // this, so the destructor has to take it off again.
  FMemo->OnGetPageIsSelected = [this](TObject*, int32_t PageNumber, bool& Selected) {
    if (!Selected) Selected = PageIsSelected(PageNumber);
  };
  FConstructed = true;
}

TZqStyleScroller::~TZqStyleScroller() {
  if (FMemo) FMemo->OnGetPageIsSelected = nullptr;
  // Runs while FRTFEdit is still set. When both links name the same editor, SetEditbox leaves the
  // shared notification alone and the next line removes it once.
  SetEditbox(nullptr);
  if (FRTFEdit != nullptr) FRTFEdit->RemoveFreeNotification(this);
  FRTFEdit = nullptr;
}

// ---------------------------------------------------------------- settings

void TZqStyleScroller::SetPageSize() {
  TTextHeader* header = Header();
  if (header == nullptr) return;
  header->BeginUpdate();
  header->SetPageWidth(kPageWidth);
  header->SetPageHeight(FPageHeight);
  header->SetLeftMargin(kPageMargin);
  header->SetTopMargin(kPageMargin);
  header->SetRightMargin(kPageMargin);
  header->SetBottomMargin(kPageMargin);
  header->EndUpdate();
}

// Moves the frame to another page without rebuilding the strip. The buffer is marked invalid
// before Invalidate so that the repaint does not show the old frame again.
void TZqStyleScroller::SetCurrStyleName(const UnicodeString& Value) {
  if (Value == FCurrStyleName) return;
  FCurrStyleName = Value;
  FMemo->_DBufferIsValid = false;
  Invalidate();
}

// Gives nil for the no-style choice (an empty name) as well as when there are no properties or
// styles to search.
TZqTextStyle* TZqStyleScroller::CurrentStyle() {
  TZqRTFProps* props = ZqRTFPropsComponent();
  if (FCurrStyleName.empty() || props == nullptr || props->ParStyles() == nullptr) return nullptr;
  return props->ParStyles()->FindTextStyle(FCurrStyleName, UnicodeString(), ZqStyleUsedByAll);
}

void TZqStyleScroller::SetAspect(const UnicodeString& Value) {
  if (Value.empty() || Value == FAspect) return;
  FAspect = Value;
  const int32_t height = HeightOfAspect(Value);
  // A text that gives no height leaves FPageHeight, and so the layout, as it was.
  if (height <= 0) return;
  FPageHeight = height;
  SetPageSize();
  if (FConstructed) ReformatAll(true, true);
}

void TZqStyleScroller::SetHasDefaultItem(bool Value) {
  if (Value == FHasDefaultItem) return;
  // The no-style page comes first, so turning it on or off shifts the number of every style page
  // and the strip is built anew.
  FHasDefaultItem = Value;
  UpdateStyleList();
}

bool TZqStyleScroller::Shaded() { return ViewOptionsEx().Contains(zqPaintPageShade); }

void TZqStyleScroller::SetShaded(bool Value) {
  TZqViewOptionsEx viewEx = ViewOptionsEx();
  if (Value) {
    viewEx.Include(zqPaintPageShade);
  } else {
    viewEx.Exclude(zqPaintPageShade);
  }
  SetViewOptionsEx(viewEx);
  SetXBetween(Value ? 160 : 80);
  SetYBetween(Value ? 160 : 80);
  SetXOffset(80);
  SetYOffset(20);
}

// SetEditOptions replaces the whole set, so just the scrolling across the chosen direction is
// blocked. The layout is made again after zoom and centering are set, since it depends on them.
void TZqStyleScroller::SetScrollDirection(TZqScrollerDirection Value) {
  FScrollDirection = Value;
  TZqViewOptions view = ViewOptions();
  if (Value == zqScrollVertical) {
    SetEditOptions(TZqEditOptions{zqNoHorzScrolling});
    SetAutoZoom(zqAutoZoomFullPage);
    view.Include(zqCenterPaintPages);
  } else {
    SetEditOptions(TZqEditOptions{zqNoVertScrolling});
    SetAutoZoom(zqAutoZoomHorizontalTiles);
    view.Exclude(zqCenterPaintPages);
  }
  SetViewOptions(view);
  ReformatAll(false, true);
  SetScrollBars(Value == zqScrollVertical ? ssVertical : ssHorizontal);
}

void TZqStyleScroller::SetEditbox(TZqCustomRtfEdit* Value) {
  if (Value == FEditbox) return;
  // The two links may name the same editor and then share one notification; it is removed only
  // when the other link does not need it.
  if (FEditbox != nullptr && FEditbox != FRTFEdit) FEditbox->RemoveFreeNotification(this);
  FEditbox = Value;
  if (FEditbox != nullptr) FEditbox->FreeNotification(this);
}

void TZqStyleScroller::SetZqRTFPropsComponent(TZqRTFProps* value) {
  // The base class takes the new properties first, because the rebuild reads its styles from them.
  TZqCustomRtfEdit::SetZqRTFPropsComponent(value);
  UpdateStyleList();
}

// ------------------------------------------------------------------ pages

void TZqStyleScroller::UpdateStyleList() {
  if (FNowDestroy) return;
  ClearEx(true, true, true);
  SetPageSize();
  if (!CheckHasBody()) return;
  if (TZqCurrentWritingmodeAttrInterface* writing = WritingAttr()) writing->SetFontName(u"Tahoma");
  TZqRTFDataBlock* body = BodyText();
  // The description's small print.
  TZqStoredCharAttrInterface* helper = AttrHelper();
  // Cleared first so that attributes left in the helper do not get into the small print.
  helper->Clear();
  helper->SetFontSize(6);
  const uint32_t smallPrint = helper->GetCharAttr();

  bool first = true;
  TParagraph* last = nullptr;
  // Hands out the body's first paragraph once, then appends after last, which must therefore stay
  // the final paragraph of the text.
  auto next = [&]() -> TParagraph* {
    last = first ? body->FirstPar() : last->AppendNewPar(true);
    first = false;
    return last;
  };
  if (FHasDefaultItem) next();
  TZqRTFDataCollectionBase* data = RTFData();
  TZqRTFProps* props = data != nullptr ? data->RTFProps() : nullptr;
  TZqRTFStyleCollection* styles = props != nullptr ? props->ParStyles() : nullptr;
  for (int32_t i = 0; styles != nullptr && i < styles->Count(); ++i) {
    TZqRTFStyleElement* element = styles->Items(i);
    // Other kinds of style are skipped, so a page number is not an index into the collection;
    // PageStyleName asks the paragraph instead.
    if (element == nullptr || element->Kind() != zqIsParStyle) continue;
    // Taken before next(), which resets first. The paragraph that opens the text needs no page
    // break before it.
    const bool startsText = first;
    TParagraph* par = next();
    par->SetText(element->Name(), 0);
    par->ASetBaseStyle(element->StyleID());
    if (!startsText) par->SetIsNewPage(true);
    const UnicodeString description = element->Description();
    if (!description.empty()) {
      // Stored in last so that the following style is appended after the description, not between
      // it and its name. It gets no page break and so follows the name directly.
      last = last->AppendNewPar(true);
      last->SetText(description, smallPrint);
    }
  }
  ReformatAll(true, true);
}

void TZqStyleScroller::DoMeasureTextPage(TZqRTFEngineBasis* Sender, TZqMeasurePageParam* Param) {
  TZqCustomRtfEdit::DoMeasureTextPage(Sender, Param);
  // The no-style page is square.
  if (FHasDefaultItem && !Param->changed && Param->pagenr == 1) {
    Param->WidthTW = Param->HeightTW;
    Param->changed = true;
  }
}

// A page is known by the paragraph it starts with. Missing data or a number out of range gives an
// empty name.
UnicodeString TZqStyleScroller::PageStyleName(int32_t PaintPageNr) {
  if (!FMemo->HasData() || PaintPageNr < 0 || PaintPageNr >= FMemo->PaintPageCount()) return {};
  TParagraph* par = FMemo->GetPaintPageStartPar(PaintPageNr);
  return par != nullptr ? par->ABaseStyleName() : UnicodeString();
}

bool TZqStyleScroller::PageIsSelected(int32_t PaintPageNr) {
  if (!FMemo->HasData() || PaintPageNr < 0 || PaintPageNr >= FMemo->PaintPageCount()) return false;
  // The no-style page is matched by the empty name and needs no look at its paragraph.
  if (FHasDefaultItem && PaintPageNr == 0) return FCurrStyleName.empty();
  return PageStyleName(PaintPageNr) == FCurrStyleName;
}

void TZqStyleScroller::DoPaintWatermark(TObject* Sender, TZqRTFEngineEdit* RTFEngine,
                                        TCanvas* toCanvas, const RECT& PageRect,
                                        int32_t PaintPageNr, int32_t RTFPageNr,
                                        TObject* WaterMarkRef, int32_t XRes, int32_t YRes,
                                        float CurrentZoom, const TZqPaintModes& PaintMode) {
  TZqCustomRtfEdit::DoPaintWatermark(Sender, RTFEngine, toCanvas, PageRect, PaintPageNr,
                                     RTFPageNr, WaterMarkRef, XRes, YRes, CurrentZoom, PaintMode);
  if (toCanvas == nullptr) return;
  RECT r = PageRect;
  r.right += 2;
  // The gradient goes down first, as it fills the whole page and would cover the frame and the
  // cross. Only the gradient gets the two extra pixels on the right; the frame keeps to PageRect.
  DrawGradient(toCanvas->Handle(), r, RGB(250, 250, 250), RGB(223, 223, 223));
  if (PageIsSelected(PaintPageNr)) DrawThickFrame(toCanvas->Handle(), PageRect, XRes);
  if (FHasDefaultItem && PaintPageNr == 0) {
    // The inset follows the resolution: 96 / 20 = 4 pixels, used for the line width too. Below 20
    // it becomes 0, hence the minimum width of 1.
    const int32_t inset = XRes / 20;
    TPen& pen = toCanvas->Pen();
    pen.SetColor(RGB(169, 176, 184));
    pen.SetWidth(std::max(inset, 1));
    pen.SetStyle(psSolid);
    toCanvas->MoveTo(PageRect.left + inset, PageRect.top + inset);
    toCanvas->LineTo(PageRect.right - inset, PageRect.bottom - inset);
    toCanvas->MoveTo(PageRect.right - inset, PageRect.top + inset);
    toCanvas->LineTo(PageRect.left + inset, PageRect.bottom - inset);
  }
}

// ------------------------------------------------------------------ clicks

void TZqStyleScroller::DoClickPage() {
  TZqCustomRtfEdit::DoClickPage();
  if (FMousePage < 0) return;
  // The no-style page has no base style: its click applies none.
  const UnicodeString name =
      FHasDefaultItem && FMousePage == 0 ? UnicodeString() : PageStyleName(FMousePage);
  TZqCustomRtfEdit* editor = FEditbox != nullptr ? FEditbox : FRTFEdit;
  if (editor == nullptr || editor->FNowDestroy) {
    SetCurrStyleName(name);
    return;
  }
  // A style from the strip changes the text as one from the style box
  // does: the editor may refuse it. The click, which comes once the time
  // for a double click is over, is a command of its own: the document
  // tells whether it changed the text.
  if (!editor->Changing()) return;
  SetCurrStyleName(name);
  // Lives to the end of the method, so applying the style and ChangeApplied both fall within the
  // one step. It gets a null document when the editor has no data.
  const TZqCommandStep step(
      editor->Memo() != nullptr && editor->Memo()->HasData() ? editor->Memo()->RTFData() : nullptr);
  ZqApplyStyleName(*editor, name);
  editor->ChangeApplied();
}

// ---------------------------------------------------------- the editors

void TZqStyleScroller::LinkAnnounced(TZqCustomRtfEdit* Editor) {
  if (Editor == FRTFEdit) return;
  // Mirrors SetEditbox: the notification stays when FEditbox still needs it for the same editor.
  if (FRTFEdit != nullptr && FRTFEdit != FEditbox) FRTFEdit->RemoveFreeNotification(this);
  FRTFEdit = Editor;
  if (FRTFEdit != nullptr) FRTFEdit->FreeNotification(this);
}

// Swallows typing messages, passes the others to the base class and handles the announcement
// itself. LParam carries the editor's pointer; zero unlinks the current one.
void TZqStyleScroller::WndProc(TMessage& message) {
  if (IsTypingMessage(message.Msg)) {
    message.Result = 0;
    return;
  }
  if (message.Msg != ZqMsgAnnounceEditor) {
    TZqCustomRtfEdit::WndProc(message);
    return;
  }
  message.Result = 0;
  auto* editor = reinterpret_cast<TZqCustomRtfEdit*>(message.LParam);
  if (editor == nullptr) {
    LinkAnnounced(nullptr);
    return;
  }
  LinkAnnounced(editor);
  // The link is made before this test, so a hidden strip still knows its editor but does no work
  // on its pages.
  if (!Visible() || editor->FNowDestroy) return;
  TZqRTFStyleCollection* styles = editor->ParStyles();
  const int32_t styleCount = styles != nullptr ? styles->Count() : 0;
  const int32_t pages = PageCount();
  // The pages are kept only when there is one more than the editor has styles: 4 styles and 5
  // pages keep them, 4 and 4 build them again.
  if (!(pages > 1 && pages == styleCount + 1)) UpdateStyleList();
  const UnicodeString active = editor->ActiveStyleName();
  if (active != FCurrStyleName) {
    SetCurrStyleName(active);
  } else if (editor->_ModifiedTick != FStripModifiedTick) {
    ReformatAll(false, true);
    FStripModifiedTick = editor->_ModifiedTick;
  }
}

void TZqStyleScroller::DispatchDelayedUpdate(int32_t ZqUPD_Code, int32_t Param) {
  // A new style in the properties: the pages are built again.
  if (ZqUPD_Code == 23) {
    UpdateStyleList();
    return;
  }
  TZqCustomRtfEdit::DispatchDelayedUpdate(ZqUPD_Code, Param);
}

void TZqStyleScroller::Notification(TComponent* AComponent, TOperation Operation) {
  // Determined before the base class is called, since that call may drop the reference to the
  // properties and the comparison would then fail.
  const bool propsGo =
      Operation == opRemove && AComponent != nullptr && AComponent == ZqRTFPropsComponent();
  TZqCustomRtfEdit::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FEditbox) FEditbox = nullptr;
  if (AComponent == FRTFEdit) FRTFEdit = nullptr;
  // The pages show styles of the properties that are going, so they are cleared, unless the strip
  // itself is being destroyed.
  if (propsGo && FEditbox != nullptr && !FNowDestroy &&
      !ComponentState().Contains(csDestroying)) {
    Clear();
  }
}
