// Embedded objects: everything a text object can embed (pictures, shapes,
// text boxes, data containers, annotations). An object belongs to one
// document and is owned by the referenced-object list of that document or
// of its shared properties; text objects only refer to it.
//
// The unit also holds the two attribute stores the RTF reader fills while
// it parses a picture or an OLE object, the data stream of OLE streams, the
// two stream formats of OLE data, and small helpers (units, numbers,
// check-box fields, Base64).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gdi/dc_types.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqTextStyle.h"

class TCanvas;
class TGraphic;
class TPicture;
class TParagraph;
class IZqRTFEngine;
class TZqCustomTextReader;
class TZqCustomTextWriter;
class TZqObject;
class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;
class TZqTextObj;

// How an object is written to RTF.
enum TZqObjectWriteRTFMode : uint8_t { wobAutomatic, wobOnlyStandard, wobOnlyRTF, wobBoth };

// Where and how an embedded object is painted.
enum TZqTextObjectPaintMode : uint8_t {
  zqPaintObjInEditor,
  zqPaintObjDestIsPDF,
  zqPaintObjDestIsPrinter,
  zqPaintObjMetaAsBitmap,
  zqPaintObjIsSelected,
  zqPaintObjInInactiveLayer,  // the layer is shown gray
  zqPaintObjInRTFLabel,       // painted by a label control
};
using TZqTextObjectPaintModes = TSet<TZqTextObjectPaintMode, zqPaintObjInRTFLabel>;

// Paint hints of an object for the painter.
enum TZqTextObjectPaintOption : uint8_t { zqAutomaticScreenOptimisation, zqAutomaticAntiAliasing };
using TZqTextObjectPaintOptions = TSet<TZqTextObjectPaintOption, zqAutomaticAntiAliasing>;

// The object painter, installed by the painting layer at start-up: draws
// the object into the rectangle. Without it objects paint nothing.
using TZqPaintObjectProc = std::function<void(
    TZqObject* Obj, TCanvas* Canvas, const RECT& Rect, IZqRTFEngine* Engine, int32_t YRes,
    int32_t XRes, const TZqTextObjectPaintModes& PaintModes, TZqTextObj* ParentTxtObj)>;
extern TZqPaintObjectProc ZqPaintObjectHook;

// Kinds of picture data met by the RTF reader.
enum TZqRTFPictType : uint8_t {
  zqreadPictUndefined,
  zqreadQuorvex,
  zqreadPictBMPFile,
  zqreadPictEMF,
  zqreadPictPNG,
  zqreadPictJPEG,
  zqreadPictMAC,
  zqreadPictWMetafile,
  zqreadPictPMMetafile,
  zqreadPictDBitmap,
  zqreadPictWBitmap,
  zqreadShape
};

// A memory stream with the three header words of an OLE stream: the OLE
// format id and the two further words of its record.
class TZqObjectDataStream : public TMemoryStream {
public:
  uint32_t val_a = 0;
  uint32_t val_b = 0;
  uint32_t val_c = 0;
};

// One parsed OLE 1.0 object record.
struct TZqRTFOLEHeader {
  uint32_t magic1 = 0;
  uint32_t magic2 = 0;
  uint32_t BufSize = 0;
  AnsiString Name;
  uint32_t Res1 = 0;
  uint32_t Res2 = 0;
  uint32_t Size = 0;
  const uint8_t* data = nullptr;
};

// What the RTF reader collects of an OLE object.
class TZqReadOleData : public TZqTextStyle {
public:
  explicit TZqReadOleData(TZqRTFProps* props = nullptr);
  void Clear() override;
  UnicodeString objclassname;
  UnicodeString objname;
  UnicodeString objtime;
  uint32_t objw = 0;
  uint32_t objh = 0;
  std::unique_ptr<TMemoryStream> objdata;
};

// What the RTF reader collects of a picture.
class TZqReadPictData : public TZqTextStyle {
public:
  explicit TZqReadPictData(TZqRTFProps* props = nullptr);
  void Clear() override;
  // The name of a linked picture (the store's name).
  const UnicodeString& LinkName() const { return FLinkName; }
  void SetLinkName(const UnicodeString& name) { FLinkName = name; }

