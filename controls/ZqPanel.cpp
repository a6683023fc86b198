/*
 * Implements a flat or raised toolbar button and the panel that holds such buttons, both painted
 * by hand on a canvas. A mouse release over a pressed button goes through PressButton, which
 * settles the group state, and Click, which runs the action or the click handler. Painting takes
 * its image list, colours and background mode from the owning panel where there is one. The panel
 * links its buttons to one editor, passes the link and the icon state calls on to the next
 * toolbar, and greys its buttons by whether it is enabled or linked. Editor messages arrive in the
 * panel's WndProc and are turned into the same method calls. State changes only invalidate, so the
 * drawing itself happens later in Paint.
 */
#include "controls/ZqPanel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "controls/ZqImageList.h"
#include "controls/ZqToolbarCodes.h"
#include "platform/graphics/canvas.h"
#include "platform/qt/dialogs.h"
#include "platform/rtl/strutils.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatformDraw.h"

namespace {

// Draws a style primitive of the toolkit over a part of a canvas: the
// style paints on an image filled with the colour under it, and the image
// is drawn onto the canvas.
template <class F>
void DrawThemed(TCanvas& canvas, const RECT& r, TColor under, F&& paint) {
  // An empty or inverted rectangle ends here, before an image or bitmap of no size is made.
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return;
  const TColor c = ColorToRGB(under);
  QImage image(w, h, QImage::Format_RGB32);
  // The style may leave parts of the area untouched, so the image first takes the colour that lies
  // under it; those parts then blend with the canvas.
  image.fill(QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
  {
    // The inner block ends the painter before the pixels are read; a QPainter must not still be
    // active on the image at that point.
    QPainter painter(&image);
    paint(painter, QRect(0, 0, w, h), QApplication::style());
  }
  TBitmap area(w, h, pf24bit);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = area.PixelRow(y);
    const auto* src = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    // Format_RGB32 carries no alpha, so the top byte is set to FF to make every copied pixel
    // opaque.
    for (int x = 0; x < w; ++x) row[x] = src[x] | 0xFF000000u;
  }
  canvas.Draw(r.left, r.top, &area);
}

void Line(TCanvas& c, int x0, int y0, int x1, int y1, TColor color) {
  c.Pen().SetColor(color);
  c.Pen().SetWidth(1);
  c.MoveTo(x0, y0);
  c.LineTo(x1, y1);
}

// A frame of `width` pixels: top and left in one colour, bottom and right
// in the other; r shrinks by it.
void Frame3D(TCanvas& c, RECT& r, TColor topLeft, TColor bottomRight, int width) {
  // Each pass draws a one pixel ring and moves r inward: 0,0,10,10 with width 2 ends as 2,2,8,8.
  // The right and bottom lines come last, so the corners they share with the other two lines take
  // the bottomRight colour. The lines are laid out with their end point left out, hence the last
  // one running to r.left - 1.
  for (int k = 0; k < width; ++k) {
    Line(c, r.left, r.bottom - 1, r.left, r.top, topLeft);
    Line(c, r.left, r.top, r.right - 1, r.top, topLeft);
    Line(c, r.right - 1, r.top, r.right - 1, r.bottom - 1, bottomRight);
    Line(c, r.right - 1, r.bottom - 1, r.left - 1, r.bottom - 1, bottomRight);
    r.left += 1;
    r.top += 1;
    r.right -= 1;
    r.bottom -= 1;
  }
}

}  // namespace

// ============================================================ speed button

TZqSpeedButton::TZqSpeedButton(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 23, 22);
  // The button clicks itself when the mouse goes up over it (PressButton):
  // the window's own click on the same release would run its command twice.
  TControlStyle style = ControlStyle();
  style.Exclude(csClickEvents);
  SetControlStyle(style);
}

TZqSpeedButton::~TZqSpeedButton() {
  // Undoes the registrations made by SetAction and SetImageSource, so that neither object later
  // notifies a button that is gone.
  if (FAction != nullptr) FAction->RemoveFreeNotification(this);
  if (FImageSource != nullptr) FImageSource->RemoveFreeNotification(this);
}

void TZqSpeedButton::SetDown(bool Value) {
  // A button outside a group (index 0) can't stay down, so a request for true becomes false here.
  // FAllowAllUp is not consulted: code may raise the last button of a group, while a click is held
  // to that rule in PressButton.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  FDown = Value;
  if (FDown) TakeOthersUp();
  RepaintButton();
}

