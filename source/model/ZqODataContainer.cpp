/*
 * Keeps attached files inside a document object and hands them on when the page is painted for
 * PDF; a small annotation object is here too. Each added file becomes a memory stream with an
 * element header in front, stored under a name made from its mode. Painting for PDF packs those
 * streams, the file name and the parameters into one metafile comment, while other painting shows
 * the picture or, without one, an icon and the name. The streams also travel through RTF and the
 * published properties. The startup and shutdown routines register and unregister both classes.
 */
#include "source/model/ZqODataContainer.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>

#include "platform/graphics/canvas.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqMetaCommands.h"
#include "source/model/ZqReaderWriter.h"

// May be unset; selecting an annotation then asks nothing.
TZqInputQueryProc ZqInputQueryHook;

namespace {

// Stores low byte first on every machine. The caller must provide four writable bytes, as nothing
// is checked here.
void Set32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// Gives the last extension with its dot: "a.tar.gz" yields ".gz", a name without a dot an empty
// string.
std::string ExtensionWithDot(const UnicodeString& name) {
  return std::filesystem::path(Utf8Encode(name)).extension().string();
}

// Both date fields, at 52 and 62, get the same moment as a 10-byte extended number; the second
// ends right before the compression field at 72.
void SetDates(uint8_t* element, TDateTime when) {
  const TExtendedBytes e = DoubleToExtended(when);
  std::memcpy(element + 52, e.data(), 10);
  std::memcpy(element + 62, e.data(), 10);
}

// Only the mode, at offset 8, is set here. The size at 0 and the running number at 4 stay zero
// until PaintExportField fills them in, and the callers add type and dates.
std::unique_ptr<TMemoryStream> NewElement(int32_t Mode) {
  auto s = std::make_unique<TZqObjectDataStream>();
  uint8_t header[ZqDataElementHeaderSize] = {};
  Set32(header + 8, static_cast<uint32_t>(Mode));
  s->WriteBuffer(header, ZqDataElementHeaderSize);
  return std::unique_ptr<TMemoryStream>(s.release());
}

}  // namespace

// ======================================================== data container

void TZqODataContainer::CheckRoomFor(const AnsiString& StreamName, int64_t DataBytes,
                                     const UnicodeString& What) const {
  // Each stream is kept as a 52-byte block header, the element header and
  // the file; a stream of the same name is replaced.
  int64_t total = 52 + ZqDataElementHeaderSize + DataBytes;
  for (int32_t i = 0; i < OLEStreamCount(); ++i) {
    const TMemoryStream* s = OLEStream(i);
    // Skips the stream that the new one will replace, so exchanging a file does not count it
    // twice.
    if (s == nullptr || s->Size() == 0 || SameText(OLEStreamName(i), StreamName)) continue;
    // The stored size includes the element header already, so only the block header is added.
    total += 52 + s->Size();
  }
  if (total > ZqMaxObjectDataBytes) {
    throw Exception(What + u" is too large to embed: a document keeps at most " +
                    IntToStr(static_cast<int32_t>(ZqMaxObjectDataBytes >> 20)) +
                    u" MB of files in one object.");
  }
}

TZqODataContainer::TZqODataContainer(TZqRTFDataCollectionBase* RTFData)
    : TZqOCustomImage(RTFData), FParams(std::make_unique<TStringList>()) {
  // The files, their names and the icon live only in the object's own
  // group: a standard picture alone would read back as a plain image.
  SetWriteRTFMode(wobBoth);
}

bool TZqODataContainer::CanSaveAsRTF(TObject* Ref, bool AllowBinary) {
  (void)Ref;
  (void)AllowBinary;
  const TMemoryStream* data = DataStream();
  return Graphic() != nullptr || (data != nullptr && data->Size() > 0);
}

TZqODataContainer::~TZqODataContainer() = default;

