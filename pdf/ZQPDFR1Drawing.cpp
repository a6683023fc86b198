// What the export component puts on the open page other than by drawing on
// its canvas: images and metafiles placed directly, rotated text, form
// fields, colour records, embedded data, file attachments and annotations.
// Most of them are engine commands; fields, colours, embedded data and
// pictures placed on the canvas travel as comment records of the page
// metafile, which the device reads when the page is replayed.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "pdf/ZQPDFR1.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/wmf_convert.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/graphic.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/graphics/metafile.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqMetaCommands.h"

namespace {

// The whole contents of a file.
std::vector<uint8_t> ReadWholeFile(const UnicodeString& FileName) {
  // Other programs may still read the file meanwhile, but writers are kept out, so the bytes
  // cannot change halfway through.
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  return ReadRestOfStream(file);
}

// The whole contents of a stream, from its start.
std::vector<uint8_t> ReadWholeStream(TStream& Stream) {
  // The rewind discards whatever position the caller had, and that position is not put back:
  // afterwards the stream stands where reading ended.
  Stream.SetPosition(0);
  return ReadRestOfStream(Stream);
}

// The extension of a file name with its dot, as the name has it.
UnicodeString ExtensionOf(const UnicodeString& FileName) {
  // Only the last dot counts: "a.tar.gz" gives ".gz". A name without a dot, or one whose only dot
  // is its first character, gives an empty string. Case is kept, so callers that compare must fold
  // it themselves.
  return Utf8Decode(std::filesystem::path(Utf8Encode(FileName)).extension().string());
}

// Drops the directories: "docs/a.txt" gives "a.txt". A path that ends in a separator gives an
// empty name.
UnicodeString FileNameOf(const UnicodeString& FileName) {
  return Utf8Decode(std::filesystem::path(Utf8Encode(FileName)).filename().string());
}

// 8-bit names of the engine records hold at most 255 characters.
std::string Cut255(const std::string& s) { return s.substr(0, std::min<size_t>(s.size(), 255)); }

}  // namespace

// ---- Direct drawing ----

int32_t TZqCustomPDFExport::DrawMetafileFromMemory(int32_t x, int32_t y, int32_t w, int32_t h,
                                                   const void* emfdata, int32_t emfdatalen) {
  // The record only borrows the caller's bytes, so they must stay alive until the command returns.
  // A negative length is sent as 0.
  TZqPDFCommandRec rec;
  rec.x = x;
  rec.y = y;
  rec.w = w;
  rec.h = h;
  rec.data = emfdata;
  rec.dataLen = std::max(0, emfdatalen);
  return EngineCommand(FEngine, ZQPDF_DRAWMETADATA, 0, &rec);
}

int32_t TZqCustomPDFExport::DrawWMFFile(int32_t x, int32_t y, int32_t w, int32_t h,
                                        const UnicodeString& WMFImageFile) {
  // The content decides, not the extension: anything that is not recognised as an older Windows
  // metafile goes to the engine unchanged, which lets an enhanced metafile under a .wmf name
  // through.
  const std::vector<uint8_t> bytes = ReadWholeFile(WMFImageFile);
  if (!IsWindowsMetafileData(bytes))
    return DrawMetafileFromMemory(x, y, w, h, bytes.data(), static_cast<int32_t>(bytes.size()));
  // The engine plays enhanced metafiles only: the older form is converted.
  std::string reason;
  // The converted metafile belongs to this method from here on. A null handle means that the
  // conversion failed, and the reason it filled in becomes part of the exception.
  const HENHMETAFILE meta = ConvertWindowsMetafile(bytes, nullptr, nullptr, &reason);
  if (meta == nullptr)
    throw EInvalidGraphic("Cannot read the metafile " + Utf8Encode(WMFImageFile) + ": " + reason);
  try {
    // This is a view into the metafile's own memory, not a copy. The handle may therefore be
    // deleted only after the engine command has returned, and it is deleted on the exception path
    // too.
    const std::span<const uint8_t> data = meta->Data();
    const int32_t result =
        DrawMetafileFromMemory(x, y, w, h, data.data(), static_cast<int32_t>(data.size()));
    DeleteEnhMetaFile(meta);
    return result;
  } catch (...) {
    DeleteEnhMetaFile(meta);
    throw;
  }
}

