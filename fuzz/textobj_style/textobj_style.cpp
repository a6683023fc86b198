// The style string of a text object (fields, images, hyperlinks, ...): read
// into an object placed in a paragraph, then written back and read again.
#include <memory>
#include <string>

#include "fuzz/fuzz_target.h"
#include "platform/rtl/exceptions.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqTextObj.h"

ZQ_FUZZ_TARGET(textobj_style) {
  const AnsiString text(reinterpret_cast<const char*>(data), size);
  try {
    TZqRTFProps props;
    TZqRTFDataCollectionBase doc(&props);
    TZqRTFDataBlock* body = doc.Get(zqIsBody, zqraOnAllPages, u"");
    TParagraph* par = body->AppendNewPar(true);
    par->Insert(0, u"text", 0);
    auto owned = std::make_unique<TZqTextObj>();
    TZqTextObj* obj = owned.get();
    par->Insert(2, std::move(owned), u'\x01', 0);
    obj->ASetZqSS(text);
    const AnsiString written = obj->AGetZqSS(false);
    obj->AGetZqSS(true);
    auto copy = std::make_unique<TZqTextObj>();
    TZqTextObj* second = copy.get();
    par->Insert(0, std::move(copy), u'\x01', 0);
    second->ASetZqSS(written);
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  return 0;
}