void TZqSpeedButton::SetGroupIndex(int32_t Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  // Leaving the group also raises the button, which keeps the rule that only grouped buttons are
  // down.
  if (FGroupIndex == 0 && FDown) {
    FDown = false;
    RepaintButton();
  }
}

void TZqSpeedButton::TakeOthersUp() {
  if (FGroupIndex == 0 || Parent() == nullptr) return;
  TWinControl* parent = Parent();
  // A group is the speed buttons with the same index under the same parent; the same number on
  // another panel is a separate group. FDown is cleared directly, since raising a button needs no
  // further work on the group.
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* other = dynamic_cast<TZqSpeedButton*>(parent->Controls(i));
    if (other == nullptr || other == this || other->FGroupIndex != FGroupIndex) continue;
    if (other->FDown) {
      other->FDown = false;
      other->RepaintButton();
    }
  }
}

void TZqSpeedButton::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  RepaintButton();
}

void TZqSpeedButton::SetGlyph(const TBitmap* Value) {
  // Null and an empty bitmap both clear the glyph, so the painting code has to test FGlyph only.
  if (Value == nullptr || Value->Empty()) {
    FGlyph.reset();
  } else {
    FGlyph = std::make_unique<TBitmap>();
    // The button keeps its own copy. The transparent colour is then set explicitly with tmFixed,
    // so it stays the source's colour; PaintGlyphAndCaption reads it again for the part it cuts
    // out.
    FGlyph->Assign(*Value);
    FGlyph->SetTransparentColor(Value->TransparentColor());
    FGlyph->SetTransparentMode(tmFixed);
    FGlyph->SetTransparent(true);
  }
  RepaintButton();
}

void TZqSpeedButton::SetNumGlyphs(int32_t Value) {
  // The count is a divisor in PaintGlyphAndCaption and so must not be zero: 0 becomes 1, and 9
  // becomes 4.
  Value = std::clamp(Value, 1, 4);
  if (Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  RepaintButton();
}

void TZqSpeedButton::SetLayout(TButtonLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  RepaintButton();
}

void TZqSpeedButton::SetAction(TCustomAction* Value) {
  if (Value == FAction) return;
  if (FAction != nullptr) FAction->RemoveFreeNotification(this);
  FAction = Value;
  if (FAction != nullptr) {
    // The notification lets Notification clear FAction when the action is freed. Caption, hint and
    // enabled state are copied once here; setting a null action leaves the earlier texts in place.
    FAction->FreeNotification(this);
    SetCaption(FAction->Caption());
    Hint = FAction->Hint();
    SetEnabled(FAction->Enabled());
  }
  RepaintButton();
}

void TZqSpeedButton::SetImageNr(TZqImageIndex Value) {
  if (Value == FImageNr) return;
  FImageNr = Value;
  RepaintButton();
}

void TZqSpeedButton::SetImageSource(TZqImageList* Value) {
  if (Value == FImageSource) return;
  if (FImageSource != nullptr) FImageSource->RemoveFreeNotification(this);
  FImageSource = Value;
  if (FImageSource != nullptr) FImageSource->FreeNotification(this);
  RepaintButton();
}

void TZqSpeedButton::SetImageStretch(bool Value) {
  if (Value == FImageStretch) return;
  FImageStretch = Value;
  RepaintButton();
}

void TZqSpeedButton::RepaintButton() {
  // A request made while painting is locked is dropped and not remembered, so whoever holds the
  // lock has to invalidate after releasing it, as WndProc does.
  if (FLockPaint > 0) return;
  Invalidate();
}

void TZqSpeedButton::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) {
    // These pointers are not owned. Each is cleared when its object goes away, because Paint,
    // Click and the setters use it after a null test only.
    if (AComponent == FImageSource) FImageSource = nullptr;
    if (AComponent == FAction) FAction = nullptr;
    if (AComponent == FOwnerTB) FOwnerTB = nullptr;
    if (AComponent == FRtfEdit) FRtfEdit = nullptr;
  }
  TCustomControl::Notification(AComponent, Operation);
}

void TZqSpeedButton::WndProc(TMessage& message) {
  if (message.Msg == CM_ENABLEDCHANGED) {
    // The lock holds back repaints while the base class handles the change, and one Invalidate
    // follows at the end. The counter must also go down when an exception passes, or Paint would
    // return early from then on and the button would stay blank.
    ++FLockPaint;
    try {
      TCustomControl::WndProc(message);
    } catch (...) {
      --FLockPaint;
      throw;
    }
    --FLockPaint;
    Invalidate();
    return;
  }
  TCustomControl::WndProc(message);
}

