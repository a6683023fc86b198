// The document: text blocks, page layout and undo, over shared document
// properties. Attribute stores reach it for undo recording, for the page
// layout and for its format options.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/stringlist.h"
#include "source/ZqRTEDefsTypes.h"
#include "source/ZqRTEUndoTypes.h"
#include "source/ZqRTFSectionProps.h"

class TParagraph;
class TZqRTFDataBlock;
class TZqRTFDataCursor;
class TZqRTFProps;
class TZqObject;
class TZqTextObj;
class TZqOwnedCharAttrInterface;
class TZqTextStyle;

// Format options of a document. The order of these bits is this system's
// own; no stored file carries them.
enum TZqFormatOption : uint32_t {
  zqDisableAutosizeTables = 1u << 0,
  // A split at the end of a paragraph continues its borders (shading).
  zqAlwaysContinueBorderAfterCR = 1u << 1,
  zqAlwaysContinueShadingAfterCR = 1u << 2,
  // New paragraphs get no default paragraph style.
  zqNoDefaultParStyles = 1u << 3,
  // Cells do not inherit attributes from their rows and tables.
  zqDontInheritCellAttr = 1u << 4,
  // Span objects do not apply their styles to the text they enclose.
  zqDontUseSPANStyles = 1u << 5,
};

// Extended format options of a document.
enum TZqFormatOptionEx : uint32_t {
  // Numbering follows the NumberMode of paragraphs and their base styles
  // instead of the numbering-style collection.
  zqfNumberingControlledByStyles = 1u << 1,
  // Hard page breaks are not reported by paragraphs.
  zqfIgnoreHardPagebreaks = 1u << 2,
  // Paragraphs whose whole text is hidden count as hidden.
  zqfHideParagraphWithHiddenText = 1u << 3,
  // Joining paragraphs of different styles is refused.
  zqfDontCombineDifferentStylePars = 1u << 4,
  // Right-to-left paragraphs mix in left-to-right text (digits are not the
  // only left-to-right characters).
  zqfMixRTLText = 1u << 5,
  // Images placed relative to a paragraph make it at least as tall.
  zqfKeepNUsesParImages = 1u << 6,
  // Embedded objects are owned by the shared document properties.
  zqfStoreZqObjectsInRTFDataProps = 1u << 23,
};

// Second set of extended format options.
enum TZqFormatOptionEx2 : uint32_t {
  zqfNewKeepNSupport = 1u << 0,
  // Block elements of markup load as nested paragraphs, which inherit their
  // alignment from their parents.
  zqUseDIVTree = 1u << 1,
  // Code objects take the paragraph style of their name.
  zqfCodeObjectCheckParStyles = 1u << 2,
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
  uint32_t FormatOptions() const { return FFormatOptions; }
  void SetFormatOptions(uint32_t options) { FFormatOptions = options; }
  uint32_t FormatOptionsEx2() const { return FFormatOptionsEx2; }
  void SetFormatOptionsEx2(uint32_t options) { FFormatOptionsEx2 = options; }

  // Text blocks, in creation order; the container owns them.
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TZqRTFDataBlock* GetItem(int32_t index) const;
  TZqRTFDataBlock* Append(TZqPagePropertyKind kind, TZqPagePropertyRange range,
                          const UnicodeString& name);
  // Position of a block among the items, -1 when not owned here.
  int32_t IndexOfBlock(const TZqRTFDataBlock* block) const;
  TZqRTFDataCursor* Cursor() const { return FCursor.get(); }
  // The character attributes of text that carries none of its own.
  TZqOwnedCharAttrInterface* ANSITextAttr() const { return FANSITextAttr.get(); }

  // Class-name table, numbered from 1 (0: no name).
  int32_t GetAClassNr(const UnicodeString& aClassName);
  UnicodeString GetAClassName(int32_t nr) const;

  // Section layouts by id; id 0 and below is the default layout.
  TZqRTFSectionProps* GetSectionProps(int32_t id);
  TZqRTFSectionProps* AddSectionProps();
  int32_t SectionPropertyCount() const { return static_cast<int32_t>(FSectionProperties.size()); }

  // Asks every view of the document to lay it out again.
  void ReformatAll(bool initializeAll);
  // Delivers a notification (codes 1000 to 1043) to every attached engine
  // but exceptFor, in list order.
  void BroadcastToEngines(int32_t code, TObject* param = nullptr,
                          const TObject* exceptFor = nullptr);
  bool NeedsReformat() const { return FNeedReformat; }
  void NeedReformat(bool value) { FNeedReformat = value; }

  // Embedded objects referenced by the text objects of this document.
  std::vector<TZqObject*>& ReferencedObjects() { return FReferencedObjects; }
  // Objects deleted lately; kept only to be recognised, never dereferenced.
  std::vector<const TZqTextObj*>& LatelyDeletedObjects() { return FLatelyDeletedObjects; }

  // Records one undo snapshot of a paragraph before it changes. Only
  // paragraphs are recorded; other stores record nothing.
  void UndoBufferSaveTo(TZqTextStyle* aStyle, TZqUndoType typ, TZqUndoKind kind,
                        int32_t posinpar = -1, bool saveInRedoBuffer = false);

  // Called with the container, the changed paragraph and its text box.
  std::function<void(TZqRTFDataCollectionBase* Sender, TParagraph* Par, TParagraph* TextBoxPar)>
      FAfterChangeTextBoxPar;
  // The paragraph a caller watches; cleared when it leaves the tree.
  TParagraph* WatchForPar = nullptr;
  bool DisableAllEditLinks = false;
  // One bit per kind of special text (kinds 0 to 15): text of that kind is
  // hidden. Shared by every display attribute of the kind.
  uint16_t FHiddenAtttrFlags = 0;

private:
  TZqRTFProps* FRTFProps;
  uint32_t FInRTFProps = 0;
  TTextHeader FHeader;
  uint32_t FFormatOptions = zqDisableAutosizeTables;
  uint32_t FFormatOptionsEx = 0;
  uint32_t FFormatOptionsEx2 = zqfNewKeepNSupport;
  std::vector<std::unique_ptr<TZqRTFDataBlock>> FItems;
  std::unique_ptr<TZqRTFDataCursor> FCursor;
  std::unique_ptr<TZqOwnedCharAttrInterface> FANSITextAttr;
  TStringList FAClasses;
  std::vector<std::unique_ptr<TZqRTFSectionProps>> FSectionProperties;
  int32_t FLastSectionID = 0;
  bool FNeedReformat = false;
  std::vector<const TZqTextObj*> FLatelyDeletedObjects;
  std::vector<TZqObject*> FReferencedObjects;
};
