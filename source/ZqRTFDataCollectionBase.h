// The document: text blocks, page layout and undo, over shared document
// properties. Attribute stores reach it for undo recording, for the page
// layout and for its format options.
#pragma once

#include <cstdint>

#include "platform/rtl/object.h"
#include "source/ZqRTEUndoTypes.h"
#include "source/ZqRTFSectionProps.h"

class TZqRTFProps;
class TZqTextStyle;

// Extended format options of a document.
enum TZqFormatOptionEx : uint32_t {
  // Numbering follows the NumberMode of paragraphs and their base styles
  // instead of the numbering-style collection.
  zqfNumberingControlledByStyles = 1u << 1,
  // Embedded objects are owned by the shared document properties.
  zqfStoreZqObjectsInRTFDataProps = 1u << 23,
};

class TZqRTFDataCollectionBase : public TObject {
public:
  // Attaches to the properties; the properties are not owned.
  explicit TZqRTFDataCollectionBase(TZqRTFProps* props);
  ~TZqRTFDataCollectionBase() override;
  TZqRTFDataCollectionBase(const TZqRTFDataCollectionBase&) = delete;
  TZqRTFDataCollectionBase& operator=(const TZqRTFDataCollectionBase&) = delete;

  TZqRTFProps* RTFProps() const { return FRTFProps; }
  // The container's usage bit in its properties (0: no free slot).
  uint32_t InRTFProps() const { return FInRTFProps; }
  TTextHeader& Header() { return FHeader; }
  const TTextHeader& Header() const { return FHeader; }
  uint32_t FormatOptionsEx() const { return FFormatOptionsEx; }
  void SetFormatOptionsEx(uint32_t options) { FFormatOptionsEx = options; }

  // Records one undo snapshot of a paragraph before it changes. Only
  // paragraphs are recorded; other stores record nothing.
  void UndoBufferSaveTo(TZqTextStyle* aStyle, TZqUndoType typ, TZqUndoKind kind,
                        int32_t posinpar = -1, bool saveInRedoBuffer = false);

private:
  TZqRTFProps* FRTFProps;
  uint32_t FInRTFProps = 0;
  TTextHeader FHeader;
  uint32_t FFormatOptionsEx = 0;
};
