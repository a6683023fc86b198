// Document properties that several documents may share: the font table,
// the colour palette, the string pool, the style collections and the
// character-attribute cache. Attribute values of fonts, colours and texts
// are indexes into these tables.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/rtl/classes.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"
#include "source/model/ZqRTEDefsTypes.h"

class TCanvas;
class TGraphic;
class TParagraph;
class TZqAttrCache;
class TZqCacheList;
class TZqCharAttrInterface;
class TZqObject;
class TZqRTFDataCollectionBase;
class TZqRTFNumberStyleCollection;
class TZqRTFStyleCollection;
class TZqStoredCharAttrInterface;
class TDeviceContext;

// One entry of the font table; an empty name marks a free entry.
struct TZqRTFFont {
  static constexpr int kMaxCharsets = 11;

  TThreeState IsSymbol = tsIgnore;  // tsIgnore: not decided yet
  UnicodeString Name;
  int32_t Family = 0;
  uint8_t Charsets[kMaxCharsets] = {};
  uint8_t CharSetCount = 0;
  int32_t UseCount = 0;
};

class TZqRTFProps : public TComponent {
public:
  // Containers that may attach at once, each with its own usage bit.
  static constexpr int kContainerSlots = 31;

  explicit TZqRTFProps(TComponent* aOwner = nullptr);
  ~TZqRTFProps() override;
  TZqRTFProps(const TZqRTFProps&) = delete;
  TZqRTFProps& operator=(const TZqRTFProps&) = delete;

  // Back to the empty state with one font (defFont, "Arial" when empty)
  // and the 16 default colours. The default numbering styles are made by
  // whoever needs them (InitOutlineStyles), because their bullet fonts and
  // texts would fill the font table and the string pool.
  virtual void Init(const UnicodeString& defFont, bool alwaysFormatWithScreenRes);
  // From other properties: fonts, palette, styles and string pool. The
  // attribute and font caches start empty.
  void Assign(const TPersistent* source) override;

  // Fonts. A name may be a comma list; the first entry the preselection
  // accepts is used. -1 when no entry is accepted.
  int32_t AddFontName(const UnicodeString& currentFontName);
  int32_t AddFontName(const UnicodeString& currentFontName, bool& wasAdded);
  UnicodeString GetFontName(int32_t fontNr) const;
  void SetFontName(int32_t index, const UnicodeString& name);
  int32_t GetFontFamily(int32_t index) const;
  void SetFontFamily(int32_t index, int32_t family);
  bool GetFontIsSymbol(int32_t fontNr);
  void SetFontIsSymbol(int32_t fontNr, bool isSymbol);
  static bool _FontIsSymbol(const UnicodeString& fontName);
  void ClearFonts();
  int32_t FontMaxAnz() const { return static_cast<int32_t>(FFonts.size()); }
  const TZqRTFFont* Font(int32_t fontNr) const;
  // Allowed fonts and replacements ("A=B"); see AddFontName.
  const TStringList& PreselectedFonts() const { return FPreselectedFonts; }
  void SetPreselectedFonts(const TStrings& fonts);

  // Palette.
  TColor GetColorTable(int32_t index) const;
  void SetColorTable(int32_t index, TColor color);
  int32_t ColorTableCount() const;
  // The palette number of a colour, adding it when new; the palette grows
  // when it is full.
  bool FindMatchingColor(TColor c, bool addColors, int32_t& nr);
  int32_t AddColor(TColor color);
  int32_t AddColor(int32_t r, int32_t g, int32_t b);
  // The colour to paint behind a paragraph, with its background colour,
  // shading type and alpha (0: nothing to blend). parColorOverride other
  // than clNone replaces the colour (and the background).
  TColor AParColor(TParagraph* curr_par, TColor parColorOverride, TColor& aParBGColor,
                   int32_t& parShadingType, int32_t& alpha, TGraphic*& image);
  int32_t PaletteSize() const { return static_cast<int32_t>(FPaletteEntries.size()); }
  bool PaletteEntryUsed(int32_t index) const;

  // String pool: the same text (case ignored) always gets the same number;
  // 0 is the empty text.
  int32_t AStringToNumber(const UnicodeString& parameter);
  int32_t AAnsiStringToNumber(const AnsiString& parameter);
  UnicodeString ANumberToString(int32_t number) const;
  AnsiString ANumberToAnsiString(int32_t number) const;
  int32_t StringPoolCount() const { return static_cast<int32_t>(FAllStrings.size()); }

  // Styles.
  TZqRTFStyleCollection* ParStyles() const { return FParStyles.get(); }
  void SetParStyles(const TZqRTFStyleCollection* styles);
  TZqRTFNumberStyleCollection* NumberStyles() const { return FNumStyles.get(); }
  void SetNumberStyles(const TZqRTFNumberStyleCollection* styles);
  int32_t NewOutlineGroup() { return ++FNumStyleGroup; }
  int32_t NumStyleGroup() const { return FNumStyleGroup; }
  void SetNumStyleGroup(int32_t group) { FNumStyleGroup = group; }
  // The style sheet as text, refreshed from the paragraph styles. Writing
  // reads the text into the paragraph styles.
  const TStringList& StylesheetZqCSS();
  void SetStylesheetZqCSS(const TStrings& styleSheet);

