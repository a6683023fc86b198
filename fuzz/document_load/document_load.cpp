// The document's loading road: the registry picks a reader by the content
// (the tests' line reader is registered beside the built-in plain text),
// the text loads as a new document and again inserted at the cursor, and the
// result is saved.
#include "fuzz/fuzz_target.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqRTFClassRegistry.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "tests/model/loadsave_test_support.h"

namespace {

using loadsave_test::TLineReader;
using loadsave_test::TLineWriter;

// The line classes, registered for one input.
struct TLineFormats {
  TLineFormats() {
    ZqGlobalEnviroment()->RegisterReader({ZqReaderWriterClassOf<TLineReader>()});
    ZqGlobalEnviroment()->RegisterWriter({ZqReaderWriterClassOf<TLineWriter>()});
  }
  ~TLineFormats() {
    ZqGlobalEnviroment()->UnRegisterReader({ZqReaderWriterClassOf<TLineReader>()});
    ZqGlobalEnviroment()->UnRegisterWriter({ZqReaderWriterClassOf<TLineWriter>()});
  }
};

void LoadInto(TZqRTFDataCollectionBase& doc, const uint8_t* data, size_t size, bool insert) {
  TMemoryStream stream;
  stream.Write(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  try {
    doc.LoadFromStream(stream, u"", insert);
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
}

}  // namespace

ZQ_FUZZ_TARGET(document_load) {
  const TLineFormats formats;
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  LoadInto(doc, data, size, false);
  LoadInto(doc, data, size, true);
  try {
    TMemoryStream saved;
    doc.SaveToStream(saved, u"LINES");
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  return 0;
}