// The extensions are listed without a dot, and the class's own name is accepted beside them.
bool TZqODataContainer::UseForExtension(const UnicodeString& Ext) {
  for (const char16_t* e : {u"TZqODataContainer", u"ZIP", u"RAR", u"PDF", u"HLP", u"CMH", u"PAS",
                            u"VB", u"CS", u"CPP", u"C"}) {
    if (SameText(Ext, e)) return true;
  }
  return false;
}

void TZqODataContainer::GetPublishedProperties(TZqPropList& props) {
  TZqOCustomImage::GetPublishedProperties(props);
  props.emplace_back("Params", TZqPropValue::OfText(FParams->Text()));
  props.emplace_back("UniFileName", TZqPropValue::OfText(FUniFileName));
  props.emplace_back("FileName", TZqPropValue::OfText(FFileName));
  props.emplace_back("URL", TZqPropValue::OfText(FURL));
  props.emplace_back("Icon", TZqPropValue::OfInt(FIcon));
  // The attached files go into the binary form as raw bytes after these
  // properties ("DataStreams", written by WriteProperties).
}

// True means that the name was dealt with, even when a damaged value was dropped. A known text
// property that arrives with another kind of value goes on to the base class.
bool TZqODataContainer::SetPublishedProperty(std::string_view name, const TZqPropValue& value) {
  const bool text = value.kind == TZqPropValue::Text;
  if (name == "Params" && text) {
    FParams->SetText(value.s);
  } else if (name == "UniFileName" && text) {
    FUniFileName = value.s;
  } else if (name == "FileName" && text) {
    FFileName = value.s;
  } else if (name == "URL" && text) {
    FURL = value.s;
  } else if (name == "DataStreams" && text) {
    // The form of earlier versions: one byte a character (the bytes of
    // today's form are read by ReadProperties).
    TMemoryStream blocks;
    blocks.SetCapacity(static_cast<int64_t>(value.s.size()));
    for (char16_t c : value.s) {
      if (c > 0xFF) return true;  // not bytes: a damaged value is dropped
      const uint8_t b = static_cast<uint8_t>(c);
      blocks.WriteBuffer(&b, 1);
    }
    // Writing has left the position at the end; the blocks are to be read from the start.
    blocks.SetPosition(0);
    LoadOLEBinary(blocks);
  } else if (name == "Icon") {
    // A number outside the icon range leaves the current icon in place.
    if (value.i >= zqemNone && value.i <= zqemTag) {
      FIcon = static_cast<TPDFEmbeddedFileElementIcon>(value.i);
    }
  } else {
    return TZqOCustomImage::SetPublishedProperty(name, value);
  }
  return true;
}

void TZqODataContainer::SetEleProp(uint8_t* element, const UnicodeString& Filename) {
  // Upper case is needed because the subtype table is compared exactly: ".pdf" finds its row only
  // as ".PDF".
  const std::string ext = UpperCase(ExtensionWithDot(Filename));
  bool compressed = false;
  std::string mime = ZqKnownEmbedSubtype(ext, compressed);
  // Only ever sets the field and never clears it, so a mode that AddDataStream wrote before
  // survives for other types.
  if (compressed) Set32(element + 72, 1);
  if (mime.empty()) mime = "application-" + LowerCase(ext);
  // The type field covers the 40 bytes from 12 to 51. Clearing it and copying at most 39 keeps a
  // zero at the end, even for a long extension.
  std::memset(element + 12, 0, 40);
  std::memcpy(element + 12, mime.data(), std::min<size_t>(mime.size(), 39));
}

// Modes without a word of their own share "F". As a stream of the same name is replaced, an object
// holds one file for each of these names.
AnsiString TZqODataContainer::StreamNameForMode(int32_t Mode) {
  const char* word = Mode == 2   ? "XML"
                     : Mode == 3 ? "DOS"
                     : Mode == 4 ? "MAC"
                     : Mode == 5 ? "UNIX"
                                 : "F";
  return AnsiString(ZqDataStreamPrefix) + word;
}

