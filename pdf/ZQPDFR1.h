// The PDF export component: the public face of the PDF writer. An
// application sets the properties, calls BeginDoc, and for each page
// StartPage, draws on Canvas (an enhanced-metafile canvas) or calls the
// direct drawing operations, and EndPage; EndDoc finishes the file.
// Everything reaches the PDF device through the numbered engine interface
// (ZQT2PDFDLL.h): the component owns one engine between BeginDoc and EndDoc.
// What is drawn on Canvas is recorded into a metafile that the engine
// replays into the page (or watermark form) when it closes; special content
// travels inside that metafile as comment records of the comment channel.
//
// ZQPDFR1.cpp holds the properties, the document and the engine's messages,
// ZQPDFR1Pages.cpp the pages, the page canvas, watermarks, forms, outlines,
// the channel records and the printing of a window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pdf/ZQPDFR1Drawing.h"
#include "pdf/ZQT2PDFDLL.h"
#include "pdf/ZqGenDC.h"
#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPdfDC.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"

class TCanvas;
class TGraphic;
class TMetafile;
class TMetafileCanvas;
class TFont;
class TWindowObject;

// ---- Value types of the component ----

// The page modes are the device's (pwUseNone, zqUseOutlines, zqUseThumbs,
// zqFullScreen).
using TZqPDFPageModes = TZqPDFPageMode;
enum TZqPDFZoomModes : uint8_t {
  pwZoomDefault,
  pwZoomFitPage,
  pwZoomFitVertical,
  pwZoomFitHorizontal,
};
using TVESKEncryption = TSet<TVESKEncryptionBit, zqEnableAccessibilityOp>;
enum TZqJPEGQuality : uint8_t { zqNoJPEG, zqJPEG_10, zqJPEG_25, zqJPEG_50, zqJPEG_75, zqJPEG_100 };
enum TZqExtraMessage : uint8_t { zqOnEmbedFonts };
using TZqExtraMessages = TSet<TZqExtraMessage, zqOnEmbedFonts>;
enum TZqPDFInputfileMode : uint8_t {
  pwIgnoreInput,
  pwAppendToInput,
  zqConvertInputToWatermark,
  zqUseInputAsWatermark,
};
enum TZqPDFReadMode : uint8_t {
  zqdfStandard,
  zqdfRetrieveASCII,
  zqdfRetrieveEMF,
  zqdfRetrieveBMP,
};
enum TZqPDFCanvasReference : uint8_t { zqrefScreen, zqrefPrinter };

class TZqCustomPDFExport;

using TVESKErrorEvent =
    std::function<void(TObject* Sender, int32_t num, const UnicodeString& text)>;
using TVESKMergeTextEvent = std::function<void(TObject* Sender, UnicodeString& Text)>;
using TZqPDFUpdateGaugeEvent = std::function<void(TObject* Sender, int32_t position)>;
using TZqPDFOnInternStartPage = std::function<void(TObject* Sender)>;
using TVESKInternalEvent = std::function<void(TObject* Sender, void* p)>;
// Called with the engine's record while an input PDF is read.
using TVESKReadInputPDF = std::function<void(TObject* Sender, void* p)>;
// Asks for the watermark of a page: a metafile handle (kept by the caller)
// or the name of a metafile file; neither means no watermark.
using TVESKReadWatermarkMeta = std::function<void(
    TObject* Sender, int32_t PageNumber, HENHMETAFILE& MetaHandle, UnicodeString& MetaFile)>;

// Document information of an export.
class TZqPDFExportInfo : public TPersistent {
public:
  TZqPDFExportInfo();
  ~TZqPDFExportInfo() override;

  // Copies Author, Date, ModDate, Producer, Title, Subject, Keywords and
  // Strings from another information object.
  void Assign(const TPersistent* Source) override;

