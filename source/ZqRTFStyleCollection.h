// Named paragraph and character styles of the document properties, with
// their lookup by number and by name.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

class TZqRTFProps;
class TZqRTFStyleCollection;
class TZqTextStyle;

enum TZqRTFStyleElementKind : uint8_t { zqIsParStyle, zqIsNumberStyle, zqIsCharStyle };

enum TWCheckStyleIntegrityResult : uint8_t { zqStyleOk, zqStyleUnknown, zqStyleCircularReference };

// Every usage bit: the users a new style belongs to.
constexpr uint32_t ZqStyleUsedByAll = 0xFFFFFFFFu;

// One named style; its attributes are held in its own text style.
class TZqRTFStyleElement : public TObject {
public:
  explicit TZqRTFStyleElement(TZqRTFStyleCollection* collection);
  ~TZqRTFStyleElement() override;
  TZqRTFStyleElement(const TZqRTFStyleElement&) = delete;
  TZqRTFStyleElement& operator=(const TZqRTFStyleElement&) = delete;

  virtual TZqTextStyle* GetTextStyle() const;

  // The style's name is the name of its text style.
  UnicodeString Name() const;
  void SetName(const UnicodeString& name);

  int32_t StyleID() const { return FStyleID; }
  TZqRTFStyleElementKind Kind() const { return FKind; }
  int32_t Group() const { return FGroup; }
  void SetGroup(int32_t group) { FGroup = group; }
  int32_t LevelInGroup() const { return FLevelInGroup; }
  void SetLevelInGroup(int32_t level) { FLevelInGroup = level; }
  uint32_t UsedBy() const { return FUsedBy; }
  const UnicodeString& FullName() const { return FFullName; }
  const UnicodeString& LowercaseName() const { return FLowercaseName; }
  const UnicodeString& CSSClassName() const { return FCSSClassName; }
  TZqRTFStyleCollection* Collection() const { return FCollection; }

protected:
  friend class TZqRTFStyleCollection;

  TZqRTFStyleCollection* FCollection;
  TZqRTFProps* FARTFProps;
  int32_t FStyleID = 0;
  TZqRTFStyleElementKind FKind = zqIsParStyle;
  int32_t FGroup = 0;
  int32_t FLevelInGroup = 0;
  std::unique_ptr<TZqTextStyle> FTextStyle;
  UnicodeString FFullName;
  UnicodeString FLowercaseName;
  UnicodeString FCSSClassName;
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
  TZqTextStyle* AddStyle(const UnicodeString& styleName, uint32_t usedByMask);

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
  // Whether a store may take styleNr as its base style.
  TWCheckStyleIntegrityResult CheckStyleIntegrity(const TZqTextStyle* first, int32_t styleNr) const;

  void Clear();
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TZqRTFStyleElement* Items(int32_t index) const;
  TZqRTFProps* RTFProps() const { return FStyleRTFProps; }
  int32_t CurrID() const { return FCurrID; }
  int32_t CurrGroup() const { return FCurrGroup; }
  TZqRTFStyleElement* SelectedStyle() const { return FSelectedStyle; }

protected:
  virtual std::unique_ptr<TZqRTFStyleElement> CreateElement();
  // Appends a new element with that number.
  TZqRTFStyleElement* AppendElement(int32_t styleID, uint32_t usedByMask);

  TZqRTFProps* FStyleRTFProps;
  int32_t FStyleNr = 100;
  int32_t FCurrID = 0;
  int32_t FCurrGroup = 0;
  int32_t FLastStyleNr = 0;
  int32_t FLastStyleI = -1;
  TZqRTFStyleElement* FSelectedStyle = nullptr;
  int32_t FDefaultID = -1;
  std::vector<std::unique_ptr<TZqRTFStyleElement>> FItems;
};
