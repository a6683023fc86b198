// Type3 fonts: text in a face drawn as Type3 is shown with fonts whose
// glyphs are the face's outlines, captured as path operators the first
// time a character (or a Thai character cluster) appears. A Type3 font
// object ("element") holds at most 66 glyphs with the codes 33 to 98; the
// glyphs of a face are spread over as many elements as needed, and the
// content device selects element 0 as /<Nr> and element k as /<Nr>_k.
// Each element carries a ToUnicode map.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/ZqPDFDev.h"

class TVESK_Type3;

// The most glyphs one Type3 font object holds, and the code of its first.
constexpr int32_t kZqType3GlyphsPerElement = 66;
constexpr int32_t kZqType3FirstCode = 33;

// The glyph-outline writer a builder draws its glyphs with: the outline of
// Text in Font (at an em of 1000, on the baseline, y upwards, x scaled by
// sx) goes into Buffer as path operators closed with a fill, and the box
// of the outline points into Buffer.bbox (Left, Top = lowest y, Right,
// Bottom = highest y). Answers the advance at an em of 1000, negated when
// nothing was drawn.
using TZqType3RenderFkt =
    std::function<int32_t(const char16_t* Text, int32_t Count, const LOGFONTW& Font,
                          TZqPDFDeviceWorkBuffer& Buffer, float sx)>;

// One glyph: its description stream ("d1" and the outline).
class TVESK_Type3CharProcs : public TZqPDFStream {
public:
  explicit TVESK_Type3CharProcs(TVESK_Type3* AOwner);
  ~TVESK_Type3CharProcs() override;

  // Captures the outline of Text (one character or a cluster) in Font.
  void Init(const LOGFONTW& Font, TVESK_Type3* Builder, const std::u16string& Text);
  // Starts the stream: "w 0 llx lly urx ury d1 0 w 1 j " and the outline.
  void WriteStart() override;

  int32_t FWidth = 0;   // advance in glyph units (1/1000 em)
  std::string FPSCode;  // the outline's path operators
  TZqRect bbox{};       // Left, lowest y, Right, highest y in glyph units
  TVESK_Type3* FOwner = nullptr;
};

// One Type3 font object of a face; the stream is its ToUnicode map.
class TVESK_Type3Element : public TZqPDFStream {
public:
  TVESK_Type3Element(TZqPDFDevice* AOwner, uint16_t ATypC);
  ~TVESK_Type3Element() override;

  // Writes the ToUnicode CMap of the glyphs into the stream.
  void WriteStart() override;

  int32_t GlyphCount() const { return static_cast<int32_t>(CharsProcs.size()); }
  // Index of Key in CharsProcs; -1 when absent.
  int32_t IndexOf(const std::u16string& Key) const;
  bool HasChar(char16_t c) const { return (FElementNr[c >> 4] & (1u << (c & 15))) != 0; }
  void MarkChar(char16_t c) { FElementNr[c >> 4] |= static_cast<uint16_t>(1u << (c & 15)); }

  // The single characters that have a glyph here (bit c mod 16 of word
  // c div 16).
  std::array<uint16_t, 4096> FElementNr{};
  // One entry per glyph in code order (entry i has the code 33 + i): the
  // character itself, or the hexadecimal key of a cluster, and its glyph.
  std::vector<std::pair<std::u16string, std::unique_ptr<TVESK_Type3CharProcs>>> CharsProcs;
};

// The Type3 glyphs of one face (owned by its TZqPDFFont).
class TVESK_Type3 : public TObject {
public:
  TVESK_Type3();
  ~TVESK_Type3() override;

  TVESK_Type3Element* GetElement(int32_t Index) const;
  int32_t ElementCount() const { return static_cast<int32_t>(FElements.size()); }

  // Makes the glyphs Text needs and gives each character its element
  // (Elements) and code (Codes); the marks of a Thai cluster get nothing.
  void Prepare(const LOGFONTW* Font, const char16_t* Text, int32_t Count, int32_t* Elements,
               uint8_t* Codes);
  // The element holding the glyph of the single character c, its code
  // index in CodeIndex; -1 when none.
  int32_t Find(char16_t c, int32_t& CodeIndex) const;
  // The element holding the glyph of a cluster key; -1 when none.
  int32_t FindHex(const std::u16string& Key, int32_t& CodeIndex) const;

  std::u16string FFontName;
  uint32_t FCharSet = 0;
  uint8_t FStyle = 0;
  std::vector<std::unique_ptr<TVESK_Type3Element>> FElements;
  TZqType3RenderFkt RenderFkt;
  TZqPDFDevice* Device = nullptr;  // set before each use

private:
  // Cluster key to element and code index.
  std::unordered_map<std::u16string, std::pair<int32_t, int32_t>> FClusters;
};

// A builder whose glyphs are drawn by the glyph-outline writer of Device.
std::unique_ptr<TVESK_Type3> ZqNewType3Builder(TZqPDFDevice* Device);

// The marks that join the Thai character before them into one cluster.
bool ZqIsThaiClusterMark(char16_t c);
// The key of a cluster: each character as 4 upper-case hexadecimal digits.
std::u16string ZqType3ClusterKey(const char16_t* Chars, int32_t Count);
