// What the editor's table of contents reads and writes.
#pragma once

#include <cstdint>

#include "platform/rtl/sets.h"

enum TZqCreateTableOfContentsModeItem : uint8_t {
  zqtocAlsoProcessTables,        // the cells of tables give entries too
  zqtocCreateHyperlinks,         // each entry is a link to its bookmark
  zqtocLocateTextAfterBookmark,  // the entry text is that of the next paragraph
  zqtocUseParIsOutline,          // headings are the outline paragraphs
  zqtocUseOUTLINELEVEL,          // headings are the numbered paragraphs
  zqtocCreateOutlineBookmarks,   // headings without bookmark get one
  zqtocCreateHyperlinkNumbers    // only the page number is the link
};
using TZqCreateTableOfContentsMode =
    TSet<TZqCreateTableOfContentsModeItem, zqtocCreateHyperlinkNumbers>;
