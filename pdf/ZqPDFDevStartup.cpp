// Start-up and shut-down of the document writer's unit: its lock, the
// font-embedding functions and the system code page.
#include <cstdio>
#include <mutex>
#include <string>

#include "pdf/ZqPDFDev.h"
#include "platform/rtl/codepages.h"

namespace {

int32_t GPDFDevStarted = 0;

TZqFontEmbedding NoFontEmbedding() { return {}; }

void DebugToStderr(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

}  // namespace

uint32_t ZqPDFDevACP = 1252;
TZqFontEmbedding ZqFontEmbedding;
TZqFontEmbedding (*ZqFontEmbeddingLoader)() = NoFontEmbedding;
void (*ZqPDFDevDebugOutput)(const std::string& text) = DebugToStderr;

std::mutex& ZqPDFDevLock() {
  static std::mutex lock;
  return lock;
}

void ZqPDFDevStartup() {
  if (GPDFDevStarted++ != 0) return;
  ZqPDFDevLock();
  ZqFontEmbedding = ZqFontEmbeddingLoader != nullptr ? ZqFontEmbeddingLoader() : TZqFontEmbedding{};
  if (!ZqFontEmbedding.Loaded) {
    // Without the library nothing is reported: the subsetter takes over.
    ZqFontEmbedding = TZqFontEmbedding{};
  } else if (ZqFontEmbedding.TTEmbedFont == nullptr && ZqPDFDevDebugOutput != nullptr) {
    ZqPDFDevDebugOutput("Cannot load TTEmbedFont from T2Embed");
  }
  ZqPDFDevACP = GetACP();
}

void ZqPDFDevShutdown() {
  if (GPDFDevStarted == 0 || --GPDFDevStarted != 0) return;
  ZqFontEmbedding = TZqFontEmbedding{};
}