// Keeps the value as UTF-8 with one character for each byte: U+00E9 is stored as the two
// characters 0xC3 and 0xA9. PaintExportField narrows them to bytes again, so wider characters must
// not be put into the list directly.
void TZqODataContainer::AddParam(const UnicodeString& ParamName, const UnicodeString& Param) {
  const std::string utf8 = Utf8Encode(Param);
  UnicodeString value;
  for (unsigned char c : utf8) value += static_cast<char16_t>(c);
  FParams->Add(ParamName + u"=" + value);
}

void TZqODataContainer::AddDataFile(const UnicodeString& Filename, int32_t Mode,
                                    AnsiString& StreamName) {
  const std::filesystem::path p(Utf8Encode(Filename));
  struct stat info {};
  if (::stat(p.c_str(), &info) != 0) {
    throw EFOpenError(u"Cannot open file \"" + Filename + u"\"");
  }
  // The file time in days: 43200 seconds are 0.5, which gives 25569.5 below, noon on the first day
  // of 1970 in UTC.
  const double unixDays =
      (static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9) /
      86400.0;
  const TDateTime when = 25569.0 + unixDays;  // 1970-01-01 in day counts
  StreamName = StreamNameForMode(Mode);
  // Tested with the size from stat before the file is opened, so one that is too large is never
  // read into memory.
  CheckRoomFor(StreamName, static_cast<int64_t>(info.st_size), u"The file \"" + Filename + u"\"");
  // The first file names the object and later ones leave that name alone, whereas AddDataStream
  // replaces it each time.
  if (FFileName.empty()) FFileName = Utf8Decode(p.filename().string());
  TFileStream file(Filename, fmOpenRead | fmShareDenyWrite);
  std::unique_ptr<TMemoryStream> element = NewElement(Mode);
  SetDates(element->Memory(), when);
  SetEleProp(element->Memory(), Filename);
  // The contents must follow the header; from position 0 they would overwrite it.
  element->SetPosition(ZqDataElementHeaderSize);
  element->CopyFrom(file, 0);
  // A file that grew while it was read is held to the same limit.
  CheckRoomFor(StreamName, element->Size() - ZqDataElementHeaderSize,
               u"The file \"" + Filename + u"\"");
  element->SetPosition(0);
  AddOLEStream(StreamName, element);
}

void TZqODataContainer::AddDataStream(TStream* Stream, int32_t Mode, AnsiString& StreamName,
                                      const UnicodeString& ExtOrSubtype, int32_t CompressMode) {
  StreamName = StreamNameForMode(Mode);
  // A null stream counts as 0 bytes. It yields an element with a header only, which
  // PaintExportField passes over.
  CheckRoomFor(StreamName, Stream != nullptr ? Stream->Size() : 0, u"The data");
  FFileName = ExtOrSubtype;
  std::unique_ptr<TMemoryStream> element = NewElement(Mode);
  // Use this pointer only before the copy below: a memory stream that grows may move its buffer.
  uint8_t* header = element->Memory();
  // Has to come before SetEleProp, which then overrides it with 1 for the types listed as
  // compressed.
  Set32(header + 72, static_cast<uint32_t>(CompressMode));
  SetEleProp(header, ExtOrSubtype);
  SetDates(header, Now());
  if (Stream != nullptr) {
    element->SetPosition(ZqDataElementHeaderSize);
    Stream->SetPosition(0);
    element->CopyFrom(*Stream, 0);
  }
  element->SetPosition(0);
  AddOLEStream(StreamName, element);
}

// Looks at the names alone: rfind from position 0 matches only at the start. Streams without
// contents count too, so PaintExportField may still find nothing to write.
bool TZqODataContainer::HasDataStreams() const {
  for (int32_t i = 0; i < OLEStreamCount(); ++i) {
    if (OLEStreamName(i).rfind(ZqDataStreamPrefix, 0) == 0) return true;
  }
  return false;
}