void TZqSpeedButton::MouseEnter() {
  FMouseInControl = true;
  // The tool tip is taken when the mouse comes, so it always shows the
  // hint of the language now in use.
  if (QWidget* w = Widget()) {
    // An empty tool tip makes Qt show none, which is how ShowHint turned off takes effect. The
    // length is passed along, so the text is not searched for a terminator.
    w->setToolTip(ShowHint ? QString::fromUtf16(Hint.data(), static_cast<qsizetype>(Hint.size()))
                           : QString());
  }
  TCustomControl::MouseEnter();
  RepaintButton();
}

void TZqSpeedButton::MouseLeave() {
  FMouseInControl = false;
  TCustomControl::MouseLeave();
  RepaintButton();
}

void TZqSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  // Only an enabled button's left press sets FPressed, and MouseUp acts on nothing else; a release
  // whose press began elsewhere therefore runs no command.
  if (Button != mbLeft || !Enabled()) return;
  FPressed = true;
  RepaintButton();
}

void TZqSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft || !FPressed) return;
  // The pressed state is cleared before the command runs, so a command that takes long or opens a
  // window doesn't leave the button looking held. Releasing outside the bounds cancels the click.
  FPressed = false;
  RepaintButton();
  if (X >= 0 && Y >= 0 && X < Width() && Y < Height()) PressButton();
}

void TZqSpeedButton::PressButton() {
  if (!Enabled()) return;
  // A grouped button goes down on the first click. On a further click it comes up only with
  // FAllowAllUp, else it stays down. Click runs in either case, with FDown already holding its new
  // value for the handler to read.
  if (FGroupIndex != 0) {
    if (!FDown) SetDown(true);
    else if (FAllowAllUp) SetDown(false);
  }
  Click();
}

void TZqSpeedButton::Click() {
  // An OnClick handler takes precedence: the action is executed here only when no handler is set.
  if (FAction != nullptr && !OnClick) {
    FAction->Execute();
    return;
  }
  TCustomControl::Click();
}

void TZqSpeedButton::StdBGPaint() {
  TCanvas& c = Canvas();
  const RECT r{0, 0, Width(), Height()};
  const bool down = FDown || FPressed;
  const bool enabled = Enabled();
  const bool hot = FMouseInControl && enabled;
  const bool flat = FFlat;
  TColor under = clBtnFace;
  // A panel can have its own colour, and the style's face has to blend with that colour and not
  // with the general button face.
  if (auto* owner = dynamic_cast<TZqCustomToolPanel*>(FOwnerTB)) under = owner->Color();
  DrawThemed(c, r, under, [&](QPainter& painter, const QRect& rect, QStyle* style) {
    QStyleOptionToolButton option;
    option.rect = rect;
    option.state = QStyle::State_None;
    if (enabled) option.state |= QStyle::State_Enabled;
    if (hot) option.state |= QStyle::State_MouseOver;
    if (down) option.state |= QStyle::State_Sunken | QStyle::State_On;
    else option.state |= QStyle::State_Raised;
    // A flat button that is neither hot nor down gets no face at all, only the colour beneath it.
    // A button that is not flat always gets its bevel.
    if (!flat || hot || down) {
      option.state |= QStyle::State_AutoRaise;
      style->drawPrimitive(flat ? QStyle::PE_PanelButtonTool : QStyle::PE_PanelButtonBevel,
                           &option, &painter, nullptr);
    }
    // A button held down in a group while the mouse is elsewhere: the
    // dithered highlight.
    if (FDown && !hot && FGroupIndex != 0) {
      QBrush dither(QColor(255, 255, 255), Qt::Dense4Pattern);
      painter.fillRect(rect.adjusted(2, 2, -2, -2), dither);
    }
  });
}

