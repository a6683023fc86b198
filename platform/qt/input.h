// Input state and services of the window layer: keys and buttons, mouse
// capture and position, system metrics, the caret, scroll bars, the input
// method and files dropped from other programs.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/qt/messages.h"
#include "platform/rtl/types.h"

// The state of a key as of the message being handled: the high bit (the
// value is negative) while it is down, the low bit toggled by each press.
SHORT GetKeyState(int vk);
// The state of a key now. VK_LBUTTON (the primary button) has the high bit
// while down and bit 0 when it was pressed since the last query; other keys
// have their down state.
SHORT GetAsyncKeyState(int vk);
// Sets a key's present state as the hardware would (tests); a press of
// VK_LBUTTON counts for the pressed-since bit.
void SetAsyncKeyState(int vk, bool down);

// Mouse messages go to the capturing window, also from outside it, until
// ReleaseCapture. Answers the window that held the capture.
HWND SetCapture(HWND window);
bool ReleaseCapture();
HWND GetCapture();
// The cursor position in screen coordinates.
bool GetCursorPos(POINT* point);
bool SetCursorPos(int x, int y);
UINT GetDoubleClickTime();
int GetSystemMetrics(int index);

// ---- Caret: one per thread, drawn over its window's image ----
bool CreateCaret(HWND window, void* bitmap, int width, int height);
bool DestroyCaret();
// ShowCaret and HideCaret nest: the caret shows when each hide is undone.
bool ShowCaret(HWND window);
bool HideCaret(HWND window);
bool SetCaretPos(int x, int y);
bool GetCaretPos(POINT* point);
// Milliseconds of each blink phase; 65535 (or more) shows it steadily. The
// setting is the process's.
UINT GetCaretBlinkTime();
bool SetCaretBlinkTime(UINT milliseconds);

// ---- Scroll bars of a window with WS_HSCROLL or WS_VSCROLL ----
// The window scrolls itself on WM_HSCROLL/WM_VSCROLL and tells the bar.
// The position is kept within nMin..nMax - max(nPage - 1, 0). Answers the
// position.
int SetScrollInfo(HWND window, int bar, const SCROLLINFO* info, bool redraw);
bool GetScrollInfo(HWND window, int bar, SCROLLINFO* info);
int GetScrollPos(HWND window, int bar);
int SetScrollPos(HWND window, int bar, int pos, bool redraw);
bool ShowScrollBar(HWND window, int bar, bool show);

// ---- Input method ----
struct TInputContext;
using HIMC = TInputContext*;
HIMC ImmGetContext(HWND window);
bool ImmReleaseContext(HWND window, HIMC context);
// Where the composition shows: CFS_POINT at ptCurrentPos, CFS_FORCE_POSITION
// or CFS_RECT within rcArea (client coordinates).
bool ImmSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form);
// GCS_RESULTSTR: the text of the WM_IME_COMPOSITION being handled. Answers
// its size in bytes, copying at most `size` bytes when a buffer is given;
// negative for an unknown index.
int32_t ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD size);

// ---- Files dropped from other programs (WM_DROPFILES) ----
struct TDropFiles;
using HDROP = TDropFiles*;
// A window with WS_EX_ACCEPTFILES (or this call) takes dropped files.
void DragAcceptFiles(HWND window, bool accept);
// index 0xFFFFFFFF: the number of files. With a null buffer: the length of
// file `index`; else copies it (at most size - 1 characters and a zero) and
// answers the characters copied.
UINT DragQueryFileW(HDROP drop, UINT index, char16_t* buffer, UINT size);
// The drop point in client coordinates; true when it was in the client area.
bool DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);
