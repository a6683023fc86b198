// Named paragraph and character styles of the document properties, with
// their lookup by number and by name (with CSS classes), copying between
// collections, the integrity check of base-style chains, and the two text
// forms of a whole collection: the style sheet and CSS.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/sets.h"
#include "platform/rtl/stringlist.h"
#include "platform/rtl/types.h"

class TZqRTFProps;
class TZqRTFStyleCollection;
class TZqTextStyle;

enum TZqRTFStyleElementKind : uint8_t { zqIsParStyle, zqIsNumberStyle, zqIsCharStyle };

enum TWCheckStyleIntegrityResult : uint8_t { zqStyleOk, zqStyleUnknown, zqStyleCircularReference };

// Protections of one style.
enum TZqRTFStyleElementLockItem : uint8_t {
  zqClearDoesNotDelete,
  zqLoadDoesNotOverride,
  zqAlwaysSaveInQVX
};
using TZqRTFStyleElementLock = TSet<TZqRTFStyleElementLockItem, zqAlwaysSaveInQVX>;

// Locks of a whole collection.
enum TZqRTFStyleCollectionLockItem : uint8_t {
  zqNeverLoadStyles,
  zqNeverClearStyles,
  zqNeverWriteStyles
};
using TZqRTFStyleCollectionLockMode = TSet<TZqRTFStyleCollectionLockItem, zqNeverWriteStyles>;

// Every usage bit: the users a new style belongs to.
constexpr uint32_t ZqStyleUsedByAll = 0xFFFFFFFFu;

// The CSS style-sheet reader, installed by the CSS unit: applies every
// named rule of css to the paragraph style of that name in the properties'
// style collection; answers the number of rules applied.
using TZqCSSStyleSheetHook =
    std::function<int32_t(bool clearFirst, TZqRTFProps* props, const UnicodeString& css)>;
extern TZqCSSStyleSheetHook ZqCSSStyleSheetHook;

// One named style; its attributes are held in its own text style.
class TZqRTFStyleElement : public TObject {
public:
  explicit TZqRTFStyleElement(TZqRTFStyleCollection* collection);
  ~TZqRTFStyleElement() override;
  TZqRTFStyleElement(const TZqRTFStyleElement&) = delete;
  TZqRTFStyleElement& operator=(const TZqRTFStyleElement&) = delete;

  virtual TZqTextStyle* GetTextStyle() const;
  // Copies the attributes of another style's text style.
  virtual void Assign(const TZqRTFStyleElement* source);

  // The style's name is the name of its text style.
  UnicodeString Name() const;
  void SetName(const UnicodeString& name);
  // The name with every blank replaced by "_".
  UnicodeString NameNoSpace() const;
  // Name "=" style string, as style lists show a style.
  UnicodeString DisplayName() const;
  // The style that follows a paragraph of this style.
  UnicodeString NextStyleName() const;
  void SetNextStyleName(const UnicodeString& name);
  bool IsDefault() const;
  void SetIsDefault(bool value);
  UnicodeString Description() const;
  void SetDescription(const UnicodeString& text);
  // Copies the attributes and tab stops of another store into the style.
  void SetTextStyle(const TZqTextStyle* style);
  // Removes from every paragraph of this style, in every document of the
  // properties, the paragraph attributes (ClearParAttr) and the character
  // attributes (ClearCharAttr) the style defines itself; answers the number
  // of such paragraphs.
  int32_t OverwritePar(bool ClearParAttr, bool ClearCharAttr);

  int32_t StyleID() const { return FStyleID; }
  TZqRTFStyleElementKind Kind() const { return FKind; }
  void SetKind(TZqRTFStyleElementKind kind) { FKind = kind; }
  const TZqRTFStyleElementLock& Lock() const { return FLock; }
  void SetLock(const TZqRTFStyleElementLock& lock) { FLock = lock; }
  int32_t Group() const { return FGroup; }
  void SetGroup(int32_t group) { FGroup = group; }
  int32_t LevelInGroup() const { return FLevelInGroup; }
  void SetLevelInGroup(int32_t level) { FLevelInGroup = level; }
  bool Used() const { return FUsed; }
  void SetUsed(bool used) { FUsed = used; }
  int32_t Hidden() const { return FHidden; }
  void SetHidden(int32_t hidden) { FHidden = hidden; }
  uint32_t UsedBy() const { return FUsedBy; }
  void SetUsedBy(uint32_t usedBy) { FUsedBy = usedBy; }
  const UnicodeString& FullName() const { return FFullName; }
  const UnicodeString& LowercaseName() const { return FLowercaseName; }
  const UnicodeString& CSSClassName() const { return FCSSClassName; }
  TZqRTFStyleCollection* Collection() const { return FCollection; }