void TZqSpeedButton::PaintGlyphAndCaption(bool shifted) {
  TCanvas& c = Canvas();
  const int off = shifted ? 1 : 0;
  int gw = 0, gh = 0;
  if (FGlyph) {
    // The glyph bitmap holds its pictures side by side: 32 pixels wide with two glyphs gives 16
    // for each.
    gw = FGlyph->Width() / FNumGlyphs;
    gh = FGlyph->Height();
  }
  const UnicodeString& caption = Caption();
  c.Brush().SetStyle(bsClear);
  // The owner's font has to be copied before the grey is set, as the copy would otherwise
  // overwrite the colour of a disabled button.
  if (auto* owner = dynamic_cast<TZqCustomToolPanel*>(FOwnerTB)) c.Font().Assign(&owner->Font());
  if (!Enabled()) c.Font().SetColor(clGrayText);
  const int tw = caption.empty() ? 0 : c.TextWidth(caption);
  // The height is measured on a fixed sample, so the line doesn't move with the letters of the
  // caption.
  const int th = caption.empty() ? 0 : c.TextHeight(u"Aa");
  // The gap counts only between two visible parts. In a button 80 wide, a glyph of 16 and a text
  // of 30 make 16 + 4 + 30 = 50, so x is 15: glyph at 15 and text at 35, or with blGlyphRight text
  // at 15 and glyph at 49. A pressed button moves everything by one pixel right and down.
  const int spacing = gw > 0 && tw > 0 ? 4 : 0;
  const int total = gw + spacing + tw;
  int x = (Width() - total) / 2 + off;
  const int gy = (Height() - gh) / 2 + off;
  const int ty = (Height() - th) / 2 + off;
  auto drawGlyph = [&](int gx) {
    if (!FGlyph) return;
    // The second picture of the strip is the disabled one; with a single picture the normal one is
    // used for both states.
    const int part = !Enabled() && FNumGlyphs > 1 ? 1 : 0;
    TBitmap one(gw, gh, pf24bit);
    one.Canvas().CopyRect(RECT{0, 0, gw, gh}, FGlyph->Canvas(),
                          RECT{part * gw, 0, part * gw + gw, gh});
    one.SetTransparentColor(FGlyph->TransparentColor());
    one.SetTransparentMode(tmFixed);
    one.SetTransparent(true);
    c.Draw(gx, gy, &one);
  };
  if (FLayout == blGlyphRight) {
    if (tw > 0) c.TextOut(x, ty, caption);
    drawGlyph(x + tw + spacing);
  } else {
    drawGlyph(x);
    if (tw > 0) c.TextOut(x + gw + spacing, ty, caption);
  }
}

void TZqSpeedButton::Paint() {
  if (FLockPaint >= 1) return;
  auto* owner = dynamic_cast<TZqCustomToolPanel*>(FOwnerTB);
  TZqSpeedButtonBackgroundMode mode = ImageBackgroundMode;
  TZqImageIndex bgNr = ImagebackgroundNr;
  bool stretch = FImageStretch;
  // The panel's background mode, background image and stretch setting replace the button's own,
  // which gives the buttons of one toolbar a common look.
  if (FOwnerTB != nullptr) {
    mode = FOwnerTB->ImageBackgroundMode();
    bgNr = FOwnerTB->ImagebackgroundNr();
    stretch = FOwnerTB->ImageStretch();
  }
  TZqImageList* source = FImageSource;
  // Here the order is the other way round: the button's own image list comes first, and the
  // panel's is used only when it has none.
  if (source == nullptr && owner != nullptr) source = owner->ImageList();
  TZqImageListItem* item = nullptr;
  if (source != nullptr) item = source->GetImage(Width(), Height(), false, !Enabled(), FDown);

  TCanvas& c = Canvas();
  const RECT all{0, 0, Width(), Height()};
  // The parent's background shows through where the face leaves it.
  if (owner != nullptr) {
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(owner->Color());
    c.FillRect(all);
  }
  // The background image needs an item and the solid colour needs a source; where that is lacking,
  // the panel's colour filled in above stays visible.
  switch (mode) {
    case zqBKStandard: StdBGPaint(); break;
    case zqImagebackground:
      if (item != nullptr)
        item->Draw(c, 0, 0, Width(), Height(), bgNr, false, FDown, 0);
      break;
    case zqBKSolidColor:
      if (source != nullptr) {
        c.Brush().SetStyle(bsSolid);
        // The hot colour comes before the down colour, so a button held down changes its look
        // while the mouse is over it.
        c.Brush().SetColor(FMouseInControl ? source->ImageBackgroundColorHot
                           : FDown         ? source->ImageBackgroundColorDown
                                           : source->ImageBackgroundColor);
        c.FillRect(all);
      }
      break;
    case zqBKMClear: break;
  }
  // The event comes after the background and before the picture. A handler that sets abort has
  // painted the content itself, and the image, glyph and caption below are skipped.
  if (FOwnerTB != nullptr && FOwnerTB->OnPaintSpeedButton) {
    bool abort = false;
    FOwnerTB->OnPaintSpeedButton(FOwnerTB, this, &c, FImageNr, abort);
    if (abort) return;
  }
  // Without an image, or in a button lower than 22 pixels that may not stretch, the button's own
  // glyph and caption are drawn. The default height of 22 just passes this test.
  if (item == nullptr || (!stretch && Height() < 22)) {
    PaintGlyphAndCaption(FDown || FPressed);
    return;
  }
  const int iw = item->Width, ih = item->Height;
  const UnicodeString& caption = Caption();
  if (!caption.empty()) {
    c.Brush().SetStyle(bsClear);
    const int tw = c.TextWidth(caption);
    // The text is centred in the room left of the image, which sits one pixel from the right edge.
    // With a width of 80, an image of 16 and a text of 30, the text starts at 17 and the image at
    // 63.
    c.TextOut((Width() - iw - tw) / 2, (Height() - c.TextHeight(u"Aa")) / 2, caption);
    item->Draw(c, Width() - iw - 1, (Height() - ih) / 2, iw, ih, FImageNr, !Enabled(), FDown, 0);
    return;
  }
  // A difference of one pixel in height is not worth scaling: in a button 22 high, an image of 21
  // is drawn at its own size and one of 20 is stretched over the whole button.
  if (stretch && std::abs(ih - Height()) > 1) {
    item->Draw(c, 0, 0, Width(), Height(), FImageNr, !Enabled(), FDown, 0);
  } else {
    // The added 1 rounds an odd remainder to the right: an image of 16 in a width of 23 starts at
    // 4.
    item->Draw(c, (Width() - iw + 1) / 2, (Height() - ih) / 2, iw, ih, FImageNr, !Enabled(),
               FDown, 0);
  }
}

