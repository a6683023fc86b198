/*
 * Keeps the shared tables behind document attributes: fonts, colours and pooled texts are stored
 * once and referred to by index, so an entry must keep its position while attributes use it.
 * Adding a font, colour or text searches its table first and appends or fills a free place only
 * when nothing matches. The constructor builds the collections and caches and then runs Init,
 * which sets up the fonts, palette and resolution; Assign copies the tables of another object and
 * empties the caches. Attached containers are only pointed to and receive broadcasts, whereas
 * referenced objects are freed here unless a document owns them.
 */
#include "source/model/ZqRTFProps.h"

#include <algorithm>
#include <atomic>

#include "platform/gdi/dc.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/strutils.h"
#include "platform/rtl/sysmath.h"
#include "source/model/ZqAttrCache.h"
#include "source/model/ZqCacheList.h"
#include "source/model/ZqCharAttrInterfaceRecord.h"
#include "source/model/ZqCharAttrInterfaceStored.h"
#include "source/model/ZqObject.h"
#include "source/model/ZqParagraph.h"
#include "source/model/ZqRTEConvert.h"
#include "source/model/ZqRTEDefsConsts.h"
#include "source/model/ZqRTEPlatform.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFNotify.h"
#include "source/model/ZqRTFNumberStyleCollection.h"
#include "source/model/ZqRTFStyleCollection.h"

namespace {

// Renewed by Init, so that caches keyed by a properties' state notice a
// reset even when the object is the same.
std::atomic<int32_t> gStateCounter{0};

// Highest palette index searched at the start. The vectors hold one entry more, 0 to 255, because
// entry 0 is the standard text colour and is handled apart from the search.
constexpr int32_t kInitialPaletteSearch = 255;
constexpr int32_t kPaletteGrowth = 100;
// Takes the place of a NUL character inside pooled texts; AStringToNumber puts it in and
// ANumberToString turns it back.
constexpr char16_t kPooledNul = u'\u26C0';
const UnicodeString kDefaultFontName = u"Arial";
constexpr TColor kWhite = 0xFFFFFF;

// Compares without regard to case. The length test comes first, so a name shorter than the prefix
// is refused.
bool StartsWithText(const UnicodeString& name, std::u16string_view prefix) {
  return name.size() >= prefix.size() &&
         SameText(std::u16string_view(name).substr(0, prefix.size()), prefix);
}

}  // namespace

// Members are built in the order the class declares them, not the order of this list. FParStyles
// and FNumStyles therefore receive this before the string pool, the caches and the palette exist,
// and their constructors must not use those.
TZqRTFProps::TZqRTFProps(TComponent* aOwner)
    : TComponent(aOwner),
      FParStyles(std::make_unique<TZqRTFStyleCollection>(this)),
      FNumStyles(std::make_unique<TZqRTFNumberStyleCollection>(this)),
      FAttributes(std::make_unique<TZqAttrCache>(this)),
      FFontCache(std::make_unique<TZqCacheList>()),
      FAttrInterface(std::make_unique<TZqCharAttrInterface>(this)),
      FAttrHelper(std::make_unique<TZqStoredCharAttrInterface>(this)),
      FStylesheetCSS(std::make_unique<TStringList>()) {
  // Number 0 stands for the empty text, so the pool must hold one entry before a real text is
  // added; the first real text then gets number 1.
  FAllStrings.emplace_back();
  FPreselectedFonts.SetCaseSensitive(false);
  FPreselectedFonts.SetSorted(true);
  FStylesheetCSS->OnChange = [this](TObject*) {
    FParStyles->SetZqCSS(*FStylesheetCSS, false, ZqStyleUsedByAll);
  };
  // Init is virtual, but a call from a constructor runs this class's version, even when a derived
  // class overrides it.
  Init(UnicodeString(), false);
}

