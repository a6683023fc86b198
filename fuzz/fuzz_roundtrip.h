// A document through two saves in one format: the input is loaded, saved
// (W1), W1 loaded (D2) and saved again (W2), and W2 loaded (D3). What our
// writer writes must be a fixed point: D2 and D3 hold the same text
// (paragraphs with their depth and kind, characters, text objects). The
// first load may lose what the writer cannot say; after that nothing
// changes. A difference prints both texts and where they part, and aborts;
// with ZQ_ROUNDTRIP_KEEP set to a folder, both files we wrote are kept
// there as w1 and w2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

#include "fuzz/fuzz_target.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "tests/formats/document_text.h"

// Sets the document options a load and a save run with (the same for every
// document of one input).
using TZqFuzzDocumentSetup = std::function<void(TZqRTFDataCollectionBase&)>;

// Loads bytes; false when the reader refused them cleanly.
inline bool ZqFuzzRoundTripLoad(TZqRTFDataCollectionBase& doc, const void* data, size_t size,
                                const char16_t* format) {
  TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<int64_t>(size));
  stream.SetPosition(0);
  try {
    return doc.LoadFromStream(stream, format, false);
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
    return false;
  }
}

// Saves; false when the writer refused cleanly.
inline bool ZqFuzzRoundTripSave(TZqRTFDataCollectionBase& doc, TMemoryStream& out,
                                const char16_t* format) {
  try {
    return doc.SaveToStream(out, format);
  } catch (const EAssertionFailed&) {
    throw;
  } catch (const Exception&) {
    return false;
  }
}

// Where two texts first differ: the line and column (in characters), and
// the code points of both from there on, for differences a dump does not
// show (control characters, NUL, look-alike characters, a missing line
// end).
inline void ZqFuzzRoundTripPrintDifference(const std::string& a, const std::string& b) {
  const std::u16string wa = Utf8Decode(a);
  const std::u16string wb = Utf8Decode(b);
  size_t at = 0;
  while (at < wa.size() && at < wb.size() && wa[at] == wb[at]) ++at;
  size_t line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < at; ++i) {
    if (wa[i] == u'\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  std::fprintf(stderr, "--- first difference at character %zu (line %zu, column %zu)\n", at, line,
               at - lineStart + 1);
  auto codes = [at](const char* label, const std::u16string& text) {
    std::fprintf(stderr, "%s:", label);
    const size_t from = at >= 8 ? at - 8 : 0;
    for (size_t i = from; i < text.size() && i < at + 24; ++i) {
      std::fprintf(stderr, "%s%04X", i == at ? " [" : " ", static_cast<unsigned>(text[i]));
    }
    if (at >= text.size()) std::fprintf(stderr, " [end");
    std::fprintf(stderr, "\n");
  };
  codes("first ", wa);
  codes("second", wb);
}

// Runs the round trip: the input loads with firstFormat, what we wrote
// with againFormat, saves write saveFormat. firstSetup sets up the document
// of the input, setup those of our own files.
inline void ZqFuzzRoundTrip(const uint8_t* data, size_t size, const char16_t* firstFormat,
                            const char16_t* againFormat, const char16_t* saveFormat,
                            const TZqFuzzDocumentSetup& firstSetup,
                            const TZqFuzzDocumentSetup& setup) {
  TZqRTFProps props1;
  TZqRTFDataCollectionBase doc1(&props1);
  if (firstSetup) firstSetup(doc1);
  if (!ZqFuzzRoundTripLoad(doc1, data, size, firstFormat)) return;
  TMemoryStream w1;
  if (!ZqFuzzRoundTripSave(doc1, w1, saveFormat)) return;

  TZqRTFProps props2;
  TZqRTFDataCollectionBase doc2(&props2);
  if (setup) setup(doc2);
  if (!ZqFuzzRoundTripLoad(doc2, w1.Memory(), static_cast<size_t>(w1.Size()), againFormat)) {
    std::fprintf(stderr, "what we wrote did not load again\n");
    ZQ_FUZZ_CHECK(false);
  }
  const std::string second = document_text::DocumentText(doc2);
  TMemoryStream w2;
  if (!ZqFuzzRoundTripSave(doc2, w2, saveFormat)) {
    std::fprintf(stderr, "what we read of our own file did not save again\n");
    ZQ_FUZZ_CHECK(false);
  }

  TZqRTFProps props3;
  TZqRTFDataCollectionBase doc3(&props3);
  if (setup) setup(doc3);
  if (!ZqFuzzRoundTripLoad(doc3, w2.Memory(), static_cast<size_t>(w2.Size()), againFormat)) {
    std::fprintf(stderr, "what we wrote the second time did not load again\n");
    ZQ_FUZZ_CHECK(false);
  }
  const std::string third = document_text::DocumentText(doc3);
  if (second != third) {
    std::fprintf(stderr, "--- after the first save and load\n%s--- after the second\n%s",
                 second.c_str(), third.c_str());
    ZqFuzzRoundTripPrintDifference(second, third);
    // Both files we wrote, for a look at what the writer made of the text.
    if (const char* dir = std::getenv("ZQ_ROUNDTRIP_KEEP")) {
      for (const auto& [name, stream] : {std::pair{"w1", &w1}, std::pair{"w2", &w2}}) {
        const std::string path = std::string(dir) + "/" + name;
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
          std::fwrite(stream->Memory(), 1, static_cast<size_t>(stream->Size()), f);
          std::fclose(f);
          std::fprintf(stderr, "--- written: %s\n", path.c_str());
        }
      }
    }
  }
  ZQ_FUZZ_CHECK(second == third);
}

// The same set-up for every document.
inline void ZqFuzzRoundTrip(const uint8_t* data, size_t size, const char16_t* firstFormat,
                            const char16_t* againFormat, const char16_t* saveFormat,
                            const TZqFuzzDocumentSetup& setup) {
  ZqFuzzRoundTrip(data, size, firstFormat, againFormat, saveFormat, setup, setup);
}