// ============================================================== tool panel

TZqCustomToolPanel::TZqCustomToolPanel(TComponent* AOwner)
    : TZqCustomToolCtrl(AOwner), FZoomPopup(std::make_unique<TPopupMenu>(nullptr)) {
  SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                                csOpaque, csDoubleClicks});
  SetBounds(0, 0, 185, 41);
  // With this pair of settings SetRtfEdit enables or disables the panel as a whole, and its
  // buttons get back the state they had before.
  SetAutoEnabling(true);
  SetAutoEnablingControls(false);
}

TZqCustomToolPanel::~TZqCustomToolPanel() = default;

UnicodeString TZqCustomToolPanel::RecursiveUsageMessage() {
  return GetVCLString(meRecursiveToolbarUsage);
}

TZqImageList* TZqCustomToolPanel::ImageList() const {
  // The result is null when no list is set or when it is of another class, so callers have to test
  // it.
  return dynamic_cast<TZqImageList*>(ZqImageList());
}

void TZqCustomToolPanel::SetActionList(TCustomActionList* Value) {
  if (Value == FActionList) return;
  if (FActionList != nullptr) FActionList->RemoveFreeNotification(this);
  FActionList = Value;
  if (FActionList != nullptr) FActionList->FreeNotification(this);
}

void TZqCustomToolPanel::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
}

void TZqCustomToolPanel::SetColorTo(TColor Value) {
  if (Value == FColorTo) return;
  FColorTo = Value;
  Invalidate();
}

void TZqCustomToolPanel::SetBevelInner(TBevelCut Value) {
  if (Value == FBevelInner) return;
  FBevelInner = Value;
  // A bevel changes the room inside the panel, so this goes through Resize, which also raises
  // OnResize and lets the host lay out its controls again.
  Resize();
  Invalidate();
}

void TZqCustomToolPanel::SetBevelOuter(TBevelCut Value) {
  if (Value == FBevelOuter) return;
  FBevelOuter = Value;
  Resize();
  Invalidate();
}

void TZqCustomToolPanel::SetBevelWidth(int32_t Value) {
  // The width is at least 1; a bevel is removed with bvNone and not with a width of 0.
  Value = std::max(1, Value);
  if (Value == FBevelWidth) return;
  FBevelWidth = Value;
  Resize();
  Invalidate();
}

void TZqCustomToolPanel::SetDrawOptions(TZqToolPanelDrawOptions Value) {
  if (Value == FDrawOptions) return;
  FDrawOptions = Value;
  Invalidate();
}

void TZqCustomToolPanel::SetBevelLines(TZqHorzLines Value) {
  if (Value == FHorzLines) return;
  FHorzLines = Value;
  Invalidate();
}

void TZqCustomToolPanel::PaintBevel(RECT& r, TBevelCut cut) {
  if (cut == bvNone) return;
  const TColor hi = ColorToRGB(clBtnHighlight), lo = ColorToRGB(clBtnShadow);
  // The two colours trade places between lowered and raised. Frame3D shrinks r, so the next bevel
  // lies inside this one: two bevels of width 1 on a panel of 185 x 41 leave 2,2,183,39.
  if (cut == bvLowered) Frame3D(Canvas(), r, lo, hi, FBevelWidth);
  else Frame3D(Canvas(), r, hi, lo, FBevelWidth);
}

