// The registry of user kinds of inline text objects, and the sample text of
// the preview panes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"
#include "source/engine/ZqRTFEngineTypes.h"
#include "source/model/ZqTextObjTypes.h"

class TCanvas;
class TParagraph;
class TZqRTFDataCollectionBase;
class TZqRTFEngineBasis;
class TZqTextObj;
class TZqTextObjectClass;
class TZqVirtPage;

// The last word on whether an entry takes an object.
using TZqTextObjectClassEventCheckMatch =
    std::function<void(TObject* Sender, TZqRTFEngineBasis* Memo, TZqTextObjectClass* ObjClass,
                       TZqTextObj* TextObj, bool& match)>;
using TZqTextObjectClassEventMouse =
    std::function<void(TObject* Sender, TZqRTFEngineBasis* Memo, TZqTextObjectClass* ObjClass,
                       TZqTextObj* TextObj, int32_t Button, int32_t X, int32_t Y, bool& Handled)>;
// May change the size of an object being measured (pixels of XRes and
// YRes): the distance before it, its width and height and the room added
// beside and below them.
using TZqTextObjectClassEventCalcSize = std::function<void(
    TObject* Sender, TZqRTFEngineBasis* Memo, TCanvas* RefCanvas,
    const TZqMeasureObjectMode& Mode, TZqTextObjectClass* ObjClass, TZqTextObj* TextObj,
    int32_t xoff, int32_t XRes, int32_t YRes, int32_t& Distance, int32_t& Width,
    int32_t& ExtraWidth, int32_t& Height, int32_t& ExtraHeight)>;
// What the painter leaves out after a paint event of a class.
enum TextObjectClassPaintContMode : uint8_t { zqSuppressUnderline, zqSuppressBackgroundColor };
using TextObjectClassPaintContModes = TSet<TextObjectClassPaintContMode, 7>;
// Paints an object of the class into Rect (or its background); Handled
// keeps the painter's own drawing back.
using TZqTextObjectClassEventPaint = std::function<void(
    TObject* Sender, TZqRTFEngineBasis* Memo, TZqTextObjectClass* ObjClass, TZqTextObj* TextObj,
    TCanvas* Canvas, int32_t XRes, int32_t YRes, const RECT& Rect, TZqVirtPage* Page,
    bool& Handled, TextObjectClassPaintContModes& PaintContinue)>;
// May give the text an object shows; Handled tells that it did. Page is
// the page being painted, nil while measuring.
using TZqTextObjectClassEventGetText = std::function<void(
    TObject* Sender, TZqRTFEngineBasis* Memo, const TZqMeasureObjectMode& Mode,
    TZqTextObjectClass* ObjClass, TZqTextObj* TextObj, UnicodeString& Text, TZqVirtPage* Page,
    bool& Handled)>;

class TZqTextObjectClasses;

// One registered kind of text object.
class TZqTextObjectClass : public TCollectionItem {
public:
  explicit TZqTextObjectClass(TCollection* Collection) : TCollectionItem(Collection) {}
  void Assign(const TPersistent* Source) override;
  // Whether the entry takes the object by type, modes, class and name
  // (the check event not asked).
  bool Accepts(const TZqTextObj* TextObj) const;

  UnicodeString FObjClassName;
  TZqTextObjTypes FObjTypeRequired;
  TZqTextObjModes FObjModesExcluded;
  TZqTextObjectClassEventCheckMatch FOnObjectClassCheckMatch;
  TZqTextObjectClassEventMouse FOnObjectClassMouseDown;
  TZqTextObjectClassEventMouse FOnObjectClassMouseUp;
  TZqTextObjectClassEventMouse FOnObjectClassMouseMove;
  TZqTextObjectClassEventCalcSize FOnObjectClassCalcSize;
  TZqTextObjectClassEventPaint FOnObjectClassPaint;
  TZqTextObjectClassEventPaint FOnObjectClassPaintBackground;
  TZqTextObjectClassEventGetText FOnObjectClassGetText;
  int32_t FTag = 0;
  UnicodeString FObjName;
  TObject* FObjTag = nullptr;
  UnicodeString FComment;

protected:
  UnicodeString GetDisplayName() const override;
};

class TZqTextObjectClassCollection : public TCollection {
public:
  explicit TZqTextObjectClassCollection(TZqTextObjectClasses* Owner);
  TZqTextObjectClass* Items(int32_t index) const {
    return static_cast<TZqTextObjectClass*>(TCollection::Items(index));
  }
  TZqTextObjectClass* Add() { return static_cast<TZqTextObjectClass*>(TCollection::Add()); }
  TZqTextObjectClasses* FZqTextObjectClasses;
};

class TZqTextObjectClasses : public TComponent {
public:
  explicit TZqTextObjectClasses(TComponent* aOwner);
  TZqTextObjectClassCollection* Items() const { return FItems.get(); }
  void SetItems(const TZqTextObjectClassCollection* value) { FItems->Assign(value); }
  // The entry that takes the object: the first that accepts it and whose
  // check event, when it has one, agrees; nil when none.
  TZqTextObjectClass* Find(TObject* Editor, TZqRTFEngineBasis* Memo, TZqTextObj* TextObj);

private:
  std::unique_ptr<TZqTextObjectClassCollection> FItems;
};

// The sample words, numbered from 1 (entry 0 is unused).
extern const char16_t* const ZqSampleWords[56];

// Fills paragraphs of the document with sample words, one paragraph per
// word count, in the attribute index; the cursor and selection stay. The
// first filled paragraph is the answer.
TParagraph* InsertSampleText(TZqRTFDataCollectionBase* RTFData, const std::vector<int32_t>& Words,
                             uint32_t CharAttrIndex);
