// The engine's commands (4533 to 4566). Coordinates of command records are
// page units; the device takes most of them in points (72 per inch), which
// is each value multiplied by 72 and divided by the page's resolution.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "pdf/ZQT2PDFDLL.h"
#include "pdf/ZQT2PDFDLLInternal.h"
#include "pdf/ZqPDFDevEX.h"
#include "platform/gdi/dc.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"

using namespace zq_pdf_engine;

namespace {

// "None" for the colours of a field.
constexpr TColor kNoColor = 536870911;

// a * 72 / resolution, rounded; a resolution below 1 counts as 72.
int32_t ToPoints(int32_t a, int32_t resolution) {
  // Page units are points already at 72 per inch. A resolution of 0, as before the first page
  // record, lets the value through instead of dividing by zero.
  if (resolution <= 0 || resolution == 72) return a;
  // At 600 units per inch 1250 becomes 150, and 1255 gives 150.6, which is rounded to 151.
  return MulDiv(a, 72, resolution);
}

struct TPoints {
  int32_t x, y, w, h;
};

// Horizontal values use xres and vertical ones yres. Each value is rounded on its own, so x + w
// can differ from the converted right edge: at 100 units per inch x = 2 and w = 2 become 1 and 1,
// while the edge 4 would become 3.
TPoints PointsOf(const TZqPDFEngine& e, int32_t x, int32_t y, int32_t w, int32_t h) {
  return TPoints{ToPoints(x, e.xres), ToPoints(y, e.yres), ToPoints(w, e.xres),
                 ToPoints(h, e.yres)};
}

// The record a command needs; a missing one is a caller's error.
template <typename T>
T& Record(void* data) {
  // Thrown before a field is read. Command 4565 catches it in Run and answers -1.
  if (data == nullptr) throw EZqPDFError("The command needs its record");
  // Nothing in the record tells its type, so the caller must pass the very record that belongs to
  // the command number.
  return *static_cast<T*>(data);
}

// A zero-terminated text of a fixed field, read within the field.
std::string FieldText(const char* field, size_t size) {
  // A field filled to its last byte has no zero; the size then ends the text, so reading stays
  // inside the record.
  return std::string(field, strnlen(field, size));
}

// A page or a form takes drawing now.
bool CanDraw(const TZqPDFDeviceEX& d) { return d.FPageIsOpen || d.LastXForm != nullptr; }

// Draws image id of the record: into the open page (or form) at the
// record's rectangle, else on a page of its own that it fills.
void DrawPlaced(TZqPDFEngine& e, int32_t id, const TZqPDFImageRec& r) {
  TZqPDFDeviceEX& d = *e.device;
  int32_t pw = 0, ph = 0;
  // With an image number the device does not know, nothing is drawn and no page is started;
  // ExBitmap still answers 0.
  if (!d.GetImageWH(id, pw, ph)) return;
  if (CanDraw(d)) {
    const TPoints p = PointsOf(e, r.x, r.y, r.w, r.h);
    d.DrawXObject(id, static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.w),
                  static_cast<float>(p.h), false);
    return;
  }
  // The page's size in points follows the image's shape.
  int32_t w = pw, h = ph;
  // One point is the least a side can have. An image of 1000 by 1 pixels on a page 300 wide would
  // otherwise get a height of 0.
  const auto scaled = [](int32_t v, int32_t num, int32_t den) {
    return std::max(1, MulDiv(v, num, den));
  };
  // With both sizes given, the longer side of the image decides and the other size is ignored: 800
  // by 600 pixels with w = h = 400 gives a page of 400 by 300. These sizes are used as points and
  // do not pass through ToPoints.
  if (r.w >= 1 && r.h >= 1) {
    if (ph <= pw) {
      w = r.w;
      h = scaled(r.w, ph, pw);
    } else {
      h = r.h;
      w = scaled(r.h, pw, ph);
    }
  } else if (r.h >= 1) {
    h = r.h;
    w = scaled(r.h, pw, ph);
  } else if (r.w >= 1) {
    w = r.w;
    h = scaled(r.w, ph, pw);
  } else if (r.w < 0 && r.h < 0) {
    // Negative values are resolutions: pixels per inch.
    w = scaled(pw, 72, r.w == INT32_MIN ? INT32_MAX : -r.w);
    // 1200 pixels at -300 give 288 points. The lowest 32-bit value has no positive counterpart, so
    // the highest one stands in for it.
    h = scaled(ph, 72, r.h == INT32_MIN ? INT32_MAX : -r.h);
  }
  // If none of the cases above applied, for example with both sizes 0, w and h are still the pixel
  // counts, which makes one point per pixel.
  d.StartPage(w, h, 72, 72, 0);
  try {
    d.DrawXObject(id, 0, 0, static_cast<float>(w), static_cast<float>(h), false);
  } catch (...) {
    // The page was started here, so it is also ended here when drawing throws; otherwise later
    // commands would draw into it. The exception then travels on to EngineCommand.
    d.EndPage();
    throw;
  }
  d.EndPage();
}