  // Containers using these properties.
  uint32_t AttachRTFData(TZqRTFDataCollectionBase* container);
  void DetachRTFData(TZqRTFDataCollectionBase* container);
  int32_t AttachedRTFDataCount() const {
    return static_cast<int32_t>(FAttachedRTFDataCollections.size());
  }
  TZqRTFDataCollectionBase* AttachedRTFData(int32_t index) const;
  // Every attached document is marked for reformatting and asks its
  // engines to lay it out again.
  void ReformatAll();
  // Sends a notification to the engines of every attached document.
  void BroadcastToEngines(int32_t id);

  // Embedded objects that the documents reference.
  std::vector<TZqObject*>& ReferencedObjects() { return FReferencedObjects; }
  bool VerifyWPObject(const TZqObject* obj) const;
  // Frees the referenced objects (which these properties own).
  void ClearAllWPObjects();

  TZqAttrCache* Attributes() const { return FAttributes.get(); }
  TZqCharAttrInterface* AttrInterface() const { return FAttrInterface.get(); }
  TZqStoredCharAttrInterface* AttrHelper() const { return FAttrHelper.get(); }
  // A new stored attribute record on these properties, preset to the
  // attribute of that cache index.
  std::unique_ptr<TZqStoredCharAttrInterface> AttrHelperCreate(uint32_t initCharAttr);
  TZqCacheList* FontCache() const { return FFontCache.get(); }

  // Resolution at which text is measured and laid out.
  void SetAlwaysFormatWithScreenRes(bool value);
  bool AlwaysFormatWithScreenRes() const { return FZqFAlwaysFormatWithScreenRes; }
  bool FormatToPrinter() const { return FFormatToPrinter; }
  void SetFormatToPrinter(bool value) { FFormatToPrinter = value; }
  // The canvas text is measured on: _SpecialRefCanvas when set, else a
  // canvas on the screen device, made on first use.
  TCanvas* RefCanvas();
  bool DestroyAllObjects() const { return FDestroyAllObjects; }
  int32_t XPixelsPerInch() const { return FXPixelsPerInchCache; }
  int32_t YPixelsPerInch() const { return FYPixelsPerInchCache; }

  int32_t StateID() const { return FStateID; }
  bool Locked() const { return FLocked; }
  void SetLocked(bool locked) { FLocked = locked; }
  TColor StandardTextColor() const { return FStandardTextColor; }
  void SetStandardTextColor(TColor color) { FStandardTextColor = color; }
  bool RoundTabs() const { return FRoundTabs; }
  void SetRoundTabs(bool round) { FRoundTabs = round; }
  int32_t RoundTabsDivForInch() const { return FRoundTabsDivForInch; }
  int32_t RoundTabsDivForCm() const { return FRoundTabsDivForCm; }

  // When set, the canvas text is measured on.
  TCanvas* _SpecialRefCanvas = nullptr;
  // While set, every write of an attribute store of these properties asks
  // this container to record an undo snapshot first.
  TZqRTFDataCollectionBase* _UNDO_RTF_DATA = nullptr;
  // Number of palette entries searched for a colour.
  int32_t NumPaletteEntries = 0;
  // Palette number stored for black.
  int32_t BlackColorIndex = 15;
  bool NoAttrUse = false;
  // The style string that the batched operation zqParSetZQCSS applies.
  AnsiString FCurrentZqCSS;

private:
  bool AcceptFontName(const UnicodeString& name, UnicodeString& accepted) const;
  int32_t FindOrAddFont(const UnicodeString& name, bool& wasAdded);

  bool FLocked = false;
  int32_t FStateID = 0;
  bool FRoundTabs = true;
  std::vector<TZqRTFFont> FFonts;
  int32_t FRoundTabsDivForInch = 90;
  int32_t FRoundTabsDivForCm = 144;
  int32_t FXPixelsPerInchCache = 0;
  int32_t FYPixelsPerInchCache = 0;
  TColor FStandardTextColor = 0;
  std::unique_ptr<TZqRTFStyleCollection> FParStyles;
  TStringList FPreselectedFonts;
  int32_t FNumStyleGroup = 0;
  std::unique_ptr<TZqRTFNumberStyleCollection> FNumStyles;
  std::vector<UnicodeString> FAllStrings;
  // Upper-case form of each pooled text to its number.
  std::unordered_map<UnicodeString, int32_t> FStringIndex;
  std::unique_ptr<TZqAttrCache> FAttributes;
  std::unique_ptr<TZqCacheList> FFontCache;
  std::unique_ptr<TZqCharAttrInterface> FAttrInterface;
  std::unique_ptr<TZqStoredCharAttrInterface> FAttrHelper;
  bool FFormatToPrinter = false;
  bool FZqFAlwaysFormatWithScreenRes = false;
  bool FDestroyAllObjects = false;
  TDeviceContext* FScreenDC = nullptr;
  std::unique_ptr<TCanvas> FScreenCanvas;
  std::vector<TZqObject*> FReferencedObjects;
  // The style sheet as text; its change event reads it into the
  // paragraph styles.
  std::unique_ptr<TStringList> FStylesheetCSS;
  TZqRTFDataCollectionBase* FRTFDataCollections[kContainerSlots] = {};
  std::vector<TZqRTFDataCollectionBase*> FAttachedRTFDataCollections;
  std::vector<TColor> FPaletteEntries;
  std::vector<bool> FPaletteEntriesUsed;
};
