// The lowest engine layer: binds one document to a view, chooses the block
// the view shows, keeps the view, edit, load, save and protection options
// that the other layers and the formatter consult, passes the document's
// notifications on and offers the measuring hooks that the paint layer
// fills. It measures and paints nothing itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/fonts.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"
#include "source/engine/ZqRTFEngineTypes.h"
#include "source/model/ZqParagraphList.h"
#include "source/model/ZqRTFDataBlockFormatter.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqReaderWriter.h"

class TCanvas;
class TParagraph;
class TQuorvexBasicEnviroment;
class TStream;
class TZqObject;
class TZqPrintParameter;
class TZqRTFDataBlock;
class TZqRTFDataCursor;
class TZqRTFProps;
class TZqTextObj;
class TZqVirtPage;

// One painted embedded object of an engine: its screen rectangle, the
// canvas it went to and the object.
class TZqDrawRect : public TObject {
public:
  RECT r{};
  TCanvas* Canvas = nullptr;
  TZqObject* obj = nullptr;
};

// The process-wide document classes of new engines (the edit layer's
// start-up installs the editors' document).
using TZqRTFDataCollectionClass =
    std::unique_ptr<TZqRTFDataCollectionBase> (*)(TZqRTFDataBlockClass ItemClass);
extern TZqRTFDataCollectionClass ZqDefaultCollectionClass;

class TZqRTFEngineBasis : public TComponent, public IZqRTFEngine {
public:
  explicit TZqRTFEngineBasis(TComponent* aOwner);
  ~TZqRTFEngineBasis() override;

  // ------------------------------------------------ virtual operations
  // An empty repaint; the paint layer repaints the editor.
  virtual void Repaint() {}
  // The engine's own document.
  virtual std::unique_ptr<TZqRTFDataCollectionBase> NewRTFData();
  void CursorLeave(TZqRTFDataCursor* cursor) override;
  void CursorEnter(TZqRTFDataCursor* cursor) override;
  bool RTFDataIsVisible(TZqRTFDataBlock* RTFDataBlock) override;
  void BroadcastMsg(int32_t Code, TObject* param) override;
  virtual void RemoveRTFData();
  virtual bool RefreshAniImages(TCanvas* toCanvas, int32_t x, int32_t Y);
  virtual void InitializePar(TZqRTFDataBlock* RTFDataBlock, TParagraph* Par, int32_t from_pos,
                             int32_t to_pos);
  virtual void InitParPadding(TZqRTFDataBlock* RTFDataBlock, TParagraph* Par);
  // Measures a text object; here every object is 16 by 16 with no text.
  virtual UnicodeString MeasureObject(const TZqMeasureObjectMode& MeasureObjectMode,
                                      TParagraph* Par, int32_t posinpar, int32_t PageNumber,
                                      int32_t xoff, int32_t maxx, int32_t YOff, int32_t maxy,
                                      TZqVirtPage* curr_page, int32_t& w, int32_t& h,
                                      TZqTextObj*& PaintObject, TCanvas* PaintCanvas,
                                      int32_t SectionID, bool& LockWidth);
  virtual void ReformatAll(bool InitializeAll, bool SpellcheckAll,
                           TZqAbstractRTFDataBlockFormatter* ReformatProcedure);
  virtual bool SpellcheckPar(TParagraph* Par, bool CheckAll, bool DontModify);
  virtual TZqReaderWriterClass GetReaderClass(TStream& Source,
                                              const UnicodeString& aTextLoadFormat);
  virtual TZqReaderWriterClass GetWriterClass(const UnicodeString& aTextSaveFormat);
  // What may not change at a position (-1: the paragraph alone; the
  // character count: its end); see ZqRTFEngineProtection.cpp.
  TZqProtectedMode IsProtected(TParagraph* Par, int32_t posinpar,
                               bool CheckClearSelection) override;
  bool IsProtectedRow(TParagraph* rowpar, bool CheckSelectedOnly) override;
  // Protection is off while more disables than enables were made; one
  // enable too many raises "too many EnableProtection()!".
  void DisableProtection() override;
  void EnableProtection() override;

  // ------------------------------------------------- IZqRTFEngine
  TZqProtectedProp ProtectedProp() const override { return FProtectedProp; }
  TZqEditOptions EditOptions() const override { return FEditOptions; }
  TZqEditOptionsEx EditOptionsEx() const override { return FEditOptionsEx; }
  TZqEditOptionsEx2 EditOptionsEx2() const override { return FEditOptionsEx2; }
  int32_t NotingIsProtected() const override { return _NotingIsProtected; }
  // The cursor's moves between edit fields reach FOnEditFieldFocus.
  bool EditFieldFocusAssigned() const override { return static_cast<bool>(FOnEditFieldFocus); }
  void EditFieldFocus(const UnicodeString& InspName, bool Enter, TZqTextObj* FieldObject,
                      bool& Abort) override;