// The first source that is set wins, in the order image number, bitmap handle, device-independent
// bitmap, encoded data, file name; later ones are ignored. A new image's number is written back
// into the record, so passing the same record again draws that image without adding it twice.
int32_t ExBitmap(TZqPDFEngine& e, TZqPDFImageRec& r) {
  TZqPDFDeviceEX& d = *e.device;
  if (r.imageId >= 1) {
    DrawPlaced(e, r.imageId, r);
    return 0;
  }
  if (r.bitmap != nullptr) {
    r.imageId = d.AddXBitmap(r.bitmap);
    DrawPlaced(e, r.imageId, r);
    return 0;
  }
  if (r.bitmapInfo != nullptr && r.bitmapBits != nullptr) {
    const auto* info = static_cast<const TZqBitmapInfo*>(r.bitmapInfo);
    const auto* colors = reinterpret_cast<const TZqPalletteEntry*>(
        static_cast<const uint8_t*>(r.bitmapInfo) + 40);
    const TPoints p = PointsOf(e, r.x, r.y, r.w, r.h);
    // A negative height marks rows stored from the top down; the number of rows is its absolute
    // value. The lowest 32-bit value cannot be negated and becomes the highest.
    const int32_t sh = info->biHeight == INT32_MIN ? INT32_MAX : std::abs(info->biHeight);
    // This call takes the target rectangle itself, so the branch does not go through DrawPlaced
    // and starts no page of its own.
    r.imageId = d.PSStretchDIBits(true, static_cast<float>(p.x), static_cast<float>(p.y),
                                  static_cast<float>(p.w), static_cast<float>(p.h), 0, 0,
                                  info->biWidth, sh, false, r.bitmapBits, info, colors,
                                  0x00CC0020, TPSStretchModes());
    return 0;
  }
  if (r.buffer != nullptr) {
    const auto* bytes = static_cast<const uint8_t*>(r.buffer);
    static constexpr uint8_t kPNG[] = {0x89, 'P', 'N', 'G'};
    // Kind 4 stands for fax data as well as PNG, so the first four bytes decide. The length is
    // tested first to keep the comparison inside the buffer.
    if (r.kind == 4 && r.bufLen >= 4 && std::memcmp(bytes, kPNG, 4) == 0) {
      TMemoryStream m;
      m.WriteBuffer(bytes, r.bufLen);
      // Writing leaves the position at the end; without going back to 0 the PNG reader would find
      // no bytes.
      m.SetPosition(0);
      r.imageId = d.AddBitmapPNGFile(UnicodeString(), &m);
    } else {
      r.imageId = d.AddXBitmapData(nullptr, bytes, r.bufLen, r.kind, r.sourceW, r.sourceH);
    }
    DrawPlaced(e, r.imageId, r);
    return 0;
  }
  // Reached when no usable source was found, also by a bitmap header without its rows. A file name
  // alone is accepted with the answer 0 and leaves imageId as it was.
  if (r.fileName == nullptr) throw EZqPDFError("Wrong Arguments for ZQPDF_EXBITMAP");
  // The engine reads no files: there is no image to draw.
  return 0;
}

