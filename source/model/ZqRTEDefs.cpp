/*
 * Sets the process-wide values of the document model in ZqRTEDefsStartup and takes most of them
 * back in ZqRTEDefsShutdown. Between the two calls the base64 tables, number format, field
 * delimiters, environment object and template redirect codes are ready for use. Before the first
 * start ZqDefaultBlockClass is null and the base64 tables are empty, so code that relies on them
 * has to run after it. The starts are not nested: the first shut-down ends the model, however
 * often it was started.
 */
#include "source/model/ZqRTEDefs.h"

#include <algorithm>
#include <clocale>

#include "platform/rtl/random.h"
#include "platform/rtl/strutils.h"
#include "source/model/ZqCustomHTMLTag.h"
#include "source/model/ZqParagraphTypes.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEUtils.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFSecurity.h"
#include "source/model/ZqReaderWriter.h"
#include "source/model/ZqTextStyle.h"

std::unique_ptr<TStringList> ZqFailedObjectExtensions;
char16_t ZqSystemDecimalSeparator = u'.';
TZqRTFDataBlockClass ZqDefaultBlockClass = nullptr;
bool ZqBase64IsChar[256];
uint8_t ZqBase64Value[256];
TZqNumberFormat ZqNumberFormat;
char16_t ZqFieldDelimiterOpen = 0;
char16_t ZqFieldDelimiterClose = 0;
UnicodeString ZqVersionText;
UnicodeString ZqProductName;
int32_t ZqVersionNumber = 0;
bool ZqNumberingDialogExtended = false;
UnicodeString ZqHTTPAgentText;

namespace {

// Codes that stay with a paragraph even when it has a source template:
// group level, protection, keep flags, paragraph id and name, user values.
constexpr int kOwnCodes[] = {ZqAT_GROUPLEVEL, ZqAT_ParProtected, ZqAT_ParKeep,   ZqAT_ParKeepN,
                             ZqAT_ParID,      ZqAT_PAR_NAME,     ZqAT_USERPROPA, ZqAT_USERPROPB};

constexpr char16_t kRelease[] = u"8.00";
// The edition of this build, shown after the release.
constexpr char16_t kEdition[] = u" Linux";
constexpr char16_t kProduct[] = u"Quorvex";
constexpr int32_t kVersionNumber = 80002;
constexpr char16_t kAgent[] = u"Quorvex";

constexpr int kClipboardKeyLength = 20;
constexpr int kClipboardKeyFirstChar = 65;
constexpr int kClipboardKeyChars = 32;

// Both counters work as a latch. Start-up acts when gDefsStarted is 0, and shut-down resets it to
// 0, so the model can be started again.
int gDefsStarted = 0;
int gDefsStopped = 0;

// The decimal separator of the user's locale (LC_NUMERIC), '.' when the
// locale gives none.
char16_t LocaleDecimalSeparator() {
  // localeconv describes the locale in force at this moment, so a setlocale call made after
  // start-up does not reach ZqSystemDecimalSeparator.
  const std::lconv* conv = std::localeconv();
  if (conv == nullptr || conv->decimal_point == nullptr || conv->decimal_point[0] == 0) {
    return u'.';
  }
  return static_cast<char16_t>(static_cast<uint8_t>(conv->decimal_point[0]));
}

// Characters outside the alphabet get the value 0, which the first letter of the alphabet has too,
// so ZqBase64IsChar must be asked before ZqBase64Value.
void FillBase64Tables() {
  std::fill(std::begin(ZqBase64IsChar), std::end(ZqBase64IsChar), false);
  std::fill(std::begin(ZqBase64Value), std::end(ZqBase64Value), 0);
  for (int i = 0; i < 64; ++i) {
    const auto c = static_cast<uint8_t>(ZqBase64Alphabet[i]);
    ZqBase64IsChar[c] = true;
    ZqBase64Value[c] = static_cast<uint8_t>(i);
  }
}

UnicodeString MakeClipboardKey() {
  UnicodeString key(kClipboardKeyLength, u'\0');
  for (char16_t& c : key) {
    // Random gives 0 to 31, so the characters run from 65 to 96, which takes in the six signs
    // after "Z".
    c = static_cast<char16_t>(kClipboardKeyFirstChar + Random(kClipboardKeyChars));
  }
  return key;
}

}  // namespace

