// The extended PDF device: its life cycle, the catalog with the form and
// the open actions, JavaScript actions, and the comment records it takes.
// The fields and their appearances are in ZqPDFDevEXFields.cpp.
#include "pdf/ZqPDFDevEX.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"

namespace {

constexpr const char* kCRLF = "\r\n";

// The result depends on the system code page, so the same text can give other bytes on another
// machine.
std::string Ansi(std::u16string_view s) { return UnicodeToCodePage(GetACP(), s); }

// Copies the word out because a field inside a comment record need not lie on a four-byte
// boundary. The bytes are taken in the order of the machine.
int32_t Get32(const uint8_t* p) {
  uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v);
}

// The distance is taken in 64 bits and then clamped. From -2000000000 to 2000000000 it is
// 4000000000, which becomes 2147483647. It is negative when b lies before a, so callers that need
// a size must order the edges first.
int32_t Span(int32_t a, int32_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{b} - a, INT32_MIN, INT32_MAX));
}

}  // namespace

// Cuts at the first "=", so "a=b=c" gives the name "a" and the value "b=c". Without one, both
// outputs keep what they held. The name is assigned before the value is cut, so name must not be
// the same string as s.
bool ZqSplitAtEquals(const std::u16string& s, std::u16string& name, std::u16string& value) {
  const size_t eq = s.find(u'=');
  if (eq == std::u16string::npos) return false;
  name = s.substr(0, eq);
  value = s.substr(eq + 1);
  return true;
}

// ---- JavaScript actions ----

TZqPDFAction::TZqPDFAction(TZqPDFDevice* AOwner, std::u16string Name, std::u16string Code)
    : TZqCustomPDFType(AOwner), FActionCode(std::move(Code)), FActionName(std::move(Name)) {}

void TZqPDFAction::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  UpdateXRef();
  std::string s = ObjStart() + kCRLF;
  s += "/S /JavaScript\n";
  s += "/JS(" + EncryptClean(FActionCode, false, true) + ")";
  // FNext and FNextExtra are set by WriteFileEndCodeExtra for the first open action. The
  // references come first and the dictionary last, which makes the view change the final step of
  // the chain.
  if (!FNext.empty() || !FNextExtra.empty()) {
    std::string next;
    for (TZqPDFAction* a : FNext) next += (next.empty() ? "" : " ") + a->AsReferenceString();
    if (!FNextExtra.empty()) next += (next.empty() ? "" : " ") + FNextExtra;
    s += "\n/Next [" + next + "]";
  }
  s += "\r>> \rendobj\r\n";
  dev.RawWrite(std::string_view(s));
  // Keeps WriteFileEndCodeExtra from writing the action again in a later call.
  FWasWritten = true;
}

// ---- The form ----

bool TVESKAcroForm::NotEmpty() const {
  // Fields numbered for a later update do not count yet. Links with mode bit 8192 do count,
  // although WriteIt leaves them out of /Fields, so a form holding just such links is written with
  // an empty array.
  const TZqPDFDevice& dev = OwnerOf(*this);
  return std::any_of(FFields.begin(), FFields.end(), [&](const TZqPDFLink* l) {
    return l != nullptr && l->FWriteInUpdateNr <= dev.FIncUpd;
  });
}

namespace {

// The fonts of the form resources: name and base font.
constexpr const char* kFormFonts[4][2] = {
    {"Helv", "Helvetica"}, {"Cour", "Courier"}, {"Times", "Times-Roman"}, {"ZaDb", "ZapfDingbats"}};

}  // namespace

