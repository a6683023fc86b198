// Comment records that travel inside page metafiles to the PDF export:
// hyperlinks, bookmarks, structure tags, embedded JPEG data, attachments and
// the like, which are not drawing. Each record is one GdiComment payload:
// a 28-byte header (command, magic, rectangle, data length) and the data.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/rtl/types.h"

// Magic of records whose data is 8-bit text or raw bytes, and of records
// whose data is UTF-8 text.
inline constexpr int32_t ZqMetaMagicAnsi = 120269;
inline constexpr int32_t ZqMetaMagicUTF8 = 120270;
// Magic of the 28-byte colour records the PDF export writes for itself.
inline constexpr int32_t ZqMetaMagicColor = 291100;
inline constexpr int32_t ZqMetaHeaderSize = 28;
// Structure-tag records: the tag name field holds at most 11 characters.
inline constexpr int32_t ZqMetaTagHeaderSize = 32;
inline constexpr int32_t ZqMetaTagNameSize = 16;

// Writes a text command; one leading and one trailing double quote of the
// text are dropped.
void WriteMetaCommand(HDC DC, int32_t Command, const RECT& Rect, const AnsiString& Text);
// Writes a structure-tag record (tag name and text in the system code page).
void WriteMetaTagCommand(HDC DC, int32_t Command, int32_t Mode, int32_t Id, int32_t ParentId,
                         const RECT& Rect, const UnicodeString& TagName, const UnicodeString& Text);
// Writes a data command with Len bytes (none when Len <= 0).
void WriteMetaDataCommand(HDC DC, int32_t Command, const RECT& Rect, int32_t Len, const void* Data);

// The records as the PDF export reads them; exposed so that writers and
// tests agree on one layout.
struct TZqMetaRecord {
  enum Kind { None, Command, Color } kind = None;
  int32_t command = 0;  // command, or colour selector
  int32_t magic = 0;
  RECT rect{};
  // Command records: the data bytes. Colour records: mode and components.
  std::string data;
  int32_t colorMode = 0;
  float components[4] = {0, 0, 0, 0};
};
// Classifies one comment payload; Kind None for anything not ours (wrong
// magic, too short, or a data length beyond the payload).
TZqMetaRecord ZqParseMetaRecord(const uint8_t* data, size_t size);
