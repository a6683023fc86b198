// Windows code pages: conversion between 8-bit text and UTF-16.
//
// Supported pages: 874, 932, 936, 949, 950, 1250-1258, 10000 (Mac Roman;
// CP_MACCP names it too), the Mac pages 10001 (Japanese), 10002 (Traditional
// Chinese), 10003 (Korean), 10006 (Greek), 10007 (Cyrillic) and 10008
// (Simplified Chinese), the console pages 852 and 866, 20866 (KOI8-R),
// 28592 (ISO 8859-2), 50225 (ISO-2022-KR, with shift sequences), CP_UTF8 and
// the UTF-16 pages 1200/1201. Bytes and characters a page cannot map behave
// as they do on Windows; no page writes a "best fit" look-alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/types.h"

constexpr uint32_t CP_ACP = 0;
constexpr uint32_t CP_OEMCP = 1;
constexpr uint32_t CP_MACCP = 2;
constexpr uint32_t CP_THREAD_ACP = 3;
constexpr uint32_t CP_UTF16LE = 1200;
constexpr uint32_t CP_UTF16BE = 1201;
constexpr uint32_t CP_MACROMAN = 10000;
constexpr uint32_t CP_UTF8 = 65001;

constexpr uint32_t MB_PRECOMPOSED = 0x01;
constexpr uint32_t MB_ERR_INVALID_CHARS = 0x08;
constexpr uint32_t MB_USEGLYPHCHARS = 0x04;  // accepted; control codes stay as they are

// WC_COMPOSITECHECK writes a base character plus a non-spacing mark as the
// precomposed character when the page has one. When it has none, the mark is
// dropped (WC_DISCARDNS), else the pair becomes the default character
// (WC_DEFAULTCHAR), else both are written separately (WC_SEPCHARS, the
// default) - the first flag given in that order wins.
constexpr uint32_t WC_DISCARDNS = 0x10;
constexpr uint32_t WC_SEPCHARS = 0x20;
constexpr uint32_t WC_DEFAULTCHAR = 0x40;
constexpr uint32_t WC_ERR_INVALID_CHARS = 0x80;
constexpr uint32_t WC_COMPOSITECHECK = 0x200;
constexpr uint32_t WC_NO_BEST_FIT_CHARS = 0x400;  // always so: no best-fit mapping

// The process's 8-bit code page: 1252 unless SetACP chose another (874,
// 932, 936, 949, 950, 1250-1258 or CP_UTF8; anything else raises
// EConvertError).
uint32_t GetACP();
void SetACP(uint32_t codePage);
// Maps CP_ACP, CP_THREAD_ACP, CP_OEMCP and CP_MACCP to the page they stand for.
// There is no separate console page: CP_OEMCP stands for the process page.
uint32_t ResolveCodePage(uint32_t codePage);
bool IsValidCodePage(uint32_t codePage);

// Windows-style calls. With a zero output size they answer the size needed.
// A count of -1 converts up to and including the terminating zero. They
// answer 0 for an unknown code page, an output buffer that is too small, and
// for invalid input with MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS.
// Reading: bytes a single-byte page leaves undefined read as the control or
// private-use character Windows gives them; an undefined double-byte
// sequence reads as the page's default character (U+30FB for 932, '?' for
// the others), and a lead byte followed by a byte that cannot trail stands
// alone, so the next byte is not lost. Writing: a character the page lacks
// becomes defaultChar (one byte, or a lead/trail pair; '?' when null), and
// usedDefaultChar says so; UTF-8 and UTF-16 write unpaired surrogates as
// U+FFFD (UTF-8) or as they are (UTF-16).
int MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* bytes, int byteCount,
                        char16_t* wide, int wideCount);
int WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* wide, int wideCount,
                        char* bytes, int byteCount, const char* defaultChar, bool* usedDefaultChar);

// String forms of the two calls above. An unknown code page raises
// EConvertError. Unmappable characters become the page's default character
// ('?' for the single-byte pages), and usedDefault (when given) says so.
UnicodeString CodePageToUnicode(uint32_t codePage, std::string_view bytes);
std::string UnicodeToCodePage(uint32_t codePage, std::u16string_view text,
                              bool* usedDefault = nullptr);

// True for a lead byte of a double-byte page (932, 936, 949, 950).
bool IsDBCSLeadByteEx(uint32_t codePage, uint8_t byte);
bool IsDBCSLeadByte(uint8_t byte);  // in the process code page
bool IsDBCSCodePage(uint32_t codePage);