TZqRTFProps::~TZqRTFProps() {
  FDestroyAllObjects = true;
  // Containers still attached must not reach back into freed properties.
  FAttachedRTFDataCollections.clear();
  // The properties own the objects referenced through them.
  ClearAllWPObjects();
  FStylesheetCSS.reset();
  // The canvas gives up the device context before it is deleted, so that it never holds a handle
  // that no longer exists.
  if (FScreenCanvas) FScreenCanvas->SetHandle(nullptr);
  FScreenCanvas.reset();
  if (FScreenDC != nullptr) DeleteDC(FScreenDC);
  FScreenDC = nullptr;
}

// Sets up fonts, palette and resolution only; string pool, styles and caches stay as they are.
// When the properties are locked ClearFonts does nothing, so the old fonts keep their numbers and
// the default font is added only if it is missing.
void TZqRTFProps::Init(const UnicodeString& defFont, bool alwaysFormatWithScreenRes) {
  FStateID = ++gStateCounter;
  ClearFonts();
  AddFontName(defFont.empty() ? kDefaultFontName : defFont);
  FPaletteEntries.assign(kInitialPaletteSearch + 1, clNone);
  FPaletteEntriesUsed.assign(kInitialPaletteSearch + 1, false);
  for (int i = 0; i < ZqDefaultPaletteCount; ++i) {
    FPaletteEntries[i] = ZqDefaultPalette[i];
    FPaletteEntriesUsed[i] = true;
  }
  NumPaletteEntries = kInitialPaletteSearch;
  BlackColorIndex = 15;
  SetAlwaysFormatWithScreenRes(alwaysFormatWithScreenRes);
}

// Another kind of source goes to the inherited Assign, and assigning an object to itself does
// nothing; without that test FFonts.clear() would empty the very table about to be copied.
void TZqRTFProps::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TZqRTFProps*>(source);
  if (other == nullptr) return TComponent::Assign(source);
  if (other == this) return;
  FFonts.clear();
  for (const TZqRTFFont& font : other->FFonts) {
    // IsSymbol and UseCount keep their defaults in the copy, so GetFontIsSymbol decides again from
    // the name when it is first asked.
    TZqRTFFont copy;
    copy.Name = font.Name;
    copy.Family = font.Family;
    copy.CharSetCount = std::min<uint8_t>(font.CharSetCount, TZqRTFFont::kMaxCharsets);
    std::copy_n(font.Charsets, copy.CharSetCount, copy.Charsets);
    FFonts.push_back(copy);
  }
  // Entry 0 is the standard text colour of each set of properties. The
  // number of searched entries follows the copied palette, so that grown
  // palettes keep all their colours.
  FPaletteEntries.resize(other->FPaletteEntries.size(), clNone);
  FPaletteEntriesUsed.resize(other->FPaletteEntriesUsed.size(), false);
  for (size_t i = 1; i < FPaletteEntries.size(); ++i) {
    FPaletteEntries[i] = other->FPaletteEntries[i];
    FPaletteEntriesUsed[i] = other->FPaletteEntriesUsed[i];
  }
  NumPaletteEntries = other->NumPaletteEntries;
  FNumStyles->Assign(other->FNumStyles.get());
  FParStyles->Assign(other->FParStyles.get());
  // FStringIndex holds positions in FAllStrings, so the two must be replaced together; with only
  // one copied, a text would lead to the wrong number.
  FAllStrings = other->FAllStrings;
  FStringIndex = other->FStringIndex;
  // Cached entries were built from the tables just replaced, so both caches are emptied, and the
  // new state number tells outside caches that the content changed.
  FAttributes->Clear();
  FFontCache->Clear();
  FStateID = ++gStateCounter;
}

// ---------------------------------------------------------------- fonts

