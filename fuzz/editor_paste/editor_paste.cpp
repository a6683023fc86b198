// Outside bytes pasted into an editor as each clipboard type: the private
// copy (length-prefixed and enciphered, given raw or enciphered here so
// that the native reader behind the cipher is reached), the native text,
// RTF, HTML, UTF-8 and UTF-16 text. The first byte picks the type and the
// paste mode; the rest is the data. The editor holds a small document with
// a table; every paste goes in at the cursor and must leave a document
// that saves.
#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_editor.h"

#include <QApplication>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/qt/clipboard.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "source/editor/ZqCTRMemo.h"
#include "source/model/ZqRTFSecurity.h"

namespace {

TZqCustomRtfEdit& PasteFuzzEditor() {
  ZqFuzzEditorApplication();
  static TZqCustomRtfEdit* editor = [] {
    auto* e = new TZqCustomRtfEdit(nullptr);
    e->SetBounds(0, 0, 400, 300);
    e->HandleNeeded();
    return e;
  }();
  return *editor;
}

const char kPasteFuzzDocument[] =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 before word\\par"
    "\\trowd\\cellx2000\\cellx4000\\intbl one\\cell two\\cell\\row after\\par}";

// Puts the editor back to the document every paste starts from. Done at
// the end of each paste rather than at its start, so that a paste frees
// what it made itself: a run that frees another run's memory looks like a
// leak to the fuzzer, which then scans the whole heap after every input.
void ResetPasteFuzzEditor(TZqCustomRtfEdit& editor) {
  editor.LoadFromBuffer(kPasteFuzzDocument, sizeof kPasteFuzzDocument - 1, u"RTF", true);
  editor.UndoClear();
  QCoreApplication::sendPostedEvents();
}

TZqCustomRtfEdit& PasteFuzzReadyEditor() {
  static TZqCustomRtfEdit& editor = []() -> TZqCustomRtfEdit& {
    TZqCustomRtfEdit& e = PasteFuzzEditor();
    ResetPasteFuzzEditor(e);
    return e;
  }();
  return editor;
}

// Resets the editor when a paste ends, however it ends.
struct TPasteFuzzReset {
  TZqCustomRtfEdit& editor;
  ~TPasteFuzzReset() { ResetPasteFuzzEditor(editor); }
};

}  // namespace

ZQ_FUZZ_TARGET(editor_paste) {
  if (size == 0) return 0;
  TZqCustomRtfEdit& editor = PasteFuzzReadyEditor();
  const TPasteFuzzReset reset{editor};
  const uint8_t mode = data[0];
  ++data;
  --size;
  if (!editor.CheckHasBody()) return 0;
  // Somewhere in the first paragraph, in the table or after it, sometimes
  // with a selection.
  editor.SetSelPosLen((mode >> 3) & 0x0F, (mode & 0x80) != 0 ? 3 : 0, false);
  const TZqPasteTextMode pasteMode =
      (mode & 0x40) != 0 ? static_cast<TZqPasteTextMode>((mode >> 3) % 7) : zqPasteStandard;
  UINT format = 0;
  std::vector<uint8_t> bytes(data, data + size);
  switch (mode & 7) {
    case 0: format = editor.FormatQVXSec; break;  // raw: the length and cipher as given
    case 1: {
      // A private block made here around the data, so that the reader
      // behind the cipher sees the data itself.
      format = editor.FormatQVXSec;
      const auto length = static_cast<uint32_t>(size + 4);
      std::vector<uint8_t> block(4 + size + 4 + 1, 0);
      for (int i = 0; i < 4; ++i) block[static_cast<size_t>(i)] = uint8_t(length >> (8 * i));
      if (size > 0) std::memcpy(block.data() + 4, data, size);
      ZqInternalClipboardCipher(block.data() + 4, static_cast<int32_t>(length));
      bytes = std::move(block);
      break;
    }
    case 2: format = editor.FormatQVX; break;
    case 3: format = editor.FormatRTF; break;
    case 4: format = editor.FormatHTM; break;
    case 5: format = CF_UNICODETEXT; break;
    case 6: format = CF_TEXT; break;
    default: {
      try {
        editor.InsertMimeData("text/plain", bytes.data(), bytes.size(), pasteMode);
      } catch (const EAssertionFailed&) {
        throw;
      } catch (const Exception&) {
      }
      return 0;
    }
  }
  try {
    editor.InsertClipboardData(format, bytes.empty() ? nullptr : bytes.data(), bytes.size(),
                               pasteMode);
    editor.ReformatAll(false, false);
    editor.SaveToString(u"QUORVEX", false);
  } catch (const EAssertionFailed&) {
    throw;
  } catch (const Exception&) {
    // A reader's refusal of broken data is a clean end.
  }
  return 0;
}
