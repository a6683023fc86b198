// A 300-page RTF file opened in a shown editor of 1200 by 900 pixels, from
// the call that loads it to its first page painted in the window; and the
// same document saved back to a file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor_window.h"
#include "platform/qt/message_queue.h"
#include "platform/rtl/utf.h"
#include "source/editor/ZqCTRMemo.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for the files of one run, removed at the end.
class TBenchFolder {
public:
  TBenchFolder()
      : FPath(fs::temp_directory_path() / ("editor_load_save." + std::to_string(getpid()))) {
    fs::create_directories(FPath);
  }
  ~TBenchFolder() {
    std::error_code ec;
    fs::remove_all(FPath, ec);
  }
  TBenchFolder(const TBenchFolder&) = delete;
  TBenchFolder& operator=(const TBenchFolder&) = delete;
  UnicodeString File(const std::string& name) const { return Utf8Decode((FPath / name).string()); }

private:
  fs::path FPath;
};

UnicodeString WriteLongDocument(const TBenchFolder& folder) {
  const UnicodeString name = folder.File("long.rtf");
  std::ofstream out(Utf8Encode(name), std::ios::binary);
  const std::string rtf = ThreeHundredPagesRTF();
  out.write(rtf.data(), static_cast<std::streamsize>(rtf.size()));
  return name;
}

void ShowEmptyEditor(TZqCustomRtfEdit& editor) {
  editor.SetBounds(0, 0, 1200, 900);
  editor.HandleNeeded();
  editor.Show();
  editor.Widget()->show();
  PumpBenchMessages();
}

// Saves through the editor's file save; answers the file's size, or -1.
int64_t SaveDocument(TZqCustomRtfEdit& editor, const UnicodeString& name) {
  if (!editor.SaveToFile(name, false, u".rtf")) return -1;
  return static_cast<int64_t>(fs::file_size(Utf8Encode(name)));
}

void BM_EditorOpen300PagesToFirstPaint(benchmark::State& state) {
  EnsureBenchApplication("editor_load_save");
  TBenchFolder folder;
  const UnicodeString file = WriteLongDocument(folder);
  TZqCustomRtfEdit editor(nullptr);
  ShowEmptyEditor(editor);
  int64_t paints = 0;
  editor.OnPaint = [&](TObject*) { ++paints; };
  for (auto _ : state) {
    const int64_t before = paints;
    if (!editor.LoadFromFile(file, true, u".rtf")) {
      state.SkipWithError("the document did not load");
      return;
    }
    // The load asks for a layout; the window paints once it has run.
    for (int round = 0; round < 100 && paints == before; ++round) {
      PumpBenchMessages();
      editor.Update();
    }
    if (paints == before) {
      state.SkipWithError("the window was not painted");
      return;
    }
  }
  state.counters["pages"] = static_cast<double>(editor.Memo()->PaintPageCount());
  state.counters["file_MB"] = static_cast<double>(fs::file_size(Utf8Encode(file))) / 1e6;
}
BENCHMARK(BM_EditorOpen300PagesToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_EditorSave300Pages(benchmark::State& state) {
  EnsureBenchApplication("editor_load_save");
  TBenchFolder folder;
  const UnicodeString file = WriteLongDocument(folder);
  TZqCustomRtfEdit editor(nullptr);
  ShowEmptyEditor(editor);
  if (!editor.LoadFromFile(file, true, u".rtf")) {
    state.SkipWithError("the document did not load");
    return;
  }
  PumpBenchMessages();
  const UnicodeString saved = folder.File("saved.rtf");
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = SaveDocument(editor, saved);
    if (bytes < 0) {
      state.SkipWithError("the document was not saved");
      return;
    }
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_EditorSave300Pages)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