bool TZqRTFProps::AcceptFontName(const UnicodeString& name, UnicodeString& accepted) const {
  // An empty name is refused even without a preselection. AddFontName relies on this to pass over
  // empty parts of a comma list.
  if (name.empty()) return false;
  const int32_t count = FPreselectedFonts.Count();
  if (count == 0) {
    accepted = name;
    return true;
  }
  // An entry "A=B" is matched on the part before the sign and yields the part after it, so a
  // request for "a" gives "B". A plain entry yields its own spelling, not that of the request.
  for (int32_t i = 0; i < count; ++i) {
    const UnicodeString entry = FPreselectedFonts.Strings(i);
    const size_t eq = entry.find(u'=');
    if (eq != UnicodeString::npos) {
      if (SameText(std::u16string_view(entry).substr(0, eq), name)) {
        accepted = entry.substr(eq + 1);
        return true;
      }
    } else if (SameText(entry, name)) {
      accepted = entry;
      return true;
    }
  }
  // A single entry serves as the fallback for every name: with only "Arial" preselected, a request
  // for "Courier" gives "Arial". With two or more entries an unmatched name is refused.
  if (count == 1) {
    accepted = FPreselectedFonts.Strings(0);
    return true;
  }
  return false;
}

// The whole table is searched before a free entry is taken, because the name may stand behind the
// gap; stopping at the first free entry would store it twice. Neither filling a gap nor appending
// moves other fonts, so their numbers stay valid.
int32_t TZqRTFProps::FindOrAddFont(const UnicodeString& name, bool& wasAdded) {
  wasAdded = false;
  int32_t freeEntry = -1;
  for (int32_t i = 0; i < FontMaxAnz(); ++i) {
    if (FFonts[i].Name.empty()) {
      if (freeEntry < 0) freeEntry = i;
    } else if (SameText(FFonts[i].Name, name)) {
      return i;
    }
  }
  wasAdded = true;
  if (freeEntry >= 0) {
    FFonts[freeEntry].Name = name;
    FFonts[freeEntry].CharSetCount = 0;
    return freeEntry;
  }
  TZqRTFFont font;
  font.Name = name;
  FFonts.push_back(font);
  return FontMaxAnz() - 1;
}

int32_t TZqRTFProps::AddFontName(const UnicodeString& currentFontName, bool& wasAdded) {
  wasAdded = false;
  const UnicodeString name = Trim(currentFontName);
  UnicodeString accepted;
  if (name.find(u',') == UnicodeString::npos) {
    if (!AcceptFontName(name, accepted)) return -1;
  } else {
    size_t start = 0;
    bool any = false;
    // For "Foo, Bar" the first pass tries "Foo" with the comma at 3, the second starts at 4 and
    // tries "Bar" after trimming. The end then counts as a comma at 8, start becomes 9 and the
    // loop stops. Without a preselection the first part that is not empty wins.
    while (!any && start <= name.size()) {
      size_t comma = name.find(u',', start);
      if (comma == UnicodeString::npos) comma = name.size();
      any = AcceptFontName(Trim(std::u16string_view(name).substr(start, comma - start)), accepted);
      start = comma + 1;
    }
    if (!any) return -1;
  }
  return FindOrAddFont(accepted, wasAdded);
}

int32_t TZqRTFProps::AddFontName(const UnicodeString& currentFontName) {
  bool wasAdded;
  return AddFontName(currentFontName, wasAdded);
}

// The pointer leads into the font vector. Adding a font can move the vector's storage, so the
// pointer must not be kept across such a call.
const TZqRTFFont* TZqRTFProps::Font(int32_t fontNr) const {
  if (fontNr < 0 || fontNr >= FontMaxAnz()) return nullptr;
  return &FFonts[fontNr];
}

// The aliases are replaced only in the answer. The table keeps the stored name, which Font() shows
// and FindOrAddFont compares, so "ArialMT" and "Arial" have separate entries.
UnicodeString TZqRTFProps::GetFontName(int32_t fontNr) const {
  const TZqRTFFont* font = Font(fontNr);
  if (font == nullptr) return UnicodeString();
  // Printer and PostScript aliases of the standard font.
  if (SameText(font->Name, u"System") || SameText(font->Name, u"ArialMT")) return kDefaultFontName;
  return font->Name;
}

void TZqRTFProps::SetFontName(int32_t index, const UnicodeString& name) {
  if (index >= 0 && index < FontMaxAnz()) FFonts[index].Name = name;
}

int32_t TZqRTFProps::GetFontFamily(int32_t index) const {
  const TZqRTFFont* font = Font(index);
  return font ? font->Family : 0;
}

