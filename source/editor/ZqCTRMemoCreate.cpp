// The editor control: creation and destruction, the window class, the
// binding of a document to the engine and the design-time values.
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/qt/clipboard.h"
#include "platform/qt/input.h"
#include "platform/qt/menus.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqDataSetAdapter.h"
#include "source/model/ZqFont.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqPrintParameter.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFContents.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFExtraData.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFSectionProps.h"
#include "source/engine/ZqTextObjectClasses.h"

// Builds the editor control around its paint engine and takes both down again. The constructor
// creates the engine and points its callbacks at the control's Do methods, several of which hand
// the call on to a handler set by the application. When the engine gets its document, the
// initialising hooks settle where it comes from and copy the design-time values into it once, with
// FIDEValueLoaded as the guard. SetRTFData binds a document from outside instead and passes it on
// to the attached previews. Options that shape the window are read in CreateParams, so changing
// them rebuilds an existing window.
TZqCustomRtfEdit* LastFocusedEditor = nullptr;

namespace {

// The extension of a file name with its dot ("" without one).
UnicodeString FileExtension(const UnicodeString& name) {
  const size_t slash = name.find_last_of(u"/\\");
  const size_t dot = name.rfind(u'.');
  // A dot before the last slash belongs to a directory: in "dir.x/report" the dot is at 3 and the
  // slash at 5, so there is no extension. "a.tar.gz" gives ".gz", as the last dot counts.
  if (dot == UnicodeString::npos || (slash != UnicodeString::npos && dot < slash)) return {};
  return name.substr(dot);
}

bool IsExistingFile(const UnicodeString& name) {
  std::error_code ec;
  // The overload with an error code does not throw for a path that cannot be examined; the answer
  // is then false, as it is for a directory.
  return std::filesystem::is_regular_file(std::filesystem::path(Utf8Encode(name)), ec);
}

}  // namespace

// One service is shared by all editors and built at the first call. The timers are set without a
// callback function, so they arrive as timer messages at the window given.
TZqEditorTimerService& ZqEditorTimerService() {
  static TZqEditorTimerService service{
      [](HWND window, uintptr_t id, UINT elapse) { return SetTimer(window, id, elapse, nullptr); },
      [](HWND window, uintptr_t id) { return KillTimer(window, id); }};
  return service;
}

// ================================================================ creation

