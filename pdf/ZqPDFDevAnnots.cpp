// Annotations of the PDF device: markup annotations over points with their
// appearances, and widget annotations (signature fields among them) over a
// rectangle. Their dictionaries are kept as text and written with the
// other annotations at the end of the document.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "pdf/ZqPDFDev.h"
#include "platform/rtl/codepages.h"

namespace {

constexpr const char* kCRLF = "\r\n";

std::string Num(int64_t v) { return std::to_string(v); }

}  // namespace

// Takes ownership of the finished annotation and registers it with the current page and the
// device. Without a current page it still goes into FAllAnnots, but no page lists it and
// FUsedOnPage stays as it was.
void TZqPDFDevice::AttachAnnot(std::unique_ptr<TZqPDFLink> Link, int32_t Mode) {
  TZqPDFLink* l = Link.get();
  l->FAnnotMode = static_cast<uint32_t>(Mode);
  if (CurrentPage != nullptr) {
    if (!CurrentPage->Annots) {
      CurrentPage->Annots = std::make_unique<TZqPDFArray>(this);
      // The page array only borrows its entries. FAllAnnots owns them, so letting the array free
      // its elements too would delete each annotation twice.
      CurrentPage->Annots->DontFreeElements = true;
    }
    CurrentPage->Annots->Append(l);
    l->FUsedOnPage = static_cast<uint32_t>(FPageCount);
  }
  FAllAnnots.push_back(std::move(Link));
  ++FieldNo;
}

// Builds the dictionary text from the points and from Params, a comma-separated list of name=value
// pairs, then hands the annotation to AttachAnnot. The returned pointer is borrowed; the device
// keeps the object.
TZqPDFLink* TZqPDFDevice::AddAnnot(const std::vector<TZqPoint>& pts, const std::string& FieldType,
                                   int32_t Mode, std::u16string_view Params) {
  if (!FCatalog) throw EZqPDFError("Device is not open!");
  auto link = std::make_unique<TZqPDFLink>(this);
  // The number comes first: the strings below are encrypted with its key.
  link->AsReferenceNr();

  std::string rect;
  if (!pts.empty()) {
    const double h = CurrentPageSize72.cY;
    // Bit 2 of Mode means the points already count y upwards from the page bottom. Otherwise y is
    // flipped against the page height and rounded: with a height of 842, y 100 becomes 742.
    const bool pdfY = (Mode & 2) != 0;
    const auto y = [&](const TZqPoint& p) -> int64_t {
      return pdfY ? p.Y : static_cast<int64_t>(std::nearbyint(h - p.Y));
    };
    int64_t minx = pts[0].X, maxx = pts[0].X, miny = y(pts[0]), maxy = miny;
    for (const TZqPoint& p : pts) {
      minx = std::min<int64_t>(minx, p.X);
      maxx = std::max<int64_t>(maxx, p.X);
      miny = std::min(miny, y(p));
      maxy = std::max(maxy, y(p));
    }
    // Only a box without any extent, such as a single point, collapses to zeros. A horizontal or
    // vertical line keeps its real coordinates.
    if (minx == maxx && miny == maxy)
      rect = "/Rect [0 0 0 0]";
    else
      rect = "/Rect [" + Num(minx) + " " + Num(maxy) + " " + Num(maxx) + " " + Num(miny) + "]";
    rect += kCRLF;
    if (pts.size() == 4) {
      rect += "/QuadPoints [";
      for (const TZqPoint& p : pts) rect += Num(p.X) + " " + Num(y(p)) + " ";
      rect += "]";
    }
  }

  std::string body = std::string("/Type /Annot") + kCRLF + FieldType + rect + kCRLF;
  if (CurrentPage != nullptr) body += "/P " + CurrentPage->AsReferenceString() + kCRLF;

  std::string appearance;
  size_t at = 0;
  // The <= lets an empty tail through as an empty pair, which the name check skips. For "a=1,b=2"
  // (size 7), at goes 0, 4, 8 and the loop ends. A comma always separates pairs, so a value cannot
  // contain one.
  while (at <= Params.size()) {
    size_t end = Params.find(u',', at);
    if (end == std::u16string_view::npos) end = Params.size();
    const std::u16string_view pair = Params.substr(at, end - at);
    at = end + 1;
    const size_t eq = pair.find(u'=');
    const std::u16string_view name = pair.substr(0, eq);
    const std::u16string_view value =
        eq == std::u16string_view::npos ? std::u16string_view() : pair.substr(eq + 1);
    if (name.empty()) continue;
    // A leading # marks an appearance entry: "#N=Stamp" puts /N with a reference to the form Stamp
    // into the /AP dictionary. If no such form is found, the entry is dropped silently. Other
    // pairs become encrypted string entries.
    if (name[0] == u'#') {
      const std::string key = EscapeName(UnicodeToCodePage(GetACP(), name.substr(1)));
      // Only a form can be an appearance, never an image of that name.
      TZqPDFStream* form = FindXForm(UnicodeToCodePage(GetACP(), value));
      const bool isForm = form != nullptr && (form->FIsForm != 0 ||
                                              form->AnyStreamParams.find("/Subtype/Form") !=
                                                  std::string::npos);
      if (isForm && !key.empty())
        appearance += "/" + key + " " + form->AsReferenceString() + "\n";
    } else {
      body += "/" + EscapeName(UnicodeToCodePage(GetACP(), name)) + "(" +
              link->EncryptClean(value, false, true) + ")\n";
    }
  }
  if (!appearance.empty()) body += "/AP <<" + appearance + ">>";
  link->FValueStr = std::move(body);

  TZqPDFLink* result = link.get();
  AttachAnnot(std::move(link), Mode);
  return result;
}