  UnicodeString Author, Producer, Title, Subject, Keywords, CopyrightNotice, CopyrightURL;
  TDateTime Date = 0;
  TDateTime ModDate = 0;
  bool IsUTF8 = false;
  bool CopyrightPublicDomain = false;

  // Further entries, "name=value" each.
  TStrings& Strings() { return *FStrings; }
  const TStrings& Strings() const { return *FStrings; }
  void SetStrings(const TStrings& value);

private:
  std::unique_ptr<TStringList> FStrings;
};

// The window capture that PrintForm uses; platform/ui declares it.
struct TWindowCapture;

class TZqCustomPDFExport : public TComponent {
public:
  explicit TZqCustomPDFExport(TComponent* AOwner);
  ~TZqCustomPDFExport() override;

  // ---- Virtual operations, in slot order ----

  // Enters and leaves the process-wide section held while a page canvas
  // is made or freed.
  virtual void LockExport();
  virtual void UnlockExport();
  // May fill the first page's record at BeginDoc; the base clears
  // StartPageAtOnce.
  virtual void GetStartPageInit(int32_t PageNumber, TZqPDF_InitRec& rec, int32_t yres,
                                int32_t xres);
  // Called by EndPage before the canvas closes.
  virtual void BeforeEndPage(int32_t PageCount);
  virtual void BeginDoc();
  // Closes the page canvas and replays its metafile into the page.
  virtual void CloseCanvas();
  virtual void EndPage();
  virtual void StartPage(int32_t pagew, int32_t pageh, int32_t xres, int32_t yres,
                         int32_t rotation);
  virtual void Abort();
  virtual void EndDoc();

  void Assign(const TPersistent* Source) override;

  // ---- Published properties ----

  const UnicodeString& Filename() const { return FFilename; }
  void SetFilename(const UnicodeString& v) { FFilename = v; }
  bool AutoLaunch() const { return FAutoLaunch; }
  void SetAutoLaunch(bool v) { FAutoLaunch = v; }
  bool InMemoryMode() const { return FInMemoryMode; }
  void SetInMemoryMode(bool v) { FInMemoryMode = v; }
  TZqPDFExportInfo& Info() { return *FInfo; }
  void SetInfo(const TZqPDFExportInfo& v) { FInfo->Assign(&v); }
  TZqEncodeStreamMethod EncodeStreamMethod() const { return FEncodeStreamMethod; }
  void SetEncodeStreamMethod(TZqEncodeStreamMethod v) { FEncodeStreamMethod = v; }
  TZqCompressStreamMethod CompressStreamMethod() const { return FCompressStreamMethod; }
  void SetCompressStreamMethod(TZqCompressStreamMethod v) { FCompressStreamMethod = v; }
  TZqPDFFontMode FontMode() const { return FFontMode; }
  void SetFontMode(TZqPDFFontMode v);
  TZqPDFCidFontMode CidFontMode() const { return FCidFontMode; }
  void SetCidFontMode(TZqPDFCidFontMode v) { FCidFontMode = v; }
  TZqPDFAMode PDFAMode() const { return FPDFAMode; }
  void SetPDFAMode(TZqPDFAMode v);
  int32_t PreselectedCJK() const { return FPreselectedCJK; }
  void SetPreselectedCJK(int32_t v);
  TZqDevModes Modes() const { return FModes; }
  void SetModes(TZqDevModes v);
  TZqDevModesEx ModesEx() const { return FModesEx; }
  void SetModesEx(TZqDevModesEx v);
  TVESKOptions Options() const { return FOptions; }
  void SetOptions(TVESKOptions v);
  TZqPDFPageModes PageMode() const { return FPageMode; }
  void SetPageMode(TZqPDFPageModes v) { FPageMode = v; }
  TZqPDFZoomModes ZoomMode() const { return FZoomMode; }
  void SetZoomMode(TZqPDFZoomModes v) { FZoomMode = v; }
  bool CreateThumbnails() const { return FCreateThumbnails; }
  void SetCreateThumbnails(bool v) { FCreateThumbnails = v; }
  bool CreateOutlines() const { return FCreateOutlines; }
  void SetCreateOutlines(bool v) { FCreateOutlines = v; }
  TVESKEncryption Encryption() const { return FEncryption; }
  void SetEncryption(TVESKEncryption v) { FEncryption = v; }
  TVESKSecurity Security() const { return FSecurity; }
  void SetSecurity(TVESKSecurity v) { FSecurity = v; }
  const std::string& UserPassword() const { return FUserPassword; }
  void SetUserPassword(const std::string& v) { FUserPassword = v; }
  const std::string& OwnerPassword() const { return FOwnerPassword; }
  void SetOwnerPassword(const std::string& v) { FOwnerPassword = v; }
  const std::string& MergeStart() const { return FMergeStart; }
  void SetMergeStart(const std::string& v);
  TZqJPEGQuality JPEGQuality() const { return FJPEGQuality; }
  void SetJPEGQuality(TZqJPEGQuality v);
  TZqExtraMessages ExtraMessages() const { return FExtraMessages; }
  void SetExtraMessages(TZqExtraMessages v) { FExtraMessages = v; }
  TZqPDFInputfileMode InputfileMode() const { return FInputfileMode; }
  void SetInputfileMode(TZqPDFInputfileMode v) { FInputfileMode = v; }
  const UnicodeString& InputFile() const { return FInputFile; }
  void SetInputFile(const UnicodeString& v) { FInputFile = v; }
  TZqPDFReadMode PDFReadMode() const { return FPDFReadMode; }
  void SetPDFReadMode(TZqPDFReadMode v) { FPDFReadMode = v; }
  TZqPDFCanvasReference CanvasReference() const { return FCanvasReference; }
  void SetCanvasReference(TZqPDFCanvasReference v) { FCanvasReference = v; }
  TStrings& ExcludedFonts() { return *FExcludedFonts; }
  void SetExcludedFonts(const TStrings& v) { FExcludedFonts->Assign(&v); }
  TStrings& Type3Fonts() { return *FType3Fonts; }
  void SetType3Fonts(const TStrings& v) { FType3Fonts->Assign(&v); }

