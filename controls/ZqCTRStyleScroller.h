// The style strip: one small page per paragraph style of the document
// properties it is given, the style's name written in that style with its
// description below; a click applies the style to the attached editor, and
// the page of the style at that editor's cursor is framed. The strip is an
// editor of its own, laid out in page mode.
#pragma once

#include <cstdint>

#include "source/editor/ZqCTRMemo.h"

class TZqTextStyle;

enum TZqScrollerDirection : uint8_t { zqScrollHorizontal, zqScrollVertical };

class TZqStyleScroller : public TZqCustomRtfEdit {
public:
  explicit TZqStyleScroller(TComponent* AOwner);
  ~TZqStyleScroller() override;

  // Builds the pages again: the no-style page (with HasDefaultItem), then
  // one page per paragraph style in collection order.
  virtual void UpdateStyleList();

  const UnicodeString& CurrStyleName() const { return FCurrStyleName; }
  virtual void SetCurrStyleName(const UnicodeString& Value);
  // The text style of CurrStyleName in the document properties; nil
  // without a name or without properties.
  TZqTextStyle* CurrentStyle();

  // Height to width of the pages as a decimal text; a text that is no
  // number above 0 is kept but changes nothing.
  const UnicodeString& Aspect() const { return FAspect; }
  void SetAspect(const UnicodeString& Value);
  bool HasDefaultItem() const { return FHasDefaultItem; }
  void SetHasDefaultItem(bool Value);
  bool Shaded();
  // Shaded pages stand 160 twips apart, plain ones 80.
  void SetShaded(bool Value);
  TZqScrollerDirection ScrollDirection() const { return FScrollDirection; }
  virtual void SetScrollDirection(TZqScrollerDirection Value);
  // The editor a click applies the style to.
  TZqCustomRtfEdit* Editbox() const { return FEditbox; }
  void SetEditbox(TZqCustomRtfEdit* Value);
  // The editor last announced by an action (message 47105).
  TZqCustomRtfEdit* AnnouncedEditor() const { return FRTFEdit; }

  void SetZqRTFPropsComponent(TZqRTFProps* value) override;
  void DispatchDelayedUpdate(int32_t ZqUPD_Code, int32_t Param) override;
  void DoClickPage() override;
  void WndProc(TMessage& message) override;

  // Whether paint page n shows the framed style.
  bool PageIsSelected(int32_t PaintPageNr);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void DoMeasureTextPage(TZqRTFEngineBasis* Sender, TZqMeasurePageParam* Param) override;
  void DoPaintWatermark(TObject* Sender, TZqRTFEngineEdit* RTFEngine, TCanvas* toCanvas,
                        const RECT& PageRect, int32_t PaintPageNr, int32_t RTFPageNr,
                        TObject* WaterMarkRef, int32_t XRes, int32_t YRes, float CurrentZoom,
                        const TZqPaintModes& PaintMode) override;

private:
  void SetPageSize();
  void LinkAnnounced(TZqCustomRtfEdit* Editor);
  // The base style name of the first text paragraph of a paint page.
  UnicodeString PageStyleName(int32_t PaintPageNr);

  UnicodeString FCurrStyleName;
  UnicodeString FAspect;
  int32_t FPageHeight = 660;
  TZqCustomRtfEdit* FEditbox = nullptr;
  TZqCustomRtfEdit* FRTFEdit = nullptr;
  TZqScrollerDirection FScrollDirection = zqScrollHorizontal;
  bool FHasDefaultItem = true;
  bool FConstructed = false;
  // The announced editor's change counter at the last layout.
  int32_t FStripModifiedTick = 0;
};
