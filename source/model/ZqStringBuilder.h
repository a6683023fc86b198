// A growable UTF-16 text buffer with escaping appends, word and parameter
// readers (field instructions) and a tokenizer for lists of name, colon,
// value and semicolon (style strings).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"

class TStream;

// Kinds of tokens of NextCSSType.
enum TZqStringBuilderCSSElement : uint8_t {
  zqcssNone,    // no further token
  zqcssColor,   // a colour text, in CSSColor
  ZqCSSString,  // a quoted or bracketed text, in CSSString and StdString
  zqcssValue    // an integer, in CSSValue
};

class TZqStringBuilder : public TObject {
public:
  // Capacity 255 when capacity is 0 or less.
  explicit TZqStringBuilder(int32_t capacity = 0, uint32_t codePage = 0);
  ~TZqStringBuilder() override = default;
  TZqStringBuilder(const TZqStringBuilder&) = delete;
  TZqStringBuilder& operator=(const TZqStringBuilder&) = delete;

  // Empties the buffer (capacity stays); a code page other than 0 replaces
  // the associated one.
  void Clear(uint32_t codePage = 0);

  int32_t Count() const { return FCount; }
  int32_t MaxCount() const { return FMaxCount; }
  uint32_t CodePage() const { return FCodePage; }
  void SetCodePage(uint32_t codePage) { FCodePage = codePage; }
  bool Modified() const { return FModified; }
  intptr_t Tag() const { return FTag; }
  void SetTag(intptr_t tag) { FTag = tag; }
  const char16_t* Data() const { return WCharArray.data(); }

  // Appending. Character 0 is skipped except by AppendByte.
  void AppendChar(char16_t c);
  void AppendByte(uint8_t c);
  void AppendW(uint16_t w);
  void Append(std::string_view text);  // each byte as the character of that code
  void Append(std::u16string_view text);
  void Append(const char16_t* text) { Append(std::u16string_view(text)); }
  void Append(const char* text) { Append(std::string_view(text)); }
  void Append(int32_t value);
  void AppendCSSValue(std::string_view valueName, int32_t value);
  void AppendNoQuotes(std::u16string_view text);
  void AppendNoSingleQuotes(std::u16string_view text);
  // Separates square brackets so that the text never holds a doubled one
  // and neither starts with "[" nor ends with "]".
  void AppendNoBracket(std::u16string_view text);
  void AppendDelimited(std::u16string_view text, bool quotes, std::string_view delimiter);
  void AppendHTMLSAVE(std::u16string_view text);
  // One character whose code is the text read as a hexadecimal number;
  // nothing for an empty text or one that is not hexadecimal.
  void AppendHexEncoded(std::string_view text);

  // Whole content.
  UnicodeString GetString() const;
  AnsiString GetStringA() const;
  bool GetInteger(int32_t& value) const;
  UnicodeString GetStringDequoted() const;
  bool HasText(std::string_view text) const;
  // Writes the content as UTF-16 little-endian units; true when all was
  // written.
  bool Write(TStream& dest) const;

  // Pieces, from fromIndex up to at most the end of the content.
  AnsiString Copy(int32_t fromIndex, int32_t count) const;
  UnicodeString CopyW(int32_t fromIndex, int32_t count) const;
  // Into a caller's buffer, followed by a terminating 0 (the buffer needs
  // room for count + 1 units); answers the units copied.
  int32_t CopyBuffer(char* dest, int32_t fromIndex, int32_t count) const;
  int32_t CopyBufferW(char16_t* dest, int32_t fromIndex, int32_t count) const;

  // Word and parameter readers over the content (read position FromPos).
  UnicodeString GetFirstWord();
  UnicodeString GetNext();
  UnicodeString GetSecondParam();
  UnicodeString GetRest();
  int32_t FromPos() const { return FFromPos; }

  // Tokenizer: InitCSS, then NextCSSType until zqcssNone.
  bool InitCSS();
  TZqStringBuilderCSSElement NextCSSType();
  const AnsiString& CSSName() const { return FCSSName; }
  const AnsiString& CSSString() const { return FCSSString; }
  const UnicodeString& StdString() const { return FStdString; }
  TColor CSSColor() const { return FCSSColor; }
  int32_t CSSValue() const { return FCSSValue; }

private:
  // Makes room for n more characters and answers where they go.
  char16_t* Reserve(int32_t n);
  // Appends the text without its zero characters and without dropped.
  void AppendWithout(std::u16string_view text, char16_t dropped);
  // Clamps a piece to the content; false when nothing of it lies inside.
  bool ClampPiece(int32_t fromIndex, int32_t& count) const;
  int32_t SkipBlanks(int32_t pos) const;
  int32_t FindChar(int32_t pos, char16_t c) const;
  AnsiString Narrow(int32_t from, int32_t to) const;
  UnicodeString Wide(int32_t from, int32_t to) const;

  std::vector<char16_t> WCharArray;
  int32_t FCount = 0;
  int32_t FMaxCount = 0;
  uint32_t FCodePage = 0;
  int32_t FFromPos = 0;
  intptr_t FTag = 0;
  bool FModified = false;
  int32_t FCSSIndex = 0;
  AnsiString FCSSName;
  AnsiString FCSSString;
  UnicodeString FStdString;
  TColor FCSSColor = 0;
  int32_t FCSSValue = 0;
};