  TNotifyEvent BeforeBeginDoc, AfterBeginDoc, BeforeEndDoc, AfterEndDoc;
  TVESKErrorEvent OnError;
  TVESKMergeTextEvent OnMergeText;
  TZqPDFUpdateGaugeEvent OnUpdateGauge;
  TZqPDFOnInternStartPage OnInternStartPage;

  // ---- Public properties ----

  bool ConvertJPEGData() const { return FConvertJPEGData; }
  void SetConvertJPEGData(bool v) { FConvertJPEGData = v; }
  bool Printing() const { return FPrinting; }
  // True starts the document, false ends it; the same value does nothing.
  void SetPrinting(bool v);
  // Optional output stream, not owned.
  TStream* Stream() const { return FStream; }
  void SetStream(TStream* v) { FStream = v; }
  // The expected number of pages, for the progress gauge.
  int32_t PageCount() const { return FPageCount; }
  void SetPageCount(int32_t v) { FPageCount = v; }
  // Pages started so far.
  int32_t PageNumber() const { return FPageNumber; }
  bool Aborted() const { return FAborted; }
  void SetAborted(bool v) { FAborted = v; }
  // 1 after a failed start.
  int32_t LastError() const { return FLastError; }
  int32_t InputPageCount() const { return FInputPageCount; }
  // The page canvas, made on first use; "StartPage() is required!" while no
  // page (or watermark) is open.
  TCanvas& Canvas();
  HDC ReferenceDC() const { return FReferenceDC; }
  bool DebugMode() const { return FDebugMode; }
  void SetDebugMode(bool v) { FDebugMode = v; }
  const UnicodeString& DebugMetafilePath() const { return FDebugMetafilePath; }
  void SetDebugMetafilePath(const UnicodeString& v) { FDebugMetafilePath = v; }
  TVESKInternalEvent OnExtraInfo;
  int32_t XPixelsPerInch() const { return FXRes; }
  int32_t YPixelsPerInch() const { return FYRes; }
  TZqPDFEngine* dll_pdf_env() const { return FEngine; }
  int32_t ReadPageWidth = 0;
  int32_t ReadPageHeight = 0;
  int32_t PDFReadBitmapRes = 100;
  TVESKReadInputPDF OnReadInputPDF;
  TVESKReadWatermarkMeta OnReadWatermarkMeta;
  bool EMFErrorDuringCreation() const { return FEMFErrorDuringCreation; }
  // The process-wide name of the engine library; kept, never loaded.
  UnicodeString DLLName() const;
  void SetDLLName(const UnicodeString& v);

