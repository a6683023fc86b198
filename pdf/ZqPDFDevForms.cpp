// Forms of the PDF device: reusable content (watermarks, page backgrounds,
// appearances of annotations) written once as a form object and drawn by
// name on as many pages as use it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pdf/ZqPDFDev.h"
#include "platform/rtl/sysmath.h"

namespace {

// "0", "1", a whole number, or two decimals.
std::string PlainNumber(double v) {
  if (!std::isfinite(v)) return "0";
  const double r = std::nearbyint(v);
  if (std::fabs(v - r) < 0.005 && std::fabs(r) < 2147483647.0)
    return std::to_string(static_cast<int64_t>(r));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

int32_t Points(int32_t v, int32_t Res) { return Res > 0 ? MulDiv(v, 72, Res) : v; }

// The most forms one call draws through a chain.
constexpr size_t kMaxFormChain = 64;

}  // namespace

TZqPDFStream* TZqPDFDevice::FindXForm(const std::string& Name) const {
  if (Name.empty()) return nullptr;
  return XObjectStream(FindXObject(EscapeName(Name)));
}

TZqPDFStream* TZqPDFDevice::AddXFORM(const std::string& aName, int32_t w, int32_t h, int32_t ResX,
                                     int32_t ResY, int32_t Rotate, int32_t resourceobj,
                                     const std::string& res, const std::string& bbox) {
  (void)Rotate;
  if (!Resource) throw EZqPDFError("Device is not open!");
  auto form = std::make_unique<TZqPDFStream>(this, kZqStreamContents);
  const size_t nr = Resource->FXObject.size() + 1;
  // The name stands in the content and in the resources as it is.
  const std::string name = aName.empty() ? "qvx" + std::to_string(nr) : EscapeName(aName);
  std::string resources = res;
  if (resources.empty())
    resources = resourceobj != 0 ? std::to_string(resourceobj) + " 0 R"
                                 : Resource->AsReferenceString();
  const std::string box =
      bbox.empty() ? "[ 0 0 " + std::to_string(w) + " " + std::to_string(h) + "]" : bbox;
  form->BoxW = static_cast<uint32_t>(std::max(0, Points(w, ResX)));
  form->BoxH = static_cast<uint32_t>(std::max(0, Points(h, ResY)));
  const double sx = ResX > 0 ? ResX / 72.0 : 1, sy = ResY > 0 ? ResY / 72.0 : 1;
  form->AnyStreamParams = "\n/Type/XObject/Subtype/Form/FormType 1\n/Matrix [" +
                          PlainNumber(sx) + " 0 0 " + PlainNumber(sy) + " 0 0]\n/BBox " + box +
                          "\n/Resources " + resources + "\n";
  TZqPDFStream* result = form.get();
  RegisterXObject(std::move(form), name);
  result->WriteStart();
  return result;
}

void TZqPDFDevice::StartXForm(const std::string& aName, int32_t w, int32_t h, int32_t XRes,
                              int32_t YRes, int32_t Rotate) {
  if (LastXForm != nullptr) EndXForm();
  if (!FStreamIsOpen || !Resource) throw EZqPDFError("Device is not open!");
  if (XRes == 0) XRes = PageXResolution;
  if (YRes == 0) YRes = PageYResolution;
  if (XRes <= 0) XRes = 72;
  if (YRes <= 0) YRes = 72;
  if (FPageIsOpen || LastStream != nullptr)
    throw EZqPDFError("Stream is active - XForm may not be created!");
  FFormSavedCX = CurrentPageSize72.cX;
  FFormSavedCY = CurrentPageSize72.cY;
  FFormSavedXRes = PageXResolution;
  FFormSavedYRes = PageYResolution;
  CurrentPageSize72.cX = static_cast<float>(Points(w, XRes));
  CurrentPageSize72.cY = static_cast<float>(Points(h, YRes));
  Stack().DeviceXOff = 0;
  Stack().DeviceYOff = static_cast<int32_t>(std::lround(CurrentPageSize72.cY));
  PageXResolution = XRes;
  PageYResolution = YRes;
  Stack().InitRes(XRes, YRes);

  TZqPDFStream* form = AddXFORM(aName, w, h, XRes, YRes, Rotate, 0, std::string(), std::string());
  form->FIsForm = 1;
  LastStream = form;
  LastXForm = form;
  FPageIsOpen = true;
  FWorkOnWatermark = true;
  InitDC();
  Stack().InitRes(XRes, YRes);
  FContentBuffer.str(std::string());
  FContentBuffer.clear();
  PSStartOutput(&FContentBuffer);
}

void TZqPDFDevice::EndXForm() {
  if (LastXForm == nullptr) return;
  TZqPDFStream* form = LastXForm;
  // The device leaves the form whether or not writing it succeeds.
  const auto leave = [this] {
    LastXForm = nullptr;
    FPageIsOpen = false;
    FWorkOnWatermark = false;
    // The next page starts from the size and resolution it had before.
    CurrentPageSize72.cX = FFormSavedCX;
    CurrentPageSize72.cY = FFormSavedCY;
    PageXResolution = FFormSavedXRes;
    PageYResolution = FFormSavedYRes;
  };
  try {
    if (LastStream == form) CloseLastStream();
  } catch (...) {
    LastStream = nullptr;
    leave();
    throw;
  }
  leave();
}

void TZqPDFDevice::DrawXForm(const std::string& name, int32_t, int32_t, int32_t, int32_t,
                             int32_t) {
  if (!FPageIsOpen) throw EZqPDFError("No page active!");
  TZqPDFStream* form = FindXForm(name);
  // An unknown form, or the one being written, draws nothing: its name
  // would stand for no resource, or for the form itself.
  if (form == nullptr || form == LastXForm) return;
  const bool watermark = FWorkOnWatermark;
  ++DrawXFormLevel;
  FWorkOnWatermark = true;
  try {
    Stack().NothingIsOK();
    FNeedWorld = true;
    PSStartGraphic(false);
    TZqPDFDeviceWorkBuffer& b = *FBuffer;
    // The form, then each form chained behind it (the first stream of a
    // name leads its chain), each once.
    std::vector<const TZqPDFStream*> drawn;
    for (TZqPDFStream* f = form; f != nullptr && drawn.size() < kMaxFormChain;
         f = f->next != nullptr && !f->next->FObjName.empty() ? f->next : nullptr) {
      if (std::find(drawn.begin(), drawn.end(), f) != drawn.end()) break;
      drawn.push_back(f);
      if (f == LastXForm) continue;
      // Streams registered without a name stand in the resources by number.
      const std::string resName =
          f->FObjName.empty() ? "qvx" + std::to_string(f->Bitmap_ObjNr) : f->FObjName;
      if (f->PDFInput != 0) {
        const TZqXFORM& m = *Stack().World();
        b.Append(" q ");
        b.AppendFloat(m.eM11 != 0 ? 1.0 / m.eM11 : 1.0);
        b.Append("0 0 ");
        b.AppendFloat(m.eM22 != 0 ? 1.0 / m.eM22 : 1.0);
        b.Append("0 0 cm /" + resName + " Do Q\n");
      } else if (f->BoxH != 0) {
        // The form's top edge on the page's: its box lies the difference
        // of the heights higher, in the units of the written world.
        const double scale = WrittenData()->cmWorld.eM22;
        const double up = static_cast<double>(std::lround(CurrentPageSize72.cY)) - f->BoxH;
        b.Append(" q 1 0 0 1 0 ");
        b.AppendFloat(scale != 0 ? up / scale : up);
        b.Append("cm /" + resName + " Do Q\n");
      } else {
        b.Append("/" + resName + " Do\n");
      }
    }
  } catch (...) {
    --DrawXFormLevel;
    FWorkOnWatermark = watermark;
    throw;
  }
  --DrawXFormLevel;
  FWorkOnWatermark = watermark;
  // The page's own drawing goes on in the page's coordinates.
  Stack().NothingIsOK();
  FNeedWorld = true;
}