  int64_t FMaxData = 100000;
  bool pReading = false;
  bool HasBinData = false;
  std::unique_ptr<TMemoryStream> pData;
  TZqRTFPictType pType = zqreadPictUndefined;
  int32_t bPixels = 1;
  int32_t bPlanes = 1;
  int32_t WWidthBytes = 0;
  int32_t mMetafile = 0;
  int32_t pMetafile = 1;
  int32_t w = 0;
  int32_t h = 0;
  bool HasWH = false;
  int32_t pGoalWidth = 0;
  int32_t pGoalHeight = 0;
  int32_t pScaleWidth = 0;
  int32_t pScaleHeight = 0;
  int32_t fRotation = 0;
  bool MetaHasBMP = false;
  bool pHasProps = false;
  int32_t pCropL = 0;
  int32_t pCropT = 0;
  int32_t pCropR = 0;
  int32_t pCropB = 0;
  int32_t pUnits = 0;
  UnicodeString pUID;
  int32_t pTag = 0;
  bool zqDrawAsBitmap = false;
  int32_t zqFloatMode = 0;
  int32_t zqFloatX = 0;
  int32_t zqFloatY = 0;
  int32_t zqWrapMode = 0;
  int32_t zqModeMode = 0;
  int32_t zqFrameMode = 0;
  std::unique_ptr<TMemoryStream> zqextradata;

private:
  UnicodeString FLinkName;
};

// A value of a published property in the binary object form.
struct TZqPropValue {
  enum Kind : uint8_t { Int = 1, Text = 2, Bool = 3 };
  Kind kind = Int;
  int64_t i = 0;
  UnicodeString s;
  static TZqPropValue OfInt(int64_t v) { return {Int, v, {}}; }
  static TZqPropValue OfText(const UnicodeString& v) { return {Text, 0, v}; }
  static TZqPropValue OfBool(bool v) { return {Bool, v ? 1 : 0, {}}; }
};
using TZqPropList = std::vector<std::pair<std::string, TZqPropValue>>;

class TZqObject : public TComponent {
public:
  explicit TZqObject(TZqRTFDataCollectionBase* RTFData);
  ~TZqObject() override;
  // An object made for a control, which it does not keep.
  static std::unique_ptr<TZqObject> CreateWrapper(TZqRTFDataCollectionBase* RTFData,
                                                  TObject* aControl);
  // An object holding a copy of the graphic.
  static std::unique_ptr<TZqObject> CreateImage(TZqRTFDataCollectionBase* RTFData,
                                                const TGraphic* aGraphic);
  // The class name the binary form and the registry use.
  static constexpr const char16_t* kClassName = u"TZqObject";
  UnicodeString ClassName() const override { return kClassName; }