TZqCustomRtfEdit::TZqCustomRtfEdit(TComponent* aOwner) : TCustomControl(aOwner) {
  FIDEFormatOptions = zqDisableAutosizeTables;
  // No system of ours runs on the old input-method path.
  FWin9X = false;
  FScrollBars = ssBoth;
  TControlStyle style = ControlStyle();
  style.Exclude(csAcceptsControls);
  style.Exclude(csSetCaption);
  style.Include(csCaptureMouse);
  style.Include(csClickEvents);
  style.Include(csFramed);
  style.Include(csDoubleClicks);
  SetControlStyle(style);

  // The engine has to exist before the rest of the constructor runs: the hooks below are stored in
  // it, and the offset setters at the end write straight into its fields.
  FMemo = std::make_unique<TZqRTFEnginePaint>(nullptr);
  // With swapped mouse buttons the physical right button does the work of the left one, so the key
  // code to ask for follows the system setting.
  FVKLeftMouseButton = GetSystemMetrics(SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON;

  // Registering a name that is already known gives back the same number, so every editor and every
  // other program using that name agree on the format.
  FormatQVX = RegisterClipboardFormat(u"QUORVEX Format");
  FormatHTM = RegisterClipboardFormat(u"HTML Format");
  FormatRTF = RegisterClipboardFormat(u"Rich Text Format");
  FormatQVXSec = RegisterClipboardFormat(u"QUORVEX_X_Format");
  FormatQVXStyle = RegisterClipboardFormat(u"QUORVEX_X_Styles");
  FormatPNG = RegisterClipboardFormat(u"PNG");

  FMemo->_AfterPrepareDoubleBuffer = [this](TObject* Sender) { DoAfterPrepareDoubleBuffer(Sender); };

  FIDEWriteObjectMode = wobRTF;
  FWantTabs = FWantReturns = true;
  FDefaultNumberIndent = 360;

  // The engine's hooks.
  FMemo->_EditBox = this;
  FMemo->SetDualPageViewAlternate(true);
  FMemo->FBeforeInitializePar = [this](TObject* Sender, TZqRTFEngineBasis* Engine,
                                       TZqRTFDataBlock* Block, TParagraph* Par) {
    DoBeforeInitializePar(Sender, Engine, Block, Par);
  };
  FMemo->FOnMeasureTextPage = [this](TZqRTFEngineBasis* Sender, TZqMeasurePageParam* Param) {
    DoMeasureTextPage(Sender, Param);
  };
  FMemo->FOnHyperlinkObjGetText = [this](TCanvas* RefCanvas, TZqTextObj* Obj,
                                         UnicodeString& PrintString, int32_t& WidthInPix,
                                         int32_t& HeightInPix, TZqTextObj*& PaintObject,
                                         int32_t Xres, int32_t YRes) {
    DoHyperlinkObjGetText(RefCanvas, Obj, PrintString, WidthInPix, HeightInPix, PaintObject, Xres,
                          YRes);
  };
  FMemo->_OnInitializeRTFDataObject = [this](TObject* Sender) { DoInitializeRTFDataObject(Sender); };
  FMemo->_OnInitializedRTFData = [this](TObject* Sender) { DoInitializedRTFData(Sender); };
  FMemo->_AfterInitializeRTFDataObject = [this](TObject* Sender) {
    DoAfterInitializeRTFDataObject(Sender);
  };
  FMemo->FOnChangeZooming = [this](TObject* Sender) { DoChangeZooming(Sender); };
  FMemo->_OnStartPaint = [this](TObject* Sender, TBitmap* Buffer) { DoStartPaint(Sender, Buffer); };
  FMemo->_OnEndPaint = [this](TObject* Sender) { DoEndPaint(Sender); };
  FMemo->_OnBroadcastMsg = [this](TZqRTFEngineBasis* Sender, int32_t& Code, TObject* Param) {
    HandleEngineBroadcast(Sender, Code, Param);
  };
  FMemo->FOnPaintWatermark = [this](TObject* Sender, TZqRTFEngineEdit* Engine, TCanvas* Canvas,
                                    const RECT& PageRect, int32_t PaintPageNr, int32_t RTFPageNr,
                                    TObject* WaterMarkRef, int32_t XRes, int32_t YRes,
                                    float CurrentZoom, const TZqPaintModes& PaintMode) {
    DoPaintWatermark(Sender, Engine, Canvas, PageRect, PaintPageNr, RTFPageNr, WaterMarkRef, XRes,
                     YRes, CurrentZoom, PaintMode);
  };
  FMemo->FOnPaintDesktopBackground = [this](TObject* Sender, TCanvas* Canvas, const RECT& R) {
    DoPaintDesktopBackground(Sender, Canvas, R);
  };
  FMemo->FOnChangeScrollPosition = [this](TObject* Sender, TZqRTFEngineEdit* Engine,
                                          bool HorzScroll, bool& Ignore) {
    DoChangeScrollPosition(Sender, Engine, HorzScroll, Ignore);
  };

  InstallProtocolHooks();
  FHyperLinkCursor = crArrow;
  FTextObjectCursor = crHandPoint;

  FRTFText = std::make_unique<TZqRTFBlobContents>(nullptr);
  FIDETextHeader = std::make_unique<TTextHeader>(nullptr);
  FIDERTFVariables = std::make_unique<TZqRTFExtraDataCollection>(this);
  FIDEPrintParameter = std::make_unique<TZqPrintParameter>();

  FClickableCodes = TZqTextObjTypes{zqobjHyperlink};
  FScrollVMulti = FScrollHMulti = 1.0f;
  FFont = std::make_unique<TZqFont>(nullptr);

  // These go through the setters, which compare with the engine's present value first and request
  // an update only when the value differs.
  SetXOffset(144);
  SetXBetween(144);
  SetYOffset(144);
  SetYBetween(144);
  FAvailableDialogs = TZqCustomRtfEditDialogs{zqStartPrint};
}

// The editor has no owner, so its lifetime lies with the returned pointer alone. It is marked
// dynamic before the caller can touch it, and thus before a window or document could ask for
// design-time values.
std::unique_ptr<TZqCustomRtfEdit> TZqCustomRtfEdit::CreateDynamic() {
  auto editor = std::make_unique<TZqCustomRtfEdit>(nullptr);
  editor->_MakeDynamic();
  return editor;
}

// With FIDEValueLoaded already set, CreateWnd does not call Loaded, and DoInitializedRTFData stops
// before it copies design-time values or installs the document hooks.
void TZqCustomRtfEdit::_MakeDynamic() {
  FIDEValueLoaded = true;
  FIsDynamic = true;
}

// Differs from _MakeDynamic in the second flag only: the design-time values still count as loaded,
// but the editor is not a dynamic one.
void TZqCustomRtfEdit::_MakeEditable() {
  FIDEValueLoaded = true;
  FIsDynamic = false;
}

// Runs while the whole object is still intact. FNowDestroy is set first, because SetRTFData skips
// previews that carry it. The exchange empties the list before the loop, so the same step in the
// destructor finds nothing left to do.
void TZqCustomRtfEdit::BeforeDestruction() {
  FNowDestroy = true;
  HideCaretForGood();
  _RefreshMsglist();
  // Every preview lets go of the editor; their engines drop the borrowed
  // document as they hear that it goes.
  for (TZqCustomRtfEdit* preview : std::exchange(FPreviews, {})) {
    if (preview->FAttachedEditBox == this) preview->FAttachedEditBox = nullptr;
  }
}

TZqCustomRtfEdit::~TZqCustomRtfEdit() {
  Destroying();
  // The primary selection can no longer be read from here.
  WithdrawPrimarySelection(this);
  *FAlive = false;
  FNowDestroy = true;
  // The timer goes before the members it would work on; clearing the handle marks it as stopped.
  if (FTimerHandle != 0) {
    ZqEditorTimerService().Stop(FTimerWinHandle, 0);
    FTimerHandle = 0;
  }
  _RefreshMsglist();
  HideCaretForGood();
  for (TZqCustomRtfEdit* preview : std::exchange(FPreviews, {})) {
    if (preview->FAttachedEditBox == this) preview->FAttachedEditBox = nullptr;
  }
  // The link runs both ways: a preview that is destroyed first must take itself out of its
  // editor's list, or the editor would later call SetRTFData on a destroyed object.
  if (FAttachedEditBox != nullptr) std::erase(FAttachedEditBox->FPreviews, this);
  if (LastFocusedEditor == this) LastFocusedEditor = nullptr;
  RemoveFromLinkCollections();
  // The caret is released while the engine still exists, and the engine follows after it.
  FCaret.reset();
  // The engine goes next: what it still tells reaches nobody.
  if (FMemo) {
    FMemo->_OnBroadcastMsg = nullptr;
    FMemo->_EditBox = nullptr;
    FMemo.reset();
  }
  FAttrStack.clear();
  FRTFText.reset();
  FIDETextHeader.reset();
  FIDERTFVariables.reset();
  FIDEPrintParameter.reset();
  FCustomSyntax.reset();
  FFont.reset();
}

// ============================================================ the engine's view

TZqRTFDataCollectionBase* TZqCustomRtfEdit::GetRTData() { return FMemo->RTFData(); }

TZqRTFEngineBasis* TZqCustomRtfEdit::GetRTFEngine() { return FMemo.get(); }

// ===================================================== document and engine

TZqRTFDataCollection* TZqCustomRtfEdit::RTFData() {
  // The engine holds its document by the base class. The result is null if the document is not a
  // full collection, so callers have to test it.
  return dynamic_cast<TZqRTFDataCollection*>(FMemo->RTFData());
}

TZqRTFDataCursor* TZqCustomRtfEdit::TextCursor() { return FMemo->Cursor(); }

TZqObjectEnv* TZqCustomRtfEdit::TextObjects() { return FMemo->RTFData()->ObjectEnv(); }

// Throws instead of returning null, so a caller may use the result without a test.
TZqRTFDataBlock* TZqCustomRtfEdit::BodyText() {
  TZqRTFDataBlock* body = FMemo->Body();
  if (body == nullptr) throw Exception("The text has no body yet");
  return body;
}

// Reached through the properties of the document. Missing properties and properties without an
// environment end in the same exception, so the result is not null.
TQuorvexBasicEnviroment* TZqCustomRtfEdit::Enviroment() {
  TZqRTFProps* props = FMemo->RTFData()->RTFProps();
  TQuorvexBasicEnviroment* env = props != nullptr ? props->Enviroment() : nullptr;
  if (env == nullptr) throw Exception("No Quorvex Enviroment created!");
  return env;
}

void TZqCustomRtfEdit::SetRTFDataOrProps(TZqRTFDataCollection* NewRTFData,
                                         TZqRTFProps* NewRTFProps) {
  FMemo->SetRTFDataOrProps(NewRTFData, NewRTFProps);
}

void TZqCustomRtfEdit::RemoveRTFData() {
  FMemo->RemoveRTFData();
  // The stored text must not keep pointing at a document that the engine has let go.
  FRTFText->FRTFEngine = nullptr;
}

// Binds a document from outside, or none if null is given. The order matters: the engine takes the
// document first, then the cursor is tied to the engine, then the body is displayed and entered,
// and last the previews follow with the same document.
void TZqCustomRtfEdit::SetRTFData(TZqRTFDataCollection* RTFData) {
  // An engine that made a document of its own would refuse another one:
  // it lets its own go first.
  if (RTFData != nullptr && FMemo->HasData() && FMemo->RTFData() != RTFData) {
    FMemo->RemoveRTFData();
  }
  FMemo->SetRTFDataOrProps(RTFData, nullptr);
  FRTFText->FRTFEngine = RTFData;
  if (FMemo->HasData()) {
    TZqRTFDataCursor* cursor = FMemo->Cursor();
    if (cursor != nullptr) cursor->SetRTFEngine(FMemo.get());
  }
  TZqRTFDataBlock* body = nullptr;
  // A document without a body leaves this null; nothing is displayed then, and the cursor enters
  // no block.
  if (RTFData != nullptr) body = RTFData->Get(zqIsBody, zqraOnAllPages, UnicodeString());
  FMemo->SetDisplayedText(RTFData != nullptr ? body : nullptr);
  if (body != nullptr) {
    TZqRTFDataCursor* cursor = FMemo->Cursor();
    if (cursor != nullptr) cursor->EnterBlock(body);
  }
  // A copy: a preview may let go of the editor meanwhile.
  for (TZqCustomRtfEdit* preview : std::vector<TZqCustomRtfEdit*>(FPreviews)) {
    if (!preview->FNowDestroy) preview->SetRTFData(RTFData);
  }
  // The new text is laid out by a delayed reformat and not within this call.
  DelayedReformat();
}

// Shows a document for viewing: the former one is removed and the body of the new one is
// displayed. Unlike SetRTFData it neither ties the stored text to the document nor enters the body
// with the cursor, and previews are not told. Null just removes what was shown.
void TZqCustomRtfEdit::SetViewRTFData(TZqRTFDataCollection* value) {
  if (value == FViewRTFData) return;
  FMemo->RemoveRTFData();
  FViewRTFData = nullptr;
  if (value != nullptr) {
    FMemo->SetRTFDataOrProps(value, nullptr);
    FMemo->SetDisplayedText(value->Get(zqIsBody, zqraOnAllPages, UnicodeString()));
    FViewRTFData = value;
  }
}

void TZqCustomRtfEdit::SetZqRTFPropsComponent(TZqRTFProps* value) {
  if (value == FZqRTFPropsComponent) return;
  // The notice is withdrawn from the old component and asked of the new one, so that Notification
  // can clear the pointer when the component goes. The two setters below keep their pointers in
  // the same way.
  if (FZqRTFPropsComponent != nullptr) FZqRTFPropsComponent->RemoveFreeNotification(this);
  FZqRTFPropsComponent = value;
  if (value != nullptr) {
    value->FreeNotification(this);
    FMemo->SetRTFDataOrProps(nullptr, value);
  }
}

void TZqCustomRtfEdit::SetGraphicPopupMenu(TPopupMenu* value) {
  if (value == FGraphicPopupMenu) return;
  if (FGraphicPopupMenu != nullptr) FGraphicPopupMenu->RemoveFreeNotification(this);
  FGraphicPopupMenu = value;
  if (value != nullptr) value->FreeNotification(this);
}

void TZqCustomRtfEdit::SetZqDataSetAdapter(TZqDataSetAbstractAdapter* value) {
  if (value == FZqDataSetAdapter) return;
  if (FZqDataSetAdapter != nullptr) FZqDataSetAdapter->RemoveFreeNotification(this);
  FZqDataSetAdapter = value;
  if (value != nullptr) value->FreeNotification(this);
}

// The value is copied into the editor's own object, which stays in place. Null empties it, and
// assigning the object to itself is left out.
void TZqCustomRtfEdit::SetRTFText(const TZqRTFBlobContents* value) {
  if (value == nullptr) {
    FRTFText->Clear();
  } else if (value != FRTFText.get()) {
    FRTFText->Assign(value);
  }
}

// Called when a component goes away. The pointers kept here are not owned, so each one that
// matches is cleared before it could dangle. For the properties component and the text object
// classes the engine has to drop its reference too.
void TZqCustomRtfEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FGraphicPopupMenu) {
    FGraphicPopupMenu = nullptr;
  } else if (AComponent == FZqRTFPropsComponent) {
    FZqRTFPropsComponent = nullptr;
    if (FMemo) FMemo->SetRTFDataOrProps(nullptr, nullptr);
  } else if (FMemo && AComponent != nullptr &&
             AComponent == static_cast<TComponent*>(FMemo->ZqTextObjectClasses())) {
    FMemo->SetZqTextObjectClasses(nullptr);
  } else if (AComponent == FZqDataSetAdapter) {
    FZqDataSetAdapter = nullptr;
  }
}