void TVESKAcroForm::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  TZqPDFString* res = dev.FieldResource();
  // The resources and their four fonts go out once; later forms refer to the same object.
  if (!res->FWasWritten) {
    std::string fonts = "/Font <<";
    // Holds the font objects until they are written below. The resource text needs just their
    // references, which stay valid as text after the objects are gone.
    std::vector<std::unique_ptr<TZqPDFString>> made;
    for (const auto& f : kFormFonts) {
      auto font = std::make_unique<TZqPDFString>(&dev, std::string("/Type/Font/Name/") + f[0] +
                                                           "/Subtype/Type1/BaseFont/" + f[1] +
                                                           "/Encoding/WinAnsiEncoding");
      font->AsPDFCode = true;
      fonts += std::string(" /") + f[0] + " " + font->AsReferenceString();
      made.push_back(std::move(font));
    }
    fonts += ">>";
    for (auto& f : made) f->WriteIt();
    res->AsPDFCode = true;
    res->Value =
        "/ProcSet [ /PDF/Text ]\r/Encoding << /PDFDocEncoding << "
        "/Type/Encoding/BaseEncoding/WinAnsiEncoding >> >>\r" +
        fonts;
    res->WriteIt();
    res->FWasWritten = true;
  }
  UpdateXRef();
  std::string s = ObjStart() + kCRLF;
  if (dev.DeviceModesEx().Contains(zqWriteNeedAppearances)) s += "/NeedAppearances true";
  s += "/Fields [";
  for (TZqPDFLink* l : FFields) {
    // Skips empty slots, fields that belong to a later update and links with mode bit 8192.
    if (l == nullptr || l->FWriteInUpdateNr > dev.FIncUpd || (l->FAnnotMode & 8192) != 0) continue;
    s += l->AsReferenceString() + " ";
  }
  s += "]";
  // In PDF, 3 joins the bits for "signatures exist" (1) and "append only" (2), which tells viewers
  // to save by incremental update.
  if (dev.FCatalog && !dev.FCatalog->FDocMDP.empty()) s += "/SigFlags 3";
  s += "/DR " + res->AsReferenceString();
  // The default appearance for fields without their own: Helv, automatic size (0), black. The text
  // is encrypted before it is cleaned, so CleanString sees the final bytes.
  s += "/DA (" + TZqGenericPSDevice::CleanString(std::string_view(EncryptStr("/Helv 0 Tf 0 g"))) +
       ")";
  s += ">> \r\nendobj\r\n";
  dev.RawWrite(std::string_view(s));
  FWasWritten = true;
}

// ---- The catalog ----

TZqPDFCatalogEx::TZqPDFCatalogEx(TZqPDFDevice* AOwner) : TZqPDFCatalog(AOwner) {}

TZqPDFCatalogEx::~TZqPDFCatalogEx() = default;

// Merely asking for the form creates it. That is harmless for the output, since the form is
// written and named in the catalog when NotEmpty holds.
TVESKAcroForm& TZqPDFCatalogEx::Form() {
  if (!FAcroForm) FAcroForm = std::make_unique<TVESKAcroForm>(&OwnerOf(*this));
  return *FAcroForm;
}

void TZqPDFCatalogEx::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  // The zoom is put back on both ways out because WriteFileEndCodeExtra reads it to build the GoTo
  // action that ends the chain.
  const TZqPDFZoomMode zoom = dev.FZoomMode;
  // The catalog holds one /OpenAction: the actions' chain goes to the view.
  if (FOpenActions && !FOpenActions->empty()) dev.FZoomMode = zqDefaultZoom;
  try {
    TZqPDFCatalog::WriteIt();
  } catch (...) {
    dev.FZoomMode = zoom;
    throw;
  }
  dev.FZoomMode = zoom;
}

void TZqPDFCatalogEx::WriteExtraEntries() {
  TZqPDFDevice& dev = OwnerOf(*this);
  std::string s;
  // The same test decides in WriteFileEndCodeExtra whether the form is written. The two must stay
  // alike, or the catalog would name an object that is not in the file.
  if (FAcroForm && FAcroForm->NotEmpty()) s += "/AcroForm " + FAcroForm->AsReferenceString() + kCRLF;
  // Several actions run as a chain from the first (its /Next); the catalog
  // of each incremental update names it again.
  if (FOpenActions && !FOpenActions->empty())
    s += "/OpenAction " + FOpenActions->front()->AsReferenceString() + kCRLF;
  if (!s.empty()) dev.RawWrite(std::string_view(s));
}

// ---- The device ----

TZqPDFDeviceEX::TZqPDFDeviceEX() {
  // The base class reaches the page sizes through this pointer into a member of this class, so it
  // must not be used once the members are gone.
  FInputPageSizes = &FInputPageSizeList;
  // Makes the base class build the extended catalog; CatalogEx finds the form and the open actions
  // through a cast to that type.
  FZqPDFCatalogClass = [](TZqPDFDevice* d) { return std::make_unique<TZqPDFCatalogEx>(d); };
  Need14 = true;
}

// Members are destroyed before the base destructor runs, so the pointer to the list is cleared
// while the list still exists.
TZqPDFDeviceEX::~TZqPDFDeviceEX() { FInputPageSizes = nullptr; }

TZqPDFCatalogEx* TZqPDFDeviceEX::CatalogEx() const {
  return dynamic_cast<TZqPDFCatalogEx*>(FCatalog.get());
}

// Throws when there is no extended catalog, so fields can be added just while a document is open.
TVESKAcroForm& TZqPDFDeviceEX::Form() {
  TZqPDFCatalogEx* c = CatalogEx();
  if (c == nullptr) throw EZqPDFError("Device is not open!");
  return c->Form();
}

