// Band texts and band variable texts of report paragraphs: the bytes are
// read as a band text and as a variables text, written back and read
// again; a second writing gives the same texts as the first.
#include <string>

#include "fuzz/fuzz_target.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/merge/ZqRTEReport.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFProps.h"

ZQ_FUZZ_TARGET(report_band_text) {
  const UnicodeString text = Utf8Decode(std::string(reinterpret_cast<const char*>(data), size));
  try {
    TZqRTFProps props;
    TZqRTFDataCollection doc(nullptr, &props);
    TParagraph* par = doc.Get(zqIsBody, zqraOnAllPages, u"")->FirstPar();
    par->SetParagraphType(zqIsReportDataBand);
    par->ASet(ZqAT_BANDPAR_STR, par->AStringToNumber(text));
    par->ASet(ZqAT_BANDPAR_2, par->AStringToNumber(text));
    TZqBand* band = ZqReportBand(par);
    ZQ_FUZZ_CHECK(band != nullptr);
    const UnicodeString bandText = band->AsString();
    const UnicodeString varText = band->ExtraAsString();
    for (int32_t i = 0; i < band->VarCount(); ++i) band->VarGet(i)->Text();

    TZqBand again;
    again.SetAsString(bandText);
    again.SetExtraAsString(varText);
    ZQ_FUZZ_CHECK(again.AsString() == bandText);
    ZQ_FUZZ_CHECK(again.ExtraAsString() == varText);
    ZQ_FUZZ_CHECK(again.VarCount() == band->VarCount());
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  return 0;
}
