// Helpers shared by the font tests: making fonts and reading the big-endian
// fields of font tables.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/fonts.h"

// The pointer is null when creation fails, so callers check it before use. The name is cut to
// LF_FACESIZE - 1 characters, and the zeroed structure supplies its terminator.
inline std::unique_ptr<TGdiFont> MakeFont(std::u16string_view face, int32_t height,
                                          int32_t weight = FW_NORMAL, bool italic = false,
                                          uint8_t charSet = DEFAULT_CHARSET) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = PROOF_QUALITY;
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  return std::unique_ptr<TGdiFont>(CreateFontIndirectW(&lf));
}

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The array of five admits a tag of four letters and its terminator. The first call only asks for
// the size.
inline std::vector<uint8_t> FontTable(const TGdiFont& font, const char (&tag)[5]) {
  const uint32_t key = FontTableTag(tag[0], tag[1], tag[2], tag[3]);
  const uint32_t size = GetFontData(font, key, 0, nullptr, 0);
  if (size == GDI_ERROR) return {};
  std::vector<uint8_t> bytes(size);
  GetFontData(font, key, 0, bytes.data(), size);
  return bytes;
}

// at() throws when the field lies past the end.
inline uint16_t BeU16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) << 8 | b.at(at + 1));
}
// Bytes FF 38 give 0xFF38, read as -200.
inline int16_t BeS16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int16_t>(BeU16(b, at));
}
inline uint32_t BeU32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(BeU16(b, at)) << 16 | BeU16(b, at + 2);
}