void TZqODataContainer::PaintExportField(TCanvas* toCanvas, const RECT& BoundCanvas) {
  if (toCanvas == nullptr) return;
  // The fixed part: the file name in the first 100 bytes, the icon at 100, the length of the
  // parameters at 104 and the number of files at 108. The parameters and then the elements are
  // appended behind it.
  std::vector<uint8_t> buffer(116, 0);
  std::string fileName =
      !FUniFileName.empty() ? Utf8Encode(FUniFileName) : UnicodeToCodePage(GetACP(), FFileName);
  // At most 99 bytes are copied, so the name field always ends in a zero.
  std::memcpy(buffer.data(), fileName.data(), std::min<size_t>(fileName.size(), 99));
  std::string params;
  for (int32_t i = 0; i < FParams->Count(); ++i) {
    UnicodeString p = FParams->Strings(i);
    // Outer quotes come off before new ones are put on, so a=1 goes out in one pair of quotes
    // whether or not it was stored with them.
    if (p.size() >= 2 && p.front() == u'"' && p.back() == u'"') p = p.substr(1, p.size() - 2);
    params += "\"";
    for (char16_t c : p) params += static_cast<char>(c);  // 8-bit text as stored
    params += "\",";
  }
  Set32(buffer.data() + 100, FIcon);
  Set32(buffer.data() + 104, static_cast<uint32_t>(params.size()));
  buffer.insert(buffer.end(), params.begin(), params.end());
  uint32_t count = 0;
  for (int32_t i = 0; i < OLEStreamCount(); ++i) {
    const AnsiString& name = OLEStreamName(i);
    TMemoryStream* s = OLEStream(i);
    if (s == nullptr || !SameText(std::string_view(name).substr(0, std::strlen(ZqDataStreamPrefix)),
                                  ZqDataStreamPrefix)) {
      continue;
    }
    // An element that holds no more than its header has no file and gets no number.
    if (s->Size() <= ZqDataElementHeaderSize) continue;
    ++count;
    // Size and number are written into the stored stream itself before it is copied, so painting
    // changes its first 8 bytes. The numbers start at 1 and are given anew on each call.
    Set32(s->Memory(), static_cast<uint32_t>(s->Size()));
    Set32(s->Memory() + 4, count);
    buffer.insert(buffer.end(), s->Memory(), s->Memory() + s->Size());
  }
  // Without a file neither record is written, not even the name.
  if (count == 0) return;
  Set32(buffer.data() + 108, count);
  HDC dc = toCanvas->Handle();
  // Record 3009 carries the name uncut as UTF-16, low byte first and without an end mark, ahead of
  // the files in 3011. The name field in the buffer is limited to 99 bytes.
  if (!FUniFileName.empty() || !FFileName.empty()) {
    const UnicodeString name = !FUniFileName.empty() ? FUniFileName : FFileName;
    std::vector<uint8_t> utf16;
    for (char16_t c : name) {
      utf16.push_back(static_cast<uint8_t>(c));
      utf16.push_back(static_cast<uint8_t>(c >> 8));
    }
    WriteMetaDataCommand(dc, 3009, BoundCanvas, static_cast<int32_t>(utf16.size()), utf16.data());
  }
  WriteMetaDataCommand(dc, 3011, BoundCanvas, static_cast<int32_t>(buffer.size()), buffer.data());
}

