// The default font of a document: name, size, colours and style of the
// text that carries no attributes of its own. With a document as parent
// the values live in the document's default character attributes; the
// font keeps its own copy for when there is no document (or the document
// has not set a value).
#pragma once

#include <cstdint>

#include "platform/graphics/colors.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/types.h"

class TFont;
class TZqAbstractCharAttrInterface;
class TZqRTFDataCollectionBase;

class TZqFont : public TPersistent {
public:
  explicit TZqFont(TZqRTFDataCollectionBase* parent = nullptr) : FParent(parent) {}

  TZqRTFDataCollectionBase* Parent() const { return FParent; }
  void SetParent(TZqRTFDataCollectionBase* parent) { FParent = parent; }

  bool Active() const { return FActive; }
  void SetActive(bool value) { FActive = value; }
  TColor Color() const;
  void SetColor(TColor value);
  TColor BKColor() const;
  void SetBKColor(TColor value);
  UnicodeString Name() const;
  void SetName(const UnicodeString& value);
  float Size() const;  // points
  void SetSize(float value);
  // Character style bits (codes 6 and 7 of the default attributes). The
  // font keeps the last value set, which Apply writes again.
  uint16_t Style() const;
  void SetStyle(uint16_t value);
  bool UseBKColor() const { return FUseBKColor; }
  void SetUseBKColor(bool value) { FUseBKColor = value; }
  int32_t Charset() const { return FCharset; }  // -1: none
  void SetCharset(int32_t value) { FCharset = value; }

  // The process-wide default font, no colours, no style.
  void Clear();
  // Writes the values again into the parent, after the parent got other
  // document properties. Raises the assertion "RTF Props unknown" without
  // a parent with properties.
  void Apply();
  // From another default font or from a drawing font; other sources are
  // refused as by every persistent object.
  void Assign(const TPersistent* Source) override;
  // Clears the interface and writes the font's values into it.
  void AssignTo(TZqAbstractCharAttrInterface* Dest) const;

protected:
  // To another default font or to a drawing font.
  void AssignTo(TPersistent* Dest) const override;

private:
  // The parent's default attributes, when it has properties to write them.
  TZqAbstractCharAttrInterface* Target() const;
  // What read finds in the parent's default attributes, else fallback.
  template <class T, class Read>
  T TargetOr(Read read, T fallback) const;
  void AssignFromFont(const TFont& font);
  void AssignToFont(TFont& font) const;

  TColor FColor = clNone;
  TColor FBKColor = clNone;
  float FSize = 0;
  UnicodeString FName;
  uint16_t FStyle = 0;
  bool FUseBKColor = false;
  TZqRTFDataCollectionBase* FParent;
  bool FActive = false;
  int32_t FCharset = -1;
};
