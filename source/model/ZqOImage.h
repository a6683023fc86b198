// Pictures and simple drawn shapes as embedded objects. An image keeps a
// decoded graphic and, beside it, the bytes of the file as loaded or as
// compressed (the data stream), so that saving writes the bytes as they
// were loaded when it can.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/emf_metafile.h"
#include "platform/graphics/graphics_objects.h"
#include "source/model/ZqObject.h"

class TBitmap;
class TJPEGImage;
class TMetafile;

// Set by the main window before a PDF export: metafiles are painted as
// bitmaps.
extern bool ZqDrawMetafilesAsBitmaps;
// Set by the image unit's start-up: the image formats are available.
extern bool ZqExtendedPictureFormats;

// True when an enhanced metafile holds drawing or text records (not only
// bitmaps).
bool ZqMetafileHasVectorContent(HENHMETAFILE metafile);

class TZqOCustomImage : public TZqObject {
public:
  static constexpr const char16_t* kClassName = u"TZqOCustomImage";
  explicit TZqOCustomImage(TZqRTFDataCollectionBase* RTFData);
  ~TZqOCustomImage() override;
  UnicodeString ClassName() const override { return kClassName; }

  // ------------------------------------------- added virtual operations
  // Writes JPEG, PNG or GIF data as an RTF picture; false when the data
  // is to go out in another form.
  virtual bool WriteRTFBitmapData(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj,
                                  bool AllowBinary);
  // Written inside the picture group after the data; nothing here.
  virtual void WriteExtraRTFData(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj,
                                 bool AllowBinary) {
    (void)Writer;
    (void)AliasTextObj;
    (void)AllowBinary;
  }
  // Written before "\pict"; nothing here.
  virtual void WriteObjectRTFData(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj,
                                  bool AllowBinary) {
    (void)Writer;
    (void)AliasTextObj;
    (void)AllowBinary;
  }

  // -------------------------------------------------------- overrides
  UnicodeString CurrentExt() override;
  bool IsBitmap() override;
  UnicodeString WritePlaceHolderStr() override;
  bool NeedTempBitmapStretchDraw() override;
  void Compress() override;
  void CompressOnTheFly(const UnicodeString& Format, bool AlsoWMF) override;
  bool HasGPPImage(TObject*& obj) override;
  bool LoadHTTPFromThread(TObject* obj, TZqRTFDataCollectionBase* RTFData, const UnicodeString& url,
                          bool threaded) override;
  void AssignBitmap(const TGraphic* Source) override;
  bool IsAnimated() override;
  bool IsTransparent() override;
  void Paint(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
             const TZqTextObjectPaintModes& PaintMode) override;
  bool RefreshPaint(TCanvas* toCanvas, const RECT& BoundCanvas) override;
  void PaintEx(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
               const TZqTextObjectPaintModes& PaintMode, int32_t xres, int32_t yres,
               IZqRTFEngine* Memo) override;
  bool CanSaveAsRTF(TObject* Ref, bool AllowBinary) override {
    (void)Ref;
    (void)AllowBinary;
    return true;
  }
  bool LoadFromStream(TStream& Source) override;
  bool SaveToStream(TStream& Dest) override;
  using TZqObject::SaveToFile;
  void SaveToFile(const UnicodeString& path, const UnicodeString& filename, UnicodeString& Result,
                  TStream* DestStream, bool Compress,
                  const UnicodeString& RenameFormatString) override;
  bool ReadRTFData(TZqCustomTextReader* Reader, TZqReadPictData* ReadPicData) override;
  void WriteRTFData(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj,
                    const UnicodeString& LinkedToFile, bool AllowBinary) override;
  const uint8_t* DataPtr() override;
  int64_t DataLen() override;

  // Compresses into the data stream at 200 dots per inch; the second form
  // also renders metafiles with vector drawing.
  void CompressWMFToo();
  // Compresses the picture into Target: the smaller of a PNG and a JPEG
  // at dpi. Extension becomes the format made; Ok turns false when a
  // vector metafile was rendered (AlsoWMF).
  void CompressEx(UnicodeString& Extension, std::unique_ptr<TMemoryStream>& Target, int32_t dpi,
                  bool AlsoWMF, bool& Ok);
  // Turns Windows metafile bits into the picture (an enhanced metafile)
  // and sets the stored size from the mapping mode and extents.
  bool LoadWindowsMetafileBits(const uint8_t* bits, size_t size, int32_t mappingMode, int32_t w,
                               int32_t h);
  TMemoryStream* DataStream() const { return FCompressedStream.get(); }
  void SetDataStream(std::unique_ptr<TMemoryStream> stream) {
    FCompressedStream = std::move(stream);
  }
  const UnicodeString& LastSaveFileName() const { return FLastSaveFileName; }
  TColor TransparentColor() const { return FTransparentColor; }
  void SetTransparentColor(TColor value) { FTransparentColor = value; }
  bool PaintDisabled() const { return bDisablePaint; }