// The common end of the bitmap, DIB, clone and encoded calls, which differ only in the fields they
// fill. The image id is taken from the record after the command, while the command's own return
// value is dropped. With no document being printed the answer is -1.
int32_t TZqCustomPDFExport::DrawImageRecord(TZqPDFImageRec& rec) {
  if (!FPrinting || FEngine == nullptr) return -1;
  EngineCommand(FEngine, ZQPDF_EXBITMAP, 0, &rec);
  return rec.imageId;
}

// The handle stays the caller's; nothing here deletes it. Fields of the record that are not set
// keep their defaults, as in the sibling methods below.
int32_t TZqCustomPDFExport::DrawBitmap(int32_t x, int32_t y, int32_t w, int32_t h, HBITMAP handle) {
  TZqPDFImageRec rec{x, y, w, h};
  rec.bitmap = handle;
  return DrawImageRecord(rec);
}

// The header and the pixels come as two separate pointers, so the pixels need not follow the
// header in memory.
int32_t TZqCustomPDFExport::DrawDIBBitmap(int32_t x, int32_t y, int32_t w, int32_t h,
                                          const void* BitmapInfo, const void* BitmapBits) {
  TZqPDFImageRec rec{x, y, w, h};
  rec.bitmapInfo = BitmapInfo;
  rec.bitmapBits = BitmapBits;
  return DrawImageRecord(rec);
}

int32_t TZqCustomPDFExport::DrawBitmapClone(int32_t x, int32_t y, int32_t w, int32_t h,
                                            int32_t LastBitmapID) {
  // Failed drawing calls answer -1, so passing such a result on as the id ends here quietly
  // instead of reaching the engine.
  if (LastBitmapID < 0) return -1;
  TZqPDFImageRec rec{x, y, w, h};
  rec.imageId = LastBitmapID;
  return DrawImageRecord(rec);
}

// Kind tells the engine how Buffer is coded, and it goes through unchecked. The buffer is neither
// decoded nor copied here; DrawJPEG, DrawCCITT and DrawPictureData test it for null and empty
// before they call.
int32_t TZqCustomPDFExport::DrawEncoded(int32_t x, int32_t y, int32_t w, int32_t h, int32_t SourceW,
                                        int32_t SourceH, const void* Buffer, int32_t BufLen,
                                        int32_t Kind) {
  TZqPDFImageRec rec{x, y, w, h};
  rec.buffer = Buffer;
  rec.bufLen = BufLen;
  rec.kind = Kind;
  rec.sourceW = SourceW;
  rec.sourceH = SourceH;
  return DrawImageRecord(rec);
}

int32_t TZqCustomPDFExport::DrawJPEG(int32_t x, int32_t y, int32_t w, int32_t h, int32_t SourceW,
                                     int32_t SourceH, const void* Buffer, int32_t BufLen,
                                     TZqJPEGColorMode ColorMode) {
  if (BufLen < 1 || Buffer == nullptr) return -1;
  // Every mode other than grey and CMYK falls to 2, the same number DrawPictureData uses for JPEG
  // data.
  const int32_t kind = ColorMode == zqGrayjpeg ? 7 : ColorMode == zqCMYKjpeg ? 6 : 2;
  return DrawEncoded(x, y, w, h, SourceW, SourceH, Buffer, BufLen, kind);
}

// Raw fax data has no header that tells its size, so the caller must supply the true columns and
// rows.
int32_t TZqCustomPDFExport::DrawCCITT(int32_t x, int32_t y, int32_t w, int32_t h,
                                      int32_t SourceColumns, int32_t SourceRows, TZqCCITTMode mode,
                                      const void* Buffer, int32_t BufLen) {
  if (BufLen < 1 || Buffer == nullptr) return -1;
  return DrawEncoded(x, y, w, h, SourceColumns, SourceRows, Buffer, BufLen, 3 + mode);
}

