// Two small embedded-object classes: a data container, which carries whole
// files inside a document (each file a named OLE stream with a 78-byte
// element header) and hands them to the PDF export as attachments, and an
// annotation, a note marker with a caption.
#pragma once

#include "source/model/ZqOImage.h"

enum TPDFEmbeddedFileElementIcon : uint8_t {
  zqemNone,
  zqemPushPin,
  zqemGraph,
  zqemPaperClip,
  zqemTag
};

// The most bytes of files one data container keeps (with their headers).
// Adding more is refused with a message; the binary object form, the RTF
// writer and the readers all carry up to this much, so nothing within it
// is lost on a save, a load or a copy.
inline constexpr int64_t ZqMaxObjectDataBytes = int64_t{512} << 20;

// Streams of a data container are named by this prefix and a mode word.
inline constexpr char ZqDataStreamPrefix[] = "OSTREVOVESKEM.";
inline constexpr int32_t ZqDataElementHeaderSize = 78;

// The MIME subtype ("-" for "/") of an embedded file by its extension
// (upper case, with its leading dot); empty for an extension outside the
// known ones. compressed tells that the format compresses its data itself.
std::string ZqKnownEmbedSubtype(const std::string& extension, bool& compressed);

class TZqODataContainer : public TZqOCustomImage {
public:
  static constexpr const char16_t* kClassName = u"TZqODataContainer";
  explicit TZqODataContainer(TZqRTFDataCollectionBase* RTFData);
  ~TZqODataContainer() override;
  UnicodeString ClassName() const override { return kClassName; }
  static bool UseForExtension(const UnicodeString& Ext);

  // Fills the MIME type and the compression flag of an element header
  // from the extension of Filename.
  virtual void SetEleProp(uint8_t* element, const UnicodeString& Filename);

  // A standard RTF picture needs a picture: a container that only holds
  // files (as Insert Embedded Data makes it) is kept in its own object
  // group instead, which readers of this system turn back into a
  // container.
  bool CanSaveAsRTF(TObject* Ref, bool AllowBinary) override;
  void Paint(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
             const TZqTextObjectPaintModes& PaintMode) override;
  bool ReadRTFData(TZqCustomTextReader* Reader, TZqReadPictData* ReadPicData) override;
  void WriteExtraRTFData(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj,
                         bool AllowBinary) override;

  // Appends "name=value" (the value UTF-8 encoded, one byte a character).
  void AddParam(const UnicodeString& ParamName, const UnicodeString& Param);
  // Adds a file (header + bytes) under the prefix and the mode word;
  // file errors pass on, and so does a file beyond the limit of
  // ZqMaxObjectDataBytes (nothing is added then).
  void AddDataFile(const UnicodeString& Filename, int32_t Mode, AnsiString& StreamName);
  void AddDataStream(TStream* Stream, int32_t Mode, AnsiString& StreamName,
                     const UnicodeString& ExtOrSubtype, int32_t CompressMode);
  // Emits the attachment records of the PDF export (3009 and 3011).
  void PaintExportField(TCanvas* toCanvas, const RECT& BoundCanvas);
  // The stream name for a mode.
  static AnsiString StreamNameForMode(int32_t Mode);

  TStringList& Params() { return *FParams; }
  TPDFEmbeddedFileElementIcon Icon() const { return FIcon; }
  void SetIcon(TPDFEmbeddedFileElementIcon value) { FIcon = value; }
  const UnicodeString& UniFileName() const { return FUniFileName; }
  void SetUniFileName(const UnicodeString& value) { FUniFileName = value; }
  // Set by a writer while it writes the standard picture of a container
  // whose own binary form (which holds the files) it has just written: the
  // files then do not follow the picture a second time.
  void SetFilesWrittenBefore(bool value) { FFilesWrittenBefore = value; }

protected:
  std::unique_ptr<TZqObject> NewOfSameClass(TZqRTFDataCollectionBase* RTFData) const override {
    return std::make_unique<TZqODataContainer>(RTFData);
  }
  void GetPublishedProperties(TZqPropList& props) override;
  bool SetPublishedProperty(std::string_view name, const TZqPropValue& value) override;
  // Streams of this object's prefix.
  bool HasDataStreams() const;
  // Raises a message naming What when DataBytes more under StreamName
  // would take the files beyond what a document keeps of one object
  // (ZqMaxObjectDataBytes).
  void CheckRoomFor(const AnsiString& StreamName, int64_t DataBytes,
                    const UnicodeString& What) const;
  // The icon and the file's name, for a container without a picture.
  void PaintIconAndName(TCanvas* toCanvas, const RECT& r);

  std::unique_ptr<TStringList> FParams;
  TPDFEmbeddedFileElementIcon FIcon = zqemNone;
  UnicodeString FUniFileName;
  bool FFilesWrittenBefore = false;
};

class TZqOAnnotation : public TZqObject {
public:
  static constexpr const char16_t* kClassName = u"TZqOAnnotation";
  explicit TZqOAnnotation(TZqRTFDataCollectionBase* RTFData);
  UnicodeString ClassName() const override { return kClassName; }
  static bool UseForExtension(const UnicodeString& Ext) { return SameClassName(Ext, kClassName); }
  void Paint(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
             const TZqTextObjectPaintModes& PaintMode) override;
  // When selected, the user edits the caption.
  void Select(bool yes) override;

  const UnicodeString& Caption() const { return FCaption; }
  void SetCaption(const UnicodeString& value) { FCaption = value; }
  int32_t PaintMode() const { return FPaintMode; }
  void SetPaintMode(int32_t value) { FPaintMode = value; }

protected:
  std::unique_ptr<TZqObject> NewOfSameClass(TZqRTFDataCollectionBase* RTFData) const override {
    return std::make_unique<TZqOAnnotation>(RTFData);
  }
  void GetPublishedProperties(TZqPropList& props) override;
  bool SetPublishedProperty(std::string_view name, const TZqPropValue& value) override;

  UnicodeString FCaption;
  int32_t FPaintMode = 0;
};

// The input box the annotation asks the caption with; the editor's
// start-up installs the window system's one. Answers false when the user
// cancels.
using TZqInputQueryProc = std::function<bool(const UnicodeString& Caption,
                                             const UnicodeString& Prompt, UnicodeString& Value)>;
extern TZqInputQueryProc ZqInputQueryHook;

void ZqDataContainerUnitStartup();
void ZqDataContainerUnitShutdown();
