// The kinds the export component's direct drawing, form fields, colour
// records and embedded data take, and the pieces of their comment records
// that do not need a component: the MIME subtype of an embedded file, the
// attachment block, the records of a text field and the placement of
// rotated text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pdf/ZqPdfDC.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/types.h"
#include "source/model/ZqODataContainer.h"

// Options of a text field.
enum TZqEditControlPDFOne : uint8_t {
  zqecAutosizeFont,  // no size record: the viewer fits the text
  zqecAlignRight,
  zqecAlignCenter,
  zqecDrawBorder,
  zqecMultiLine,
  zqecIsCombobox,  // the field offers the choices of Items
  zqecSignatureRect,
};
using TZqEditControl = TSet<TZqEditControlPDFOne, zqecSignatureRect>;

// The standard font of a text field.
enum TZqEditControlFont : uint8_t { zqecHelvetica, zqecTimes, zqecCourier, zqecZapfDingbats };

// What the data of an embedded file is: compressed by the writer as it
// sees fit, stored as it is, or already deflated or LZW-compressed.
enum TZqEmCompressMode : int32_t { zqemDefault, zqemDontCompress, zqemIsZIP, zqemIsLZW };

// The icon of an embedded file's annotation is the model's
// TPDFEmbeddedFileElementIcon (zqemNone, zqemPushPin, zqemGraph,
// zqemPaperClip, zqemTag).

// The colour a colour record sets.
enum TSetColorExSelect : int32_t { zqFontColor, zqPenColor, zqFillColor };
// The colour model of a colour record: the device's own modes
// (zqStandardColor, zqRGBMode, zqCMYKMode, zqGrayMode).
using TSetColorExMode = TVeskColorMode;

// Fax data: one-dimensional, two-dimensional, group 4.
enum TZqCCITTMode : int32_t { zqCCITT_31D, zqCCITT_32D, zqCCITT_42D };
enum TZqJPEGColorMode : int32_t { zqRGBjpeg, zqGrayjpeg, zqCMYKjpeg };

// Channel record commands of the form fields and embedded data.
enum : int32_t {
  kZqFieldCheckBox = 515,
  kZqFieldFont = 516,
  kZqFieldAlign = 517,
  kZqFieldOption = 518,
  kZqFieldText = 519,
  kZqPictureFile = 2006,
  kZqEmbedName = 3009,
  kZqEmbedBlock = 3010,
  kZqCanvasPNG = 3021,
  kZqCanvasJPEG = 3022,
};

// The MIME subtype of an embedded file by its extension (upper case, with
// its leading dot), with "-" for "/"; dontCompress tells that the data is
// compressed by its format already. An extension outside the known ones
// gives "application-" and the lower-cased extension without its dot.
std::string ZqEmbedSubtype(const std::string& extension, bool& dontCompress);

// The attachment block of an embedded file: a 116-byte header (the name as
// zero-terminated UTF-8 of at most 99 bytes, the icon, one file), a 78-byte
// file record (its size, the file system word, the subtype, the dates, the
// compression) and the data.
std::vector<uint8_t> ZqEmbedBlock(const std::string& name, int32_t icon, int32_t fileSystem,
                                  const std::string& subtype, int32_t compress, TDateTime when,
                                  const void* data, int64_t size);

// The comment records of a text field, in order: (command, text). The
// rectangle of the last one (519) is the field's; the others have none.
std::vector<std::pair<int32_t, UnicodeString>> ZqTextFieldRecords(
    const UnicodeString& Text, int32_t RectHeight, const UnicodeString& FieldName,
    const UnicodeString& Hint, int32_t FontSize, TZqEditControl Options, TZqEditControlFont Font,
    TColor BGColor, const UnicodeString& Items);

// The text of a check box record.
UnicodeString ZqCheckboxText(const UnicodeString& FieldName, bool Value, const UnicodeString& Hint);

// Where rotated text of extent (cx, cy) starts relative to (Left, Top).
void ZqRotatedTextOffset(int32_t Angle, int32_t Width, int32_t Height, int32_t Alignment,
                         int32_t cx, int32_t cy, int32_t& dx, int32_t& dy);