  // The default page resolution BeginDoc starts with (72 unless changed).
  int32_t DefaultXRes() const { return FDefaultXRes; }
  int32_t DefaultYRes() const { return FDefaultYRes; }
  void SetDefaultResolution(int32_t xres, int32_t yres);

  // ---- Document and pages ----

  // Records a watermark form while printing; EndWatermark replays the
  // canvas into the form and closes it.
  void StartWatermark(const UnicodeString& Name, int32_t pagew, int32_t pageh, int32_t xres,
                      int32_t yres);
  void EndWatermark();
  // Starts a page of the window's size at the screen's resolution, draws
  // the window's picture at the top and ends the page (also on failure).
  // Without a window capture installed it fails before starting a page.
  void PrintForm(TWindowObject* Form, bool screenshotmode = false);
  // Resets the device's drawing state (command 4551).
  void InitDC();
  // Widens every font by percent (integer setting 22).
  void EnlargeFontWidth(int32_t percent);
  // Command 4548 with val, only while printing.
  void Command(const UnicodeString& s, int32_t val);
  // Any command with a UTF-16 text; -1 without an engine.
  int32_t InternEngineCommand(int32_t ID, const UnicodeString& Command);

  // ---- Metafile replay ----

  void DrawMetafile(int32_t x, int32_t y, HENHMETAFILE meta);
  void DrawMetafileEx(int32_t x, int32_t y, int32_t w, int32_t h, HENHMETAFILE meta,
                      int32_t DrawCanvasMetaXRes, int32_t DrawCanvasMetaYRes);

  // ---- Outlines and links (all do nothing and answer 0 while idle) ----

  void SetBookmark(const std::string& BookMarkName, int32_t x, int32_t y);
  void SetLinkArea(const std::string& BookMarkName, const RECT& r);
  void SetOutlineCharset(int32_t CharSet);
  int32_t SetOutline(const std::string& Caption, const std::string& BookMarkName, int32_t aPrevious,
                     int32_t aParent);
  int32_t SetOutlineW(const UnicodeString& Caption, const UnicodeString& BookMarkName,
                      int32_t aPrevious, int32_t aParent);
  int32_t SetOutlineXY(const std::string& Caption, int32_t X, int32_t Y, int32_t aPrevious,
                       int32_t aParent);
  int32_t SetOutlineXYW(const UnicodeString& pCaption, int32_t x, int32_t y, int32_t aPrevious,
                        int32_t aParent);

  // ---- Channel records in the page canvas ----

  // A record of 28 + datalen bytes: Comm, the magic, r, the length, data.
  void WriteGDIComment(int32_t Comm, const RECT& r, const void* data, int32_t datalen);
  // 8-bit text (magic 120269).
  void WriteGDICommentStr(int32_t Comm, const RECT& r, const std::string& text);
  // UTF-16 text, written as UTF-8 (magic 120270).
  void WriteGDICommentStr(int32_t Comm, const RECT& r, const UnicodeString& utext);

  // ---- Watermarks and forms ----