// Builds the field's dictionary entries as text, in the order type and flags, value, hint,
// appearance and name, and hands them to the device together with the rectangle.
int32_t FormField(TZqPDFEngine& e, const TZqPDFFormFieldRec& r) {
  TZqPDFDeviceEX& d = *e.device;
  const std::string text = r.text != nullptr ? r.text : "";
  std::string s;
  if ((r.kind & 1) != 0) {
    s = "001/Ff 0/FT/Btn\r";
    // The value and the appearance state must name the same state, or a viewer could show the box
    // differently from what it holds.
    if (r.ticked != 0) s += "/V /Yes\r/AS/Yes\r";
  } else {
    s = "000/FT/Tx\r";
    if ((r.options & 1) != 0) s += "/Ff 4096\r";
    // Right aligned wins when both alignment bits are set; with neither, no /Q is written, and PDF
    // then aligns left.
    if ((r.options & 2) != 0)
      s += "/Q 2\r";
    else if ((r.options & 4) != 0)
      s += "/Q 1\r";
    // Between the parentheses of a PDF string a backslash or an unbalanced parenthesis has a
    // meaning of its own, so the text goes through CleanString first.
    s += "/V(" + TZqGenericPSDevice::CleanString(std::string_view(text)) + ")\r";
  }
  if (r.hint != nullptr && r.hint[0] != 0)
    s += "/TU (" + TZqGenericPSDevice::CleanString(std::string_view(r.hint)) + ")";
  // PDF treats fields of the same full name as one field with one value, so each field takes a
  // fresh number for its name.
  ++d.FieldNo;
  s += "/DA (/Helv 0 Tf 0 g )/T(Field" + std::to_string(d.FieldNo) + ")";
  const TPoints p = PointsOf(e, r.x, r.y, r.w, r.h);
  // The device wants edges, not sizes: at 600 units per inch x = 600 and w = 300 become 72 and 36,
  // and the right edge is 108.
  const TZqRect rect{p.x, p.y, p.x + p.w, p.y + p.h};
  d.AddFormElement(s, rect, kNoColor, kNoColor, kNoColor, 1);
  return 0;
}

// The points of an annotation record, in points of the page.
std::vector<TZqPoint> AnnotPoints(const TZqPDFEngine& e, const TZqPDFAnnotRec& r) {
  std::vector<TZqPoint> pts;
  // The count is of numbers, not points: 8 gives four points, 7 gives three and drops the last
  // number, and a negative count gives none.
  const int32_t n = std::max(0, r.intCount / 2);
  pts.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    int32_t xy[2];
    // A longer record continues behind the eight declared numbers, so the pairs are fetched by
    // byte offset instead of by array index. Point 4 starts at byte 32, the first one past the
    // declared array. The caller must really have allocated intCount numbers.
    std::memcpy(xy, reinterpret_cast<const uint8_t*>(r.points) + size_t{8} * i, 8);
    pts.push_back(TZqPoint{ToPoints(xy[0], e.xres), ToPoints(xy[1], e.yres)});
  }
  return pts;
}

// The mode is a separate argument because command 4566 forces 1 and ignores the one in the record.
// Command 4563 hands the device's answer back, 4566 answers 0.
int32_t Annotation(TZqPDFEngine& e, const TZqPDFAnnotRec& r, int32_t mode) {
  return e.device->AddAnnotation(r.annotType != nullptr ? r.annotType : "", r.popupId,
                                 AnnotPoints(e, r), mode, WideOf(r.params));
}

int32_t AttachFile(TZqPDFEngine& e, const TZqPDFAttachRec& r) {
  TZqPDFDeviceEX& d = *e.device;
  const std::string mime = Ansi(WideOf(r.mimeType));
  // Bytes in memory take precedence over the file name, which is then not looked at. A negative
  // length counts as 0.
  if (r.data != nullptr) {
    d.AddFileAttachment(WideOf(r.name), WideOf(r.description), r.creationDate, r.modDate, mime,
                        r.data, std::max(0, r.dataLen));
  } else {
    d.AddFileAttachment(WideOf(r.name), WideOf(r.description), r.creationDate, r.modDate, mime,
                        WideOf(r.fileName));
  }
  return 0;
}