void TZqODataContainer::PaintIconAndName(TCanvas* toCanvas, const RECT& r) {
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  if (toCanvas == nullptr || w < 4 || h < 4) return;
  const UnicodeString name = !FUniFileName.empty() ? FUniFileName : FFileName;
  // The name takes the lowest fifth of the box, the icon the square above.
  const int32_t textH = name.empty() ? 0 : std::max(1, h / 5);
  // A box of 100 by 50 with a name has a text line of 10, so the icon is min(100, 40) = 40 wide
  // and starts 30 from the left.
  const int32_t side = std::min(w, h - textH);
  const int32_t x0 = r.left + (w - side) / 2, y0 = r.top;
  // For a side of 40, at(85, 90) lies 34 to the right of the icon's corner and 36 below it.
  auto at = [&](int32_t fx, int32_t fy) {  // a point in hundredths of the icon
    return POINT{x0 + MulDiv(side, fx, 100), y0 + MulDiv(side, fy, 100)};
  };
  toCanvas->Pen().SetStyle(psSolid);
  toCanvas->Pen().SetColor(0x404040);
  toCanvas->Pen().SetWidth(std::max(1, side / 40));
  toCanvas->Brush().SetStyle(bsSolid);
  switch (FIcon) {
    case zqemGraph: {
      toCanvas->Brush().SetColor(0xFFFFFF);
      const POINT a = at(15, 10), b = at(85, 90);
      toCanvas->Rectangle(a.x, a.y, b.x, b.y);
      toCanvas->Brush().SetColor(0xC08040);
      // Three bars on a common base at 82, each 12 wide with 8 between them; only their tops
      // differ.
      for (const auto& [left, top] : {std::pair{25, 55}, {45, 30}, {65, 45}}) {
        const POINT p = at(left, top), q = at(left + 12, 82);
        toCanvas->Rectangle(p.x, p.y, q.x, q.y);
      }
      break;
    }
    case zqemPaperClip: {
      // Both outlines stay unfilled, so the page shows through the clip and the inner one does not
      // hide the outer.
      toCanvas->Brush().SetStyle(bsClear);
      toCanvas->Pen().SetWidth(std::max(1, side / 16));
      const POINT a = at(30, 8), b = at(70, 92), c = at(40, 22), d = at(60, 75);
      toCanvas->RoundRect(a.x, a.y, b.x, b.y, side * 2 / 5, side * 2 / 5);
      toCanvas->RoundRect(c.x, c.y, d.x, d.y, side / 5, side / 5);
      break;
    }
    case zqemTag: {
      toCanvas->Brush().SetColor(0x60C0F0);
      const POINT tag[] = {at(10, 30), at(60, 30), at(90, 50), at(60, 70), at(10, 70)};
      toCanvas->Polygon(tag);
      toCanvas->Brush().SetColor(0xFFFFFF);
      const POINT a = at(62, 45), b = at(72, 55);
      toCanvas->Ellipse(a.x, a.y, b.x, b.y);
      break;
    }
    default: {  // the push pin, also for a container that names no icon
      // The needle is drawn first because the body, drawn later, covers its upper end.
      const POINT needle[] = {at(48, 50), at(14, 90)};
      toCanvas->Pen().SetWidth(std::max(1, side / 24));
      toCanvas->Polyline(needle);
      toCanvas->Pen().SetWidth(std::max(1, side / 40));
      toCanvas->Brush().SetColor(0x2020D0);
      const POINT body[] = {at(40, 30), at(70, 60), at(58, 72), at(28, 42)};
      toCanvas->Polygon(body);
      const POINT a = at(50, 8), b = at(92, 50);
      toCanvas->Ellipse(a.x, a.y, b.x, b.y);
      break;
    }
  }
  if (name.empty()) return;
  toCanvas->Brush().SetStyle(bsClear);
  toCanvas->Font().SetName(u"Arial");
  toCanvas->Font().SetStyle({});
  toCanvas->Font().SetColor(0x000000);
  // A negative height asks for the size of the characters without the leading above them: a line
  // of 10 gives -8.
  toCanvas->Font().SetHeight(-std::max(1, textH * 4 / 5));
  const RECT line{r.left, r.bottom - textH, r.right, r.bottom};
  const int32_t tw = toCanvas->TextWidth(name);
  // A name wider than the box starts at its left edge, so the beginning stays readable and the end
  // is cut off.
  const int32_t x = tw < w ? r.left + (w - tw) / 2 : r.left;
  // The text hangs from the line's top whatever alignment the painter
  // left on the device (the text painter works on the baseline).
  HDC dc = toCanvas->Handle();
  const UINT align = GetTextAlign(dc);
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  toCanvas->TextRect(line, x, line.top, name);
  SetTextAlign(dc, align);
}

