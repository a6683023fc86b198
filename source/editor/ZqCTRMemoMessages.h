// The rich-edit compatible messages the editor answers when its
// HandleRichEditMsg is set, and the structures they carry (standard
// layouts: CHARFORMATA is 60 bytes, CHARFORMATW 92).
#pragma once

#include <cstdint>

#include "platform/qt/messages.h"

constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_EXGETSEL = WM_USER + 52;
constexpr UINT EM_EXSETSEL = WM_USER + 55;
constexpr UINT EM_GETCHARFORMAT = WM_USER + 58;
constexpr UINT EM_SETCHARFORMAT = WM_USER + 68;
constexpr UINT EM_GETTEXTRANGE = WM_USER + 75;

// wParam of EM_GETCHARFORMAT and EM_SETCHARFORMAT: the selection's
// attributes (else those for the next typed text).
constexpr WPARAM SCF_SELECTION = 1;

// Mask and effect bits of a character format.
constexpr uint32_t CFM_BOLD = 0x00000001;
constexpr uint32_t CFM_ITALIC = 0x00000002;
constexpr uint32_t CFM_UNDERLINE = 0x00000004;
constexpr uint32_t CFM_STRIKEOUT = 0x00000008;
constexpr uint32_t CFM_PROTECTED = 0x00000010;
constexpr uint32_t CFM_CHARSET = 0x08000000;
constexpr uint32_t CFM_FACE = 0x20000000;
constexpr uint32_t CFM_COLOR = 0x40000000;
constexpr uint32_t CFM_SIZE = 0x80000000;
constexpr uint32_t CFE_BOLD = CFM_BOLD;
constexpr uint32_t CFE_ITALIC = CFM_ITALIC;
constexpr uint32_t CFE_UNDERLINE = CFM_UNDERLINE;
constexpr uint32_t CFE_STRIKEOUT = CFM_STRIKEOUT;
constexpr uint32_t CFE_PROTECTED = CFM_PROTECTED;

// A character range; cpMax -1 runs to the end.
struct CHARRANGE {
  int32_t cpMin = 0;
  int32_t cpMax = 0;
};

// A character range and the UTF-16 buffer its text goes to.
struct TEXTRANGEW {
  CHARRANGE chrg;
  char16_t* lpstrText = nullptr;
};

// A character format with an 8-bit face name (cbSize 60 to 91).
struct CHARFORMATA {
  uint32_t cbSize = sizeof(CHARFORMATA);
  uint32_t dwMask = 0;
  uint32_t dwEffects = 0;
  int32_t yHeight = 0;  // twips
  int32_t yOffset = 0;
  uint32_t crTextColor = 0;
  uint8_t bCharSet = 0;
  uint8_t bPitchAndFamily = 0;
  char szFaceName[32] = {};
};

// A character format with a UTF-16 face name (cbSize above 91).
struct CHARFORMATW {
  uint32_t cbSize = sizeof(CHARFORMATW);
  uint32_t dwMask = 0;
  uint32_t dwEffects = 0;
  int32_t yHeight = 0;  // twips
  int32_t yOffset = 0;
  uint32_t crTextColor = 0;
  uint8_t bCharSet = 0;
  uint8_t bPitchAndFamily = 0;
  char16_t szFaceName[32] = {};
};

static_assert(sizeof(CHARFORMATA) == 60, "the 8-bit character format is 60 bytes");
static_assert(sizeof(CHARFORMATW) == 92, "the UTF-16 character format is 92 bytes");