// Builds a widget from a top-down rectangle. An empty or inverted one gives a zero /Rect, so the
// field has no visible area.
TZqPDFLink* TZqPDFDevice::AddSigAnnot(const TZqRect& R, const std::string& FieldType,
                                      int32_t Mode) {
  if (!FCatalog) throw EZqPDFError("Device is not open!");
  auto link = std::make_unique<TZqPDFLink>(this);
  link->AsReferenceNr();
  std::string rect;
  if (R.Right <= R.Left || R.Bottom <= R.Top) {
    rect = "/Rect [0 0 0 0]";
  } else {
    const double h = CurrentPageSize72.cY;
    const auto turn = [h](int32_t v) { return Num(static_cast<int64_t>(std::nearbyint(h - v))); };
    // Flipping y swaps the vertical order, so Bottom comes first as the lower edge: with height
    // 842, Top 100 and Bottom 150 give 692 and 742.
    rect = "/Rect [" + Num(R.Left) + " " + turn(R.Bottom) + " " + Num(R.Right) + " " +
           turn(R.Top) + "]";
  }
  rect += kCRLF;
  std::string body = std::string("/Type /Annot") + kCRLF + "/Subtype /Widget" + kCRLF + rect +
                     FieldType + kCRLF;
  if (CurrentPage != nullptr) body += "/P " + CurrentPage->AsReferenceString() + kCRLF;
  link->FValueStr = std::move(body);
  TZqPDFLink* result = link.get();
  if ((Mode & 1) != 0) {
    // A signature field comes with the update of the newest signature.
    if (!FCatalog->FDocMDP.empty()) {
      // Update numbers count from one, so the size of the list is the number of its last entry.
      // FFields gets a bare pointer, which stays valid because the move below transfers ownership
      // without relocating the object.
      result->FWriteInUpdateNr = static_cast<int32_t>(FCatalog->FDocMDP.size());
      FCatalog->FDocMDP.back()->FFields.push_back(result);
    }
    if (CurrentPage != nullptr) CurrentPage->FHasSigFields = true;
  }
  AttachAnnot(std::move(link), Mode);
  return result;
}