// Copies the values set at design time into the document, so they replace what it held in these
// settings. Without a document nothing happens. Variables and print parameters are optional in a
// document and are skipped where it has none.
void TZqCustomRtfEdit::LoadPropertiesFromDFM() {
  if (!FMemo->HasData()) return;
  TZqRTFDataCollectionBase* data = FMemo->RTFData();
  const bool saved = FIDEValueLoaded;
  // The flag is up while the values are assigned, so a DoInitializedRTFData set off meanwhile
  // stops before it comes back here. Afterwards the former state returns.
  FIDEValueLoaded = true;
  data->Header().Assign(FIDETextHeader.get());
  if (data->RTFVariables() != nullptr) data->RTFVariables()->Assign(FIDERTFVariables.get());
  if (data->PrintParameter() != nullptr) data->PrintParameter()->Assign(FIDEPrintParameter.get());
  data->SetFormatOptions(FIDEFormatOptions);
  data->SetFormatOptionsEx(FIDEFormatOptionsEx);
  data->FWriteObjectMode = FIDEWriteObjectMode;
  data->SetFormatOptionsEx2(FIDEFormatOptionsEx2);
  data->FAsWebpage = FIDEAsWebpage;
  FIDEValueLoaded = saved;
}

// ============================================================= engine hooks

