// Field texts as documents bring them: the first byte picks the command
// flag (bit 0) and the decimal separator of the number reader (bit 1: ","),
// the rest is the field text. The field-text parser splits it with an
// option list and the number reader reads it; any text must be handled
// without a crash or a hang, and every option entry comes from the text.
#include "fuzz/fuzz_target.h"

#include <string>

#include "platform/rtl/stringlist.h"
#include "platform/rtl/utf.h"
#include "source/merge/ZqEval.h"
#include "source/merge/ZqRTEReportFunctions.h"

ZQ_FUZZ_TARGET(report_field_text) {
  if (size == 0) return 0;
  const bool command = (data[0] & 1) != 0;
  TZqEvalFormatSettings settings;
  if ((data[0] & 2) != 0) {
    settings.DecimalSeparator = u',';
    settings.ThousandSeparator = u'.';
  }
  const UnicodeString text =
      Utf8Decode(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  TStringList options;
  UnicodeString name;
  UnicodeString format;
  UnicodeString caption;
  const uint8_t flags = ZqReportParseFieldText(command, text, &options, name, format, caption);
  ZQ_FUZZ_CHECK((flags & ~(ZqFieldTextNoName | ZqFieldTextBadCondition | ZqFieldTextLoneLetter |
                           ZqFieldTextOpenQuote)) == 0);
  ZQ_FUZZ_CHECK(name.size() <= text.size() && format.size() <= text.size() &&
                caption.size() <= text.size());
  for (int32_t i = 0; i < options.Count(); ++i)
    ZQ_FUZZ_CHECK(options.Strings(i).size() <= text.size() + 1);
  ZqReportParseFieldText(command, text, nullptr, name, format, caption);

  double value = 0;
  ZqReportReadNumber(text, settings, value);
  return 0;
}