void TZqODataContainer::Paint(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
                              const TZqTextObjectPaintModes& PaintMode) {
  // Files bound for a PDF go out as comment records. The picture is drawn as well only when no
  // icon is chosen; otherwise nothing visible is painted here.
  if (PaintMode.Contains(zqPaintObjDestIsPDF) && HasDataStreams()) {
    if (FIcon == zqemNone) TZqOCustomImage::Paint(toCanvas, BoundCanvas, ParentTxtObj, PaintMode);
    PaintExportField(toCanvas, BoundCanvas);
    return;
  }
  const TMemoryStream* data = DataStream();
  if (Graphic() == nullptr && (data == nullptr || data->Size() == 0)) {
    // Nothing to show of its own: the files are shown by their icon and
    // name, on the screen and in print.
    PaintIconAndName(toCanvas, BoundCanvas);
    return;
  }
  TZqOCustomImage::Paint(toCanvas, BoundCanvas, ParentTxtObj, PaintMode);
}

bool TZqODataContainer::ReadRTFData(TZqCustomTextReader* Reader, TZqReadPictData* ReadPicData) {
  if (ReadPicData != nullptr && ReadPicData->zqextradata) {
    // The files behind the picture, as the reader decoded them.
    TMemoryStream& files = *ReadPicData->zqextradata;
    // The decoded stream may stand at its end, so it is rewound first. The base class then runs
    // whether or not there were files, and its result is the one returned.
    files.SetPosition(0);
    LoadOLEBinary(files);
  }
  return TZqOCustomImage::ReadRTFData(Reader, ReadPicData);
}

void TZqODataContainer::WriteExtraRTFData(TZqCustomTextWriter* Writer, TZqTextObj* AliasTextObj,
                                          bool AllowBinary) {
  (void)AliasTextObj;
  (void)AllowBinary;
  // The object's own group, written before the picture, holds the files
  // already (in binary where the writer may write binary).
  if (Writer == nullptr || !HasDataStreams() || FFilesWrittenBefore) return;
  // The \* mark lets RTF readers that do not know the group skip it. Two braces are opened here,
  // so two must close after the files.
  Writer->WriteString(std::string_view("{\\*\\zqextradata{"));
  SaveOLEBinary(Writer, true);
  Writer->WriteString(std::string_view("}}"));
}

// ============================================================ annotation

TZqOAnnotation::TZqOAnnotation(TZqRTFDataCollectionBase* RTFData) : TZqObject(RTFData) {
  FWidthTW = 300;
  FHeightTW = 200;
}

void TZqOAnnotation::GetPublishedProperties(TZqPropList& props) {
  TZqObject::GetPublishedProperties(props);
  props.emplace_back("Caption", TZqPropValue::OfText(FCaption));
  props.emplace_back("PaintMode", TZqPropValue::OfInt(FPaintMode));
}

bool TZqOAnnotation::SetPublishedProperty(std::string_view name, const TZqPropValue& value) {
  if (name == "Caption" && value.kind == TZqPropValue::Text) {
    FCaption = value.s;
  } else if (name == "PaintMode") {
    FPaintMode = static_cast<int32_t>(value.i);
  } else {
    return TZqObject::SetPublishedProperty(name, value);
  }
  return true;
}