  void UseWatermark(const UnicodeString& Name);
  void UseWatermarkEx(const UnicodeString& Name, int32_t Width, int32_t Height, int32_t Angle);
  void UsePDFWatermark(int32_t InputPageNo);
  void UseXForm(const UnicodeString& Name, int32_t x, int32_t y, int32_t w, int32_t h);
  void UseXFormEx(const UnicodeString& Name, int32_t x, int32_t y, int32_t w, int32_t h,
                  int32_t angle);
  // Extra parts of the XMP packet; "AddXMPExtra is only allowed before
  // BeginDoc!" while printing.
  void AddXMPExtra(const UnicodeString& SchemaPartXML, const UnicodeString& InfoPartXML);

  // The watermark of the next page from OnReadWatermarkMeta, recorded as a
  // form on first use: its name ("XQVX" and the index), or empty for none.
  UnicodeString LookupWatermark();

  // ====== drawing, fields and attachments
  // Direct drawing: page units, origin top left; w or h 0 means the natural
  // size where the engine allows it. Results are image numbers, -1 when
  // nothing was drawn.
  // Metafile bytes (command 4558); the engine's answer.
  int32_t DrawMetafileFromMemory(int32_t x, int32_t y, int32_t w, int32_t h, const void* emfdata,
                                 int32_t emfdatalen);
  int32_t DrawWMFFile(int32_t x, int32_t y, int32_t w, int32_t h,
                      const UnicodeString& WMFImageFile);
  int32_t DrawBitmap(int32_t x, int32_t y, int32_t w, int32_t h, HBITMAP handle);
  int32_t DrawDIBBitmap(int32_t x, int32_t y, int32_t w, int32_t h, const void* BitmapInfo,
                        const void* BitmapBits);
  // Draws an image added before again.
  int32_t DrawBitmapClone(int32_t x, int32_t y, int32_t w, int32_t h, int32_t LastBitmapID);
  int32_t DrawJPEG(int32_t x, int32_t y, int32_t w, int32_t h, int32_t SourceW, int32_t SourceH,
                   const void* Buffer, int32_t BufLen, TZqJPEGColorMode ColorMode);
  int32_t DrawCCITT(int32_t x, int32_t y, int32_t w, int32_t h, int32_t SourceColumns,
                    int32_t SourceRows, TZqCCITTMode mode, const void* Buffer, int32_t BufLen);
  // With OnCanvasMode the data goes into the page canvas as a comment
  // record (result 0), which needs an open page.
  int32_t DrawPNG(int32_t x, int32_t y, int32_t w, int32_t h, const void* PNGImage,
                  int32_t PNGImageSize, bool OnCanvasMode);
  int32_t DrawJPG(int32_t x, int32_t y, int32_t w, int32_t h, const void* PNGImage,
                  int32_t PNGImageSize, bool OnCanvasMode);
  int32_t DrawPNGFile(int32_t x, int32_t y, int32_t w, int32_t h, const UnicodeString& PNGImageFile,
                      bool OnCanvasMode);
  // Metafiles, bitmaps and JPEG pictures; any other class fails with
  // "Cannot convert " and the class name.
  int32_t DrawTGraphic(int32_t x, int32_t y, int32_t w, int32_t h, TGraphic* Graphic);
  int32_t DrawGraphicFile(int32_t x, int32_t y, int32_t w, int32_t h,
                          const UnicodeString& FileName);
  // Text turned by Angle degrees on the canvas; with Alignment, Width and
  // Height it is moved along the angle to centre it (Alignment 2) or to
  // end it at the box's right side.
  void DrawRotatedText(const UnicodeString& Text, int32_t Angle, int32_t Left, int32_t Top,
                       int32_t Width, int32_t Height, int32_t Alignment, const TFont& Font);