void TZqCustomToolPanel::Paint() {
  TCanvas& c = Canvas();
  RECT r{0, 0, Width(), Height()};
  const bool themed = FDrawOptions.Contains(zqtPaintThemed);
  const bool hGrad = FDrawOptions.Contains(zqtDrawHGradient);
  const bool vGrad = FDrawOptions.Contains(zqtDrawVGradient);
  // The themed face comes before the horizontal gradient, and that before the vertical one. These
  // fill the whole panel and so must be painted ahead of the bevels, whereas the plain and shaded
  // fills further down cover only what the bevels left of r.
  if (themed) {
    // The toolkit's tool-bar face over the plain colour.
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetColor(FColor);
    c.FillRect(r);
    DrawThemed(c, r, FColor, [](QPainter& painter, const QRect& rect, QStyle* style) {
      QStyleOptionToolBar option;
      option.rect = rect;
      option.state = QStyle::State_Enabled | QStyle::State_Horizontal;
      style->drawControl(QStyle::CE_ToolBar, &option, &painter, nullptr);
    });
  } else if (hGrad) {
    FillGradient(c.Handle(), r, FColor, FColorTo, true);
  } else if (vGrad) {
    FillGradient(c.Handle(), r, FColor, FColorTo, false);
  }
  PaintBevel(r, FBevelOuter);
  PaintBevel(r, FBevelInner);
  if (!hGrad && !vGrad && !themed) {
    if (!FDrawOptions.Contains(zqtDrawPageShade)) {
      c.Brush().SetStyle(bsSolid);
      c.Brush().SetColor(FColor);
      c.FillRect(r);
    } else if (FHorzLines.Contains(zqlBottomShade)) {
      // The shade texture's lower edge runs along the panel's bottom.
      const RECT page{r.left - 8, r.top - 8, r.right + 8, r.bottom - 4};
      c.Brush().SetStyle(bsSolid);
      // The shade is drawn without outlines. The pen has to go back to solid afterwards, because
      // Line sets only colour and width and the edge lines below would otherwise be invisible.
      c.Pen().SetStyle(psClear);
      PaintPageShadow(&c, page, true, nullptr, false);
      c.Pen().SetStyle(psSolid);
    } else {
      c.Brush().SetStyle(bsSolid);
      // Called without a canvas, PaintPageShadow serves only for the colour it returns, which then
      // fills the area evenly.
      c.Brush().SetColor(PaintPageShadow(nullptr, r, true, nullptr, false));
      c.FillRect(r);
    }
  }
  const TColor shadow = ColorToRGB(clBtnShadow);
  // The edge lines come last and run over the full width, across any bevel. Each is a shadow line
  // with a white one beneath it; at a height of 41 the lower pair lies in rows 39 and 40.
  if (FHorzLines.Contains(zqlTop)) {
    Line(c, 0, 0, Width(), 0, shadow);
    Line(c, 0, 1, Width(), 1, clWhite);
  }
  if (FHorzLines.Contains(zqlBottom)) {
    Line(c, 0, Height() - 2, Width(), Height() - 2, shadow);
    Line(c, 0, Height() - 1, Width(), Height() - 1, clWhite);
  }
}

void TZqCustomToolPanel::SetRtfEdit(TZqCustomRichText* Value) {
  // Toolbars are chained through FNextToolBar, and a chain that leads back here would never end.
  // The flag is set while the call is under way, so for A, B, A the second entry into A shows the
  // message and returns.
  if (FRecursion) {
    ShowMessage(RecursiveUsageMessage());
    return;
  }
  FRecursion = true;
  try {
    for (int i = 0; i < ControlCount(); ++i) {
      if (auto* button = dynamic_cast<TZqSpeedButton*>(Controls(i))) button->FRtfEdit = Value;
    }
    ListsFollowEditor(Value);
    // Without a given editor the panel falls back on the one that has the focus; the search stops
    // at the first match, and Value stays null when there is none.
    if (Value == nullptr && Parent() != nullptr) {
      // The focused editor among the parent's components.
      TComponent* form = Parent();
      for (int i = 0; i < form->ComponentCount() && Value == nullptr; ++i) {
        auto* edit = dynamic_cast<TZqCustomRichText*>(form->Components(i));
        if (edit != nullptr && edit->Focused()) Value = edit;
      }
    }
    StoreRtfEdit(Value);
    if (Value == nullptr && FRtfEdit != nullptr) {
      FRtfEdit->RemoveFreeNotification(this);
      FRtfEdit = nullptr;
    }
    // The next toolbar gets the editor found above and not the original argument, so it links to
    // the same one without a search of its own.
    if (FNextToolBar != nullptr && FNextToolBar != this) FNextToolBar->SetRtfEdit(Value);
  } catch (...) {
    // The flag must be cleared on an exception too, or later calls would be taken for recursion
    // and refused.
    FRecursion = false;
    throw;
  }
  FRecursion = false;
  TZqCustomToolCtrl::SetRtfEdit(Value);
  if (AutoEnabling()) {
    // WndProc calls UpdateEnabledState as well when the enabled state changes; the direct call
    // covers the case where it was already right. Running it twice with the same state gives the
    // same result.
    SetEnabled(FRtfEdit != nullptr);
    UpdateEnabledState(Enabled());
  } else if (AutoEnablingControls()) {
    UpdateEnabledState(FRtfEdit != nullptr);
  }
}

