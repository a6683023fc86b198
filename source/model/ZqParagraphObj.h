// Objects attached to a whole paragraph (a popup button at a corner of the
// paragraph's line, an edit-link provider, ...), kept in a singly linked
// list that the paragraph owns.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gdi/fonts.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

class TCanvas;
class TParagraph;
class TZqRTFEngineBasis;
class TZqVirtPage;
class TCustomParagraphObj;
class TZqRTFDataCursor;

// Corner of the paragraph's line where the popup button sits.
enum TParagraphObjPosition : uint8_t { wrmTopLeft, wrmTopRight, wrmBottomLeft, wrmBottomRight };

// The popup button of a paragraph object: x, Y, Width and Height as the
// object fills them (page units; a negative size grows left or up), the
// button's rectangle on the painted canvas (scRect), its 1-based number
// among the buttons of a painting, and the object.
struct TZqPopupParagraphObjRect {
  int32_t x = 0;
  int32_t Y = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool Visible = false;
  TObject* Tag = nullptr;
  RECT scRect{};
  int32_t Index = 0;
  TCustomParagraphObj* ParagraphObj = nullptr;
};

// The edit-link check that a template's paragraph object of type 125 may
// provide; the editor asks it whether a field may be edited.
class IZqEditLinkCheck {
public:
  virtual ~IZqEditLinkCheck() = default;
  // Whether the cursor may enter the cell at (Par, posinpar); the cell's
  // object decides, and allows by default.
  virtual bool CheckCursorMove(TZqRTFDataCursor* Cursor, TParagraph* Par, int32_t posinpar) {
    (void)Cursor;
    (void)Par;
    (void)posinpar;
    return true;
  }
  // The state of the data column behind the cell, whose bits also choose
  // the buttons of a header cell: 1 sort button, 2 sorted in reverse,
  // 4 filter button, 8 group button. Nothing by default.
  virtual int32_t GetState() { return 0; }
  // Stores the state (a sort button toggles the reverse bit, 2); a column
  // without state ignores it.
  virtual void SetState(int32_t State) { (void)State; }
  // Whether the editor may change the text at (Par, posinpar); allows by
  // default.
  virtual bool CheckChange(TObject* Editor, TParagraph* Par, int32_t posinpar) {
    (void)Editor;
    (void)Par;
    (void)posinpar;
    return true;
  }
  // Whether the editor may process the typed character Key at (Par,
  // posinpar); allows by default.
  virtual bool CheckKeyPress(TObject* Editor, TParagraph* Par, char16_t Key, int32_t posinpar) {
    (void)Editor;
    (void)Par;
    (void)Key;
    (void)posinpar;
    return true;
  }
  // Told after the editor changed the text at (Par, posinpar).
  virtual void ChangeNotify(TObject* Editor, TParagraph* Par, int32_t posinpar) {
    (void)Editor;
    (void)Par;
    (void)posinpar;
  }
};

class TCustomParagraphObj : public TObject {
public:
  // Type number of the objects that provide the edit-link check.
  static constexpr int32_t kEditLinkType = 125;

  explicit TCustomParagraphObj(int32_t Typ);
  ~TCustomParagraphObj() override = default;
  TCustomParagraphObj(const TCustomParagraphObj&) = delete;
  TCustomParagraphObj& operator=(const TCustomParagraphObj&) = delete;

  TCustomParagraphObj* Next() const { return FNext; }
  TParagraph* ParentPar() const { return FParentPar; }
  TParagraphObjPosition Position() const { return FPosition; }
  void SetPosition(TParagraphObjPosition position) { FPosition = position; }
  int32_t ParagraphObjTyp() const { return FParagraphObjTyp; }

  virtual UnicodeString AsString() const { return UnicodeString(); }
  virtual void SetAsString(const UnicodeString&) {}
  virtual UnicodeString PropsAsXML() const { return UnicodeString(); }
  virtual void SetPropsAsXML(const UnicodeString&) {}
  virtual UnicodeString ExtraAsString() const { return UnicodeString(); }
  virtual void SetExtraAsString(const UnicodeString&) {}
  virtual UnicodeString GetTypeName() const { return u"TCustomParagraphObj"; }
  virtual void ParChanged() {}
  // A new object of the same class and type number with the same state.
  virtual std::unique_ptr<TCustomParagraphObj> CreateCopy() const;
  // The popup anchor at line LineNr of the page; false when the object
  // offers no popup there.
  virtual bool CheckPopup(TZqRTFEngineBasis* Engine, TParagraph* Par, TZqVirtPage* aPage,
                          int32_t LineNr, TZqPopupParagraphObjRect& r);
  virtual void Paint(TZqRTFEngineBasis* Engine, TCanvas* Canvas,
                     const TZqPopupParagraphObjRect& r) {
    (void)Engine;
    (void)Canvas;
    (void)r;
  }
  virtual void Perform(TObject* Sender, TZqRTFEngineBasis* Engine,
                       const TZqPopupParagraphObjRect& ObjRect, uint32_t Msg, uintptr_t WParam,
                       intptr_t LParam) {
    (void)Sender;
    (void)Engine;
    (void)ObjRect;
    (void)Msg;
    (void)WParam;
    (void)LParam;
  }

protected:
  // An empty object of the most derived class; CreateCopy fills it.
  virtual std::unique_ptr<TCustomParagraphObj> NewInstance() const;

private:
  friend class TParagraph;

  TCustomParagraphObj* FNext = nullptr;
  TParagraph* FParentPar = nullptr;
  TParagraphObjPosition FPosition = wrmTopLeft;
  int32_t FParagraphObjTyp;
};