// The local static is built on first use, so the lock can be taken before ZqRTEDefsStartup has
// run.
std::mutex& ZqFailedObjectClassLock() {
  static std::mutex lock;
  return lock;
}

std::unique_ptr<TZqRTFDataBlock> ZqNewStandardBlock(TZqRTFDataCollectionBase* RTFData) {
  return std::make_unique<TZqRTFDataBlock>(RTFData);
}

// ThousandSeparator plays no part here. With "," as DecimalSeparator, "1.5" becomes "1,5".
UnicodeString TZqNumberFormat::FloatToStr(double Value) const {
  UnicodeString text = ::FloatToStr(Value);
  if (DecimalSeparator != u'.') std::replace(text.begin(), text.end(), u'.', DecimalSeparator);
  return text;
}

// Repeated calls merely raise the counter. The lock of step 2 is a std::mutex, which one thread
// must not lock twice, so nothing called after that step may take ZqFailedObjectClassLock.
void ZqRTEDefsStartup() {
  if (gDefsStarted++ != 0) return;
  gDefsStopped = 0;
  // 1. Texts are constants; the markup parser learns the entity names.
  ZqEntityHook = EntityNameToCode;
  // 2. The failed-object lock is held for the rest of the start-up.
  std::lock_guard<std::mutex> hold(ZqFailedObjectClassLock());
  // 3.
  ZqSystemDecimalSeparator = LocaleDecimalSeparator();
  ZqDefaultBlockClass = &ZqNewStandardBlock;
  // 4.
  ZqSetGlobalEnviroment(std::make_unique<TQuorvexBasicEnviroment>());
  // 5.
  ZqOutlineBulletDefault = TZqOutlineBulletDefault{};
  // 6.
  FillBase64Tables();
  // 7. Whatever the user's locale: "." and no grouping.
  ZqNumberFormat = TZqNumberFormat{};
  ZqNumberFormat.DecimalSeparator = u'.';
  ZqNumberFormat.ThousandSeparator = 0;
  // 8.
  ZqFillWordDelimiterTable();
  ZqFieldDelimiterOpen = u'\u00AB';
  ZqFieldDelimiterClose = u'\u00BB';
  // 9.
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    env->RegisterZqObject({ZqTempSaveTextObjHelperClass()});
  }
  // 10.
  ZqVersionText = UnicodeString(kRelease) + kEdition;
  ZqProductName = UnicodeString(kProduct) + u'\u00AE';
  ZqVersionNumber = kVersionNumber;
  ZqNumberingDialogExtended = true;
  ZqHTTPAgentText = kAgent;
  // 11.
  Randomize();
  // Drawn after Randomize, as an unseeded generator would repeat the same key in each run.
  ZqInternalClipboardKey = MakeClipboardKey();
  // 12.
  std::fill(std::begin(ZqTemplateRedirectCodes), std::end(ZqTemplateRedirectCodes), true);
  for (int code : kOwnCodes) ZqTemplateRedirectCodes[code] = false;
  // 13. The lock is left here.
}

// Does nothing without a preceding start. The base64 tables, field delimiters and version number
// keep their values; the next start writes them anew.
void ZqRTEDefsShutdown() {
  if (gDefsStarted == 0 || gDefsStopped++ != 0) return;
  gDefsStarted = 0;
  ZqInternalClipboardKey.clear();
  if (TQuorvexBasicEnviroment* env = ZqGlobalEnviroment()) {
    // Has to come before the environment is replaced by null, since the registration is undone
    // through that object.
    env->UnRegisterZqObject({ZqTempSaveTextObjHelperClass()});
  }
  ZqSetGlobalEnviroment(nullptr);
  {
    std::lock_guard<std::mutex> hold(ZqFailedObjectClassLock());
    ZqFailedObjectExtensions.reset();
  }
  ZqNumberFormat = TZqNumberFormat{};
  ZqVersionText.clear();
  ZqProductName.clear();
  ZqHTTPAgentText.clear();
  ZqDefaultBlockClass = nullptr;
  ZqEntityHook = nullptr;
  std::fill(std::begin(ZqTemplateRedirectCodes), std::end(ZqTemplateRedirectCodes), false);
}