// The field commands change this state and it stays in force for the fields that follow. These
// values match the initial ones in the class.
void TZqPDFDeviceEX::ResetFieldState() {
  fFieldFont = "Helv";
  fFieldFontSize = "0";
  fFieldAlign.clear();
  fFieldFontEx.clear();
  fFieldMulti = false;
  fInitialFfValue = 0;
  fFieldModeBits = 0;
  fFieldFontCP = 0;
  fFieldCharSet = 0;
  fFieldType = zqftEditfield;
  fFieldBGColor = fFieldBorderColor = fFieldLineColor = fFieldFontColor = kZqNoFieldColor;
  fFieldItems.clear();
}

// The state is reset even when the base class fails, so settings of one document do not leak into
// the next.
void TZqPDFDeviceEX::EndDoc() {
  try {
    TZqPDFDevice::EndDoc();
  } catch (...) {
    ResetFieldState();
    throw;
  }
  ResetFieldState();
}

void TZqPDFDeviceEX::AllFinish() {
  TZqPDFDevice::AllFinish();
  // This list owns the actions, while FOpenActions and FNext hold plain pointers to them. It is
  // emptied after the base class has finished, and those pointers must not be followed afterwards.
  FAActions.clear();
}

void TZqPDFDeviceEX::WriteFileEndCodeExtra() {
  TZqPDFDevice::WriteFileEndCodeExtra();
  TZqPDFCatalogEx* c = CatalogEx();
  if (c != nullptr && c->FOpenActions && !c->FOpenActions->empty()) {
    auto& list = *c->FOpenActions;
    // The chain is flat: with open actions A, B and C, A gets B and C as its /Next, and B and C
    // get none here. Assigning afresh keeps repeated calls from adding them twice. This must come
    // before the loop that writes the actions.
    list.front()->FNext.assign(list.begin() + 1, list.end());
    list.front()->FNextExtra.clear();
    // The catalog leaves out the opening view when there are open actions, so it is added here as
    // a GoTo to the first page. Zoom modes above 3 use the last entry.
    if (FZoomMode != zqDefaultZoom && c->FPages->Count() > 0) {
      static const char* const kFits[] = {"", "/Fit", "/FitV", "/FitH"};
      list.front()->FNextExtra = "<</Type/Action/S/GoTo/D[" + c->GetPage(0)->AsReferenceString() +
                                 kFits[std::min<int>(FZoomMode, 3)] + "]>>";
    }
  }
  for (auto& a : FAActions) {
    if (!a->FWasWritten) a->WriteIt();
  }
  // Unlike the actions, the form is written on each call, so an update lists the fields that have
  // become due.
  if (c != nullptr && c->FAcroForm && c->FAcroForm->NotEmpty()) c->FAcroForm->WriteIt();
}

int32_t TZqPDFDeviceEX::AddJavaAction(const std::u16string& name, const std::u16string& javacode) {
  auto a = std::make_unique<TZqPDFAction>(this, UpperCase(std::u16string_view(name)), javacode);
  // The number is fetched before the pointer is moved into the list, as a is empty afterwards.
  const int32_t nr = static_cast<int32_t>(a->AsReferenceNr());
  FAActions.push_back(std::move(a));
  return nr;
}

// Both texts are compared in upper case. The action must have been added already; an unknown name
// binds nothing.
void TZqPDFDeviceEX::SelectJavaAction(const std::u16string& command, const std::u16string& name) {
  if (UpperCase(std::u16string_view(command)) != u"OPENACTION") return;
  TZqPDFCatalogEx* c = CatalogEx();
  if (c == nullptr) return;
  const std::u16string want = UpperCase(std::u16string_view(name));
  // Names may repeat, so the loop goes on after a match and binds the actions of that name in the
  // order they were added.
  for (auto& a : FAActions) {
    if (a->FActionName != want) continue;
    if (!c->FOpenActions) c->FOpenActions = std::make_unique<std::vector<TZqPDFAction*>>();
    // An action bound twice runs once.
    auto& list = *c->FOpenActions;
    if (std::find(list.begin(), list.end(), a.get()) == list.end()) list.push_back(a.get());
  }
}

bool TZqPDFDeviceEX::GetInputSize(int32_t num, int32_t& x, int32_t& y) const {
  if (num < 1 || static_cast<size_t>(num) > FInputPageSizeList.size()) return false;
  // An entry of 6120792 gives a width of 612 and a height of 792. Heights must stay below 10000,
  // or they would spill into the width.
  const int64_t v = FInputPageSizeList[static_cast<size_t>(num - 1)];
  x = static_cast<int32_t>(v / 10000);
  y = static_cast<int32_t>(v % 10000);
  return true;
}

