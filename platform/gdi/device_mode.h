// The device mode of a printer: paper, orientation, duplex, paper bin and
// copies, with the flags saying which of them it sets. Printers hand out
// their device mode as a block the caller locks while reading or changing
// it.
#pragma once

#include <cstdint>

#include "platform/gdi/dc_types.h"

// Which fields a device mode sets (dmFields).
enum : DWORD {
  DM_ORIENTATION = 0x00000001,
  DM_PAPERSIZE = 0x00000002,
  DM_PAPERLENGTH = 0x00000004,
  DM_PAPERWIDTH = 0x00000008,
  DM_COPIES = 0x00000100,
  DM_DEFAULTSOURCE = 0x00000200,
  DM_DUPLEX = 0x00001000,
  DM_COLLATE = 0x00008000,
};

enum : int16_t { DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2 };
enum : int16_t { DMDUP_SIMPLEX = 1, DMDUP_VERTICAL = 2, DMDUP_HORIZONTAL = 3 };
enum : int16_t { DMCOLLATE_FALSE = 0, DMCOLLATE_TRUE = 1 };

// Paper codes of the common sizes; 256 is a size given by width and length,
// and codes above it name other papers of a printer.
enum : int16_t {
  DMPAPER_LETTER = 1,
  DMPAPER_LETTERSMALL = 2,
  DMPAPER_TABLOID = 3,
  DMPAPER_LEDGER = 4,
  DMPAPER_LEGAL = 5,
  DMPAPER_STATEMENT = 6,
  DMPAPER_EXECUTIVE = 7,
  DMPAPER_A3 = 8,
  DMPAPER_A4 = 9,
  DMPAPER_A4SMALL = 10,
  DMPAPER_A5 = 11,
  DMPAPER_B4 = 12,
  DMPAPER_B5 = 13,
  DMPAPER_FOLIO = 14,
  DMPAPER_QUARTO = 15,
  DMPAPER_10X14 = 16,
  DMPAPER_11X17 = 17,
  DMPAPER_NOTE = 18,
  DMPAPER_ENV_9 = 19,
  DMPAPER_ENV_10 = 20,
  DMPAPER_ENV_11 = 21,
  DMPAPER_ENV_12 = 22,
  DMPAPER_ENV_14 = 23,
  DMPAPER_ENV_DL = 27,
  DMPAPER_ENV_C5 = 28,
  DMPAPER_ENV_C3 = 29,
  DMPAPER_ENV_C4 = 30,
  DMPAPER_ENV_C6 = 31,
  DMPAPER_ENV_C65 = 32,
  DMPAPER_ENV_B4 = 33,
  DMPAPER_ENV_B5 = 34,
  DMPAPER_ENV_B6 = 35,
  DMPAPER_ENV_MONARCH = 37,
  DMPAPER_ENV_PERSONAL = 38,
  DMPAPER_A3_EXTRA = 63,
  DMPAPER_A2 = 66,
  DMPAPER_A6 = 70,
  DMPAPER_USER = 256,
};

// Paper bins (dmDefaultSource); 256 and above are a printer's own.
enum : int16_t {
  DMBIN_UPPER = 1,
  DMBIN_ONLYONE = 1,
  DMBIN_LOWER = 2,
  DMBIN_MIDDLE = 3,
  DMBIN_MANUAL = 4,
  DMBIN_ENVELOPE = 5,
  DMBIN_ENVMANUAL = 6,
  DMBIN_AUTO = 7,
  DMBIN_TRACTOR = 8,
  DMBIN_SMALLFMT = 9,
  DMBIN_LARGEFMT = 10,
  DMBIN_LARGECAPACITY = 11,
  DMBIN_CASSETTE = 14,
  DMBIN_FORMSOURCE = 15,
  DMBIN_USER = 256,
};

constexpr int CCHDEVICENAME = 32;

struct DEVMODEW {
  char16_t dmDeviceName[CCHDEVICENAME] = {};
  DWORD dmFields = 0;
  int16_t dmOrientation = DMORIENT_PORTRAIT;
  int16_t dmPaperSize = 0;
  int16_t dmPaperLength = 0;  // 0.1 mm
  int16_t dmPaperWidth = 0;   // 0.1 mm
  int16_t dmCopies = 1;
  int16_t dmDefaultSource = 0;
  int16_t dmDuplex = DMDUP_SIMPLEX;
  int16_t dmCollate = DMCOLLATE_FALSE;
};

// A device mode in a block of its own that is locked while read or changed.
class TDeviceModeBlock {
public:
  explicit TDeviceModeBlock(const DEVMODEW& mode) : FMode(mode) {}
  DEVMODEW* Lock() {
    ++FLocks;
    return &FMode;
  }
  // False when the block was not locked.
  bool Unlock() {
    if (FLocks == 0) return false;
    --FLocks;
    return true;
  }
  int LockCount() const { return FLocks; }
  // The record without locking, for its owner.
  const DEVMODEW& Mode() const { return FMode; }
  void Assign(const DEVMODEW& mode) { FMode = mode; }

private:
  DEVMODEW FMode;
  int FLocks = 0;
};
using HDEVMODE = TDeviceModeBlock*;

// Locks a device-mode block; null for a null block.
inline DEVMODEW* DevModeLock(HDEVMODE block) { return block ? block->Lock() : nullptr; }
inline bool DevModeUnlock(HDEVMODE block) { return block && block->Unlock(); }
