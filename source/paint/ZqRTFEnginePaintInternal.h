// Helpers the measuring files of the paint layer share; not for other
// layers.
#pragma once

#include <cstdint>

#include "platform/rtl/types.h"
#include "source/model/ZqAttrCache.h"

class TZqRTFDataCollectionBase;

// The record of the document's default (plain-text) attributes; empty
// without them.
void ZqDefaultCharAttr(TZqRTFDataCollectionBase* data, TZqCharAttr& ca);
// The font name of the default attributes; empty when they name none.
UnicodeString ZqDefaultFontNameOf(TZqRTFDataCollectionBase* data);
// 0 none, 1 all capitals, 2 small capitals, 3 all lower case.
int32_t ZqCapitalisationOf(const TZqCharAttr& ca);
// The character as a capitalisation shows it.
char16_t ZqCaseOf(char16_t ch, int32_t Capitalisation);
// Codes 127 to 255 read as Windows code page 1252; others unchanged.
char16_t ZqCp1252ToUnicode(char16_t ch);
