// The PDF engine as the export component sees it: one record that owns an
// extended PDF device, reached only through seven flat functions that take
// the engine first, plain integers, zero-terminated texts and pointers to
// fixed records. Settings go by number, actions by command number (4533 to
// 4566). The functions are part of the program; no library is loaded.
//
// ZQT2PDFDLL.cpp holds the engine's life, its settings and the page
// record; ZQT2PDFDLLCommands.cpp the commands.
#pragma once

#include <cstdint>
#include <memory>

#include "pdf/ZqGenDC.h"
#include "platform/gdi/emf_metafile.h"
#include "platform/gdi/gdi_objects.h"

class TZqPDFDeviceEX;

// The owner's message handler: (owner, kind, number, data). Kind 1: a
// message with its number and its text (8-bit, process code page); number
// 20 tells that the device started a page on its own. Kind 2: the number of
// pages of the input file (data nil). Kind 3: a record while an input file
// is read; setting its third 32-bit word to 1 stops the reading. Kind 4: a
// merge field asks for its text, which the owner delivers through string
// setting 15 before it returns.
using TZqPDFEngineCallback = void (*)(void* owner, int32_t kind, int32_t number,
                                      const void* data);

// The page record the component fills before each page.
struct TZqPDF_InitRec {
  int32_t pagew = 0, pageh = 0;  // page size in page units
  int32_t xres = 0, yres = 0;    // page units per inch
  int32_t rotation = 0;
  int32_t specialcolor = 0;
  int32_t value1 = 0, value2 = 0;  // stored by the engine, not used further
  uint8_t thumbnails = 0;          // page thumbnails
  uint8_t fontmul[3] = {};
  uint8_t reserved = 0;
};

// The general command record; each command reads its own fields only.
struct TZqPDFCommandRec {
  int32_t x = 0, y = 0, w = 0, h = 0;  // page units
  int32_t mode = 0;  // rotation of a form; destination mode of an outline entry
  int32_t zoom = 0;
  char caption[256] = {};   // zero-terminated, process code page
  char destName[256] = {};  // the same
  int32_t levelMode = 0, levelRef = 0;
  // Bit 0: wideText is the action text of a link; bit 1: wideText is the
  // caption of an outline entry.
  int32_t flags = 0;
  int32_t metaXRes = 0, metaYRes = 0;  // resolution of a metafile's canvas; 0 = not given
  const char16_t* wideText = nullptr;
  const void* data = nullptr;
  int32_t dataLen = 0;
  int32_t metaCount = 0;
  HENHMETAFILE metaHandle = nullptr;
};

// The image record of command 4549. Kinds of encoded data: 2 JPEG in RGB,
// 6 JPEG in CMYK, 7 JPEG in grey, 3, 4 and 5 fax data (one-dimensional,
// two-dimensional, group 4); 4 also PNG data.
struct TZqPDFImageRec {
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t imageId = 0;  // in: an earlier image to draw again; out: the new image's number
  HBITMAP bitmap = nullptr;
  // A device-independent bitmap: the 40-byte header with its colour table
  // behind it, and its rows.
  const void* bitmapInfo = nullptr;
  const void* bitmapBits = nullptr;
  const void* buffer = nullptr;  // encoded image data
  int32_t bufLen = 0, kind = 0, sourceW = 0, sourceH = 0;
  const char16_t* fileName = nullptr;
  int32_t fileIsWide = 1;
};

// The annotation record of commands 4563 and 4566: intCount is twice the
// number of points, which follow as pairs of x and y (page units). The
// record has room for four points; a caller with more allocates a longer
// record.
struct TZqPDFAnnotRec {
  int32_t mode = 0;
  const char* annotType = nullptr;  // 8-bit
  const char16_t* params = nullptr;  // comma-separated name=value list
  int32_t popupId = 0;
  int32_t intCount = 0;
  int32_t points[8] = {};
};

// The attachment record of command 4565. Dates are days since 30 December
// 1899 (0: not given).
struct TZqPDFAttachRec {
  const char16_t* name = nullptr;
  const char16_t* description = nullptr;
  const char16_t* fileName = nullptr;
  const char16_t* mimeType = nullptr;
  const void* data = nullptr;
  int32_t dataLen = 0;
  double modDate = 0, creationDate = 0;
};

// The attachment annotation record of command 4557: the rectangle (page
// units) and an attachment block as the component builds it.
struct TZqPDFFileAnnotRec {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  const void* data = nullptr;
  int32_t dataLen = 0;
  int32_t flags = 0;  // bit 0: the attached name is UTF-16
};