void TZqRTFProps::SetFontFamily(int32_t index, int32_t family) {
  if (index >= 0 && index < FontMaxAnz()) FFonts[index].Family = family;
}

// The prefix tests also accept longer names such as "Wingdings 2"; "Symbol" and "Webdings" must
// match as a whole.
bool TZqRTFProps::_FontIsSymbol(const UnicodeString& fontName) {
  return SameText(fontName, u"Symbol") || StartsWithText(fontName, u"Wingdings") ||
         SameText(fontName, u"Webdings") || StartsWithText(fontName, u"Textil-Symbole");
}

// Not const because the first request settles an undecided entry from its name and stores the
// result. A value written by SetFontIsSymbol is decided already and is returned unchanged.
bool TZqRTFProps::GetFontIsSymbol(int32_t fontNr) {
  if (fontNr < 0 || fontNr >= FontMaxAnz()) return false;
  TZqRTFFont& font = FFonts[fontNr];
  if (font.IsSymbol == tsIgnore) font.IsSymbol = _FontIsSymbol(font.Name) ? tsTRUE : tsFALSE;
  return font.IsSymbol == tsTRUE;
}

void TZqRTFProps::SetFontIsSymbol(int32_t fontNr, bool isSymbol) {
  if (fontNr >= 0 && fontNr < FontMaxAnz()) FFonts[fontNr].IsSymbol = isSymbol ? tsTRUE : tsFALSE;
}

void TZqRTFProps::ClearFonts() {
  if (!FLocked) FFonts.clear();
}

void TZqRTFProps::SetPreselectedFonts(const TStrings& fonts) {
  FPreselectedFonts.Clear();
  for (int32_t i = 0; i < fonts.Count(); ++i) FPreselectedFonts.Add(fonts.Strings(i));
  if (FPreselectedFonts.Count() == 0) return;
  // Fonts are renamed in place rather than removed, because attributes refer to them by index.
  // Several entries can therefore carry the same name afterwards; free entries stay free.
  for (TZqRTFFont& font : FFonts) {
    if (!font.Name.empty() && FPreselectedFonts.IndexOf(font.Name) < 0)
      font.Name = kDefaultFontName;
  }
}

// -------------------------------------------------------------- palette

TColor TZqRTFProps::GetColorTable(int32_t index) const {
  if (index < 0 || index >= PaletteSize()) return clNone;
  return FPaletteEntries[index];
}

void TZqRTFProps::SetColorTable(int32_t index, TColor color) {
  if (index >= 0 && index < PaletteSize()) FPaletteEntries[index] = color;
}

bool TZqRTFProps::PaletteEntryUsed(int32_t index) const {
  return index >= 0 && index < PaletteSize() && FPaletteEntriesUsed[index];
}

// The answer is the highest used index plus one, so unused gaps below it are counted: with entries
// 0 and 5 in use it is 6.
int32_t TZqRTFProps::ColorTableCount() const {
  const int32_t searched = std::min(NumPaletteEntries, PaletteSize());
  for (int32_t i = searched - 1; i >= 0; --i) {
    if (FPaletteEntriesUsed[i]) return i + 1;
  }
  return 0;
}

