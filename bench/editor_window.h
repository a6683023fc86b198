// What the editor benchmarks share: a shown editor of 1200 by 900 pixels
// over a long document.
#pragma once

#include <cstdint>
#include <string>

#include "bench_application.h"
#include "platform/rtl/streams.h"
#include "source/editor/ZqCTRMemo.h"

// 300 A4 pages of ordinary paragraphs, each page ending with a break.
inline std::string ThreeHundredPagesRTF() {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw11906\\paperh16838\\f0\\fs22 ";
  const std::string line =
      "The quick brown fox jumps over the lazy dog while the editor paints its pages, "
      "one paragraph after the other with ordinary words of ordinary length. ";
  for (int p = 0; p < 300; ++p) {
    for (int l = 0; l < 8; ++l) rtf += line + line + "\\par ";
    if (p + 1 < 300) rtf += "\\page ";
  }
  return rtf + "}";
}

// Shows the editor in a window of 1200 by 900 pixels over the RTF text;
// false when the text did not load.
inline bool ShowBenchEditor(TZqCustomRtfEdit& editor, const std::string& rtf) {
  editor.SetBounds(0, 0, 1200, 900);
  editor.HandleNeeded();
  editor.Show();
  editor.Widget()->show();
  TMemoryStream stream;
  stream.Write(rtf.data(), static_cast<int64_t>(rtf.size()));
  stream.SetPosition(0);
  return editor.RTFData()->LoadFromStream(stream, u"RTF", false) && editor.CheckHasBody();
}