void TZqCustomRtfEdit::DoMeasureTextPage(TZqRTFEngineBasis* Sender, TZqMeasurePageParam* Param) {
  if (OnMeasureTextPage) OnMeasureTextPage(this, Sender, Param);
}

// Settles which document or properties the engine starts with. A properties component attached to
// the editor comes first, and the event is not raised then. Otherwise the handler may supply a
// document, properties, both or neither; if both stay null the engine is left as it is.
void TZqCustomRtfEdit::DoInitializeRTFDataObject(TObject* Sender) {
  (void)Sender;
  if (FZqRTFPropsComponent != nullptr) {
    FMemo->SetRTFDataOrProps(nullptr, FZqRTFPropsComponent);
    return;
  }
  if (!OnInitializeRTFDataObject) return;
  TZqRTFDataCollection* data = nullptr;
  TZqRTFProps* props = nullptr;
  OnInitializeRTFDataObject(this, data, props);
  if (data != nullptr && props != nullptr) {
    // A document comes with properties of its own.
    FMemo->SetRTFDataOrProps(data, nullptr);
  } else if (data != nullptr || props != nullptr) {
    FMemo->SetRTFDataOrProps(data, props);
  }
  // A document that the handler supplied is finished here as one of the
  // engine's own would be.
  if (data != nullptr) DoInitializedRTFData(this);
}