// Looks first for the colour itself and only then for an unused entry, so that a gap in front of
// an existing entry does not produce a second number for the same colour.
bool TZqRTFProps::FindMatchingColor(TColor c, bool addColors, int32_t& nr) {
  // Colours are added whatever addColors says; callers rely on getting a
  // number for every colour.
  (void)addColors;
  // Black and the standard text colour share number 0. The entry is marked used, so
  // ColorTableCount includes it.
  if (c == 0 || c == FStandardTextColor) {
    nr = 0;
    FPaletteEntriesUsed[0] = true;
    return true;
  }
  const int32_t last = std::min(NumPaletteEntries, PaletteSize() - 1);
  for (int32_t i = 1; i <= last; ++i) {
    if (FPaletteEntriesUsed[i] && FPaletteEntries[i] == c) {
      nr = i;
      return true;
    }
  }
  for (int32_t i = 1; i <= last; ++i) {
    if (!FPaletteEntriesUsed[i]) {
      FPaletteEntries[i] = c;
      FPaletteEntriesUsed[i] = true;
      nr = i;
      return true;
    }
  }
  // Full: grow, and the colour takes the first new entry. The grown
  // palette is a success like any other addition, so the colour keeps its
  // number instead of falling back to entry 0.
  const int32_t oldCount = NumPaletteEntries;
  // From the initial state the limit goes from 255 to 355, the vectors get 356 entries and the new
  // colour takes number 256. The next 99 new colours find unused entries without growing.
  NumPaletteEntries += kPaletteGrowth;
  FPaletteEntries.resize(static_cast<size_t>(NumPaletteEntries) + 1, clNone);
  FPaletteEntriesUsed.resize(static_cast<size_t>(NumPaletteEntries) + 1, false);
  nr = oldCount + 1;
  FPaletteEntries[nr] = c;
  FPaletteEntriesUsed[nr] = true;
  return true;
}

int32_t TZqRTFProps::AddColor(TColor color) {
  int32_t nr = 0;
  return FindMatchingColor(color, true, nr) ? nr : 0;
}

// Red takes the lowest byte: 1, 2, 3 gives 1 + 512 + 196608 = 0x030201. Each part must lie between
// 0 and 255, or it spills into the next one.
int32_t TZqRTFProps::AddColor(int32_t r, int32_t g, int32_t b) {
  return AddColor(static_cast<TColor>(r + 256 * g + 65536 * b));
}

// Works with palette numbers, where values below 1 mean no colour. For example, foreground 3
// without background, type 0 and shading 20 gives entry 3 as the result, white as the background
// and alpha 255 * 20 / 100 = 51. Without a shading value alpha stays 255.
TColor TZqRTFProps::AParColor(TParagraph* curr_par, TColor parColorOverride, TColor& aParBGColor,
                              int32_t& parShadingType, int32_t& alpha, TGraphic*& image) {
  (void)image;  // left as the caller set it
  alpha = 0;
  parShadingType = 0;
  int32_t shadingValue = 0;
  bool hasShadingValue = false;
  int32_t fg = 0, bg = 0;
  if (curr_par != nullptr) {
    parShadingType = curr_par->AGetDefInherited(ZqAT_ShadingType, 0);
    hasShadingValue = curr_par->AGetInherited(ZqAT_ShadingValue, shadingValue);
    // A percentage shading overrides the pattern type 2.
    if (parShadingType == 2 && hasShadingValue && shadingValue != 0) parShadingType = 0;
    curr_par->AGetFBBGCOlor(fg, bg);
    // With equal numbers the background counts as not set, so white becomes the colour behind the
    // foreground.
    if (fg == bg) bg = 0;
  }
  const bool overridden = parColorOverride != clNone;
  TColor result = kWhite;
  if (overridden) {
    parShadingType = 0;
    result = parColorOverride;
  }
  // With an override the background agrees with the colour returned, so
  // that the painter never blends two different colours for one request.
  aParBGColor = result;
  // Type 2 without a percentage, or a paragraph with neither colour, ends here with alpha 0 and
  // white or the override as both colours.
  if (parShadingType == 2 || (fg < 1 && bg < 1)) return result;
  alpha = 255;
  result = fg < 1 ? kWhite : GetColorTable(fg);
  const TColor background = bg < 1 ? kWhite : GetColorTable(bg);
  if (hasShadingValue) {
    // Shading of 0 percent shows none of the foreground, and a white foreground counts as none, so
    // the background is returned. A paragraph with only a background colour gets that colour this
    // way.
    if ((parShadingType == 0 && shadingValue == 0) || result == kWhite) result = background;
    alpha = MulDiv(255, shadingValue, 100);
  } else if (result == kWhite) {
    result = background;
  }
  // The override replaces both colours, but alpha keeps the value worked out from the paragraph's
  // shading.
  if (overridden) {
    aParBGColor = parColorOverride;
    return parColorOverride;
  }
  aParBGColor = background;
  return result;
}