  // --------------------------------------------------- document binding
  // The bound document; the first use binds or makes one.
  TZqRTFDataCollectionBase* RTFData();
  bool HasData() const;
  bool RTFDataAssigned() const { return HasData(); }
  TZqCustomRTFControl* OwnerControl() const { return _EditBox; }
  void SetRTFDataOrProps(TZqRTFDataCollectionBase* NewRTFData, TZqRTFProps* NewRTFProps);
  void SetEnvironment(TQuorvexBasicEnviroment* Environment);
  bool Empty();
  TZqRTFDataCollectionBase* OwnRTFData() const { return FOwnRTFData.get(); }
  TZqRTFProps* OwnRTFEngineProps() const { return FOwnRTFEngineProps.get(); }
  bool LinkedToRTFEngine() const { return FLinkedToRTFEngine; }

  // -------------------------------------------------- shown block, cursor
  TZqRTFDataBlock* Body();
  TZqRTFDataBlock* DisplayedText() const { return FDisplayedText; }
  void SetDisplayedText(TZqRTFDataBlock* value);
  TParagraph* FirstPar();
  void SetFirstPar(TParagraph* value);
  TParagraph* LastPar();
  TZqRTFDataCursor* Cursor();
  TZqPrintParameter* PrintParameter();
  TZqRTFDataBlock* CursorOnText();
  void SetCursorOnText(TZqRTFDataBlock* value);
  IZqRTFEngine* CursorInRTFEngine();
  bool HasCursor() const { return FHasCursor; }
  bool ExitEditor();

  // ------------------------------------------------------ view and units
  const TZqViewOptions& ViewOptions() const { return FViewOptions; }
  void SetViewOptions(const TZqViewOptions& value);
  const TZqViewOptionsEx& ViewOptionsEx() const { return FViewOptionsEx; }
  void SetViewOptionsEx(const TZqViewOptionsEx& value);
  long double CurrentZooming() const { return FDesktopCurrentZoom; }
  int32_t TwipToScreen(int32_t TwipValue) const;
  int32_t ScreenToTwip(int32_t PixelValue) const;
  TColor PaletteColor(int32_t Index, TColor Default);
  int32_t AddColor(TColor Color);
  void SetProtectedProp(const TZqProtectedProp& value) { FProtectedProp = value; }

  // -------------------------------------------------- paragraph helpers
  void ParagraphsOnPage(int32_t RTFPageNo, TZqParagraphPosList& list);
  TZqTextObj* OpenCodeAt(TParagraph* Par, int32_t posinpar, const TZqTextObjTypes& CheckedCodes);
  int32_t ParListedBefore(TParagraph* par1, TParagraph* par2, int32_t pos1, int32_t pos2);
  // The document's own forms of these two stay reachable.
  using IZqRTFEngine::OpenCodeAt;
  using IZqRTFEngine::ParListedBefore;
  void HideEmbeddedText(bool hide, TZqTextObjType ObjType, int32_t HiddenState);

  // ------------------------------------------------------ painted objects
  void AddDrawRect(const RECT& aRect, TZqObject* obj);
  void RemoveDrawRect(TObject* obj) override;
  void ClearDrawRects(bool pause);
  // Drops the entries from index count on, as a paint of part of the desk
  // leaves them: the objects they name are listed before it already.
  void DropDrawRectsFrom(int32_t count);
  int32_t DrawRectCount() const { return static_cast<int32_t>(FDrawRects.size()); }
  TZqDrawRect* DrawRects(int32_t index) const;

  // ------------------------------------------------------ load and save
  bool LoadFromStream(TStream& Source, bool InsertText, const UnicodeString& FormatName,
                      bool SplitPar, TZqCustomTextReader* Reader,
                      const TZqIOAfterLoadWithReader& AfterLoadEvent);
  bool SaveToStream(TStream& Destination, const UnicodeString& FormatName);
  bool SaveSelectionToStream(TStream& Destination, const UnicodeString& FormatName);
  const UnicodeString& FileLoadPath() const { return FFileLoadPath; }
  void SetFileLoadPath(const UnicodeString& value);