  // Number kept for the RTF writer and reader.
  int32_t _RTF_ID = 0;

protected:
  friend class TZqRTFStyleCollection;

  // Copies the descriptive fields (everything but number and attributes).
  void CopyFields(const TZqRTFStyleElement& source);

  TZqRTFStyleCollection* FCollection;
  TZqRTFProps* FARTFProps;
  int32_t FStyleID = 0;
  TZqRTFStyleElementLock FLock;
  TZqRTFStyleElementKind FKind = zqIsParStyle;
  int32_t FGroup = 0;
  int32_t FLevelInGroup = 0;
  bool FUsed = false;
  std::unique_ptr<TZqTextStyle> FTextStyle;
  UnicodeString FFullName;
  UnicodeString FLowercaseName;
  int32_t FLowercaseNameLen = 0;
  UnicodeString FCSSClassName;
  int32_t FHidden = 0;
  uint32_t FUsedBy = ZqStyleUsedByAll;
};

class TZqRTFStyleCollection : public TObject {
public:
  explicit TZqRTFStyleCollection(TZqRTFProps* props);
  ~TZqRTFStyleCollection() override;
  TZqRTFStyleCollection(const TZqRTFStyleCollection&) = delete;
  TZqRTFStyleCollection& operator=(const TZqRTFStyleCollection&) = delete;

  // The style of that (trimmed) name, made with the next number when new.
  virtual TZqRTFStyleElement* Add(const UnicodeString& styleName, uint32_t usedByMask);
  // The first other style whose text style holds the same attributes.
  virtual TZqRTFStyleElement* FindEqual(const TZqRTFStyleElement* likeThisStyle, int32_t maxIndex);
  // Removes the styles of those users, except protected ones.
  virtual void ClearStyles(uint32_t usedByMask);
  // Hands CSS to the installed style-sheet reader.
  virtual int32_t SetCSS(const UnicodeString& cssString, bool merge, uint32_t usedByMask);

  TZqTextStyle* AddStyle(const UnicodeString& styleName, uint32_t usedByMask);
  // Copies a style of another collection (its base styles first); answers
  // its number here.
  int32_t AddCopy(const TZqRTFStyleElement* sourceStyle);
  void DeleteItem(TZqRTFStyleElement* item);
  // Takes a style out and hands it over with its place (the undo of the
  // command that added it); nil when the collection does not hold it.
  std::unique_ptr<TZqRTFStyleElement> TakeOut(TZqRTFStyleElement* item, int32_t& index);
  // Puts a style that TakeOut handed over back at that place (its redo).
  TZqRTFStyleElement* PutBack(std::unique_ptr<TZqRTFStyleElement> item, int32_t index,
                              bool isDefault);

  // Lookup by name with an optional CSS class; nullptr when not found.
  TZqRTFStyleElement* FindStyle(const UnicodeString& styleName, const UnicodeString& styleClass,
                                uint32_t usedByMask);
  TZqTextStyle* FindTextStyle(const UnicodeString& styleName, const UnicodeString& styleClass,
                              uint32_t usedByMask);
  TZqRTFStyleElement* GetStyle(int32_t styleNr) const;
  TZqRTFStyleElement* GetStyle(const UnicodeString& styleName) const;
  UnicodeString GetStyleName(int32_t styleNr) const;
  // The number of the style that owns the store; 0 for none.
  int32_t GetID(const TZqTextStyle* style) const;
  int32_t GetID(const UnicodeString& styleName) const;
  TZqTextStyle* GetTextStyle(int32_t styleNr);
  // The text style of that number, or of the given level of its outline
  // group.
  TZqTextStyle* GetTextStyleGroup(int32_t styleNr, int32_t levelNr);
  // levels[k] := the first style of the group (any group for 0) whose
  // numbering level is k.
  void GetOutlineLevelStyles(int32_t group, std::span<TZqRTFStyleElement*> levels) const;
  // Whether a store may take styleNr as its base style.
  TWCheckStyleIntegrityResult CheckStyleIntegrity(const TZqTextStyle* first, int32_t styleNr) const;

