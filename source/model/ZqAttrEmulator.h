// The attributes at the cursor in the older record manner of whole values
// (font number, size in points, palette numbers, a style word). It holds
// nothing itself: every call reads or writes the cursor's attribute
// interface at that moment.
#pragma once

#include <cstdint>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

class TZqCursorCharAttrInterface;
class TZqRTFDataCursor;
class TZqTextObj;

#pragma pack(push, 1)
struct TAttr {
  uint16_t Style = 0;   // style bits (bit k: style element k)
  int32_t Color = 0;    // palette number of the text colour
  int32_t BGColor = 0;  // palette number of the background
  int32_t Font = 0;     // number in the document's font table
  int32_t CharSet = 0;  // 0: undefined
  float Size = 0;       // points
  int32_t Tag = 0;      // not read or written through Attr
};
#pragma pack(pop)

class TZqTAttrEmulator : public TObject {
public:
  explicit TZqTAttrEmulator(TZqRTFDataCursor* Cursor) : FCursor(Cursor) {}

  void BeginUpdate();
  void EndUpdate();
  void IncludeStyle(int32_t Value);
  void ExcludeStyle(int32_t Value);
  bool HasStyle(int32_t Value);
  bool IsObject();
  TZqTextObj* GetObject();

  int32_t Font();
  void SetFont(int32_t value);
  UnicodeString FontName();
  void SetFontName(const UnicodeString& value);
  int32_t CharSet();
  void SetCharSet(int32_t value);
  // Whole points (halves to even).
  int32_t Size();
  void SetSize(int32_t value);
  int32_t Color();
  void SetColor(int32_t value);
  int32_t BGColor();
  void SetBGColor(int32_t value);
  uint16_t Style();
  void SetStyle(uint16_t value);
  // The object index stored at the cursor's character.
  int32_t Tag();
  void SetTag(int32_t value);
  int32_t UnderlineMode();
  void SetUnderlineMode(int32_t value);
  TAttr Attr();
  void SetAttr(const TAttr& Value);
  TZqCursorCharAttrInterface* Ex() const;

private:
  TZqRTFDataCursor* FCursor;
};
