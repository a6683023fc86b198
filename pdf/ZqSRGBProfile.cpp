// The sRGB IEC61966-2.1 colour profile that PDF/A output intents and the
// "C1" colour space carry, built here from the standard's figures: a
// version 2 display profile with the D50-adapted primaries and the sRGB
// tone curve sampled at 1024 points.
#include "pdf/ZqSRGBProfile.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

void PutU16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v >> 8));
  s.push_back(static_cast<char>(v & 0xFF));
}

void PutU32(std::string& s, uint32_t v) {
  PutU16(s, static_cast<uint16_t>(v >> 16));
  PutU16(s, static_cast<uint16_t>(v & 0xFFFF));
}

void PutSig(std::string& s, const char (&sig)[5]) { s.append(sig, 4); }

// s15Fixed16Number
void PutFixed(std::string& s, double v) {
  PutU32(s, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0))));
}

void Align4(std::string& s) {
  while (s.size() % 4 != 0) s.push_back('\0');
}

std::string XYZTag(double x, double y, double z) {
  std::string t;
  PutSig(t, "XYZ ");
  PutU32(t, 0);
  PutFixed(t, x);
  PutFixed(t, y);
  PutFixed(t, z);
  return t;
}

std::string DescriptionTag(const std::string& text) {
  std::string t;
  PutSig(t, "desc");
  PutU32(t, 0);
  PutU32(t, static_cast<uint32_t>(text.size() + 1));
  t += text;
  t.push_back('\0');
  PutU32(t, 0);  // Unicode language
  PutU32(t, 0);  // Unicode count
  PutU16(t, 0);  // ScriptCode code
  t.push_back('\0');  // ScriptCode count
  t.append(67, '\0');
  return t;
}

std::string TextTag(const std::string& text) {
  std::string t;
  PutSig(t, "text");
  PutU32(t, 0);
  t += text;
  t.push_back('\0');
  return t;
}

std::string CurveTag() {
  constexpr int kPoints = 1024;
  std::string t;
  PutSig(t, "curv");
  PutU32(t, 0);
  PutU32(t, kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const double v = static_cast<double>(i) / (kPoints - 1);
    const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    PutU16(t, static_cast<uint16_t>(std::lround(linear * 65535.0)));
  }
  return t;
}

std::string BuildProfile() {
  struct Tag {
    char sig[5];
    std::string data;
    int sharesWith;  // index of an earlier tag whose data this one reuses, or -1
  };
  // D50 white and the sRGB primaries adapted to D50 (Bradford).
  const Tag tags[] = {
      {"desc", DescriptionTag("sRGB IEC61966-2.1"), -1},
      {"cprt", TextTag("No copyright, use freely"), -1},
      {"wtpt", XYZTag(0.9642, 1.0, 0.8249), -1},
      {"rXYZ", XYZTag(0.4360747, 0.2225045, 0.0139322), -1},
      {"gXYZ", XYZTag(0.3850649, 0.7168786, 0.0971045), -1},
      {"bXYZ", XYZTag(0.1430804, 0.0606169, 0.7141733), -1},
      {"rTRC", CurveTag(), -1},
      {"gTRC", {}, 6},
      {"bTRC", {}, 6},
  };
  constexpr size_t kTagCount = sizeof(tags) / sizeof(tags[0]);

  std::string body;
  uint32_t offsets[kTagCount];
  uint32_t sizes[kTagCount];
  const uint32_t dataStart = 128 + 4 + 12 * kTagCount;
  for (size_t i = 0; i < kTagCount; ++i) {
    if (tags[i].sharesWith >= 0) {
      offsets[i] = offsets[tags[i].sharesWith];
      sizes[i] = sizes[tags[i].sharesWith];
      continue;
    }
    Align4(body);
    offsets[i] = dataStart + static_cast<uint32_t>(body.size());
    sizes[i] = static_cast<uint32_t>(tags[i].data.size());
    body += tags[i].data;
  }
  Align4(body);

  std::string p;
  PutU32(p, dataStart + static_cast<uint32_t>(body.size()));
  PutU32(p, 0);           // preferred colour engine: none
  PutU32(p, 0x02100000);  // version 2.1
  PutSig(p, "mntr");
  PutSig(p, "RGB ");
  PutSig(p, "XYZ ");
  for (uint16_t v : {2026, 12, 13, 0, 0, 0}) PutU16(p, v);
  PutSig(p, "acsp");
  PutU32(p, 0);  // platform
  PutU32(p, 0);  // flags
  PutU32(p, 0);  // device maker
  PutU32(p, 0);  // device model
  PutU32(p, 0);  // device attributes (8 bytes)
  PutU32(p, 0);
  PutU32(p, 0);  // perceptual intent
  PutFixed(p, 0.9642);
  PutFixed(p, 1.0);
  PutFixed(p, 0.8249);
  PutU32(p, 0);  // creator
  p.resize(128, '\0');

  PutU32(p, static_cast<uint32_t>(kTagCount));
  for (size_t i = 0; i < kTagCount; ++i) {
    p.append(tags[i].sig, 4);
    PutU32(p, offsets[i]);
    PutU32(p, sizes[i]);
  }
  p += body;
  return p;
}

}  // namespace

std::string_view ZqSRGBProfile() {
  static const std::string profile = BuildProfile();
  return profile;
}
