// GetDC and ReleaseDC: the screen's reference context here, windows'
// contexts through the window layer's hook.
#include <algorithm>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/reference_dc.h"

namespace {

TWindowDCHook gHook;
// Screen contexts handed out and not yet released. Everything runs on the
// user-interface thread.
std::vector<HDC> gScreenContexts;

}  // namespace

void SetWindowDCHook(const TWindowDCHook& hook) { gHook = hook; }

HDC GetDC(HWND window) {
  if (window != nullptr) return gHook.Get ? gHook.Get(window) : nullptr;
  TDeviceCaps caps;
  caps.Technology = DT_RASDISPLAY;
  caps.HorzRes = kScreenReferenceWidth;
  caps.VertRes = kScreenReferenceHeight;
  caps.LogPixelsX = 96;
  caps.LogPixelsY = 96;
  HDC dc = new TReferenceDC(caps);
  gScreenContexts.push_back(dc);
  return dc;
}

int ReleaseDC(HWND window, HDC dc) {
  if (dc == nullptr) return 0;
  if (auto it = std::find(gScreenContexts.begin(), gScreenContexts.end(), dc);
      it != gScreenContexts.end()) {
    gScreenContexts.erase(it);
    delete dc;
    return 1;
  }
  if (window != nullptr && gHook.Release) return gHook.Release(window, dc);
  return 0;
}