// Runs for a document made by the engine and, called from DoInitializeRTFDataObject, for one
// supplied by the handler. The event and the link to the stored text happen on every call, the
// part below the flag test just once per editor.
void TZqCustomRtfEdit::DoInitializedRTFData(TObject* Sender) {
  (void)Sender;
  TZqRTFDataCollection* data = dynamic_cast<TZqRTFDataCollection*>(
      FMemo->OwnRTFData() != nullptr ? FMemo->OwnRTFData() : nullptr);
  if (data == nullptr && FMemo->HasData()) {
    data = dynamic_cast<TZqRTFDataCollection*>(FMemo->RTFData());
  }
  TZqRTFProps* props = data != nullptr ? data->RTFProps() : nullptr;
  if (OnInitializedRTFData) OnInitializedRTFData(this, data, props);
  // The stored text applies to the document shown.
  FRTFText->FRTFEngine = data;
  if (FIDEValueLoaded) return;
  // Set before the values are copied, so that a nested call does not start the same work again.
  FIDEValueLoaded = true;
  LoadPropertiesFromDFM();
  if (data == nullptr) return;
  // The hooks go in after the design-time values have been assigned, so they are not yet in place
  // during that assignment.
  InstallDocumentHooks(data);
  data->FOnRequestStyleEvent = FIDEOnRequestStyle;
  data->FWriteObjectMode = FIDEWriteObjectMode;
}

