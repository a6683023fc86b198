// What the RTF reader collects from the header tables of a file (fonts,
// style sheet, lists) and from fields and shapes while it reads them; the
// document data is made from these records.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/types.h"
#include "source/model/ZqTextStyle.h"

class TZqRTFDataBlock;
class TZqRTFProps;
class TZqRTFStyleElement;
class TZqTextObj;
enum TZqRDS : uint8_t;

// The font table: the entry being read and, per RTF font number, the
// document font index, the charset and the code page.
struct TZqRTFFontTable {
  static constexpr int32_t kMaxFontNumber = 31999;
  int32_t aktnr = -1;        // RTF number of the entry being read
  int32_t aktCharset = -1;   // -1: the entry states none
  int32_t aktCodePage = 0;   // \cpg of the entry; 0: none
  UnicodeString aktfont;     // name collected so far
  std::string pendingBytes;  // 8-bit name bytes not yet converted
  char16_t chLastFontCH = 0;
  // Indexed by RTF font number; grown as entries are registered.
  std::vector<int32_t> FontIndex;
  std::vector<int32_t> Charset;
  std::vector<int32_t> CodePage;
  std::vector<bool> Known;

  bool Has(int32_t nr) const {
    return nr >= 0 && static_cast<size_t>(nr) < Known.size() && Known[static_cast<size_t>(nr)];
  }
  void Clear() { *this = TZqRTFFontTable{}; }
};

// One entry of the style sheet.
struct TZqRTFReadStyle {
  int32_t FKind = 0;  // 0 paragraph, 2 character style
  std::unique_ptr<TZqTextStyle> FStyle;
  int32_t FNum = 0;
  int32_t FBasedOn = -1;
  int32_t FNext = -1;
  int32_t FUsedAs = 0;  // id of the document style made from it
  UnicodeString FStyleName;
  TZqRTFStyleElement* FStyleElement = nullptr;
  bool FIsDefault = false;
};

// One list of the list table: up to nine levels, each an attribute store,
// and the numbering styles made of them on first use.
struct TZqRTFReadList {
  static constexpr int32_t kMaxLevels = 9;
  int32_t FListID = 0;
  std::array<std::unique_ptr<TZqTextStyle>, kMaxLevels> FListLevel;
  std::array<int32_t, kMaxLevels> FUsedAs{};
  int32_t FListLevelCount = 0;
};

// One override of the list override table (\ls N is the N-th): the list
// it names and the levels whose numbering starts anew at a number of the
// override's own (\lfolevel with \listoverridestartat and \levelstartat).
// An override with such starts is a list instance of its own: it gets its
// own numbering styles, which count apart from the list's.
struct TZqRTFReadListOverride {
  TZqRTFReadList* List = nullptr;
  int32_t LevelCount = 0;  // \lfolevel groups read
  std::array<bool, TZqRTFReadList::kMaxLevels> Restarts{};
  std::array<int32_t, TZqRTFReadList::kMaxLevels> Start{};
  std::array<int32_t, TZqRTFReadList::kMaxLevels> FUsedAs{};
  // A paragraph of the override has started the restarted level.
  std::array<bool, TZqRTFReadList::kMaxLevels> Begun{};
  bool HasRestart() const {
    for (const bool r : Restarts) {
      if (r) return true;
    }
    return false;
  }
};

// The record of an old-style numbering group (\pn ... }).
struct TZqRTFPNRecord {
  int32_t Level = 0;
  int32_t Type = 0;
  int32_t Start = 0;
  int32_t Font = -1;
  int32_t Size = 0;
  int32_t Indent = 0;
  int32_t Flags = 0;
  UnicodeString TextA;
  UnicodeString TextB;
  bool Reading = false;
};

// The instruction collector of one \field group.
struct TZqRTFFieldCollector {
  UnicodeString Instruction;
  int32_t FieldType = 1;            // 1 field, 2 form field
  intptr_t Tag = 0;                 // tag of the field's opening object; 0 while none
  TParagraph* OpenedIn = nullptr;   // the paragraph that holds the opening object
  TZqRTFDataBlock* OpenedBlock = nullptr;  // the block (story) of that paragraph
  TZqTextObj* FToObject = nullptr;  // receives the result text
  UnicodeString OpeningName;        // name of the opening object, for its closing half
  UnicodeString Source;             // source of the opening object
  int32_t CParam = 0;
  // An included picture that was not loaded: the picture of the result
  // stands for it, with the included name as its source.
  bool PictureFromResult = false;
  UnicodeString IncludedSource;
  UnicodeString IncludedSwitches;  // the field's arguments: its size, place and switches
  // The result has begun (a second one continues it) and in which
  // destination.
  bool ResultStarted = false;
  TZqRDS ResultDestination{};
  // The field opened as a merge field of its whole instruction (hi-edit
  // fields): it closes as one, whatever the file says after it.
  bool OpenedHiEdit = false;
};

// The position state of the shape being read.
struct TZqRTFShapeState {
  bool Reading = false;
  int32_t shpleft = 0, shptop = 0, shpright = 0, shpbottom = 0;
  bool shpbypage = false, shpbypara = true, shpbychar = false;
  int32_t shpbxmode = 2;
  int32_t shpwr = 0, shpwrk = 0, shpfblwtxt = 0;
  int32_t PositionMode = 0;
  int32_t ExtraFlags = 0;
  int32_t AnchorOffsetX = 0, AnchorOffsetY = 0;
  // The shape made its picture from its properties: what else it carries
  // (its text, more pictures) are renditions of it for other readers.
  bool MadePicture = false;
};
