// Start-up and shut-down of the document model unit, and the process-wide
// values it makes.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"

class TZqRTFDataBlock;
class TZqRTFDataCollectionBase;

void ZqRTEDefsStartup();
void ZqRTEDefsShutdown();

// Guards the list of file extensions whose object creation failed; the
// list itself is made on the first failure.
std::mutex& ZqFailedObjectClassLock();
extern std::unique_ptr<TStringList> ZqFailedObjectExtensions;

// The system's decimal separator when the model started (decimal tabs).
extern char16_t ZqSystemDecimalSeparator;

// Makes the blocks of new documents; the editing engine installs its own.
using TZqRTFDataBlockClass = std::unique_ptr<TZqRTFDataBlock> (*)(TZqRTFDataCollectionBase*);
extern TZqRTFDataBlockClass ZqDefaultBlockClass;
std::unique_ptr<TZqRTFDataBlock> ZqNewStandardBlock(TZqRTFDataCollectionBase* RTFData);

// Base64: per character code, whether it belongs to the alphabet, and its
// value 0-63.
extern bool ZqBase64IsChar[256];
extern uint8_t ZqBase64Value[256];

// The number format of style strings, CSS and field texts: the system's
// format with "." as decimal separator and no thousands separator.
struct TZqNumberFormat {
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = 0;
  UnicodeString FloatToStr(double Value) const;
};
extern TZqNumberFormat ZqNumberFormat;

// Opening and closing delimiters of merge and edit fields.
extern char16_t ZqFieldDelimiterOpen;
extern char16_t ZqFieldDelimiterClose;

// The release text, the product name and the version number.
extern UnicodeString ZqVersionText;
extern UnicodeString ZqProductName;
extern int32_t ZqVersionNumber;
// The numbering dialog shows its extended options.
extern bool ZqNumberingDialogExtended;
// The agent text of network fetches.
extern UnicodeString ZqHTTPAgentText;