  TZqRTFStyleElement* ModifyStyle(TZqRTFStyleElement* existingStyle) { return existingStyle; }
  void TransactionStart() {}
  void TransactionCommit() {}
  void TransactionRollback() {}

  // The names of all named styles, in collection order.
  void AssignNamesTo(TStrings& list) const;
  // The names sorted, after the three entries for "no style", "edit" and
  // "new" with addDefault; answers the index of thisName.
  int32_t GetStringList(TStrings& list, bool addDefault, const UnicodeString& thisName) const;
  void Assign(const TZqRTFStyleCollection* source);

  // The style sheet: one line "name=style string" per style.
  UnicodeString GetZqCSS();
  void SetZqCSS(const UnicodeString& allStyles, bool merge, uint32_t usedByMask);
  void SetZqCSS(const TStrings& lines, bool merge, uint32_t usedByMask);
  void SaveToFile(const UnicodeString& fileName);
  void LoadFromFile(const UnicodeString& fileName, bool merge, uint32_t usedByMask);
  // One CSS rule per named style.
  void GetCSSStringList(TStrings& list);
  UnicodeString GetCSS();

  void Clear();
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TZqRTFStyleElement* Items(int32_t index) const;
  void SetItem(int32_t index, const TZqRTFStyleElement* source);
  TZqRTFProps* RTFProps() const { return FStyleRTFProps; }
  int32_t CurrID() const { return FCurrID; }
  int32_t CurrGroup() const { return FCurrGroup; }
  int32_t StyleNr() const { return FStyleNr; }
  int32_t DefaultID() const { return FDefaultID; }
  TZqRTFStyleElement* SelectedStyle() const { return FSelectedStyle; }
  const TZqRTFStyleCollectionLockMode& LockMode() const { return FLockMode; }
  void SetLockMode(const TZqRTFStyleCollectionLockMode& mode) { FLockMode = mode; }
  bool _OptimizedSearch() const { return FOptimizedSearch; }
  void Set_OptimizedSearch(bool on);
  const TStringList& NotAvailableStyles() const { return FNotAvailableStyles; }

protected:
  friend class TZqRTFStyleElement;

  virtual std::unique_ptr<TZqRTFStyleElement> CreateElement();
  // Appends a new element with that number.
  TZqRTFStyleElement* AppendElement(int32_t styleID, uint32_t usedByMask);
  // One line of the style sheet for a style; empty for none.
  virtual UnicodeString StyleSheetLine(TZqRTFStyleElement& element);
  void ForgetElement(const TZqRTFStyleElement* element);

  TZqRTFProps* FStyleRTFProps;
  int32_t FStyleNr = 100;
  int32_t FCurrID = 0;
  TZqRTFStyleCollectionLockMode FLockMode;
  int32_t FCurrGroup = 0;
  // Where GetTextStyle found the styles asked for lately, by the low bits
  // of the style number: paragraph loops ask for a few styles, and their
  // base styles, again and again. Each is checked before it is used.
  static constexpr uint32_t kFoundStyleSlots = 16;
  int32_t FFoundStyleI[kFoundStyleSlots] = {};
  TZqRTFStyleElement* FSelectedStyle = nullptr;
  TStringList FNotAvailableStyles;
  int32_t FDefaultID = -1;
  bool FOptimizedSearch = false;
  std::vector<std::unique_ptr<TZqRTFStyleElement>> FItems;
  // Set while AddStyle adds: the engines hear only of styles Add made.
  bool FQuietAdd = false;

private:
  void LinkMissingBaseStyles();
  // Gives every paragraph of the attached documents the number its style
  // (by its former name) has now; 0 when that name is gone.
  void RenumberParagraphs(const std::vector<std::pair<int32_t, UnicodeString>>& formerNames);
};