// The form field record of command 4550 (page units; texts 8-bit, process
// code page). kind bit 0: check box. options bit 0: several lines, bit 1:
// right aligned, bit 2: centred.
struct TZqPDFFormFieldRec {
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t kind = 0;
  int32_t options = 0;
  int32_t ticked = 0;
  const char* text = nullptr;
  const char* hint = nullptr;
};

// The colour space record of command 4556: the kind, the space's resource
// name, the text the output intent dictionary starts with (both 8-bit,
// zero-terminated), the number of components and the profile's bytes
// (nil: the built-in sRGB profile with 3 components).
struct TZqPDFColorSpaceRec {
  int32_t type = 0;
  char name[32] = {};
  char text[32] = {};
  int32_t components = 0;
  int32_t dataLen = 0;
  const void* data = nullptr;
};

// The engine of one export run, zero-filled when created.
struct TZqPDFEngine {
  TZqPDFEngine();
  ~TZqPDFEngine();
  TZqPDFEngine(const TZqPDFEngine&) = delete;
  TZqPDFEngine& operator=(const TZqPDFEngine&) = delete;

  std::unique_ptr<TZqPDFDeviceEX> device;
  int32_t sizeAttr = 0, sizeParagraph = 0, sizeLine = 0;  // stored, not used further
  TZqPDFEngineCallback callback = nullptr;
  int32_t rotation = 0;
  int32_t pagew = 0, pageh = 0, xres = 0, yres = 0;
  float scaleX = 0, scaleY = 0;  // 72 / xres and 72 / yres
  int32_t specialColor = 0, value1 = 0, value2 = 0;  // from the page record, not used further
  float yScale = 0;  // yres / 72, 0 when yres is 72
  void* owner = nullptr;
  bool unicodeTexts = false;  // the text of command 4533 is UTF-16
};

// A new engine with a new device; nil when mode is above 3.
TZqPDFEngine* EngineCreate(int32_t sizeAttr, int32_t sizeParagraph, int32_t sizeLine,
                           int32_t mode, TZqPDFEngineCallback callback, void* owner);
// Frees the device and the engine; nil is ignored.
void EngineFree(TZqPDFEngine* engine);
// String settings by number; false for an unknown number or a nil engine.
bool EngineSetStringW(TZqPDFEngine* engine, int32_t number, const char16_t* text);
bool EngineSetStringA(TZqPDFEngine* engine, int32_t number, const char* text);
// Integer settings by number; false for an unknown number or a nil engine.
bool EngineSetInteger(TZqPDFEngine* engine, int32_t number, int32_t value);
// Takes the page record; 1, or 0 without an engine.
int32_t EngineSetPage(TZqPDFEngine* engine, const TZqPDF_InitRec* rec);
// Runs a command; -1 for an unknown command or a nil engine. intValue holds
// a number or, for 4540 and 4544, a bitmap or metafile handle.
int32_t EngineCommand(TZqPDFEngine* engine, int32_t command, intptr_t intValue, void* data);

// The engine's command numbers.
enum : int32_t {
  ZQPDF_BEGINDOC = 4533,
  ZQPDF_ENDDOC = 4534,
  ZQPDF_STARTPAGE = 4535,
  ZQPDF_ENDPAGE = 4536,
  ZQPDF_GETBUF = 4537,
  ZQPDF_WRITEFILE = 4538,
  ZQPDF_FINISH = 4539,
  ZQPDF_THUMBNAIL = 4540,
  ZQPDF_HYPERLINK = 4541,
  ZQPDF_BOOKMARK = 4542,
  ZQPDF_OUTLINE = 4543,
  ZQPDF_DRAWMETA = 4544,
  ZQPDF_STARTXFORM = 4545,
  ZQPDF_ENDXFORM = 4546,
  ZQPDF_DRAWXFORM = 4547,
  ZQPDF_TEXTCOMMAND = 4548,
  ZQPDF_EXBITMAP = 4549,
  ZQPDF_FORMFIELD = 4550,
  ZQPDF_INITDC = 4551,
  ZQPDF_ADDJAVASCRIPT = 4552,
  ZQPDF_SELECTJAVASCRIPT = 4553,
  ZQPDF_VERSION = 4554,
  ZQPDF_EMFERROR = 4555,
  ZQPDF_COLORSPACE = 4556,
  ZQPDF_EMBEDFILE = 4557,
  ZQPDF_DRAWMETADATA = 4558,
  ZQPDF_SIGNATURE = 4562,
  ZQPDF_ANNOTATION = 4563,
  ZQPDF_NEXTISMASK = 4564,
  ZQPDF_ATTACHFILE = 4565,
  ZQPDF_ANNOTATION1 = 4566,
};

// The answer of ZQPDF_VERSION.
constexpr int32_t kZqPDFEngineVersion = 432;