  // Files of the document (command 4565): true when the engine attached
  // it. "AddFileAttachment is only allowed within StartDoc and EndDoc!"
  // while idle.
  bool AddFileAttachment(const UnicodeString& Name, const UnicodeString& Desc,
                         const UnicodeString& Filename, const UnicodeString& Typ,
                         TDateTime ModDate);
  bool AddFileAttachment(const UnicodeString& Name, const UnicodeString& Desc, TStream* Stream,
                         const UnicodeString& Typ, TDateTime ModDate);
  // A file attachment annotation over r: the data (or, without data, the
  // file aName), its MIME subtype from FileExtension or the name.
  void EmbedData(const UnicodeString& aName, const RECT& r, TPDFEmbeddedFileElementIcon Icon,
                 TStream* data, TZqEmCompressMode compressmode, const UnicodeString& FileExtension);
  // An annotation of AnnotType through the points pt (command 4563):
  // AnnotParams are "name=value" entries, AnnotAppearances "key=form".
  // AnnotData is not used. The result is the annotation's number.
  int32_t DrawAnnotation(const std::vector<POINT>& pt, const std::string& AnnotType,
                         int32_t AnnotPopupID, const TStrings* AnnotParams, int32_t AnnotMode,
                         const void* AnnotData, int32_t AnnotDataLen);
  int32_t DrawAnnotation(const std::vector<POINT>& pt, const std::string& AnnotType,
                         int32_t AnnotPopupID, const TStrings* AnnotParams,
                         const TStrings* AnnotAppearances, int32_t AnnotMode, const void* AnnotData,
                         int32_t AnnotDataLen);

  // Form fields and colours, written as comment records into the canvas.
  // A text field without a name is called "FIELD" and the next number.
  void DrawTextField(const UnicodeString& Text, const RECT& R, const UnicodeString& FieldName,
                     const UnicodeString& Hint, int32_t FontSize, TZqEditControl Options,
                     TZqEditControlFont Font, TColor BGColor, const UnicodeString& Items);
  void DrawCheckbox(const RECT& R, bool Value, const UnicodeString& FieldName,
                    const UnicodeString& Hint);
  // "Color values are expected in the range 0..1" for a value above 1.
  void SetColorEx(TSetColorExSelect Select, TSetColorExMode Mode, double RC, double GM, double BY,
                  double K);
  void SelectColorMode(TSetColorExSelect Select, TSetColorExMode Mode);

protected:
  int32_t DrawImageRecord(TZqPDFImageRec& rec);
  int32_t DrawEncoded(int32_t x, int32_t y, int32_t w, int32_t h, int32_t SourceW, int32_t SourceH,
                      const void* Buffer, int32_t BufLen, int32_t Kind);
  int32_t DrawPictureData(int32_t x, int32_t y, int32_t w, int32_t h, const void* Data,
                          int32_t DataSize, bool OnCanvasMode, bool IsPNG);
  bool AttachToDocument(TZqPDFAttachRec& rec);
  void WriteColorRecord(int32_t Selector, int32_t Mode, const float (&v)[4]);

public:
  // ====== end of drawing, fields and attachments

protected:
  // The engine's message handler (owner = the component).
  static void EngineMessage(void* owner, int32_t kind, int32_t number, const void* data);
  void HandleMessage(int32_t kind, int32_t number, const void* data);
  // Sizing values of EngineCreate (a descendant may change them).
  int32_t FSizeAttr = 0, FSizeParagraph = 0, FSizeLine = 0;

  // A canvas recording into `metafile` a page of pagew x pageh at the
  // resolution given, over the reference device context.
  std::unique_ptr<TMetafileCanvas> MakePageCanvas(TMetafile& metafile, int32_t pagew,
                                                  int32_t pageh, int32_t xres, int32_t yres);
  // True while no handler could be called from the device's side of an
  // export and no debug copy is written: the pages may then go into the
  // file on a second thread.
  bool DeviceRunsAlone() const;
  // The page canvas: made on first use, replayed by CloseCanvas.
  void MakeCanvas();
  void FreeCanvas();
  // The routine shared by StartPage and StartWatermark.
  void StartPageOrForm(bool watermark, const UnicodeString& Name, int32_t pagew, int32_t pageh,
                       int32_t xres, int32_t yres, int32_t rotation);
  void MakeReferenceDC();
  void FreeReferenceDC();
  void FreeEngine();
  // The copy of a replayed metafile in DebugMode.
  void WriteDebugCopy(HENHMETAFILE meta);
  void SendSettings();

