// The clipboard over the toolkit's: formats are numbers, registered names
// map to MIME types ("Rich Text Format" text/rtf, "HTML Format" text/html,
// other names application/x-zq-<name>), text travels as UTF-8 text/plain
// and bitmaps as image/png. Blocks of bytes are global memory handles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/messages.h"
#include "platform/rtl/types.h"

// ---- Global memory ----
struct TGlobalBlock;
using HGLOBAL = TGlobalBlock*;
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
// A block of `size` bytes (always zeroed); null when it cannot be had.
HGLOBAL GlobalAlloc(UINT flags, size_t size);
void* GlobalLock(HGLOBAL block);
bool GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
// Frees the block; answers null.
HGLOBAL GlobalFree(HGLOBAL block);

// ---- Formats ----
constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_METAFILEPICT = 3;
constexpr UINT CF_UNICODETEXT = 13;
constexpr UINT CF_ENHMETAFILE = 14;
// The same name (ASCII case ignored) gives the same number, from 0xC000 up;
// 0 for an empty name.
UINT RegisterClipboardFormat(const UnicodeString& name);
// The MIME type a format travels as; empty for an unknown format.
std::string ClipboardFormatMimeType(UINT format);
// The MIME types and bytes a block of a format is offered to other
// programs as: text formats without their ending zeros (CF_TEXT and
// CF_UNICODETEXT as UTF-8 text/plain; "Rich Text Format" as text/rtf and
// application/rtf), other formats whole. Empty for an unknown format and
// for CF_BITMAP (a bitmap handle, not bytes).
std::vector<std::pair<std::string, std::string>> ClipboardOfferedData(UINT format,
                                                                     const void* data,
                                                                     size_t size);

// ---- Access ----
// Opens the clipboard for the window; false while another has it open.
bool OpenClipboard(HWND owner);
// Publishes what was set since opening.
bool CloseClipboard();
// Drops the contents (the clipboard must be open).
bool EmptyClipboard();
// Takes over the data: a global memory block (text and registered formats)
// or an HBITMAP cast to a handle (CF_BITMAP). Answers the data, null when
// the clipboard is not open or the format unknown.
void* SetClipboardData(UINT format, void* data);
// The data of a format, owned by the clipboard until it is emptied or
// opened again: a global memory block (text zero-terminated), or an HBITMAP
// for CF_BITMAP. Null when absent or the clipboard is not open.
void* GetClipboardData(UINT format);
bool IsClipboardFormatAvailable(UINT format);

// ---- The primary selection ----
// On X11 (and on Wayland where the compositor has one) the text selected
// last in any program is the primary selection, which the middle mouse
// button pastes. Where the window system has none, offers are dropped and
// reads find nothing.
bool PrimarySelectionSupported();
// The bytes of a format, as a block of SetClipboardData holds them; empty
// when the format cannot be had now.
using TClipboardRender = std::function<std::vector<uint8_t>(UINT format)>;
// Offers the owner's selection as the primary selection in the formats
// given (the first of two that travel as the same type wins). Nothing is
// written now: render gives a format's bytes when a program reads it.
void OfferPrimarySelection(HWND owner, const std::vector<UINT>& formats, TClipboardRender render);
// Whether the owner's offer is the primary selection still.
bool OffersPrimarySelection(HWND owner);
// Takes back the owner's offer (it goes away); another program's
// selection is left alone.
void WithdrawPrimarySelection(HWND owner);
// From now until EndPrimarySelectionRead, OpenClipboard and the reads
// after it read the primary selection in place of the clipboard: our own
// offer as it is now (its bytes are rendered at once, so that moving the
// cursor afterwards changes nothing), another program's when asked. False
// where there is no primary selection.
bool BeginPrimarySelectionRead();
void EndPrimarySelectionRead();
