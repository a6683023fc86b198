// Small objects of the font writer and the embedded-file writer: the
// widths and glyph numbers of a CID font's used codes (its /W array and
// CIDToGIDMap), the ToUnicode CMap of a font, a file specification, and
// the feeder that hands signed stretches of a finished file to a signer.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "pdf/ZqPDFDev.h"

// One page of 256 character codes that share their high byte.
class TFontWidthsE : public TObject {
public:
  std::array<uint16_t, 256> CharWidth{};  // 0: the code is not used
  std::array<uint16_t, 256> CharId{};     // glyph number; 0: none
};

class TZqCIDToGID;

// The widths and glyph numbers of the codes a CID font uses; written as
// the font's /W array, and the source of its CIDToGIDMap.
class TZqPDFWArray : public TZqCustomPDFType {
public:
  explicit TZqPDFWArray(TZqPDFDevice* AOwner);
  ~TZqPDFWArray() override;

  // The page of a high byte, made on first use.
  TFontWidthsE& Page(uint8_t High);

  void WriteIt() override { WriteIt(nullptr); }
  // With a map the array is keyed by code and the map is filled with the
  // glyph numbers; without one it is keyed by glyph number.
  void WriteIt(TZqCIDToGID* Map);

  std::array<std::unique_ptr<TFontWidthsE>, 256> FCharWidthUni;
  // Characters above U+FFFF (no two-byte code of their own): the glyph
  // number and width of each, by character.
  struct TSupplementary {
    uint16_t CharId = 0;
    uint16_t CharWidth = 0;
  };
  std::map<uint32_t, TSupplementary> FSupplementary;
  // Glyphs of joined forms and ligatures: the glyph number (CID), width
  // and text of each, by the glyph of the font.
  struct TShapedGlyph {
    uint16_t CharId = 0;
    uint16_t CharWidth = 0;
    std::u16string Text;
  };
  std::map<uint32_t, TShapedGlyph> FShaped;
  int32_t LastGID = 0;
  int32_t DefaultWidth = 0;  // left out of /W; the font writer sets 1000
};

// The CIDToGIDMap stream of a font that uses Unicode codes as CIDs: two
// bytes (high first) of glyph number per code.
class TZqCIDToGID : public TZqPDFStream {
public:
  explicit TZqCIDToGID(TZqPDFDevice* AOwner);
  // Keeps what the W array filled in.
  void WriteStart() override {}

  TZqCustomPDFType* FFontDescriptor = nullptr;  // not owned
};

// The ToUnicode CMap of a font. The header is written when the object is
// made; the mappings and the trailer when it is written.
class TZqCMapString : public TZqPDFStream {
public:
  explicit TZqCMapString(TZqPDFDevice* AOwner);
  // Keeps the header.
  void WriteStart() override {}
  void WriteEnd() override { WriteEnd(nullptr); }
  // With a W array its glyph numbers (or, with FIsUnicode, its codes) map
  // to the codes; without one MapString (or the identity) does.
  void WriteEnd(TZqPDFWArray* WArray);

  bool FIsUnicode = false;
  std::u16string MapString;  // simple fonts: the character of each code from FirstChar
  int32_t FirstChar = 0;
  bool SimpleMap = false;  // every one-byte code maps to the same value
};

// A file specification whose dictionary body its creator puts together.
class TVESKFileSpec : public TZqCustomPDFType {
public:
  using TZqCustomPDFType::TZqCustomPDFType;
  std::string AsString() override { return FValue; }

  std::string FValue;
};

// The signer of a signature: adds bytes to the digest it handed out as
// Handle. The answer is not used.
class IZqPDFSigner {
public:
  virtual ~IZqPDFSigner() = default;
  virtual int32_t Data(int32_t Handle, const void* Buffer, int32_t Count) = 0;
};

// Hands Length bytes of the output from Start on to the signer, in blocks
// of 8192. Feeds nothing when the output cannot be positioned at Start and
// stops quietly at the end of the output.
void ZqPDFFeedByteRange(IZqPDFSigner& Signer, int32_t DigestHandle, TStream& Output, int64_t Length,
                        int64_t Start);
