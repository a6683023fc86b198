// Messages of the window layer: the message record, the message numbers,
// virtual-key codes and the flags their parameters carry. Nothing here needs
// the toolkit.
#pragma once

#include <cstdint>

#include "platform/gdi/dc_types.h"
#include "platform/gdi/fonts.h"
#include "platform/ui/window.h"

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WORD = uint16_t;
using SHORT = int16_t;

// Takes bits 0 to 15, as HIWORD takes bits 16 to 31; bits above 31 reach neither half. 0x00780008
// splits into 8 here and 0x78 (120) there.
constexpr WORD LOWORD(uintptr_t value) { return static_cast<WORD>(value & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
// Each half is cut to 16 bits first, so a negative low part cannot spill into the high one:
// MAKELPARAM(-1, 2) is 0x0002FFFF, which GET_X_LPARAM and GET_Y_LPARAM read back as -1 and 2. The
// shift is done unsigned, and the step through int32_t extends bit 31 as the sign where LPARAM is
// 64 bits wide.
constexpr LPARAM MAKELPARAM(int low, int high) {
  return static_cast<LPARAM>(static_cast<int32_t>((static_cast<uint32_t>(high & 0xFFFF) << 16) |
                                                  static_cast<uint32_t>(low & 0xFFFF)));
}
// The same packing without the sign extension: the cast to uint32_t leaves the upper half of a
// 64-bit WPARAM zero. MAKEWPARAM(0, -120) is 0xFF880000.
constexpr WPARAM MAKEWPARAM(int low, int high) {
  return static_cast<WPARAM>(static_cast<uint32_t>(MAKELPARAM(low, high)));
}
// Signed coordinates of a mouse message's point.
constexpr int GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(l))); }
// The cast to int16_t brings the sign back: y = -5 travels as 0xFFFB and would otherwise read as
// 65531. Coordinates outside -32768..32767 do not survive the packing.
constexpr int GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(l))); }
// Signed, since turning the wheel the other way gives a negative delta; the MK_ flags share the
// same wParam in its low word.
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<int16_t>(HIWORD(w)); }
constexpr int GET_KEYSTATE_WPARAM(WPARAM w) { return LOWORD(w); }

// A message as a window procedure gets it; Result is its answer.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  // Starts at 0, so a message nobody answers reads as 0. TControlAccess::Dispatch passes the
  // record on by reference, and the caller reads the answer here afterwards.
  LRESULT Result = 0;
};

// A queued message.
struct MSG {
  // Null for a message posted to the thread, which has no window procedure to go to.
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;  // GetTickCount when it was queued
  POINT pt{0, 0};  // cursor position in screen coordinates then
};

// ---- Message numbers ----
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_PAINT = 0x000F;
// A top-level window is asked to close (the window manager's close): the
// result is nonzero when it may close, 0 when it stays.
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_CONTEXTMENU = 0x007B;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_GETDLGCODE = 0x0087;
// WM_KEYFIRST and WM_KEYLAST are inclusive bounds for PeekMessage's range and share their numbers
// with WM_KEYDOWN and WM_UNICHAR. The input-method messages from 0x010D on lie outside them.
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_UNICHAR = 0x0109;
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UINT WM_IME_COMPOSITION = 0x010F;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
// The mouse range takes in both wheels, its end being WM_MOUSEHWHEEL. Moves carry the first
// number, so a range that starts at WM_LBUTTONDOWN leaves them out.
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_MOUSEHWHEEL = 0x020E;
constexpr UINT WM_MOUSELAST = 0x020E;
constexpr UINT WM_DROPFILES = 0x0233;
constexpr UINT WM_IME_CHAR = 0x0286;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_USER = 0x0400;
// CM_BASE lies 0x3000 above this, so a private number of WM_APP + 0x3000 or more would run into
// the control messages.
constexpr UINT WM_APP = 0x8000;

// Messages of the control classes among themselves.
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
// Colour requests a control reflects to itself.
constexpr UINT CN_BASE = 0xBC00;
// Each offset is the number of the matching WM_CTLCOLOR message, so a request is reflected by
// adding CN_BASE: 0x0133 for an edit becomes 0xBD33.
constexpr UINT CN_CTLCOLORMSGBOX = CN_BASE + 0x0132;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + 0x0133;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + 0x0134;
constexpr UINT CN_CTLCOLORBTN = CN_BASE + 0x0135;
constexpr UINT CN_CTLCOLORDLG = CN_BASE + 0x0136;
constexpr UINT CN_CTLCOLORSCROLLBAR = CN_BASE + 0x0137;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + 0x0138;