  // ------------------------------------------------ virtual operations
  virtual void BeforeLoadVCL() {}
  virtual UnicodeString CurrentExt() { return u"???"; }
  virtual void BeforeSaveVCL() {}
  virtual void AfterSaveVCL() {}
  // The published properties in a self-describing encoding of our own;
  // reading skips what it does not know and ignores bad values.
  virtual bool ReadProperties(TStream& Stream);
  virtual void WriteProperties(TStream& Stream);
  static bool UseForExtension(const UnicodeString& Ext) { return SameClassName(Ext, u"TZqObject"); }
  virtual bool IsBitmap() { return false; }
  virtual bool GetTransparent() const { return FTransparent; }
  virtual void SetTransparent(bool value) { FTransparent = value; }
  virtual void Initialize();
  // A new object of the same class for NewRTFData (nil: the same
  // document), assigned from this one.
  virtual std::unique_ptr<TZqObject> CreateCopy(TZqRTFDataCollectionBase* NewRTFData);
  virtual TZqRTFDataBlock* GetRTFDataBlock() { return nullptr; }
  virtual int32_t GetMinHeight(int32_t def) { return def; }
  virtual int32_t GetMinWidth(int32_t def) { return def; }
  virtual void Clear();
  virtual void ScaleWH(int32_t w, int32_t h, bool UseContentsSize);
  virtual UnicodeString WritePlaceHolderStr() { return UnicodeString(); }
  virtual bool NeedTempBitmapStretchDraw() { return false; }
  virtual void Compress() {}
  virtual void CompressOnTheFly(const UnicodeString& Format, bool AlsoWMF) {
    (void)Format;
    (void)AlsoWMF;
  }
  virtual void SetObjProp(int32_t id, int32_t Value) {
    (void)id;
    (void)Value;
  }
  virtual int32_t GetObjProp(int32_t id) {
    (void)id;
    return 0;
  }
  virtual bool HasGPPImage(TObject*& obj) {
    obj = nullptr;
    return false;
  }
  virtual bool LoadHTTPFromThread(TObject* obj, TZqRTFDataCollectionBase* RTFData,
                                  const UnicodeString& url, bool threaded);
  virtual bool GetDefaultWH(int32_t& w, int32_t& h) {
    (void)w;
    (void)h;
    return false;
  }
  virtual bool ClearSubImages() { return false; }
  virtual bool AddSubImage(const UnicodeString& Name, std::unique_ptr<TZqObject> SubObj) {
    (void)Name;
    SubObj.reset();
    return false;
  }
  virtual bool MayFree();
  virtual void AssignBitmap(const TGraphic* Source) { (void)Source; }
  virtual void GetContentsWH(int32_t& w, int32_t& h, bool phys);
  virtual void GetContentsWHPix(int32_t& w, int32_t& h);
  virtual bool Edit() { return false; }
  virtual bool IsAnimated() { return false; }
  virtual bool IsTransparent() { return FTransparent; }
  virtual void Paint(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
                     const TZqTextObjectPaintModes& PaintMode);
  virtual void PaintAsBackground(TCanvas* toCanvas, const RECT& BoundCanvas, int32_t offx,
                                 int32_t offy, TParagraph* ParentPar, int32_t BackgroundImageMode,
                                 const TZqTextObjectPaintModes& PaintMode, int32_t xres,
                                 int32_t yres, TObject* RTFpage, int32_t LineNr, bool IsCell);
  virtual bool RefreshPaint(TCanvas* toCanvas, const RECT& BoundCanvas) {
    (void)toCanvas;
    (void)BoundCanvas;
    return false;
  }
  virtual void PaintEx(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
                       const TZqTextObjectPaintModes& PaintMode, int32_t xres, int32_t yres,
                       IZqRTFEngine* Memo);
  virtual void Select(bool yes) { AllowFrame = yes; }
  virtual bool CanSaveAsRTF(TObject* Ref, bool AllowBinary) {
    (void)Ref;
    (void)AllowBinary;
    return false;
  }
  virtual bool SelectEditMode(TObject* ParentWindow, TObject*& EditControl) {
    (void)ParentWindow;
    EditControl = nullptr;
    return false;
  }
  virtual bool CloseEditMode(bool DontSave, TObject*& EditControl) {
    (void)DontSave;
    (void)EditControl;
    return false;
  }
  virtual bool LoadFromStream(TStream& Source) {
    (void)Source;
    return false;
  }
  virtual bool LoadFromString(const AnsiString& Source);
  virtual bool LoadFromFile(const UnicodeString& FileName);
  virtual bool SaveToStream(TStream& Dest) {
    (void)Dest;
    return false;
  }
  // Writes the data into a file named after path and filename (or into
  // DestStream); Result is the file written, empty on failure.
  virtual void SaveToFile(const UnicodeString& path, const UnicodeString& filename,
                          UnicodeString& Result, TStream* DestStream, bool Compress,
                          const UnicodeString& RenameFormatString);
  void SaveToFile(const UnicodeString& FileName, UnicodeString& Result);
  virtual bool ReadRTFData(TZqCustomTextReader* Reader, TZqReadPictData* ReadPicData) {
    (void)Reader;
    (void)ReadPicData;
    return false;
  }
  virtual void WriteRTFData(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj,
                            const UnicodeString& LinkedToFile, bool AllowBinary) {
    (void)Writer;
    (void)AliasTextObj;
    (void)LinkedToFile;
    (void)AllowBinary;
  }
  virtual void WriteRTFDataEnd(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj,
                               bool AllowBinary) {
    (void)Writer;
    (void)AliasTextObj;
    (void)AllowBinary;
  }
  virtual bool ReadRTFOLE(TZqCustomTextReader* Reader, TZqReadOleData* ReadOleData);
  virtual bool DataIs(const UnicodeString& FileExtension);
  virtual const uint8_t* DataPtr() { return nullptr; }
  virtual int64_t DataLen() { return 0; }

  // Copies another object through its properties and data; anything else
  // goes to the component base (which raises).
  void Assign(const TPersistent* Source) override;
  // The graphic form of Assign: a bitmap or metafile is copied into the
  // picture; other graphics are ignored.
  void AssignGraphic(const TGraphic* Source);