// Does nothing at this level. SetRtfEdit calls it with the editor as passed in, before the focused
// one is looked for, so Value may be null.
void TZqCustomToolPanel::ListsFollowEditor(TZqCustomRichText* Value) { (void)Value; }

void TZqCustomToolPanel::RefreshLists() {}

void TZqCustomToolPanel::UpdateZoomDisplay(int32_t val) {
  // The panel has no zoom display of its own and only hands the value on; the 0 is there because
  // Forward expects a result from the call.
  Forward<int>(0, [&](TZqCustomToolCtrl* next) {
    next->UpdateZoomDisplay(val);
    return 0;
  });
}

bool TZqCustomToolPanel::SelectIcon(int32_t index, int32_t group, int32_t num) {
  return Forward<bool>(false,
                       [&](TZqCustomToolCtrl* next) { return next->SelectIcon(index, group, num); });
}

bool TZqCustomToolPanel::DeselectIcon(int32_t index, int32_t group, int32_t num) {
  return Forward<bool>(
      false, [&](TZqCustomToolCtrl* next) { return next->DeselectIcon(index, group, num); });
}

bool TZqCustomToolPanel::EnableIcon(int32_t index, int32_t group, bool enable, int32_t num) {
  return Forward<bool>(false, [&](TZqCustomToolCtrl* next) {
    return next->EnableIcon(index, group, enable, num);
  });
}

void TZqCustomToolPanel::UpdateSelection(TZqSelNr Typ, const UnicodeString& str, int32_t num) {
  // Calls during an update are dropped, not queued; the caller has to send the selection again
  // once the update has ended.
  if (fUpdateCount > 0) return;
  Forward<int>(0, [&](TZqCustomToolCtrl* next) {
    next->UpdateSelection(Typ, str, num);
    return 0;
  });
}

void TZqCustomToolPanel::PerformAll(uint32_t m, WPARAM w, LPARAM l) { Perform(m, w, l); }

void TZqCustomToolPanel::UpdateEnabledState(bool State) {
  if (fUpdateCount > 0) return;
  for (int i = 0; i < ControlCount(); ++i) {
    auto* button = dynamic_cast<TZqSpeedButton*>(Controls(i));
    if (button == nullptr) continue;
    // The button's own state is saved only on the first call of a disabled period. Without the
    // flag, a second call with false would save the disabled state just set, and the button would
    // never come back.
    if (!button->FLastEnabledValid) {
      button->FLastEnabled = button->Enabled();
      button->FLastEnabledValid = true;
    }
    if (State) {
      // With AutoEnabling a button the host had disabled returns disabled; otherwise every speed
      // button is enabled. Clearing the flag lets the next disabling take a fresh copy.
      button->SetEnabled(AutoEnabling() ? button->FLastEnabled : true);
      button->FLastEnabledValid = false;
    } else {
      button->SetEnabled(false);
    }
  }
  ListsEnabledState(State);
}

void TZqCustomToolPanel::ListsEnabledState(bool State) { (void)State; }

void TZqCustomToolPanel::EnableControls(bool state, const std::vector<TWinControl*>& except) {
  for (int i = 0; i < ControlCount(); ++i) {
    TWinControl* child = Controls(i);
    // Works on the direct children of any kind and compares them by pointer. It bypasses the state
    // saved by UpdateEnabledState.
    if (std::find(except.begin(), except.end(), child) == except.end()) child->SetEnabled(state);
  }
}

void TZqCustomToolPanel::Init() {}

