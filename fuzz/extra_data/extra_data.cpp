// The stored form of a document's extra data item (magic, length, bytes):
// whatever loads saves back to the same stored form.
#include <cstring>

#include "fuzz/fuzz_target.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqRTFExtraData.h"

ZQ_FUZZ_TARGET(extra_data) {
  try {
    TMemoryStream input;
    input.Write(data, static_cast<int64_t>(size));
    input.SetPosition(0);
    TZqRTFExtraDataCollection items;
    TZqRTFExtraDataItem* item = items.AddStreamItem(u"data");
    item->LoadFromStream(input);
    const int64_t loaded = item->data().Size();
    ZQ_FUZZ_CHECK(loaded >= 0 && loaded <= static_cast<int64_t>(size));
    TMemoryStream saved;
    item->SaveToStream(saved);
    if (loaded > 0) {
      // The stored form read is the one written.
      ZQ_FUZZ_CHECK(saved.Size() <= static_cast<int64_t>(size));
      ZQ_FUZZ_CHECK(std::memcmp(saved.Memory(), data, static_cast<size_t>(saved.Size())) == 0);
    }
    saved.SetPosition(0);
    TZqRTFExtraDataItem* again = items.AddStreamItem(u"again");
    again->LoadFromStream(saved);
    ZQ_FUZZ_CHECK(again->data().Size() == loaded);
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  return 0;
}