int32_t TZqCustomPDFExport::DrawPictureData(int32_t x, int32_t y, int32_t w, int32_t h,
                                            const void* Data, int32_t DataSize, bool OnCanvasMode,
                                            bool IsPNG) {
  // No bytes are no picture either.
  if (Data == nullptr || DataSize < 1) return -1;
  // On the canvas the picture becomes a record among the page's other drawing and takes its turn
  // at replay. The record wants corners, not a size: x 10, y 20, w 100, h 50 becomes (10, 20, 110,
  // 70). The 0 returned only says that the record was written; it does not come from the engine as
  // an image id.
  if (OnCanvasMode) {
    WriteGDIComment(IsPNG ? kZqCanvasPNG : kZqCanvasJPEG, RECT{x, y, x + w, y + h}, Data, DataSize);
    return 0;
  }
  // The pixel size is not known at this point, so it goes to the engine as 0 by 0.
  return DrawEncoded(x, y, w, h, 0, 0, Data, DataSize, IsPNG ? 4 : 2);
}

int32_t TZqCustomPDFExport::DrawPNG(int32_t x, int32_t y, int32_t w, int32_t h,
                                    const void* PNGImage, int32_t PNGImageSize, bool OnCanvasMode) {
  return DrawPictureData(x, y, w, h, PNGImage, PNGImageSize, OnCanvasMode, true);
}

// Despite the parameter names the bytes are taken as JPEG: the final false selects the JPEG record
// or kind.
int32_t TZqCustomPDFExport::DrawJPG(int32_t x, int32_t y, int32_t w, int32_t h,
                                    const void* PNGImage, int32_t PNGImageSize, bool OnCanvasMode) {
  return DrawPictureData(x, y, w, h, PNGImage, PNGImageSize, OnCanvasMode, false);
}

int32_t TZqCustomPDFExport::DrawPNGFile(int32_t x, int32_t y, int32_t w, int32_t h,
                                        const UnicodeString& PNGImageFile, bool OnCanvasMode) {
  if (PNGImageFile.empty()) return -1;
  // Only the name goes into the record, so the file must stay in place and unchanged until the
  // page is replayed. A missing file is not noticed here, and 0 is returned all the same.
  if (OnCanvasMode) {
    // The device reads the file when it replays the page.
    WriteGDICommentStr(kZqPictureFile, RECT{x, y, x + w, y + h}, PNGImageFile);
    return 0;
  }
  // The engine reads no files: the picture goes to it as data.
  if (!FPrinting || FEngine == nullptr) return -1;
  // The document test comes first, so that no file is read when there is nothing to draw on.
  const std::vector<uint8_t> bytes = ReadWholeFile(PNGImageFile);
  if (bytes.empty()) return -1;
  return DrawPNG(x, y, w, h, bytes.data(), static_cast<int32_t>(bytes.size()), false);
}

