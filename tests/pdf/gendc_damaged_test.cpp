// Damaged metafiles: no record reads outside its bytes, a record that does
// not fit is skipped and noted, one that cannot be framed ends the play,
// and the page is closed in every case but a thrown error.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "pdf/ZqGenDC.h"
#include "platform/rtl/exceptions.h"
#include "tests/pdf/emf_fixtures.h"
#include "tests/pdf/emf_handmade.h"
#include "tests/pdf/recording_device.h"

namespace {

using handmade::Emf;
using handmade::Simple;
using Bytes = std::vector<uint8_t>;

enum class TEnd { Clean, Noted, NotAnEmf, ZeroDivide };

struct TDamage {
  const char* Name;
  std::function<Bytes()> Make;
  TEnd End;
  const char* Present = nullptr;  // a call that must be there
  const char* Absent = nullptr;   // a call that must not be there
  std::function<void(TRecordingDevice&)> Prepare = nullptr;
};

Bytes Put32At(Bytes b, size_t offset, uint32_t v) {
  std::memcpy(b.data() + offset, &v, 4);
  return b;
}

// A record with the given fields followed by raw bytes.
Bytes Record(uint32_t type, std::initializer_list<int32_t> fields, const Bytes& tail = {}) {
  TEmfRecordWriter w;
  const size_t start = w.Begin(type);
  for (int32_t v : fields) w.PutI32(v);
  w.PutBytes(tail.data(), tail.size());
  w.End(start);
  return w.Data();
}

const Bytes kLine = Simple(EMR_LINETO, {7, 7});

// Text record: bounds, mode, scales, reference, count, offString, options,
// rectangle, offDx, then the text.
Bytes TextRecord(uint32_t type, int32_t count, int32_t offString, int32_t offDx) {
  return Record(type, {0, 0, 0, 0, 1, 0, 0, 5, 6, count, offString, 0, 0, 0, 0, 0, offDx},
                Bytes{'a', 0, 'b', 0, 1, 0, 0, 0, 2, 0, 0, 0});
}

std::vector<TDamage> Cases() {
  return {
      {"sound records", [] { return Emf({kLine, Simple(EMR_LINETO, {1, 1}), kLine}); }, TEnd::Clean,
       "LineTo(1,1)"},
      {"record size 0",
       [] { return Emf({kLine, Put32At(Simple(EMR_LINETO, {1, 1}), 4, 0), kLine}); }, TEnd::Noted,
       "LineTo(7,7)", "LineTo(1,1)"},
      {"record size odd",
       [] { return Emf({kLine, Put32At(Simple(EMR_LINETO, {1, 1}), 4, 13), kLine}); },
       TEnd::Noted, "LineTo(7,7)", "LineTo(1,1)"},
      {"record size huge",
       [] { return Emf({kLine, Put32At(Simple(EMR_LINETO, {1, 1}), 4, 0x7FFFFFF8), kLine}); },
       TEnd::Noted, "LineTo(7,7)", "LineTo(1,1)"},
      {"record size below the header",
       [] { return Emf({Put32At(Simple(EMR_LINETO, {1, 1}), 4, 4)}); }, TEnd::Noted, nullptr,
       "LineTo(1,1)"},
      {"record cut short", [] { return Emf({Simple(EMR_LINETO, {1}), kLine}); }, TEnd::Noted,
       "LineTo(7,7)", "LineTo(1,"},
      {"no end-of-file record",
       [] {
         Bytes b = Emf({kLine});
         b.resize(b.size() - 20);
         return b;
       },
       TEnd::Noted, "LineTo(7,7)"},
      {"nRecords 2^31", [] { return Put32At(Emf({kLine}), 52, 0x80000000u); }, TEnd::Clean,
       "LineTo(7,7)"},
      {"nRecords beyond the data",
       [] {
         Bytes b = Put32At(Emf({kLine}), 52, 0xFFFFFFFFu);
         b.resize(b.size() - 20);
         return b;
       },
       TEnd::Noted, "LineTo(7,7)"},
      {"header too short", [] { return Bytes(60, 0); }, TEnd::NotAnEmf},
      {"header size odd", [] { return Put32At(Emf({}), 4, 90); }, TEnd::NotAnEmf},
      {"header size past the data", [] { return Put32At(Emf({}), 4, 1u << 30); },
       TEnd::NotAnEmf},
      {"text offset past the record", [] { return Emf({TextRecord(EMR_EXTTEXTOUTW, 2, 400, 80)}); },
       TEnd::Noted, nullptr, "ExtTextOut"},
      {"text count past the record",
       [] { return Emf({TextRecord(EMR_EXTTEXTOUTW, 1 << 30, 76, 0)}); }, TEnd::Noted, nullptr,
       "ExtTextOut"},
      {"8-bit text count past the record",
       [] { return Emf({TextRecord(EMR_EXTTEXTOUTA, 13, 76, 0)}); }, TEnd::Noted, nullptr,
       "ExtTextOut"},
      {"advances past the record", [] { return Emf({TextRecord(EMR_EXTTEXTOUTW, 2, 76, 84)}); },
       TEnd::Clean, "ExtTextOut(5,6,0,0,0,0,0;ab;W)"},
      {"advances in the record", [] { return Emf({TextRecord(EMR_EXTTEXTOUTW, 2, 76, 80)}); },
       TEnd::Clean, "ExtTextOut(5,6,0,0,0,0,0;ab;W;1 2)"},
      {"advances off a 4-byte boundary",
       [] { return Emf({TextRecord(EMR_EXTTEXTOUTA, 1, 76, 81)}); }, TEnd::Clean,
       "ExtTextOut(5,6,0,0,0,0,0;a;A;33554432)"},
      {"no characters with advances off a boundary",
       [] { return Emf({TextRecord(EMR_EXTTEXTOUTW, 0, 0, 77)}); }, TEnd::Clean,
       "ExtTextOut(5,6,0,0,0,0,0;;A)"},
      {"odd text offset", [] { return Emf({TextRecord(EMR_EXTTEXTOUTW, 1, 77, 0)}); },
       TEnd::Clean, "ExtTextOut(5,6,0,0,0,0,0;?;W)"},
      {"point count 2^30", [] { return Emf({Simple(EMR_POLYLINE, {0, 0, 0, 0, 1 << 30, 1, 1})}); },
       TEnd::Noted, nullptr, "Polyline"},
      {"16-bit point count 2^30",
       [] { return Emf({Simple(EMR_POLYLINE16, {0, 0, 0, 0, 1 << 30, 1})}); }, TEnd::Noted,
       nullptr, "Polyline"},
      {"polygon count 2^30",
       [] { return Emf({Simple(EMR_POLYPOLYGON, {0, 0, 0, 0, 1 << 30, 1, 1, 0, 0})}); },
       TEnd::Noted, nullptr, "BeginPath"},
      {"figure counts beyond the points",
       [] { return Emf({Simple(EMR_POLYPOLYGON16, {0, 0, 0, 0, 2, 2, 1, 1 << 30, 0, 0})}); },
       TEnd::Noted, nullptr, "BeginPath"},
      {"poly-draw count past the types",
       [] { return Emf({Simple(EMR_POLYDRAW, {0, 0, 0, 0, 2, 1, 1, 2, 2})}); }, TEnd::Noted,
       nullptr, "PolyDraw"},
      {"palette count past the record",
       [] { return Emf({Simple(EMR_CREATEPALETTE, {1, static_cast<int32_t>(0xFFFF0300u), 0})}, 2); },
       TEnd::Noted},
      {"handle index 65535",
       [] { return Emf({handmade::CreateBrush(65535, 0xFF), handmade::Select(65535)}, 65535); },
       TEnd::Clean},
      {"handle index negative",
       [] {
         return Emf({handmade::CreateBrush(0xFFFFFFFF, 0xFF), handmade::Select(0xFFFFFFFF),
                     Simple(EMR_DELETEOBJECT, {-5})});
       },
       TEnd::Clean},
      {"nHandles 0",
       [] { return Emf({handmade::CreateBrush(1, 0xFF), handmade::Select(1)}, 0); }, TEnd::Clean},
      {"font record cut short",
       [] { return Emf({Simple(EMR_EXTCREATEFONTINDIRECTW, {1, 10, 0, 0})}, 2); }, TEnd::Noted,
       nullptr, "CheckFont"},
      {"region count past the data",
       [] {
         return Emf({Simple(EMR_EXTSELECTCLIPRGN, {48, 5, 32, 1, 100, 16, 0, 0, 1, 1, 0, 0, 1, 1})});
       },
       TEnd::Noted, nullptr, "SelectClipRGN"},
      {"region size past the record",
       [] { return Emf({Simple(EMR_EXTSELECTCLIPRGN, {4096, 5, 32, 1, 1, 16, 0, 0, 1, 1})}); },
       TEnd::Noted, nullptr, "SelectClipRGN"},
      {"paint region size past the record",
       [] { return Emf({Simple(EMR_PAINTRGN, {0, 0, 0, 0, 1 << 20, 0})}); }, TEnd::Noted, nullptr,
       "PaintRgnData"},
      {"bitmap header offset past the record",
       [] {
         return Emf({Simple(EMR_STRETCHDIBITS, {0, 0, 0, 0, 1, 1, 0, 0, 2, 2, 4000, 40, 80, 16,
                                                0, 0xCC0020, 2, 2})});
       },
       TEnd::Noted, nullptr, "StretchDIBits"},
      {"bitmap bits shorter than the header says",
       [] {
         return Emf({Simple(EMR_STRETCHDIBITS, {0, 0, 0, 0, 1, 1, 0, 0, 2, 2, 80, 40, 120, 4, 0,
                                                0xCC0020, 2, 2, 40, 200, 200, 0x180001, 0, 0, 0,
                                                0, 0, 0, 0})});
       },
       TEnd::Noted, nullptr, "StretchDIBits"},
      {"blit bits offset past the record",
       [] {
         return Emf({Simple(EMR_BITBLT, {0, 0, 0, 0, 1, 1, 2, 2, 0xCC0020, 0, 0, 1, 0, 0, 1, 0, 0,
                                         0, 0, 100, 40, 9000, 16})});
       },
       TEnd::Noted, nullptr, "StretchDIBits"},
      {"pattern brush without bits",
       [] { return Emf({Simple(EMR_CREATEDIBPATTERNBRUSHPT, {1, 0, 32, 40, 72, 0})}, 2); },
       TEnd::Noted, nullptr, "PSStretchDIBits"},
      {"comment size huge",
       [] { return Emf({Simple(EMR_GDICOMMENT, {static_cast<int32_t>(0xFFFFFFF0u), 1})}); },
       TEnd::Clean, nullptr, "GDIComment"},
      {"gradient vertices past the record",
       [] { return Emf({Simple(EMR_GRADIENTFILL, {0, 0, 9, 9, 2, 1, 0, 1, 1})}); }, TEnd::Noted,
       nullptr, "FillRect"},
      {"gradient triangles are left alone",
       [] {
         return Emf({Simple(EMR_GRADIENTFILL, {0, 0, 9, 9, 2, 1, 2, 0, 0, 0, 0, 5, 5, 0, 0, 0, 1,
                                               2})});
       },
       TEnd::Clean, nullptr, "FillRect"},
      {"scale denominator 0", [] { return Emf({kLine, Simple(EMR_SCALEVIEWPORTEXTEX, {1, 1, 1, 0}), kLine}); },
       TEnd::ZeroDivide},
      {"restore to the lowest level",
       [] { return Emf({Simple(EMR_SAVEDC, {}), Simple(EMR_RESTOREDC, {INT32_MIN}), kLine}); },
       TEnd::Clean, "LineTo(7,7)"},
      {"quick-zoom level 0",
       [] {
         return Emf({Record(EMR_SETWORLDTRANSFORM, {}, [] {
           Bytes b(24, 0);
           const float m[6] = {1, 0, 0, 1, 400000, 5};
           std::memcpy(b.data(), m, 24);
           return b;
         }()),
                     kLine});
       },
       TEnd::Clean, "LineTo(7,7)", nullptr, [](TRecordingDevice& d) { d.QuickZoomLevel = 0; }},
      {"map mode with a zero resolution",
       [] {
         return Emf({Simple(EMR_SETMAPMODE, {1}), Simple(EMR_SETMAPMODE, {8}), kLine}, 1,
                    {0, 0, 99, 99}, {0, 0, 2646, 2646}, {960, 960}, {0, 0});
       },
       TEnd::Clean, "LineTo(7,7)"},
      {"world with a huge scale",
       [] {
         return Emf({Record(EMR_SETWORLDTRANSFORM, {}, [] {
           Bytes b(24, 0);
           const float m[6] = {3e38f, 0, 0, -3e38f, 0, 1};
           std::memcpy(b.data(), m, 24);
           return b;
         }()),
                     Simple(EMR_SETWINDOWORGEX, {INT32_MIN, INT32_MAX}), kLine});
       },
       TEnd::Clean, "LineTo(7,7)"},
  };
}

TEST(GenDCDamaged, PlaysWithinItsBytesAndEndsAsNoted) {
  void (*saved)(const std::string&) = ZqGenDCDebugOutput;
  static std::string lastReport;
  ZqGenDCDebugOutput = [](const std::string& text) { lastReport = text; };
  for (const TDamage& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const Bytes bytes = c.Make();
    // The bytes are handed over alone, so a read past them shows.
    std::vector<uint8_t> exact(bytes);
    exact.shrink_to_fit();
    TRecordingDevice device;
    if (c.Prepare) c.Prepare(device);
    lastReport.clear();
    bool raised = false;
    try {
      device.PlayEnhMetaFile(exact.data(), static_cast<int32_t>(exact.size()), 0, 0, 0, 0, false,
                             0, 0);
    } catch (const EZeroDivide&) {
      raised = true;
      EXPECT_EQ(c.End, TEnd::ZeroDivide);
    } catch (const Exception& e) {
      raised = true;
      EXPECT_EQ(c.End, TEnd::NotAnEmf);
      EXPECT_STREQ(e.what(), "This is not a valid EMF-File");
    }
    if (c.End == TEnd::Clean || c.End == TEnd::Noted) {
      EXPECT_FALSE(raised);
      EXPECT_EQ(device.EMFErrorDuringCreation(), c.End == TEnd::Noted);
      EXPECT_TRUE(device.Has("EndPage(1)"));
    } else {
      EXPECT_TRUE(raised);
      EXPECT_FALSE(device.Has("EndPage(1)"));
    }
    if (c.Present != nullptr) {
      EXPECT_TRUE(device.Has(c.Present)) << c.Present;
    }
    if (c.Absent != nullptr) {
      EXPECT_TRUE(device.Only(c.Absent).empty()) << c.Absent;
    }
    EXPECT_EQ(device.Stack().DeviceXRes(), 72);
  }
  ZqGenDCDebugOutput = saved;
}

TEST(GenDCDamaged, FramingProblemsAreReported) {
  void (*saved)(const std::string&) = ZqGenDCDebugOutput;
  static std::string report;
  ZqGenDCDebugOutput = [](const std::string& text) { report = text; };
  TRecordingDevice device;
  const Bytes b = Emf({kLine, Put32At(Simple(EMR_LINETO, {1, 1}), 4, 0)});
  device.PlayEnhMetaFile(b.data(), static_cast<int32_t>(b.size()), 0, 0, 0, 0, false, 0, 0);
  EXPECT_EQ(report.rfind("PDF engine detected problem in EMF data [rec 2] ", 0), 0u) << report;
  ZqGenDCDebugOutput = saved;
}

// Every record of every fixture, cut to its first 8 bytes or by its last
// 4, is skipped or played without reading past it.
TEST(GenDCDamaged, EveryRecordCutShort) {
  void (*saved)(const std::string&) = ZqGenDCDebugOutput;
  ZqGenDCDebugOutput = [](const std::string&) {};
  for (const auto& [name, emf] : emf_fixtures::All()) {
    uint32_t headerSize;
    std::memcpy(&headerSize, emf.data() + 4, 4);
    size_t position = headerSize;
    while (position + 8 <= emf.size()) {
      uint32_t type, size;
      std::memcpy(&type, emf.data() + position, 4);
      std::memcpy(&size, emf.data() + position + 4, 4);
      if (type == EMR_EOF) break;
      for (uint32_t keep : {8u, size - 4}) {
        if (keep < 8 || keep >= size) continue;
        SCOPED_TRACE(name + " record at " + std::to_string(position) + " kept " +
                     std::to_string(keep));
        Bytes cut(emf.begin(), emf.begin() + static_cast<std::ptrdiff_t>(position + keep));
        cut.insert(cut.end(), emf.begin() + static_cast<std::ptrdiff_t>(position + size),
                   emf.end());
        std::memcpy(cut.data() + position + 4, &keep, 4);
        const uint32_t bytes = static_cast<uint32_t>(cut.size());
        std::memcpy(cut.data() + 48, &bytes, 4);
        TRecordingDevice device;
        device.PlayEnhMetaFile(cut.data(), static_cast<int32_t>(cut.size()), 0, 0, 0, 0, false,
                               0, 0);
        EXPECT_TRUE(device.Has("EndPage(1)"));
      }
      position += size;
    }
  }
  ZqGenDCDebugOutput = saved;
}

TEST(GenDCDamaged, BuffersOffFourByteBoundariesPlay) {
  const Bytes emf = emf_fixtures::Text();
  std::vector<uint8_t> shifted(emf.size() + 1);
  std::memcpy(shifted.data() + 1, emf.data(), emf.size());
  TRecordingDevice device;
  device.PlayEnhMetaFile(shifted.data() + 1, static_cast<int32_t>(emf.size()), 0, 0, 0, 0, false,
                         0, 0);
  EXPECT_TRUE(device.Has("ExtTextOut(40,50,0,0,0,0,0;abc;A;4 5 6)"));
}

}  // namespace