  TZqPDFEngine* FEngine = nullptr;
  std::unique_ptr<TMetafile> FMetafile;
  std::unique_ptr<TMetafileCanvas> FCanvas;
  HDC FReferenceDC = nullptr;
  bool FReferenceIsPrinter = false;
  std::unique_ptr<TStringList> FWatermarks;
  // The running number of text fields without a name; BeginDoc resets it.
  int32_t FTextFieldNr = 0;
  TZqPDF_InitRec FInitRec;
  bool KeepInitValues = false;
  bool StartPageAtOnce = false;
  int32_t FLastPageW = 0, FLastPageH = 0;
  int32_t FXRes = 72, FYRes = 72;
  int32_t FDefaultXRes = 72, FDefaultYRes = 72;
  int32_t FInternPageNumber = 0, FGaugePageCount = 0;
  bool UniCodeMode = false;
  bool FPageOpen = false;
  bool FWatermarkOpen = false;
  bool FEMFErrorDuringCreation = false;
  // The header and footer colour of the page record (the editor-bound
  // export publishes it).
  TColor FHeaderFooterColor;

  UnicodeString FFilename;
  bool FAutoLaunch = false;
  bool FInMemoryMode = false;
  std::unique_ptr<TZqPDFExportInfo> FInfo;
  TZqEncodeStreamMethod FEncodeStreamMethod = zqEncodeNone;
  TZqCompressStreamMethod FCompressStreamMethod = zqCompressNone;
  TZqPDFFontMode FFontMode = zqUseTrueTypeFonts;
  TZqPDFCidFontMode FCidFontMode = zqCIDOff;
  TZqPDFAMode FPDFAMode = zqdfaOff;
  int32_t FPreselectedCJK = 128;
  TZqDevModes FModes;
  TZqDevModesEx FModesEx;
  TVESKOptions FOptions;
  TZqPDFPageModes FPageMode = pwUseNone;
  TZqPDFZoomModes FZoomMode = pwZoomDefault;
  bool FCreateThumbnails = false, FCreateOutlines = false;
  TVESKEncryption FEncryption;
  TVESKSecurity FSecurity = zqp40bit;
  std::string FUserPassword, FOwnerPassword, FMergeStart;
  TZqJPEGQuality FJPEGQuality = zqNoJPEG;
  TZqExtraMessages FExtraMessages;
  TZqPDFInputfileMode FInputfileMode = pwIgnoreInput;
  UnicodeString FInputFile;
  TZqPDFReadMode FPDFReadMode = zqdfStandard;
  TZqPDFCanvasReference FCanvasReference = zqrefScreen;
  std::unique_ptr<TStringList> FExcludedFonts, FType3Fonts;
  UnicodeString FXMPSchemaExtra, FXMPInfoExtra;

  bool FConvertJPEGData = false;
  bool FPrinting = false;
  TStream* FStream = nullptr;
  int32_t FPageCount = 0;
  int32_t FPageNumber = 0;
  bool FAborted = false;
  int32_t FLastError = 0;
  int32_t FInputPageCount = 0;
  bool FDebugMode = false;
  UnicodeString FDebugMetafilePath;
};

// A date-time as the 10-byte extended floating-point value of stored
// attachment blocks (little-endian: 64-bit mantissa with its explicit
// leading bit, then sign and 15-bit exponent).
void ZqEncodeExtendedDate(TDateTime value, uint8_t out[10]);

// The process-wide section of LockExport.
std::mutex& ZqPDFExportLock();
