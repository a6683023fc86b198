// RTF loaded through the registry and laid out into pages by the page
// formatter with fixed character metrics, so that tables, rows, tabs,
// footnotes and positioned objects of any input reach the layout. The first
// byte picks the page size and format options; the rest is the file.
#include "fuzz/fuzz_target.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/model/ZqRTFSectionProps.h"
#include "tests/engine/formatter_test_support.h"

ZQ_FUZZ_TARGET(rtf_layout) {
  if (size == 0) return 0;
  formatter_test::LayoutDoc d;
  const uint8_t mode = data[0];
  TMemoryStream stream;
  stream.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
  stream.SetPosition(0);
  try {
    if (!d.doc.LoadFromStream(stream, u"RTF", false)) return 0;
  } catch (const EAssertionFailed&) {
    throw;
  } catch (const Exception&) {
    return 0;
  }
  d.body = d.doc.Get(zqIsBody, zqraOnAllPages, u"");
  if (d.body == nullptr) return 0;
  // Small pages break tables, rows and cells often.
  if ((mode & 1) != 0) {
    TTextHeader& h = d.doc.Header();
    h.SetPageWidth(4000 + 100 * (mode >> 4));
    h.SetPageHeight(3000 + 100 * (mode >> 4));
  }
  uint32_t ex2 = 0;
  if ((mode & 2) != 0) ex2 |= zqfNoTableHeaderRows | zqfAlignTableFootersAtBottom;
  if ((mode & 4) != 0) ex2 |= zqfDontBreakTableRows | zqfHideFirstTableHeaderRowAtStart;
  if ((mode & 8) != 0) d.doc.SetFormatOptions(d.doc.FormatOptions() | zqDontClipCells);
  // Tables kept whole and with their neighbours, autosized, with row
  // markers and hidden paragraphs between them.
  if ((mode & 0x20) != 0) {
    ex2 |= zqfDontBreakTables | zqfAlwaysGenerateParBetweenTables;
    d.doc.SetFormatOptions(d.doc.FormatOptions() | zqKeepTogetherAdjacentTables |
                           zqTableRowIndicator);
  }
  if ((mode & 0x40) != 0) {
    d.doc.SetFormatOptions(d.doc.FormatOptions() & ~zqDisableAutosizeTables);
    d.doc.CheckTableHeightInFormat = true;
  }
  d.doc.SetFormatOptionsEx2(ex2);
  try {
    d.Layout();
  } catch (const EAssertionFailed&) {
    throw;
  } catch (const Exception&) {
    // A page too small for the content is refused cleanly.
  }
  return 0;
}