// Picks the way to the engine by the class of the graphic. A null or empty picture is passed over
// with -1, but a class that none of the branches handles raises an exception.
int32_t TZqCustomPDFExport::DrawTGraphic(int32_t x, int32_t y, int32_t w, int32_t h,
                                         TGraphic* Graphic) {
  if (Graphic == nullptr) return -1;
  if (auto* meta = dynamic_cast<TMetafile*>(Graphic)) {
    // An older metafile asked for at 0 by 0 is drawn at its own size. Its measures are in
    // hundredths of a millimetre and an inch has 2540 of them: 5080 at a resolution of 600 gives
    // 1200. An enhanced metafile, or any non-zero width or height, passes the caller's numbers on
    // as they are.
    if (meta->Enhanced() || w != 0 || h != 0) {
      DrawMetafileEx(x, y, w, h, meta->Handle(), 0, 0);
    } else {
      DrawMetafileEx(x, y, MulDiv(meta->MMWidth(), FXRes, 2540),
                     MulDiv(meta->MMHeight(), FYRes, 2540), meta->Handle(), 0, 0);
    }
    // A metafile yields no image id that DrawBitmapClone could use, so the result is -1 even after
    // it was drawn.
    return -1;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(Graphic)) {
    if (bitmap->Empty()) return -1;
    // A bitmap object over the picture's own pixels, for as long as the
    // engine reads them.
    const HBITMAP handle =
        new TGdiBitmap(bitmap->Surface(), PixelFormatBitCount(bitmap->PixelFormat()));
    // DrawBitmap does not take the handle over, so both ways out have to delete it.
    try {
      const int32_t id = DrawBitmap(x, y, w, h, handle);
      DeleteObject(handle);
      return id;
    } catch (...) {
      DeleteObject(handle);
      throw;
    }
  }
  if (auto* jpeg = dynamic_cast<TJPEGImage*>(Graphic)) {
    if (jpeg->Empty()) return -1;
    // The compressed bytes go over as they are, without being decoded into a bitmap first. The
    // span points into the picture, which must live until the call returns.
    const std::span<const uint8_t> data = jpeg->Data();
    return DrawJPEG(x, y, w, h, jpeg->Width(), jpeg->Height(), data.data(),
                    static_cast<int32_t>(data.size()), zqRGBjpeg);
  }
  throw EConvertError(std::string("Cannot convert ") + Graphic->ClassName());
}

int32_t TZqCustomPDFExport::DrawGraphicFile(int32_t x, int32_t y, int32_t w, int32_t h,
                                            const UnicodeString& FileName) {
  // Lower case makes "LOGO.PNG" match as well. PNG and WMF files skip the picture classes and go
  // through their own methods; every other extension is left to TPicture to load.
  const UnicodeString ext = WideLowerCase(ExtensionOf(FileName));
  if (ext == u".png") return DrawPNGFile(x, y, w, h, FileName, false);
  if (ext == u".wmf") {
    // The engine's answer is dropped: a metafile that could be read gives 0, and one that could
    // not be converted raises.
    DrawWMFFile(x, y, w, h, FileName);
    return 0;
  }
  // The picture owns the graphic and frees it on return, so the drawing must be finished within
  // this method.
  TPicture picture;
  picture.LoadFromFile(FileName);
  return DrawTGraphic(x, y, w, h, picture.Graphic());
}