void TZqOAnnotation::Paint(TCanvas* toCanvas, const RECT& BoundCanvas, TZqTextObj* ParentTxtObj,
                           const TZqTextObjectPaintModes& PaintMode) {
  (void)ParentTxtObj;
  (void)PaintMode;
  if (toCanvas == nullptr) return;
  const RECT& r = BoundCanvas;
  toCanvas->Brush().SetStyle(bsSolid);
  toCanvas->Brush().SetColor(0xFFFFFF);
  toCanvas->Pen().SetStyle(psSolid);
  toCanvas->Pen().SetColor(0x0000FF);
  // A pen width of 0 gives a line one pixel wide at any scale.
  toCanvas->Pen().SetWidth(0);
  toCanvas->Rectangle(r);
  // The inset is a fifth of the height on all four sides, so the border is equally wide all round.
  // A height of 200 gives 40, with corner ellipses of 20.
  const int32_t fifth = (r.bottom - r.top) / 5;
  // Colours are written blue, green, red: this is yellow, and the frame's 0x0000FF is red.
  toCanvas->Brush().SetColor(0x00FFFF);
  const RECT in{r.left + fifth, r.top + fifth, r.right - fifth, r.bottom - fifth};
  toCanvas->RoundRect(in.left - 1, in.top - 1, in.right, in.bottom, fifth / 2, fifth / 2);
}

void TZqOAnnotation::Select(bool yes) {
  TZqObject::Select(yes);
  if (!yes || !ZqInputQueryHook) return;
  // The hook edits a copy, so a dialog that is cancelled leaves the caption as it was.
  UnicodeString text = FCaption;
  if (ZqInputQueryHook(u"Annotation", u"Text:", text)) FCaption = text;
}

// Without an environment nothing is registered. The shutdown routine must name the same classes,
// or one would stay registered.
void ZqDataContainerUnitStartup() {
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->RegisterZqObject(
        {ZqObjectClassOf<TZqODataContainer>(), ZqObjectClassOf<TZqOAnnotation>()});
  }
}

void ZqDataContainerUnitShutdown() {
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->UnRegisterZqObject(
        {ZqObjectClassOf<TZqODataContainer>(), ZqObjectClassOf<TZqOAnnotation>()});
  }
}

// ============================================================ subtypes

namespace {

// An initializer_list only refers to its array. The rows are usable because the table is static,
// and its arrays live as long as it does.
struct TMimeRow {
  std::initializer_list<const char*> exts;
  const char* mime;
  // Goes through SetEleProp into the field at offset 72 of the element header.
  bool compressed;
};

// Extensions must be entered in upper case with their dot, as the search compares them exactly.
const TMimeRow kMimeTable[] = {
    {{".ZIP"}, "application-zip", true},
    {{".XLS"}, "application-excel", false},
    {{".DOC"}, "application-msword", false},
    {{".PDF"}, "application-pdf", false},
    {{".AI", ".PS", ".EPS"}, "application-postscript", false},
    {{".RTF", ".RTX"}, "text-richtext", false},
    {{".GZ"}, "application-x-gzip", false},
    {{".WAV"}, "audio-x-wav", false},
    {{".MID"}, "audio-x-mid", false},
    {{".MP3"}, "audio-mp3", false},
    {{".MP4"}, "audio-mp4", false},
    {{".JPG", ".JPEG", ".JPE"}, "image-jpeg", true},
    {{".GIF"}, "image-gif", true},
    {{".PNG"}, "image-png", true},
    {{".TIF", ".TIFF"}, "image-tiff", true},
    {{".TXT", ".PAS", ".CS", ".VB", ".CPP", ".C"}, "text-plain", false},
    {{".HTM", ".HTML"}, "text-html", false},
    {{".MPG", ".MPEG", ".MPE"}, "video-mpeg", true},
    {{".QT", ".MOV"}, "video-quicktime", true},
    {{".AVI"}, "video-x-msvideo", true},
    {{".MOVIE"}, "video-x-sgi-movie", true},
};

}  // namespace

std::string ZqKnownEmbedSubtype(const std::string& extension, bool& compressed) {
  // Set first, so the caller gets a defined value for unknown extensions too. ".JPE" gives
  // "image-jpeg" and true; ".XYZ" gives an empty string and false, and SetEleProp then makes up a
  // type from the extension.
  compressed = false;
  for (const TMimeRow& row : kMimeTable) {
    for (const char* e : row.exts) {
      if (extension == e) {
        compressed = row.compressed;
        return row.mime;
      }
    }
  }
  return std::string();
}