int32_t Outline(TZqPDFEngine& e, const TZqPDFCommandRec& r) {
  TZqPDFDeviceEX& d = *e.device;
  const std::u16string dest = Wide(FieldText(r.destName, sizeof r.destName).c_str());
  // Destinations keep the page's units: the device converts them to
  // points when it writes them.
  std::unique_ptr<TZqPDFOutlineNode> node;
  // Bit 1 selects both the source of the caption and the way the node is made: UTF-16 text goes to
  // the constructor, 8-bit text to CreateStd.
  if ((r.flags & 2) != 0) {
    node = std::make_unique<TZqPDFOutlineNode>(&d, WideOf(r.wideText), dest, r.mode, r.x, r.y,
                                               r.w, r.h, r.zoom);
  } else {
    const std::string caption = FieldText(r.caption, sizeof r.caption);
    std::u16string title;
    // With this charset each byte is widened to one 16-bit unit unchanged; Wide would read the
    // bytes in the process code page and spoil them. The step through uint8_t prevents sign
    // extension: the bytes C3 A9 become 00C3 00A9, not FFC3 FFA9.
    if (d.OutlineCharset == 65001) {
      // UTF-8 bytes, which the node decodes.
      for (char c : caption) title += static_cast<char16_t>(static_cast<uint8_t>(c));
    } else {
      title = Wide(caption.c_str());
    }
    node = TZqPDFOutlineNode::CreateStd(&d, title, dest, r.mode, r.x, r.y, r.w, r.h, r.zoom);
  }
  // Just the value 4 is translated; other modes and the reference pass through as given.
  const int32_t levelMode = r.levelMode == 4 ? 6 : r.levelMode;
  return d.AddOutlineNode(std::move(node), levelMode, r.levelRef);
}

int32_t DrawMetaData(TZqPDFEngine& e, const TZqPDFCommandRec& r) {
  TZqPDFDeviceEX& d = *e.device;
  // The answer tells whether the bytes played as a metafile.
  const bool header = r.data != nullptr && r.dataLen >= 88 &&
                      static_cast<const uint8_t*>(r.data)[0] == 1;
  // The flag gathers errors over several metafiles, and command 4555 reports it. It is cleared
  // here so that it speaks for this one alone, and the earlier value is merged back in below.
  const bool before = d.FEMFErrorDuringCreation;
  d.FEMFErrorDuringCreation = false;
  d.PlayMetafile(r.data, r.dataLen, r.x, r.y, r.w, r.h, r.metaXRes, r.metaYRes);
  // Bytes that are too short for a metafile header, or do not start with 1, count as failed even
  // if playing them raised no error.
  const bool failed = d.FEMFErrorDuringCreation || !header;
  // If an earlier metafile failed and this one plays well, the answer is 1 while the flag stays
  // set.
  d.FEMFErrorDuringCreation = before || d.FEMFErrorDuringCreation;
  return (failed ? 0 : 1) & 0x7F;
}