void TZqCustomToolPanel::ZoomButtonClick(TObject* Sender) {
  // The method serves two senders: a speed button builds and opens the menu, and the items of that
  // menu call back into it with themselves as sender, which leads to the part below.
  if (auto* button = dynamic_cast<TZqSpeedButton*>(Sender)) {
    TMenuItem& root = FZoomPopup->Items();
    // The menu is built anew on each click, so changes to the image list or its zoom lines show at
    // once.
    root.Clear();
    TZqImageList* list = ImageList();
    TStringList defaults;
    if (list == nullptr) {
      for (const char16_t* line :
           {u"500%=500", u"200%=200", u"150%=150", u"100%=-12", u"75%=75", u"50%=50", u"25%=25",
            u"10%=10", u"Page Width=-13", u"Full Page=-14", u"Two Pages=-15"})
        defaults.Add(line);
    }
    const TStrings& lines = list != nullptr ? static_cast<const TStrings&>(list->ZoommenuItems())
                                            : static_cast<const TStrings&>(defaults);
    for (int32_t i = 0; i < lines.Count(); ++i) {
      const UnicodeString line = lines.Strings(i);
      // A line is split at its first equals sign: "100%=-12" gives the caption "100%" and the tag
      // -12. A value that is not a number gives the tag -1000.
      const size_t eq = line.find(u'=');
      UnicodeString caption, value = line;
      if (eq != UnicodeString::npos) {
        caption = line.substr(0, eq);
        value = line.substr(eq + 1);
      }
      auto* item = new TMenuItem(FZoomPopup.get());
      item->SetCaption(caption);
      item->SetTag(StrToIntDef(Trim(value), -1000));
      item->OnClick = [this](TObject* s) { ZoomButtonClick(s); };
      root.Add(item);
    }
    // The point just below the button's lower left corner, turned into screen coordinates for the
    // popup.
    const POINT at = button->ClientToScreen(POINT{0, button->Height()});
    FZoomPopup->SetPopupComponent(button);
    FZoomPopup->Popup(at.x, at.y);
    // SetDown does nothing when the button is already up, so the repaint is asked for separately
    // to refresh the face after the menu.
    button->SetDown(false);
    button->RepaintButton();
    return;
  }
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (item == nullptr) return;
  TZqSelNr typ = zqtIconSel;
  const UnicodeString text = IntToStr(static_cast<int32_t>(item->Tag()));
  if (OnIconSelection) OnIconSelection(this, typ, text, zqZoomGroup, zqZoomNumber, -1);
  // The type is tested again after the event: if it is zqtNone by then, the editor isn't told. The
  // focus goes to the editor before the command, so that the user can go on typing there.
  if (FRtfEdit != nullptr && typ != zqtNone) {
    FRtfEdit->SetFocus();
    FRtfEdit->OnToolBarIconSelection(item, typ, text, zqZoomGroup, zqZoomNumber, -1);
  }
}

void TZqCustomToolPanel::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) {
    if (AComponent == FNextToolBar) FNextToolBar = nullptr;
    if (AComponent == FActionList) FActionList = nullptr;
  }
  TZqCustomToolCtrl::Notification(AComponent, Operation);
}

void TZqCustomToolPanel::Resize() {
  Invalidate();
  TZqCustomToolCtrl::Resize();
  // While the form is loading, sizes are still being set one after another, so the event is held
  // back until then.
  if (!ComponentState().Contains(csLoading) && OnResize) OnResize(this);
}

void TZqCustomToolPanel::WndProc(TMessage& message) {
  const LPARAM l = message.LParam;
  switch (message.Msg) {
    case ZQM_LINKEDITOR:
      SetRtfEdit(reinterpret_cast<TZqCustomRichText*>(l));
      return;
    case ZQM_SELECTICON:
      // WParam 1 selects and any other value deselects; LParam carries both the group and the
      // number packed into one integer. These messages are fully handled here and do not reach the
      // base class.
      if (message.WParam == 1) SelectIcon(0, ZqPackedGroup(static_cast<int32_t>(l)), ZqPackedNumber(static_cast<int32_t>(l)));
      else DeselectIcon(0, ZqPackedGroup(static_cast<int32_t>(l)), ZqPackedNumber(static_cast<int32_t>(l)));
      return;
    case ZQM_ENABLEICON:
      EnableIcon(0, ZqPackedGroup(static_cast<int32_t>(l)), message.WParam == 1,
                 ZqPackedNumber(static_cast<int32_t>(l)));
      return;
    default: break;
  }
  if (message.Msg == CM_ENABLEDCHANGED) {
    // The base class goes first; the buttons then follow the panel's state as Enabled reports it
    // after that.
    TZqCustomToolCtrl::WndProc(message);
    UpdateEnabledState(Enabled());
    return;
  }
  TZqCustomToolCtrl::WndProc(message);
}