// ----------------------------------------------------------- string pool

int32_t TZqRTFProps::AStringToNumber(const UnicodeString& parameter) {
  if (parameter.empty()) return 0;
  UnicodeString stored = parameter;
  std::replace(stored.begin(), stored.end(), u'\0', kPooledNul);
  // The key ignores case while the pool keeps the first spelling: after "Abc", the text "ABC" gets
  // the same number and reads back as "Abc".
  UnicodeString key = WideUpperCase(stored);
  auto found = FStringIndex.find(key);
  if (found != FStringIndex.end()) return found->second;
  // The size before the append is the index of the new entry, so the number must be taken before
  // push_back.
  const int32_t number = StringPoolCount();
  FAllStrings.push_back(std::move(stored));
  FStringIndex.emplace(std::move(key), number);
  return number;
}

// The bytes are read in the system's ANSI code page, so the same bytes can mean different texts on
// systems set up differently.
int32_t TZqRTFProps::AAnsiStringToNumber(const AnsiString& parameter) {
  return AStringToNumber(CodePageToUnicode(GetACP(), parameter));
}

UnicodeString TZqRTFProps::ANumberToString(int32_t number) const {
  // Number 0 and numbers outside the pool both give the empty text, so callers need no range
  // check.
  if (number <= 0 || number >= StringPoolCount()) return UnicodeString();
  UnicodeString text = FAllStrings[number];
  std::replace(text.begin(), text.end(), kPooledNul, u'\0');
  return text;
}

AnsiString TZqRTFProps::ANumberToAnsiString(int32_t number) const {
  return UnicodeToCodePage(GetACP(), ANumberToString(number));
}

// ----------------------------------------------------------- containers

uint32_t TZqRTFProps::AttachRTFData(TZqRTFDataCollectionBase* container) {
  // The list holds every attached container and drives the broadcasts; the slots only hand out
  // usage bits. With all 31 slots taken a further container gets 0 but still receives
  // notifications.
  if (std::find(FAttachedRTFDataCollections.begin(), FAttachedRTFDataCollections.end(),
                container) == FAttachedRTFDataCollections.end()) {
    FAttachedRTFDataCollections.push_back(container);
  }
  // A container attached again gets the bit it already has; the third slot, for example, gives 4.
  for (int slot = 0; slot < kContainerSlots; ++slot) {
    if (FRTFDataCollections[slot] == container) return 1u << slot;
  }
  for (int slot = 0; slot < kContainerSlots; ++slot) {
    if (FRTFDataCollections[slot] == nullptr) {
      FRTFDataCollections[slot] = container;
      return 1u << slot;
    }
  }
  return 0;
}

// Only pointer values are compared; the container itself is not accessed. Its slot is free
// afterwards and the next container to attach may get the same bit, so a bit identifies a
// container only while it is attached.
void TZqRTFProps::DetachRTFData(TZqRTFDataCollectionBase* container) {
  auto it =
      std::find(FAttachedRTFDataCollections.begin(), FAttachedRTFDataCollections.end(), container);
  if (it != FAttachedRTFDataCollections.end()) FAttachedRTFDataCollections.erase(it);
  // A container that got no slot (more than 31 attached) simply has none
  // to free.
  for (TZqRTFDataCollectionBase*& slot : FRTFDataCollections) {
    if (slot == container) slot = nullptr;
  }
}

TZqRTFDataCollectionBase* TZqRTFProps::AttachedRTFData(int32_t index) const {
  if (index < 0 || index >= AttachedRTFDataCount()) return nullptr;
  return FAttachedRTFDataCollections[index];
}

// Each container is marked before its engines are notified. The loop runs directly over the
// attached list, so nothing called from here may attach or detach a container, which would
// invalidate the iteration; the same holds for BroadcastToEngines.
void TZqRTFProps::ReformatAll() {
  for (TZqRTFDataCollectionBase* container : FAttachedRTFDataCollections) {
    container->NeedReformat(true);
    container->BroadcastToEngines(zqnReformat);
  }
}