void TZqCustomRtfEdit::DoAfterInitializeRTFDataObject(TObject* Sender) { (void)Sender; }

void TZqCustomRtfEdit::DoHyperlinkObjGetText(TCanvas* RefCanvas, TZqTextObj* TXTObject,
                                             UnicodeString& PrintString, int32_t& WidthInPix,
                                             int32_t& HeightInPix, TZqTextObj*& PaintObject,
                                             int32_t Xres, int32_t YRes) {
  // The text, the sizes and the paint object are references: the handler answers by changing them,
  // and without a handler they keep what the engine passed in.
  if (OnHyperlinkObjGetTextEx) {
    OnHyperlinkObjGetTextEx(this, RefCanvas, TXTObject, PrintString, WidthInPix, HeightInPix,
                            PaintObject, Xres, YRes);
  }
}

void TZqCustomRtfEdit::DoPaintWatermark(TObject* Sender, TZqRTFEngineEdit* RTFEngine,
                                        TCanvas* toCanvas, const RECT& PageRect,
                                        int32_t PaintPageNr, int32_t RTFPageNr,
                                        TObject* WaterMarkRef, int32_t XRes, int32_t YRes,
                                        float CurrentZoom, const TZqPaintModes& PaintMode) {
  (void)Sender;
  if (OnPaintWatermark) {
    OnPaintWatermark(this, RTFEngine, toCanvas, PageRect, PaintPageNr, RTFPageNr, WaterMarkRef,
                     XRes, YRes, CurrentZoom, PaintMode);
  }
}

void TZqCustomRtfEdit::DoChangeZooming(TObject* Sender) {
  (void)Sender;
  if (OnChangeZooming) OnChangeZooming(this);
}

void TZqCustomRtfEdit::DoClear() {
  if (OnClear) OnClear(this);
}

void TZqCustomRtfEdit::DoChangeScrollPosition(TObject* Sender, TZqRTFEngineEdit* RTFEngine,
                                              bool HorzScroll, bool& Ignore) {
  (void)Sender, (void)RTFEngine, (void)Ignore;
  // The Ignore flag is left as the engine set it; the scroll bar of the moved direction is merely
  // brought up to date.
  SetScrollBarSize(HorzScroll);
}

// =========================================================== files as objects