// Answers have no common meaning: 4533 gives 0 for success, 4558 gives 1, and others return a
// number from the device. Exceptions leave this function and are completed by EngineCommand,
// except in command 4565.
int32_t Run(TZqPDFEngine& e, int32_t command, intptr_t intValue, void* data) {
  TZqPDFDeviceEX& d = *e.device;
  switch (command) {
    case ZQPDF_BEGINDOC: {
      if (data == nullptr)
        d.FFilename.clear();
      else if (e.unicodeTexts)
        d.FFilename = WideOf(static_cast<const char16_t*>(data));
      else
        d.FFilename = Wide(static_cast<const char*>(data));
      const bool ok = d.BeginDoc(576, 800, 72, 0);
      // A document starts with FAllOk set; EngineCommand clears it when a later command throws.
      d.FAllOk = true;
      return ok ? 0 : 1;
    }
    case ZQPDF_ENDDOC:
      d.EndDoc();
      return 0;
    case ZQPDF_STARTPAGE: {
      // The settings 1 and 3 mean quarter turns and become 90 and 270 degrees. Other values are
      // passed on unchanged, so degrees may also be given directly.
      const int32_t degrees = e.rotation == 1 ? 90 : e.rotation == 3 ? 270 : e.rotation;
      // Size and resolution come from the engine's own fields, so the page record has to be set
      // before this command.
      d.StartPage(e.pagew, e.pageh, e.xres, e.yres, degrees);
      return 0;
    }
    case ZQPDF_ENDPAGE:
      d.EndPage();
      return 0;
    case ZQPDF_GETBUF: {
      // Never more than the caller's buffer holds.
      const int64_t size = static_cast<int64_t>(std::max<intptr_t>(0, intValue));
      // A negative size counts as 0. The device answers in 64 bits, and the result is limited to
      // what the 32-bit answer can hold.
      const int64_t n = d.GetBuf(size, data);
      return static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));
    }
    case ZQPDF_WRITEFILE:
      d.WriteToFile(WideOf(static_cast<const char16_t*>(data)));
      return 0;
    case ZQPDF_FINISH:
      d.Finish();
      return 0;
    case ZQPDF_THUMBNAIL:
      // Without a current page or a bitmap handle the command does nothing and still answers 0.
      if (d.CurrentPage != nullptr && intValue != 0)
        d.CurrentPage->AddThumb(reinterpret_cast<HBITMAP>(intValue));
      return 0;
    case ZQPDF_HYPERLINK: {
      const auto& r = Record<TZqPDFCommandRec>(data);
      const TPoints p = PointsOf(e, r.x, r.y, r.w, r.h);
      const std::u16string action = (r.flags & 1) != 0 ? WideOf(r.wideText) : std::u16string();
      d.PSCreateHyperLink(p.x, p.y, p.w, p.h,
                          Wide(FieldText(r.destName, sizeof r.destName).c_str()), action);
      return 0;
    }
    case ZQPDF_BOOKMARK: {
      const auto& r = Record<TZqPDFCommandRec>(data);
      // Kept in page units, as the device converts destinations itself.
      d.AddDestName(FieldText(r.destName, sizeof r.destName), r.x, r.y, false);
      return 0;
    }
    case ZQPDF_OUTLINE:
      return Outline(e, Record<TZqPDFCommandRec>(data));
    case ZQPDF_DRAWMETA: {
      auto meta = reinterpret_cast<HENHMETAFILE>(intValue);
      // Without a record this one stands in, with a rectangle and resolutions of 0, so the handle
      // in intValue is enough for a call.
      TZqPDFCommandRec none;
      const auto& r = data != nullptr ? *static_cast<const TZqPDFCommandRec*>(data) : none;
      // A handle in the record replaces the one in intValue, but only together with a positive
      // metaCount.
      if (r.metaCount > 0 && r.metaHandle != nullptr) meta = r.metaHandle;
      d.PlayMetafile(meta, r.x, r.y, r.w, r.h, r.metaXRes, r.metaYRes);
      return 0;
    }
    case ZQPDF_STARTXFORM: {
      const auto& r = Record<TZqPDFCommandRec>(data);
      // The form's size stays in page units and its resolution goes along, whereas DRAWXFORM below
      // converts its rectangle to points first. The caption is the name by which the form is drawn
      // later.
      d.StartXForm(FieldText(r.caption, sizeof r.caption), r.w, r.h, e.xres, e.yres, r.mode);
      return 0;
    }
    case ZQPDF_ENDXFORM:
      d.EndXForm();
      return 0;
    case ZQPDF_DRAWXFORM: {
      const auto& r = Record<TZqPDFCommandRec>(data);
      const TPoints p = PointsOf(e, r.x, r.y, r.w, r.h);
      d.DrawXForm(FieldText(r.caption, sizeof r.caption), p.x, p.y, p.w, p.h, r.mode);
      return 0;
    }
    case ZQPDF_TEXTCOMMAND: {
      // Other numbers are accepted without effect.
      if (intValue != 101) return 0;
      std::u16string font, replacement;
      if (!ZqSplitAtEquals(WideOf(static_cast<const char16_t*>(data)), font, replacement))
        return -1;
      // The replacement is stored first because the font's entry refers to it by index: with two
      // replacements present, the new one gets index 2.
      d.FontReplaceAs.push_back(replacement);
      d.FontReplace.emplace_back(font, static_cast<int32_t>(d.FontReplaceAs.size()) - 1);
      return 0;
    }
    case ZQPDF_EXBITMAP:
      return ExBitmap(e, Record<TZqPDFImageRec>(data));
    case ZQPDF_FORMFIELD:
      return FormField(e, Record<TZqPDFFormFieldRec>(data));
    case ZQPDF_INITDC:
      d.InitDC();
      return 0;
    case ZQPDF_ADDJAVASCRIPT: {
      std::u16string name, code;
      if (!ZqSplitAtEquals(WideOf(static_cast<const char16_t*>(data)), name, code)) return -1;
      return d.AddJavaAction(name, code);
    }
    case ZQPDF_SELECTJAVASCRIPT: {
      std::u16string event, name;
      if (!ZqSplitAtEquals(WideOf(static_cast<const char16_t*>(data)), event, name)) return -1;
      // Both parts are turned to upper case, so the caller may write them in any mixture of cases.
      d.SelectJavaAction(WideUpperCase(event), WideUpperCase(name));
      return 0;
    }
    case ZQPDF_VERSION:
      return kZqPDFEngineVersion;
    case ZQPDF_EMFERROR:
      return d.FEMFErrorDuringCreation ? 1 : 0;
    case ZQPDF_COLORSPACE: {
      const auto& r = Record<TZqPDFColorSpaceRec>(data);
      d.PSAddColorSpace(FieldText(r.name, sizeof r.name), r.type, r.data, r.dataLen,
                        r.components, FieldText(r.text, sizeof r.text));
      return 0;
    }
    case ZQPDF_EMBEDFILE: {
      const auto& r = Record<TZqPDFFileAnnotRec>(data);
      // An open page maps the rectangle from its own units; without one
      // it is written as it is, in points measured from the bottom of the
      // page it lands on.
      TZqRect rect{r.left, r.top, r.right, r.bottom};
      // Here p.w and p.h carry the right and bottom edges, not sizes. The vertical values are
      // turned over: on a page 842 points high, a top at 100 points becomes 742.
      if (d.CurrentPage == nullptr) {
        const TPoints a = PointsOf(e, r.left, r.top, r.right, r.bottom);
        const double height = d.CurrentPageSize72.cY;
        rect = TZqRect{a.x, static_cast<int32_t>(height - a.y), a.w,
                       static_cast<int32_t>(height - a.h)};
      }
      d.AddFileAttachment(rect, static_cast<const uint8_t*>(r.data), std::u16string(),
                          (r.flags & 1) != 0, r.dataLen);
      return 0;
    }
    case ZQPDF_DRAWMETADATA:
      return DrawMetaData(e, Record<TZqPDFCommandRec>(data));
    case ZQPDF_SIGNATURE: {
      TZqPDFDocMDP* sig = d.AddSignature();
      if (sig == nullptr || data == nullptr) return 0;
      sig->name = kZqPDFProducer;
      sig->Reason = u"Test";
      return 1;
    }
    case ZQPDF_ANNOTATION:
      return Annotation(e, Record<TZqPDFAnnotRec>(data), Record<TZqPDFAnnotRec>(data).mode);
    case ZQPDF_NEXTISMASK:
      d.NextAddBitmapIsMask(-1);
      return 0;
    case ZQPDF_ATTACHFILE:
      // Every failure answers -1.
      try {
        return AttachFile(e, Record<TZqPDFAttachRec>(data));
      } catch (...) {
        // Caught here, the failure never reaches the handler in EngineCommand, so FAllOk keeps its
        // value and nothing is thrown at the caller.
        return -1;
      }
    case ZQPDF_ANNOTATION1:
      Annotation(e, Record<TZqPDFAnnotRec>(data), 1);
      return 0;
    default:
      return -1;
  }
}

}  // namespace

int32_t EngineCommand(TZqPDFEngine* engine, int32_t command, intptr_t intValue, void* data) {
  if (engine == nullptr || !engine->device) return -1;
  // Numbers outside the range, and 4559 to 4561 inside it, are turned away before the device is
  // touched.
  if (command < ZQPDF_BEGINDOC || command > ZQPDF_ANNOTATION1 ||
      (command > ZQPDF_DRAWMETADATA && command < ZQPDF_SIGNATURE))
    return -1;
  // Repeated for each command, so an owner or handler changed in the engine since the last one
  // takes effect.
  HandOver(*engine);
  try {
    return Run(*engine, command, intValue, data);
  } catch (const Exception& e) {
    engine->device->FAllOk = false;
    // The new exception keeps the text and adds the number, such as (4541), but it is a plain
    // Exception, so a caller cannot tell the original class. Exceptions of other families pass
    // through and leave FAllOk alone.
    throw Exception(e.Message() + u" (" + IntToStr(command) + u")");
  }
}