  // --------------------------------------------------------- properties
  TZqRTFDataCollectionBase* ParentDataCollection() const { return FDataCollection; }
  void SetParentDataCollection(TZqRTFDataCollectionBase* value) { FDataCollection = value; }
  // The list holder that owns the object (a document or shared
  // properties); set by the list that takes the object.
  TObject* OwnedBy() const { return FOwnedBy; }
  void SetOwnedBy(TObject* holder) { FOwnedBy = holder; }
  const UnicodeString& CreatedForClassName() const { return FCreatedForClassName; }
  void SetCreatedForClassName(const UnicodeString& name) { FCreatedForClassName = name; }
  int32_t CanvasXRes() const { return FCanvasXRes; }
  int32_t CanvasYRes() const { return FCanvasYRes; }
  TPicture* Picture();
  bool HasPicture() const { return FPicture != nullptr; }
  TGraphic* Graphic() const;
  void SetGraphic(const TGraphic* value);
  TStringList* ShapeParam();
  bool HasShapeParam() const { return FShapeParam != nullptr; }
  void SetShapeParam(const TStringList* value);
  UnicodeString GetShapeParamValue(const UnicodeString& aName, const UnicodeString& aDef) const;
  void SetShapeParamValue(const UnicodeString& aName, const UnicodeString& Value);
  int32_t Rotation() const { return fRotation; }
  void SetRotation(int32_t value);
  UnicodeString FileExtension();
  void SetFileExtension(const UnicodeString& value) { FFileExtension = value; }
  const UnicodeString& FileName() const { return FFileName; }
  void SetFileName(const UnicodeString& value) { FFileName = value; }
  const UnicodeString& url() const { return FURL; }
  void Seturl(const UnicodeString& value) { FURL = value; }
  const UnicodeString& StreamName() const { return FStreamName; }
  void SetStreamName(const UnicodeString& value) { FStreamName = value; }
  const UnicodeString& LocationURL() const { return FLocationURL; }
  void SetLocationURL(const UnicodeString& value) { FLocationURL = value; }
  const UnicodeString& Extra() const { return FExtraString; }
  void SetExtra(const UnicodeString& value) { FExtraString = value; }
  const UnicodeString& CustomHTMLWriteAttribute() const { return FCustomHTMLWriteAttribute; }
  void SetCustomHTMLWriteAttribute(const UnicodeString& v) { FCustomHTMLWriteAttribute = v; }
  const UnicodeString& objname() const { return FObjName; }
  void Setobjname(const UnicodeString& value) { FObjName = value; }
  int32_t ObjTag() const { return FObjTag; }
  void SetObjTag(int32_t value) { FObjTag = value; }
  bool UsePageWidth() const { return FUsePageWidth; }
  void SetUsePageWidth(bool value) { FUsePageWidth = value; }
  bool Transparent() const { return GetTransparent(); }
  int32_t WidthTW() const { return FWidthTW; }
  void SetWidthTW(int32_t value) { FWidthTW = value; }
  int32_t HeightTW() const { return FHeightTW; }
  void SetHeightTW(int32_t value) { FHeightTW = value; }
  TZqObjectWriteRTFMode WriteRTFMode() const { return FWriteRTFMode; }
  void SetWriteRTFMode(TZqObjectWriteRTFMode value) { FWriteRTFMode = value; }
  IZqRTFEngine* UsedInMemo() const { return FUsedInMemo; }
  void SetUsedInMemo(IZqRTFEngine* engine) { FUsedInMemo = engine; }
  const TZqTextObjectPaintOptions& PaintOptions() const { return FPaintOptions; }
  void SetPaintOptions(const TZqTextObjectPaintOptions& value) { FPaintOptions = value; }
  bool LoadStreamDone() const { return FLoadStreamDone; }
  bool SavingBinary() const { return FSavingBinary; }
  // The natural size of the contents in twips.
  int32_t ContentsWidth();
  int32_t ContentsHeight();
  // Names the object "_AUTO_n" with the first n no block of the document
  // bears.
  void MakeUniqueName();

  // ------------------------------------------------------- binary form
  void LoadVCL(TStream* stream, bool CreateNewName);
  void SaveVCL(TStream& stream, TZqCustomTextWriter* Writer);

