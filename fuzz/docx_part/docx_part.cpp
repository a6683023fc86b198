// One part of a DOCX package fed straight to the reader's part scanner,
// without the zip: the first byte picks the part type (document, numbering,
// styles, header) and whether there is a block to read into; the rest is
// the part. The block is saved again as text afterwards.
#include "fuzz/fuzz_target.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/stringlist.h"
#include "source/formats/docx/ZqIOReadDOCX.h"
#include "source/model/ZqRTFDataBlock.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"

ZQ_FUZZ_TARGET(docx_part) {
  if (size == 0) return 0;
  TZqRTFProps props;
  TZqRTFDataCollectionBase doc(&props);
  TMemoryStream part;
  part.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
  part.SetPosition(0);
  const int32_t type = data[0] & 3;
  const bool withBlock = (data[0] & 4) == 0;
  TStringList relations;
  relations.Add(u"rId1=/word/header1.xml");
  relations.Add(u"rId2=/word/media/image1.png");
  try {
    TZqDOCXReader reader(&doc);
    reader.FCurrentSectionProps = doc.GetSectionProps(0);
    reader.FLoadBodyOnly = false;
    TZqRTFDataBlock* block = withBlock ? doc.Append(zqIsLoadedBody, zqraOnAllPages, u"") : nullptr;
    reader.ReadPart(part, block, type, &relations);
    TMemoryStream out;
    doc.SaveToStream(out, u"ANSI-utf8");
  } catch (const EAssertionFailed&) {
    throw;
  } catch (const Exception&) {
  }
  return 0;
}