  // --------------------------------------------------------------- fields
  bool FHasCursor = false;
  TZqViewOptions FViewOptions{zqTraditionalMisspellMarkers};
  TZqViewOptionsEx FViewOptionsEx;
  TZqProtectedProp FProtectedProp;
  TZqSpellCheckStrategie FSpellCheckStrategie = zqspCheckInInit;
  TZqCheckProtectedEvent FOnCheckProtection;
  TZqEditFieldGetSize FOnEditFieldGetSize;
  TZqEditFieldFocusEvent FOnEditFieldFocus;
  TZqInitializeParEvent FBeforeInitializePar;
  TZqPagePropertyKind FLastDisplayTextKind = zqIsBody;
  TZqPagePropertyRange FLastDisplayTextRange = zqraOnAllPages;
  UnicodeString FFileExtension;
  UnicodeString FFileLoadPath;
  UnicodeString FFileLoadNameAndPath;
  uint32_t FStoreOptions = soAllStylesInCollection | soWriteObjectsAsRTFBinary;
  bool _MeasureCurrentPageNumber = false;
  TZqEditBoxModes FEditBoxModes;
  long double FDesktopCurrentZoom = 1.0L;
  TZqRTFEngineParams FRTFEngineParams;
  TZqInitializeParEvent FOnPrepareParForPaint;
  uint32_t FLoadOptions = 0;
  uint32_t FLoadHTMLOptions = 0;
  uint32_t FCustomLoadOptions = 0;
  TZqEditOptions FEditOptions;
  TZqEditOptionsEx FEditOptionsEx;
  uint32_t FHTMLStoreOptions = 0;
  UnicodeString FTextSaveFormat = u"AUTO";
  UnicodeString FTextLoadFormat = u"AUTO";
  UnicodeString FTextLoadSaveOptions;
  TZqRTFDataBlock* FDisplayedText = nullptr;
  bool FDisplayOnlyOnePage = false;
  int32_t FDisplayOnlyPage = 0;
  TZqEditOptionsEx2 FEditOptionsEx2;
  int32_t ScreenPixelsPerInch = 96;
  bool _sf = false;
  int32_t _sfw = 0;
  TZqAbstractCustomSyntax* _AbstractCustomSyntax = nullptr;
  int32_t _HighlightedSectionMarker = 0;
  int32_t _CodePage = 0;
  bool _InClipboardOP = false;
  bool _DontUpdateObjInHeaderFooter = false;
  int32_t _CharSet = 0;
  TZqInitializeParEvent _InternBeforeInitializePar;
  TZqInitializeParEvent _InternOnPrepareParForPaint;
  TZqEditFieldGetSizeEx _InternalOnEditFieldGetSize;
  bool _CallOnPreparePaintForAllPars = false;
  TZqInitRTFDataEvent _OnInitializeRTFDataObject;
  TNotifyEvent _OnInitializedRTFData;
  TNotifyEvent _AfterInitializeRTFDataObject;
  bool _UseAutoSizeWidth = false;
  bool _DBufferIsValid = false;
  bool _ScreenIsLocked = false;
  int32_t _NotingIsProtected = 0;
  bool _NeedFullReformat = false;
  TZqCustomRTFControl* _RTFDataMemo = nullptr;
  TZqCustomRTFControl* _EditBox = nullptr;
  int32_t _CurrEditFieldGetSizeCharWidth = 0;
  int32_t _CurrEditFieldGetSizeTextXOFF = 0;
  int32_t _CurrEditFieldGetSizeCharHeight = 0;

private:
  // The document at hand without making one.
  TZqRTFDataCollectionBase* BoundRTFData() const;
  void LinkToRTFData(TZqRTFDataCollectionBase* data);
  // Links the cursor of the engine's own document to the engine when no
  // engine holds it.
  void TakeOwnCursor();
  // Completes a format string with the default name and the options.
  UnicodeString CompleteFormat(const UnicodeString& FormatName, bool Loading) const;

  std::unique_ptr<TZqRTFDataCollectionBase> FOwnRTFData;
  TZqRTFDataCollectionBase* FForeignRTFData = nullptr;
  bool FLinkedToRTFEngine = false;
  // The document the engine listed itself with (left once).
  TZqRTFDataCollectionBase* FLinkedRTFData = nullptr;
  std::unique_ptr<TZqRTFProps> FOwnRTFEngineProps;
  TZqRTFProps* FForeignRTFEngineProps = nullptr;
  std::vector<std::unique_ptr<TZqDrawRect>> FDrawRects;
};