// ---- Mouse key flags (wParam of mouse messages) ----
constexpr WPARAM MK_LBUTTON = 0x0001;
// The flags are single bits and combine by OR. Alt has none here; it travels beside the message as
// kInputAlt.
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
// The delta of one wheel notch. Finer devices send parts of it, such as 60 for half a notch, so a
// plain integer division by 120 would lose them.
constexpr int WHEEL_DELTA = 120;

// ---- WM_SIZE kinds ----
constexpr WPARAM SIZE_RESTORED = 0;

// ---- WM_GETDLGCODE answers ----
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTTAB = 0x0002;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
// The same bit as DLGC_WANTALLKEYS, so an answer cannot tell the two apart.
constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
constexpr LRESULT DLGC_HASSETSEL = 0x0008;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// ---- Virtual keys ----
constexpr WORD VK_LBUTTON = 0x01;
constexpr WORD VK_RBUTTON = 0x02;
constexpr WORD VK_CANCEL = 0x03;
constexpr WORD VK_MBUTTON = 0x04;
constexpr WORD VK_BACK = 0x08;
constexpr WORD VK_TAB = 0x09;
constexpr WORD VK_CLEAR = 0x0C;
constexpr WORD VK_RETURN = 0x0D;
constexpr WORD VK_SHIFT = 0x10;
constexpr WORD VK_CONTROL = 0x11;
constexpr WORD VK_MENU = 0x12;
constexpr WORD VK_PAUSE = 0x13;
constexpr WORD VK_CAPITAL = 0x14;
constexpr WORD VK_ESCAPE = 0x1B;
constexpr WORD VK_SPACE = 0x20;
// From here to VK_HELP the codes coincide with ASCII punctuation: VK_LEFT is '%' and VK_DELETE is
// '.'. A key code must therefore not be compared with the character of a WM_CHAR.
constexpr WORD VK_PRIOR = 0x21;
constexpr WORD VK_NEXT = 0x22;
constexpr WORD VK_END = 0x23;
constexpr WORD VK_HOME = 0x24;
constexpr WORD VK_LEFT = 0x25;
constexpr WORD VK_UP = 0x26;
constexpr WORD VK_RIGHT = 0x27;
constexpr WORD VK_DOWN = 0x28;
constexpr WORD VK_PRINT = 0x2A;
constexpr WORD VK_SNAPSHOT = 0x2C;
constexpr WORD VK_INSERT = 0x2D;
constexpr WORD VK_DELETE = 0x2E;
constexpr WORD VK_HELP = 0x2F;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
constexpr WORD VK_LWIN = 0x5B;
constexpr WORD VK_RWIN = 0x5C;
constexpr WORD VK_APPS = 0x5D;
// The other keypad digits follow in order: digit 5 is VK_NUMPAD0 + 5, or 0x65.
constexpr WORD VK_NUMPAD0 = 0x60;
constexpr WORD VK_MULTIPLY = 0x6A;
constexpr WORD VK_ADD = 0x6B;
constexpr WORD VK_SEPARATOR = 0x6C;
constexpr WORD VK_SUBTRACT = 0x6D;
constexpr WORD VK_DECIMAL = 0x6E;
constexpr WORD VK_DIVIDE = 0x6F;
// Function keys are consecutive, so key n is VK_F1 + n - 1: F10 is 0x79 and F24 is 0x87.
constexpr WORD VK_F1 = 0x70;
constexpr WORD VK_F10 = 0x79;
constexpr WORD VK_F24 = 0x87;
constexpr WORD VK_NUMLOCK = 0x90;
constexpr WORD VK_SCROLL = 0x91;
// Codes of one side's key. They differ from VK_SHIFT, VK_CONTROL and VK_MENU, so a comparison with
// those does not match them.
constexpr WORD VK_LSHIFT = 0xA0;
constexpr WORD VK_RSHIFT = 0xA1;
constexpr WORD VK_LCONTROL = 0xA2;
constexpr WORD VK_RCONTROL = 0xA3;
constexpr WORD VK_LMENU = 0xA4;
constexpr WORD VK_RMENU = 0xA5;
// The characters beside these codes are those of the US layout; another layout may type something
// else with the same code.
constexpr WORD VK_OEM_1 = 0xBA;  // ;:
constexpr WORD VK_OEM_PLUS = 0xBB;
constexpr WORD VK_OEM_COMMA = 0xBC;
constexpr WORD VK_OEM_MINUS = 0xBD;
constexpr WORD VK_OEM_PERIOD = 0xBE;
constexpr WORD VK_OEM_2 = 0xBF;  // /?
constexpr WORD VK_OEM_3 = 0xC0;  // `~
constexpr WORD VK_OEM_4 = 0xDB;  // [{
constexpr WORD VK_OEM_5 = 0xDC;  // \|
constexpr WORD VK_OEM_6 = 0xDD;  // ]}
constexpr WORD VK_OEM_7 = 0xDE;  // '"
constexpr WORD VK_OEM_102 = 0xE2;