void TZqCustomPDFExport::DrawRotatedText(const UnicodeString& Text, int32_t Angle, int32_t Left,
                                         int32_t Top, int32_t Width, int32_t Height,
                                         int32_t Alignment, const TFont& Font) {
  const HDC dc = Canvas().Handle();
  LOGFONTW lf{};
  lf.lfHeight = Font.Height();
  // Angle is in whole degrees while the font wants tenths: 45 becomes 450. Positive angles turn
  // anticlockwise.
  lf.lfEscapement = Angle * 10;
  lf.lfWeight = Font.Style().Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = Font.Style().Contains(fsItalic) ? 1 : 0;
  lf.lfUnderline = Font.Style().Contains(fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = Font.Style().Contains(fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = static_cast<uint8_t>(Font.Charset());
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  const UnicodeString& face = Font.Name();
  // At most 31 characters are copied. The structure was zeroed above, so the last place keeps the
  // terminating zero even for a longer face name.
  std::copy_n(face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1), lf.lfFaceName);

  const HFONT font = CreateFontIndirectW(&lf);
  const HGDIOBJ old = SelectObject(dc, font);
  const COLORREF oldColor = SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Font.Color())));
  // Used on both ways out. The old font must be selected back before the new one is deleted,
  // because GDI does not delete a font that is still selected.
  auto restore = [&] {
    SetTextColor(dc, oldColor);
    SelectObject(dc, old);
    DeleteObject(font);
  };
  try {
    const int count = static_cast<int>(Text.size());
    SIZE extent{};
    // Measured after the font is selected, since the size depends on it. The extent is that of the
    // text lying flat; ZqRotatedTextOffset turns it, with the angle, box and alignment, into the
    // shift from the box's corner to the starting point.
    GetTextExtentPoint32W(dc, Text.data(), count, &extent);
    int32_t dx = 0, dy = 0;
    ZqRotatedTextOffset(Angle, Width, Height, Alignment, extent.cx, extent.cy, dx, dy);
    TextOutW(dc, Left + dx, Top + dy, Text.data(), count);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// ---- Attachments and annotations ----

bool TZqCustomPDFExport::AttachToDocument(TZqPDFAttachRec& rec) {
  if (!FPrinting || FEngine == nullptr)
    throw EZqPDFError("AddFileAttachment is only allowed within StartDoc and EndDoc!");
  // The engine answers 0 when it attached the file and -1 when it could not.
  return EngineCommand(FEngine, ZQPDF_ATTACHFILE, 0, &rec) >= 0;
}

// The record carries the file's name and no data. It holds bare pointers into the caller's
// strings, which outlive the call.
bool TZqCustomPDFExport::AddFileAttachment(const UnicodeString& Name, const UnicodeString& Desc,
                                           const UnicodeString& Filename, const UnicodeString& Typ,
                                           TDateTime ModDate) {
  TZqPDFAttachRec rec;
  rec.name = Name.c_str();
  rec.description = Desc.c_str();
  rec.fileName = Filename.c_str();
  rec.mimeType = Typ.c_str();
  rec.modDate = ModDate;
  return AttachToDocument(rec);
}

bool TZqCustomPDFExport::AddFileAttachment(const UnicodeString& Name, const UnicodeString& Desc,
                                           TStream* Stream, const UnicodeString& Typ,
                                           TDateTime ModDate) {
  // AttachToDocument tests the same thing, but here it comes before the stream is read, so a call
  // outside a document leaves the stream's position alone.
  if (!FPrinting || FEngine == nullptr)
    throw EZqPDFError("AddFileAttachment is only allowed within StartDoc and EndDoc!");
  std::vector<uint8_t> bytes;
  if (Stream != nullptr) bytes = ReadWholeStream(*Stream);
  // An empty stream is an empty file, not a file name to read.
  static const uint8_t kNothing = 0;
  TZqPDFAttachRec rec;
  rec.name = Name.c_str();
  rec.description = Desc.c_str();
  rec.mimeType = Typ.c_str();
  // An empty vector may give a null pointer, which would look like no data at all. The address of
  // a static byte with a length of 0 keeps an empty stream apart from an absent one.
  rec.data = Stream == nullptr ? nullptr : bytes.empty() ? &kNothing : bytes.data();
  rec.dataLen = static_cast<int32_t>(std::min<size_t>(bytes.size(), INT32_MAX));
  rec.modDate = ModDate;
  return AttachToDocument(rec);
}

void TZqCustomPDFExport::EmbedData(const UnicodeString& aName, const RECT& r,
                                   TPDFEmbeddedFileElementIcon Icon, TStream* data,
                                   TZqEmCompressMode compressmode,
                                   const UnicodeString& FileExtension) {
  // Outside a document this does nothing, whereas the attachment methods raise.
  if (!FPrinting || FEngine == nullptr) return;
  UnicodeString name = aName;
  std::vector<uint8_t> bytes;
  // Without a stream, aName is the path of the file to read, and only its last part becomes the
  // name in the document. With a stream, aName is used as the name unchanged.
  if (data == nullptr) {
    bytes = ReadWholeFile(aName);
    name = FileNameOf(aName);
  } else {
    bytes = ReadWholeStream(*data);
  }
  UnicodeString ext = !FileExtension.empty() ? FileExtension : ExtensionOf(name);
  // The lookup below wants a leading dot: "pdf" becomes ".pdf", and no extension at all becomes
  // ".".
  if (ext.empty() || ext[0] != u'.') ext = u"." + ext;
  bool dontCompress = false;
  // This call also sets dontCompress, so it must come before the block is built. When set, the
  // flag overrides the compression the caller asked for.
  const std::string subtype = ZqEmbedSubtype(Utf8Encode(WideUpperCase(ext)), dontCompress);
  // The file system word stays 0 (the document's own file, key /F): the
  // coding of the data is told by the compression word alone, and a file
  // filed under another system's key is lost to readers that look for /F.
  const std::vector<uint8_t> block = ZqEmbedBlock(
      Utf8Encode(name), Icon, 0, subtype, dontCompress ? zqemDontCompress : compressmode, Now(),
      bytes.data(), static_cast<int64_t>(bytes.size()));
  // With a page open the data travels in the page's records, the name ahead of the block. The
  // length of the name is in bytes without a terminator, so five characters count as 10.
  if (FPageOpen) {
    if (!name.empty())
      WriteGDIComment(kZqEmbedName, r, name.data(),
                      static_cast<int32_t>(name.size() * sizeof(char16_t)));
    WriteGDIComment(kZqEmbedBlock, r, block.data(), static_cast<int32_t>(block.size()));
    return;
  }
  // With no page open there is no metafile to write to, so the same block goes straight to the
  // engine. No name record is needed, as the block was built with the name.
  TZqPDFFileAnnotRec rec;
  rec.left = r.left;
  rec.top = r.top;
  rec.right = r.right;
  rec.bottom = r.bottom;
  rec.data = block.data();
  rec.dataLen = static_cast<int32_t>(block.size());
  EngineCommand(FEngine, ZQPDF_EMBEDFILE, 0, &rec);
}

int32_t TZqCustomPDFExport::DrawAnnotation(const std::vector<POINT>& pt,
                                           const std::string& AnnotType, int32_t AnnotPopupID,
                                           const TStrings* AnnotParams, int32_t AnnotMode,
                                           const void* AnnotData, int32_t AnnotDataLen) {
  return DrawAnnotation(pt, AnnotType, AnnotPopupID, AnnotParams, nullptr, AnnotMode, AnnotData,
                        AnnotDataLen);
}

int32_t TZqCustomPDFExport::DrawAnnotation(const std::vector<POINT>& pt,
                                           const std::string& AnnotType, int32_t AnnotPopupID,
                                           const TStrings* AnnotParams,
                                           const TStrings* AnnotAppearances, int32_t AnnotMode,
                                           const void* /*AnnotData*/, int32_t /*AnnotDataLen*/) {
  // Outside a document the answer is 0, not the -1 of the image methods.
  if (!FPrinting || FEngine == nullptr) return 0;
  // The device splits the list at every comma; entries are not quoted.
  UnicodeString paramText;
  // Parameters and appearances end up in one text, the appearances marked with "#": parameters "a"
  // and "b" with appearance "c" give "a,b,#c".
  auto add = [&paramText](const UnicodeString& entry) {
    if (!paramText.empty()) paramText += u',';
    paramText += entry;
  };
  if (AnnotParams != nullptr) {
    for (int32_t i = 0; i < AnnotParams->Count(); ++i) add(AnnotParams->Strings(i));
  }
  if (AnnotAppearances != nullptr) {
    for (int32_t i = 0; i < AnnotAppearances->Count(); ++i)
      add(u"#" + AnnotAppearances->Strings(i));
  }
  // A named local because the record keeps only a pointer to its characters; the same holds for
  // paramText. Both must live until the command returns.
  const std::string type = Cut255(AnnotType);

  // The record has room for four points; more go behind it.
  const size_t extra = pt.size() > 4 ? (pt.size() - 4) * 2 * sizeof(int32_t) : 0;
  // Six points need 2 * 2 * 4 = 16 bytes beyond the record. The sum is rounded up to whole 8-byte
  // words, and storage of that type gives the record the alignment its pointers need. The vector
  // owns the memory, so the record made in it is not deleted separately.
  std::vector<uint64_t> storage((sizeof(TZqPDFAnnotRec) + extra + 7) / 8);
  auto* rec = new (storage.data()) TZqPDFAnnotRec();
  rec->mode = AnnotMode;
  rec->annotType = type.c_str();
  rec->params = paramText.c_str();
  rec->popupId = AnnotPopupID;
  // Counts coordinates, not points: three points give 6.
  rec->intCount = static_cast<int32_t>(pt.size() * 2);
  auto* points = reinterpret_cast<uint8_t*>(rec->points);
  for (size_t i = 0; i < pt.size(); ++i) {
    const int32_t xy[2] = {pt[i].x, pt[i].y};
    // Copied through byte addresses because points past the fourth lie beyond the declared array.
    // Point i starts i * 8 bytes in, so the array has to remain the last field of the record.
    std::memcpy(points + i * sizeof xy, xy, sizeof xy);
  }
  return EngineCommand(FEngine, ZQPDF_ANNOTATION, 0, rec);
}

// ---- Form fields and colours ----

void TZqCustomPDFExport::DrawTextField(const UnicodeString& Text, const RECT& R,
                                       const UnicodeString& FieldName, const UnicodeString& Hint,
                                       int32_t FontSize, TZqEditControl Options,
                                       TZqEditControlFont Font, TColor BGColor,
                                       const UnicodeString& Items) {
  Canvas();  // a field needs an open page: fail before a number is used up
  UnicodeString name = Trim(FieldName);
  // Only a blank name uses up a number: with the counter at 0, a name of spaces becomes "FIELD1".
  // A given name is used trimmed.
  if (name.empty()) name = u"FIELD" + IntToStr(++FTextFieldNr);
  const auto records = ZqTextFieldRecords(Text, R.bottom - R.top, name, Hint, FontSize, Options,
                                          Font, BGColor, Items);
  // The records are written in the order in which they were made. Only the field text record
  // carries the rectangle; the others get an empty one.
  for (const auto& [command, text] : records)
    WriteGDICommentStr(command, command == kZqFieldText ? R : RECT{}, text);
}

void TZqCustomPDFExport::DrawCheckbox(const RECT& R, bool Value, const UnicodeString& FieldName,
                                      const UnicodeString& Hint) {
  // Unlike DrawTextField, this passes the name on untrimmed and draws no number from the counter
  // for a blank one.
  WriteGDICommentStr(kZqFieldCheckBox, R, ZqCheckboxText(FieldName, Value, Hint));
}

// The record is a bare header with nothing behind it: three integers take 12 bytes and four floats
// 16, 28 in all. The assertion stops the build if the header size ever moves away from that.
void TZqCustomPDFExport::WriteColorRecord(int32_t Selector, int32_t Mode, const float (&v)[4]) {
  uint8_t record[ZqMetaHeaderSize];
  const int32_t head[3] = {Selector, ZqMetaMagicColor, Mode};
  std::memcpy(record, head, sizeof head);
  std::memcpy(record + sizeof head, v, sizeof v);
  static_assert(sizeof head + sizeof v == ZqMetaHeaderSize);
  GdiComment(Canvas().Handle(), sizeof record, record);
}

void TZqCustomPDFExport::SetColorEx(TSetColorExSelect Select, TSetColorExMode Mode, double RC,
                                    double GM, double BY, double K) {
  // All four values are tested whatever the mode, and before anything is written, so a refused
  // colour leaves no record on the page.
  if (RC > 1 || GM > 1 || BY > 1 || K > 1)
    throw EZqPDFError("Color values are expected in the range 0..1");
  const float v[4] = {static_cast<float>(RC), static_cast<float>(GM), static_cast<float>(BY),
                      static_cast<float>(K)};
  // The sign of the selector tells the two kinds of colour record apart: positive sets a colour,
  // negative only selects a mode. The added 1 is needed because a Select of 0 has no sign: it
  // gives 1 here and -1 in SelectColorMode.
  WriteColorRecord(Select + 1, Mode, v);
}

void TZqCustomPDFExport::SelectColorMode(TSetColorExSelect Select, TSetColorExMode Mode) {
  const float zero[4] = {0, 0, 0, 0};
  // The mode is raised by 1 here but goes unshifted in SetColorEx, so whoever reads the record
  // must look at the selector's sign before the mode. The four values are just zero filling.
  WriteColorRecord(-(Select + 1), Mode + 1, zero);
}
