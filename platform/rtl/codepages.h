// Windows code pages: conversion between 8-bit text and UTF-16.
//
// Supported pages: 874, 932, 936, 949, 950, 1250-1258, 10000 (Mac Roman;
// CP_MACCP names it too), CP_UTF8 and the UTF-16 pages 1200/1201. Bytes and
// characters a page cannot map behave as they do on Windows.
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
constexpr uint32_t MB_USEGLYPHCHARS = 0x04;

// The process's 8-bit code page: 1252 unless SetACP chose another.
uint32_t GetACP();
void SetACP(uint32_t codePage);
// Maps CP_ACP, CP_THREAD_ACP, CP_OEMCP and CP_MACCP to the page they stand for.
uint32_t ResolveCodePage(uint32_t codePage);
bool IsValidCodePage(uint32_t codePage);

// Windows-style calls. With a zero output size they answer the size needed.
// They answer 0 for an unknown code page (and for invalid input with
// MB_ERR_INVALID_CHARS).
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
bool IsDBCSCodePage(uint32_t codePage);