std::unique_ptr<TZqObject> TZqCustomRtfEdit::CreateObjectForFile(TZqCustomRtfEdit* Editor,
                                                                 const UnicodeString& FileName,
                                                                 bool Linked) {
  if (Editor == nullptr) return nullptr;
  TZqRTFDataCollectionBase* data = Editor->FMemo->RTFData();
  TQuorvexBasicEnviroment* env = Editor->Enviroment();
  const UnicodeString extension = FileExtension(FileName);
  TZqObjectClass cls = env->GetZqObjectForExtension(data, extension);
  // A link needs an object even for an unknown extension, so the bitmap class takes over. An
  // embedded file of an unknown kind gives null instead.
  if (cls == nullptr && Linked) cls = env->GetZqObjectForExtension(data, u"BMP");
  if (cls == nullptr || cls->Create == nullptr) return nullptr;
  std::unique_ptr<TObject> made = cls->Create(data);
  auto* raw = dynamic_cast<TZqObject*>(made.get());
  if (raw == nullptr) return nullptr;
  // Ownership moves only after the cast above has succeeded; an object of a wrong class is still
  // held by the first pointer and is deleted with it.
  std::unique_ptr<TZqObject> obj(static_cast<TZqObject*>(made.release()));
  obj->SetWidthTW(0);
  obj->SetHeightTW(0);
  // A link keeps the file name even if the file does not exist now, and its size is not filled in
  // here. An embedded object takes over the size of its contents where loading left a width or
  // height of 0.
  if (Linked) {
    obj->SetStreamName(FileName);
    if (IsExistingFile(FileName)) obj->LoadFromFile(FileName);
  } else if (IsExistingFile(FileName)) {
    obj->LoadFromFile(FileName);
    if (obj->WidthTW() == 0) obj->SetWidthTW(obj->ContentsWidth());
    if (obj->HeightTW() == 0) obj->SetHeightTW(obj->ContentsHeight());
  }
  return obj;
}

// ================================================================== window

bool TZqCustomRtfEdit::Transparent() const { return FMemo->_Transparent; }

void TZqCustomRtfEdit::SetTransparent(bool value) {
  if (value == FMemo->_Transparent) return;
  FMemo->_Transparent = value;
  // The extended style is given to the window when it is created, so an existing window has to be
  // made anew. Without a window the value simply waits for CreateParams. The border, file-drop and
  // scroll bar setters work the same way.
  if (HandleAllocated()) RecreateWnd();
}

void TZqCustomRtfEdit::SetBorderStyle(TBorderStyle value) {
  if (value == FBorderStyle) return;
  FBorderStyle = value;
  if (HandleAllocated()) RecreateWnd();
}

void TZqCustomRtfEdit::SetAcceptFiles(bool value) {
  if (value == FAcceptFiles) return;
  FAcceptFiles = value;
  if (HandleAllocated()) RecreateWnd();
}

void TZqCustomRtfEdit::SetScrollBars(TScrollStyle value) {
  if (value == FScrollBars) return;
  FScrollBars = value;
  if (HandleAllocated()) RecreateWnd();
}

TZqEditOptions TZqCustomRtfEdit::EditOptions() const { return FMemo->FEditOptions; }
void TZqCustomRtfEdit::SetEditOptions(const TZqEditOptions& value) { FMemo->FEditOptions = value; }
TZqEditOptionsEx TZqCustomRtfEdit::EditOptionsEx() const { return FMemo->FEditOptionsEx; }
void TZqCustomRtfEdit::SetEditOptionsEx(const TZqEditOptionsEx& value) {
  FMemo->FEditOptionsEx = value;
  // An editor that never takes the focus must not get it from a click
  // either: the keys stay with the editor the user types into.
  SetRefusesFocus(value.Contains(zqDisableGetFocus));
}
TZqEditOptionsEx2 TZqCustomRtfEdit::EditOptionsEx2() const { return FMemo->FEditOptionsEx2; }
void TZqCustomRtfEdit::SetEditOptionsEx2(const TZqEditOptionsEx2& value) {
  FMemo->FEditOptionsEx2 = value;
}

void TZqCustomRtfEdit::GetCellNames(TStrings& list) {
  FMemo->RTFData()->ListNamesAndCommands(TZqGetCellCommandNamesMode{zqListParCalcNames}, list);
}