  // -------------------------------------------------------- OLE streams
  // Adds the stream under the name (replacing one of that name); the
  // object owns it from now on.
  void AddOLEStream(const AnsiString& name, std::unique_ptr<TMemoryStream>& stream);
  // The stream of that name rewound to 0, or nil.
  TMemoryStream* GetOLEData(const AnsiString& name);
  void DeleteOLEData(const AnsiString& name);
  void ClearOLEStreams();
  int32_t OLEStreamCount() const { return static_cast<int32_t>(FOLEStreams.size()); }
  const AnsiString& OLEStreamName(int32_t index) const { return FOLEStreams[index].first; }
  TMemoryStream* OLEStream(int32_t index) const { return FOLEStreams[index].second.get(); }
  // Native OLE stream blocks (magic 1281445).
  bool LoadOLEBinary(TStream& stream);
  bool SaveOLEBinary(TZqCustomTextWriter* Writer, bool AsHex);
  void SaveOLEBinaryToStream(TStream& outs);
  // OLE 1.0 object records as RTF object data.
  bool SaveRTFOLE(TStream& outs, bool AsHex);

  // Public state of the component.
  bool AllowFrame = false;
  // The control of the object (freed with it).
  std::unique_ptr<TObject> FControl;

protected:
  // A new, empty object of the same class.
  virtual std::unique_ptr<TZqObject> NewOfSameClass(TZqRTFDataCollectionBase* RTFData) const;
  // Published properties, for the binary form. Subclasses add theirs and
  // take the ones they know, passing the rest on.
  virtual void GetPublishedProperties(TZqPropList& props);
  virtual bool SetPublishedProperty(std::string_view name, const TZqPropValue& value);
  static bool SameClassName(const UnicodeString& a, const char16_t* b);
  // Stretches the graphic into the rectangle.
  void DrawGraphic(TCanvas* toCanvas, const RECT& r);
  // The text area of the document's default layout in twips; false
  // without a document.
  bool TextAreaTW(int32_t& w, int32_t& h) const;

  bool FOnLoadStreamActive = false;
  TObject* FOwnedBy = nullptr;
  TZqRTFDataCollectionBase* FDataCollection = nullptr;
  UnicodeString FCreatedForClassName;
  int32_t FCanvasXRes = 96;
  int32_t FCanvasYRes = 96;
  std::vector<std::pair<AnsiString, std::unique_ptr<TMemoryStream>>> FOLEStreams;
  std::unique_ptr<TPicture> FPicture;
  UnicodeString FFileExtension;
  UnicodeString FURL;
  UnicodeString FStreamName;
  UnicodeString FFileName;
  bool FLoadStreamDone = false;
  UnicodeString FExtraString;
  UnicodeString FCustomHTMLWriteAttribute;
  UnicodeString FObjName;
  int32_t FObjTag = 0;
  bool FSavingBinary = false;
  bool FUsePageWidth = false;
  bool FTransparent = false;
  int32_t FWidthTW = 0;
  int32_t FHeightTW = 0;
  TZqObjectWriteRTFMode FWriteRTFMode = wobAutomatic;
  IZqRTFEngine* FUsedInMemo = nullptr;
  std::unique_ptr<TStringList> FShapeParam;
  UnicodeString FLocationURL;
  int32_t fRotation = 0;
  TZqTextObjectPaintOptions FPaintOptions;

private:
  // Reads the rest of a binary form after the header (properties already
  // read or skipped): extension, data or linked data, Loaded.
  void LoadVCLData(TStream& stream, bool hasExtension, const UnicodeString& ext);
  friend std::unique_ptr<TZqObject> ZqReadObjectFromStream(TZqRTFDataCollectionBase*, TStream&,
                                                           int32_t&, int32_t&, int32_t&,
                                                           UnicodeString&);
};

// A placeholder for an object whose class is not available; it keeps the
// class name it stands for.
class TZqODummyObject : public TZqObject {
public:
  using TZqObject::TZqObject;
  static constexpr const char16_t* kClassName = u"TZqODummyObject";
  static bool UseForExtension(const UnicodeString& Ext) { return SameClassName(Ext, kClassName); }
  // The class it stands for, when it was made for one.
  UnicodeString ClassName() const override {
    return FCreatedForClassName.empty() ? UnicodeString(kClassName) : FCreatedForClassName;
  }

protected:
  std::unique_ptr<TZqObject> NewOfSameClass(TZqRTFDataCollectionBase* RTFData) const override {
    return std::make_unique<TZqODummyObject>(RTFData);
  }

public:
};