  uint32_t FPDFRun = 0;
  uint32_t FPDFNr = 0;
  bool ExportAsAsBitmap = false;

protected:
  std::unique_ptr<TZqObject> NewOfSameClass(TZqRTFDataCollectionBase* RTFData) const override {
    return std::make_unique<TZqOCustomImage>(RTFData);
  }
  void GetPublishedProperties(TZqPropList& props) override;
  bool SetPublishedProperty(std::string_view name, const TZqPropValue& value) override;

  // The picture bytes of an RTF picture and the keywords before them;
  // empty bytes when nothing could be produced.
  struct TPictPayload {
    std::string keywords;
    std::vector<uint8_t> bytes;
  };
  bool BitmapPayload(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj, TPictPayload& out);
  TPictPayload MakePictPayload(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj);
  // Draws the picture through the paths of Paint.
  void PaintPicture(TCanvas* toCanvas, const RECT& r, TZqTextObj* ParentTxtObj,
                    TZqTextObjectPaintModes modes);
  // Passes JPEG data through to the PDF device.
  void PassThroughJPEG(TCanvas* toCanvas, const RECT& r, const TJPEGImage& jpeg);
  // Embeds the JPEG data for the PDF export once per export run and answers
  // the number that references it.
  uint32_t EmbedJPEGForPDF(HDC dc, const TJPEGImage& jpeg);

  UnicodeString FLastSavePath;
  UnicodeString FLastSaveName;
  UnicodeString FLastSaveFileName;
  TColor FTransparentColor = 0x1FFFFFFF;
  bool bDisablePaint = false;
  std::unique_ptr<TBitmap> FWriteBitmap;
  std::unique_ptr<TMemoryStream> FCompressedStream;
};

// The registered image class.
class TZqOImage : public TZqOCustomImage {
public:
  static constexpr const char16_t* kClassName = u"TZqOImage";
  using TZqOCustomImage::TZqOCustomImage;
  UnicodeString ClassName() const override { return kClassName; }
  static bool UseForExtension(const UnicodeString& Ext);

protected:
  std::unique_ptr<TZqObject> NewOfSameClass(TZqRTFDataCollectionBase* RTFData) const override {
    return std::make_unique<TZqOImage>(RTFData);
  }
};

enum TShapeType : uint8_t {
  stRectangle,
  stSquare,
  stRoundRect,
  stRoundSquare,
  stEllipse,
  stCircle
};

class TZqOCustomShape : public TZqObject {
public:
  static constexpr const char16_t* kClassName = u"TZqOCustomShape";
  explicit TZqOCustomShape(TZqRTFDataCollectionBase* RTFData);
  UnicodeString ClassName() const override { return kClassName; }
  void Paint(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
             const TZqTextObjectPaintModes& PaintMode) override;
  void Assign(const TPersistent* Source) override;

  TPen& Pen() { return *FPen; }
  TBrush& Brush() { return *FBrush; }
  TShapeType Shape() const { return FShape; }
  void SetShape(TShapeType value) { FShape = value; }
  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& value) { FCaption = value; }
  TColor Color() const { return FColor; }
  void SetColor(TColor value) { FColor = value; }

protected:
  std::unique_ptr<TZqObject> NewOfSameClass(TZqRTFDataCollectionBase* RTFData) const override {
    return std::make_unique<TZqOCustomShape>(RTFData);
  }
  void GetPublishedProperties(TZqPropList& props) override;
  bool SetPublishedProperty(std::string_view name, const TZqPropValue& value) override;

  std::unique_ptr<TPen> FPen;
  std::unique_ptr<TBrush> FBrush;
  TShapeType FShape = stRectangle;
  UnicodeString FCaption;
  TColor FColor = 0xFFFFFF;
};

class TZqOShape : public TZqOCustomShape {
public:
  static constexpr const char16_t* kClassName = u"TZqOShape";
  using TZqOCustomShape::TZqOCustomShape;
  UnicodeString ClassName() const override { return kClassName; }
  static bool UseForExtension(const UnicodeString& Ext) { return SameClassName(Ext, kClassName); }

protected:
  std::unique_ptr<TZqObject> NewOfSameClass(TZqRTFDataCollectionBase* RTFData) const override {
    return std::make_unique<TZqOShape>(RTFData);
  }
};

// The switches of the field a linked picture was read from that its size
// and place do not make, as the field wrote them: kept with the image
// object, and written again after "\d" when it is saved as such a field.
inline constexpr const char16_t* ZqIncludedSwitchesProp = u"INCLUDESWITCHES";

// An INCLUDEPICTURE field naming a linked picture, with its size in twips
// and, for a positioned object, its place and wrapping, and the switches
// its image object keeps.
void ZqWriteIncludePictureField(TZqCustomTextWriter* Writer, const UnicodeString& Link,
                                int32_t WidthTW, int32_t HeightTW, TZqTextObj* AliasTextObj);

// Start-up and shut-down of the image unit: registers (unregisters) the
// image and shape classes with the global environment.
void ZqImageUnitStartup();
void ZqImageUnitShutdown();