void TZqRTFProps::BroadcastToEngines(int32_t id) {
  for (TZqRTFDataCollectionBase* container : FAttachedRTFDataCollections) {
    container->BroadcastToEngines(id);
  }
}

// -------------------------------------------------------------- objects

void TZqRTFProps::ClearAllWPObjects() {
  std::vector<TZqObject*> objects;
  // The list is emptied before anything is deleted, so a change to it during a deletion cannot
  // disturb the loop.
  objects.swap(FReferencedObjects);
  for (TZqObject* obj : objects) {
    // An object a document owns is only forgotten here.
    if (obj->OwnedBy() != nullptr && obj->OwnedBy() != this) continue;
    // Reached by objects without an owner or owned by these properties. One that may not be freed
    // yet lives on without an owner and is no longer listed.
    obj->SetOwnedBy(nullptr);
    if (obj->MayFree()) delete obj;
  }
}

// Compares addresses without reading the object, so a pointer to an object already deleted can be
// tested too.
bool TZqRTFProps::VerifyWPObject(const TZqObject* obj) const {
  return obj != nullptr && std::find(FReferencedObjects.begin(), FReferencedObjects.end(), obj) !=
                               FReferencedObjects.end();
}

// --------------------------------------------------------------- styles

void TZqRTFProps::SetParStyles(const TZqRTFStyleCollection* styles) {
  // The content is copied into the existing collection, so pointers obtained from ParStyles() stay
  // valid and the caller keeps its own collection.
  if (styles != nullptr && styles != FParStyles.get()) FParStyles->Assign(styles);
}

void TZqRTFProps::SetNumberStyles(const TZqRTFNumberStyleCollection* styles) {
  if (styles != nullptr && styles != FNumStyles.get()) FNumStyles->Assign(styles);
}

const TStringList& TZqRTFProps::StylesheetZqCSS() {
  // The change event is taken off while the text is filled in; otherwise SetText would read the
  // text straight back into the styles it came from. It is put back on both paths, as a lost event
  // would leave later writes without effect on the styles.
  TNotifyEvent onChange = std::move(FStylesheetCSS->OnChange);
  FStylesheetCSS->OnChange = nullptr;
  try {
    FStylesheetCSS->SetText(FParStyles->GetZqCSS());
  } catch (...) {
    FStylesheetCSS->OnChange = std::move(onChange);
    throw;
  }
  FStylesheetCSS->OnChange = std::move(onChange);
  return *FStylesheetCSS;
}

void TZqRTFProps::SetStylesheetZqCSS(const TStrings& styleSheet) {
  // The assignment triggers the list's change event, and that event reads the text into the
  // paragraph styles.
  FStylesheetCSS->Assign(&styleSheet);
}

std::unique_ptr<TZqStoredCharAttrInterface> TZqRTFProps::AttrHelperCreate(uint32_t initCharAttr) {
  auto helper = std::make_unique<TZqStoredCharAttrInterface>(this);
  helper->SetCharAttr(initCharAttr);
  return helper;
}

// ------------------------------------------------------------ measuring

TCanvas* TZqRTFProps::RefCanvas() {
  // A special canvas has priority at each call and is not freed by these properties.
  if (_SpecialRefCanvas != nullptr) return _SpecialRefCanvas;
  if (!FScreenCanvas) {
    // The properties own this memory device context and the canvas only draws with it; the
    // destructor deletes it.
    FScreenDC = CreateCompatibleDC(nullptr);
    FScreenCanvas = std::make_unique<TCanvas>();
    FScreenCanvas->SetHandle(FScreenDC);
  }
  return FScreenCanvas.get();
}

// Both resolutions are 0 until this has run. Init calls it, so they are set once construction is
// complete.
void TZqRTFProps::SetAlwaysFormatWithScreenRes(bool value) {
  FZqFAlwaysFormatWithScreenRes = value;
  // Until printer and screen reference devices exist, text is measured at
  // the screen resolution in every mode.
  FXPixelsPerInchCache = ZqScreenResolution;
  FYPixelsPerInchCache = ZqScreenResolution;
}