// Registered first at start-up; holds text objects while they are saved.
class TZqTempSaveTextObjHelper : public TZqObject {
public:
  using TZqObject::TZqObject;
  static constexpr const char16_t* kClassName = u"TZqTempSaveTextObjHelper";
  static bool UseForExtension(const UnicodeString& Ext) { return SameClassName(Ext, kClassName); }
  UnicodeString ClassName() const override { return kClassName; }

protected:
  std::unique_ptr<TZqObject> NewOfSameClass(TZqRTFDataCollectionBase* RTFData) const override {
    return std::make_unique<TZqTempSaveTextObjHelper>(RTFData);
  }

public:
};

// An object that stands for a data field.
class TZqObjectField : public TZqObject {
public:
  using TZqObject::TZqObject;
  static constexpr const char16_t* kClassName = u"TZqObjectField";
  static bool UseForExtension(const UnicodeString& Ext) { return SameClassName(Ext, kClassName); }
  UnicodeString ClassName() const override { return kClassName; }

protected:
  std::unique_ptr<TZqObject> NewOfSameClass(TZqRTFDataCollectionBase* RTFData) const override {
    return std::make_unique<TZqObjectField>(RTFData);
  }

public:
  UnicodeString FieldName;
  UnicodeString FieldMask;

protected:
  void GetPublishedProperties(TZqPropList& props) override;
  bool SetPublishedProperty(std::string_view name, const TZqPropValue& value) override;
};

// ------------------------------------------------------- object creation
// A new object for a file extension or class name through the registry of
// the global environment; nil when none is registered. An extension whose
// creation raised once is never tried again in the process.
std::unique_ptr<TZqObject> ZqObjectForExtension(TZqRTFDataCollectionBase* RTFData,
                                                const UnicodeString& Extension);
// "WMF" for a metafile, else "BMP".
std::unique_ptr<TZqObject> ZqObjectForGraphic(TZqRTFDataCollectionBase* RTFData,
                                              const TGraphic* Graphic);
std::unique_ptr<TZqObject> ZqObjectFromFile(TZqRTFDataCollectionBase* RTFData,
                                            const UnicodeString& FileName, bool LinkOnly);
// Reads an object in the binary form; nil on any error.
std::unique_ptr<TZqObject> ZqReadObjectFromStream(TZqRTFDataCollectionBase* RTFData,
                                                  TStream& Stream, int32_t& Tag, int32_t& Height,
                                                  int32_t& Width, UnicodeString& Name);
// Forgets the extensions whose creation failed (shut-down).
void ZqClearFailedObjectExtensions();
// The class record of an object class T for the registry (T provides
// kClassName and a static UseForExtension).
template <class T>
TZqObjectClass ZqObjectClassOf() {
  static const TZqObjectClassRecord record{
      T::kClassName, &T::UseForExtension,
      [](TZqRTFDataCollectionBase* Owner) -> std::unique_ptr<TObject> {
        return std::make_unique<T>(Owner);
      }};
  return &record;
}

// ------------------------------------------------------------- helpers
// Decodes Base64 text (other characters skipped) from one stream into
// another; answers the bytes written.
int64_t ZqBase64DecodeStream(TMemoryStream& Source, TMemoryStream& Dest);
int32_t ZqTwipsToEMU(int32_t twips);
int32_t ZqEMUToTwips(int32_t emu);
// Fixed notation with 2 decimals and "." whatever the locale.
UnicodeString ZqFloatToText(double value);
UnicodeString ZqTwipsToInchText(int32_t twips);
double ZqTextToFloat(const UnicodeString& text);
void ZqDebugOutput(const UnicodeString& text);
// Check-box fields: the value of a FORMCHECKBOX object's parameters.
bool ZqGetCheckboxValue(TZqTextObj* obj, bool NoError);
void ZqSetCheckboxValue(TZqTextObj* obj, bool Value);
// The signature of the binary object form.
inline constexpr uint16_t ZqObjectSignature = 3601;
// The OLE 1.0 version word and the magic of native OLE stream blocks.
inline constexpr uint32_t ZqOLEMagic = 1281;
inline constexpr uint32_t ZqOLEBlockMagic = 1281445;