// ---- Comment records ----

void TZqPDFDeviceEX::GDIComment(int32_t buflen, const void* buffer) {
  const auto* b = static_cast<const uint8_t*>(buffer);
  if (b != nullptr && buflen >= kZqExCommentHeader && Get32(b + 4) == kZqExCommentMagic) {
    // Read as unsigned and widened to 64 bits, so a huge length can neither turn negative nor
    // overflow the sum below.
    const int64_t len = static_cast<uint32_t>(Get32(b + 48));
    // The sizes must match exactly: three characters take 6 bytes, so the record has 58. Otherwise
    // the base class gets the comment.
    if (len + kZqExCommentHeader == buflen) {
      // A text of an odd number of bytes is no UTF-16 text.
      if (len % 2 != 0) return;
      std::u16string text(static_cast<size_t>(len / 2), u'\0');
      for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(b[52 + 2 * i] | b[53 + 2 * i] << 8);
      TZqRect R{Get32(b + 8), Get32(b + 12), Get32(b + 16), Get32(b + 20)};
      if (Stack().BottomUpY()) {
        // Negating the smallest 32-bit number would overflow, so it becomes the largest one.
        R.Top = R.Top == INT32_MIN ? INT32_MAX : -R.Top;
        R.Bottom = R.Bottom == INT32_MIN ? INT32_MAX : -R.Bottom;
      }
      // The corners are mapped one by one and may come out swapped, so commands that need an
      // ordered rectangle must sort the edges themselves.
      const TZqPoint p0 = PSWorldToPage(R.Left, R.Top);
      const TZqPoint p1 = PSWorldToPage(R.Right, R.Bottom);
      R = TZqRect{p0.X, p0.Y, p1.X, p1.Y};
      bool handled = false;
      // The answer in handled is dropped: a well-formed record with an unknown command is ignored
      // here and does not reach the base class.
      PSNewCommand(R, Get32(b), handled, text);
      return;
    }
  }
  TZqPDFDevice::GDIComment(buflen, buffer);
}

void TZqPDFDeviceEX::PSNewCommand(TZqRect& r, int32_t command, bool& handled,
                                  const std::u16string& s) {
  handled = true;
  // Destinations keep positions in the units of the page's resolution.
  const auto units = [this](const TZqRect& R) {
    const auto x = [this](int32_t v) {
      // At a resolution of 600, 72 points become 600 units. Without a positive resolution the
      // value stays as it is.
      return PageXResolution > 0 ? MulDiv(v, PageXResolution, 72) : v;
    };
    const auto y = [this](int32_t v) {
      return PageYResolution > 0 ? MulDiv(v, PageYResolution, 72) : v;
    };
    return TZqRect{x(R.Left), y(R.Top), x(R.Right), y(R.Bottom)};
  };
  switch (command) {
    case 501: {
      const int32_t x = std::min(r.Left, r.Right), y = std::min(r.Top, r.Bottom);
      PSCreateHyperLink(x, y, Span(x, std::max(r.Left, r.Right)),
                        Span(y, std::max(r.Top, r.Bottom)), s, std::u16string());
      return;
    }
    case 502: {
      const TZqRect d = units(r);
      AddDestName(Ansi(s), d.Left, d.Top, false);
      return;
    }
    case 503:
    case 504:
    case 505: {
      std::u16string name, title;
      // The text is "name=title". Without "=" the whole text is dropped and the title is empty,
      // which makes 504 and 505 change the level.
      if (!ZqSplitAtEquals(s, name, title)) {
        name = u"UNKNOWN";
        title.clear();
      }
      const TZqRect d = units(r);
      // The node is built on demand, since a 504 or 505 with an empty title needs none.
      auto node = [&]() {
        return TZqPDFOutlineNode::CreateStd(this, title, name, 0, d.Left, d.Top,
                                            Span(d.Left, d.Right), Span(d.Top, d.Bottom), 0);
      };
      if (command == 503) {
        if (DevOutLevel != 0) {
          const int32_t level = DevOutLevel;
          // A saved level serves one entry. Two 504 commands without a title make it 2; the next
          // 503 passes 2 on and leaves 0 for the one after it.
          DevOutLevel = 0;
          AddOutlineNode(node(), 3, level);
        } else {
          AddOutlineNode(node(), 5, 0);
        }
      } else if (title.empty()) {
        DevOutLevel += command == 504 ? 1 : -1;
      } else {
        DevOutLevel = 0;
        AddOutlineNode(node(), command == 504 ? 1 : 2, 0);
      }
      return;
    }
    case 506:
      DrawXForm(Ansi(s), r.Left, r.Top, Span(r.Left, r.Right), Span(r.Top, r.Bottom), 0);
      return;
    case 510:
    case 511:
      AddFormElementText(r, s, command == 510);
      return;
    case 512:
      FImageCloneName = s;
      return;
    case 520: {
      std::u16string name, code;
      // The first "=" ends the name, so the code may hold more: "Init=var a=1;" gives the code
      // "var a=1;". Text without "=" is ignored but counts as handled.
      if (ZqSplitAtEquals(s, name, code)) AddJavaAction(name, code);
      return;
    }
    case 521: {
      std::u16string event, name;
      if (ZqSplitAtEquals(s, event, name))
        SelectJavaAction(UpperCase(std::u16string_view(event)),
                         UpperCase(std::u16string_view(name)));
      return;
    }
    case 522:
      FWordByWord = r.Left != 0;
      return;
    case 523:
      FFontWidthArgument = r.Left != 0;
      return;
    case 524:
      // Repeated commands add up on the current page; without one the text is dropped.
      if (CurrentPage != nullptr) CurrentPage->FExtra += Ansi(s);
      return;
    default:
      handled = false;
      return;
  }
}