// Bits of a key message's lParam.
constexpr LPARAM KF_EXTENDED_BIT = 1 << 24;
constexpr LPARAM KF_ALTDOWN_BIT = 1 << 29;
constexpr LPARAM KF_REPEAT_BIT = 1 << 30;
// Goes through int32_t so that it is sign-extended like a 32-bit lParam. The value is negative, so
// a masked test has to compare with 0 for inequality, not for greater.
constexpr LPARAM KF_UP_BIT = static_cast<LPARAM>(static_cast<int32_t>(0x80000000u));

// ---- Scrolling ----
constexpr int SB_HORZ = 0;
// TControlWidget holds its bars and scroll records in arrays of two, indexed by bar number: 0 and
// 1 fit, while SB_CTL and SB_BOTH would reach past the end.
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;
constexpr WORD SB_LINEUP = 0;
// Horizontal names repeat the vertical numbers; whether 0 means up or left depends on which scroll
// message carried it.
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
// Comes to 0x17. SIF_DISABLENOSCROLL is left out because it is an option, not a field of
// SCROLLINFO to read or set.
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

// WM_HSCROLL and WM_VSCROLL unpacked: the scroll code and the thumb
// position (low and high word of wParam) and the bar's window (lParam).
struct TWMScroll {
  UINT Msg = 0;
  WORD ScrollCode = 0;
  // Just 16 bits: a thumb at 40000 arrives as -25536. Long ranges need nTrackPos of SCROLLINFO,
  // which is a full int.
  SHORT Pos = 0;
  HWND ScrollBar = nullptr;
  LRESULT Result = 0;
};
// The result is a copy, so a Result set in it does not reach m unless the caller carries it back.
inline TWMScroll ScrollMessageOf(const TMessage& m) {
  return {m.Msg, LOWORD(m.WParam), static_cast<SHORT>(HIWORD(m.WParam)),
          reinterpret_cast<HWND>(m.LParam), 0};
}

struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  // The SIF_ bits here name the fields that count in a call. By the Win32 convention nMax is
  // inclusive and the page shortens the travel: 0..99 with a page of 10 scrolls to 90 at most.
  UINT fMask = 0;
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};

// ---- Queue ----
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

// ---- Window styles (CreateParams) ----
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CHILD = 0x40000000;
// The low 16 bits of a style belong to the window class, so this bit means read-only just for an
// edit control.
constexpr DWORD ES_READONLY = 0x0800;
// Extended styles have a word of their own. Their bits overlap the class bits of the plain style,
// so the two sets must not be combined in one value.
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;

// ---- System metrics ----
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_SWAPBUTTON = 23;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_MOUSEWHEELPRESENT = 75;

// ---- Input method ----
constexpr LPARAM GCS_COMPSTR = 0x0008;
// These are bits of one lParam, and a single WM_IME_COMPOSITION may carry both.
constexpr LPARAM GCS_RESULTSTR = 0x0800;
constexpr DWORD CFS_DEFAULT = 0x0000;
constexpr DWORD CFS_RECT = 0x0001;
constexpr DWORD CFS_POINT = 0x0002;
constexpr DWORD CFS_FORCE_POSITION = 0x0020;
struct COMPOSITIONFORM {
  // Tells which of the two placements below counts: the point for CFS_POINT, the rectangle for
  // CFS_RECT.
  DWORD dwStyle = CFS_DEFAULT;
  POINT ptCurrentPos{0, 0};
  RECT rcArea{0, 0, 0, 0};
};

// ---- Message boxes ----
constexpr UINT MB_OK = 0x00000000;
// The buttons are a number in the lowest four bits and the icon a number in the next four, not
// single flags. MB_ICONWARNING (0x30) contains the bits of both the error and question icons, so
// mask the group and compare the whole.
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