void TZqCustomRtfEdit::GetCellCommands(TStrings& list) {
  FMemo->RTFData()->ListNamesAndCommands(TZqGetCellCommandNamesMode{zqListParCommands}, list);
}

int32_t TZqCustomRtfEdit::XOffset() const { return FMemo->FXOffset; }
int32_t TZqCustomRtfEdit::YOffset() const { return FMemo->FYOffset; }
int32_t TZqCustomRtfEdit::XBetween() const { return FMemo->FXBetween; }
int32_t TZqCustomRtfEdit::YBetween() const { return FMemo->FYBetween; }

// Stored in the engine. An unchanged value ends here, which spares an update; the other three
// setters for offsets and gaps follow the same pattern.
void TZqCustomRtfEdit::SetXOffset(int32_t value) {
  if (value == FMemo->FXOffset) return;
  FMemo->FXOffset = value;
  StartUpdate(2, 0);
}
void TZqCustomRtfEdit::SetYOffset(int32_t value) {
  if (value == FMemo->FYOffset) return;
  FMemo->FYOffset = value;
  StartUpdate(2, 0);
}
void TZqCustomRtfEdit::SetXBetween(int32_t value) {
  if (value == FMemo->FXBetween) return;
  FMemo->FXBetween = value;
  StartUpdate(2, 0);
}
void TZqCustomRtfEdit::SetYBetween(int32_t value) {
  if (value == FMemo->FYBetween) return;
  FMemo->FYBetween = value;
  StartUpdate(2, 0);
}

// Turns the properties into window styles. It adds to what the base class filled in, so the base
// call has to come first.
void TZqCustomRtfEdit::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  // A desktop background fills the area behind the pages, so the window is not made transparent
  // when there is one.
  if (Transparent() && FMemo->FDeskBackground == nullptr) params.ExStyle |= WS_EX_TRANSPARENT;
  if (TabStop()) {
    params.Style |= WS_TABSTOP | WS_CLIPCHILDREN;
  } else {
    params.Style &= ~WS_TABSTOP;
    params.Style |= WS_CLIPCHILDREN;
  }
  if (FAcceptFiles) params.ExStyle |= WS_EX_ACCEPTFILES;
  if (FBorderStyle == bsSingle) params.Style |= WS_BORDER;
  // ssBoth satisfies this test and the next one and so gives both bars; a style that matches
  // neither test adds none.
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) params.Style |= WS_HSCROLL;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) params.Style |= WS_VSCROLL;
  params.WinClassName = u"RICHEDIT20W";
  if (Readonly()) params.Style |= ES_READONLY;
}

// Catches up on what had to wait for a window. The design-time values are loaded first, so that
// the resize and the updates requested at the end already work with them.
void TZqCustomRtfEdit::CreateWnd() {
  TCustomControl::CreateWnd();
  if (!FIDEValueLoaded) Loaded();
  Resize();
  if (FCaret) FCaret->SetVisible(true);
  // Set for instance by CheckActiveText when it displays the body: the check for a body is then
  // repeated here, once.
  if (FNeedInitRTFData) {
    CheckHasBody();
    Invalidate();
    FNeedInitRTFData = false;
  }
  StartUpdate(1, 0);
  StartUpdate(3, 0);
}

// Does nothing without a caret, so it may be called repeatedly; BeforeDestruction, the destructor
// and DestroyWnd all do so.
void TZqCustomRtfEdit::HideCaretForGood() {
  if (!FCaret) return;
  FCaret->Setactive(false);
  FCaret->SetVisible(false);
}

void TZqCustomRtfEdit::DestroyWnd() {
  HideCaretForGood();
  TCustomControl::DestroyWnd();
  // The codes posted to the window go with it.
  MSG pending;
  // Each call takes one waiting update message out of the queue, so the loop has no body and ends
  // when none is left. Otherwise a code posted for the old window could outlive it.
  while (PeekMessage(&pending, this, WM_QUORVEXUPDATE, WM_QUORVEXUPDATE, PM_REMOVE)) {
  }
  _RefreshMsglist();
}