void TZqPDFDeviceEX::PSCommand(TZqRect& R, int32_t command, const std::u16string& s,
                               bool& handled) {
  // The commands of the base device (also 520 to 522, which mean other
  // things there) go first; the field commands are taken here.
  switch (command) {
    case 510:
    case 511:
    case 523:
    case 524:
      PSNewCommand(R, command, handled, s);
      return;
    case 515:
      AddCheckBoxField(R, s);
      handled = true;
      return;
    case 516: {
      const std::string f = Ansi(s);
      // Takes just the names of the fonts that the form resources define. Other text leaves the
      // font unchanged but still counts as handled.
      if (f == "Helv" || f == "Times" || f == "Cour" || f == "ZaDb") fFieldFont = f;
      handled = true;
      return;
    }
    case 517: {
      const std::string q = Ansi(s);
      if (q == "0" || q == "1" || q == "2") fFieldAlign = q;
      handled = true;
      return;
    }
    case 518:
      SetFieldOption(s);
      handled = true;
      return;
    case 519:
    case 2519:
      AddTextField(R, s);
      handled = true;
      return;
    case 530:
      fFieldFontEx = s;
      handled = true;
      return;
    case 531:
      // Text that is not a number gives 1, not the reset value 0.
      fFieldCharSet = StrToIntDef(Trim(s), 1);
      handled = true;
      return;
    default:
      TZqPDFDevice::PSCommand(R, command, s, handled);
      return;
  }
}

void TZqPDFDeviceEX::PSBinCommand(TZqRect& R, int32_t command, const uint8_t* Data,
                                  int32_t datalen, bool& handled) {
  if (command != 3005) {
    TZqPDFDevice::PSBinCommand(R, command, Data, datalen, handled);
    return;
  }
  handled = true;
  // Colour mode, width, height, two further words, the data length, then
  // the JPEG bytes, all within the comment.
  constexpr int32_t kHeader = 24;
  if (Data == nullptr || datalen < kHeader) return;
  const int32_t mode = Get32(Data);
  const int32_t w = Get32(Data + 4), h = Get32(Data + 8);
  const int64_t len = static_cast<uint32_t>(Get32(Data + 20));
  // Compared in 64 bits against what follows the header: with datalen 100, at most 76 bytes of
  // image data are accepted.
  if (len == 0 || len > int64_t{datalen} - kHeader) return;
  // Maps colour modes 0, 1 and 2 to the kinds 2, 6 and 7 that AddXBitmapData takes; other modes
  // are dropped before the lookup.
  static constexpr int32_t kKinds[3] = {2, 6, 7};
  if (mode < 0 || mode > 2) return;
  const int32_t nr = AddXBitmapData(nullptr, Data + kHeader, static_cast<int32_t>(len),
                                    kKinds[mode], w, h);
  if (nr <= 0) return;
  // The image is registered even when nothing is open to draw on; drawing needs an open page or a
  // form object.
  if (FPageIsOpen || LastXForm != nullptr) {
    DrawXObject(nr, static_cast<float>(R.Left), static_cast<float>(R.Top),
                static_cast<float>(int64_t{R.Right} - R.Left),
                static_cast<float>(int64_t{R.Bottom} - R.Top), false);
  }
}
