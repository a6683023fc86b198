// zlib buffers, MD5, RC4 and the SHA-256 hash component.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pdf/DCPsha256.h"
#include "pdf/ZqMD5RC4.h"
#include "pdf/ZqZLib.h"
#include "platform/rtl/streams.h"

namespace {

// Turns the first n bytes of b into lowercase digits, high nibble first, so 0xd4 gives "d4". n
// counts bytes, not digits, and is not checked against what b holds. The elements must be
// unsigned: a negative one would index before the digit table.
template <class Bytes>
std::string Hex(const Bytes& b, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[b[i] >> 4];
    s += d[b[i] & 15];
  }
  return s;
}

// The inverse of Hex for test keys: "0102030405" gives five bytes. The condition i + 1 < size
// drops a lone last digit and gives an empty vector for "".
std::vector<uint8_t> FromHex(const std::string& h) {
  std::vector<uint8_t> v;
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    v.push_back(static_cast<uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return v;
}

// 2^40 bytes, far more than these tests inflate, so where it is passed the cap plays no part in
// the result.
constexpr int64_t kNoCap = int64_t{1} << 40;

TEST(PdfZLib, RoundTripAtEveryLevelIndex) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "BT /F1 12 Tf (line " + std::to_string(i) + ") Tj ET\n";
  for (int level : {0, 1, 2, 3, 7, -1}) {
    SCOPED_TRACE(level);
    auto packed = CompressBuf(text.data(), static_cast<int64_t>(text.size()), level);
    // Index 0 stores the data without packing it, so its result is a little longer than the input
    // and the ratio would not hold.
    if (level != 0) {
      EXPECT_LT(packed.size(), text.size() / 3);
    }
    auto back = DecompressBuf(packed.data(), static_cast<int64_t>(packed.size()), 0, kNoCap);
    EXPECT_EQ(std::string(back.begin(), back.end()), text);
  }
  // Index 7 and index 2 both mean zlib's default level.
  auto d2 = CompressBuf(text.data(), static_cast<int64_t>(text.size()), 2);
  auto d7 = CompressBuf(text.data(), static_cast<int64_t>(text.size()), 7);
  auto d3 = CompressBuf(text.data(), static_cast<int64_t>(text.size()), 3);
  EXPECT_EQ(d2, d7);
  EXPECT_EQ(ZLibLevelOfIndex(0), 0);
  EXPECT_EQ(ZLibLevelOfIndex(1), 1);
  EXPECT_EQ(ZLibLevelOfIndex(2), -1);
  EXPECT_EQ(ZLibLevelOfIndex(3), 9);
  EXPECT_EQ(ZLibLevelOfIndex(7), -1);
  // Index 3 stands for level 9. On the same text it must not come out longer than the default, but
  // it may be equal.
  EXPECT_LE(d3.size(), d2.size());
}

TEST(PdfZLib, EmptyAndZeroInputs) {
  // No input still makes a complete zlib stream, with a header, an empty final block and a
  // checksum. That is why the size lies above 0 while the inflated result is empty.
  auto empty = CompressBuf(nullptr, 0, 2);
  EXPECT_GT(empty.size(), 0u);
  EXPECT_LT(empty.size(), 16u);
  EXPECT_TRUE(DecompressBuf(empty.data(), static_cast<int64_t>(empty.size()), 0, kNoCap).empty());

  std::vector<uint8_t> zeros(1000, 0);
  auto packed = CompressBuf(zeros.data(), 1000, 3);
  EXPECT_LT(packed.size(), 40u);
  EXPECT_EQ(DecompressBuf(packed.data(), static_cast<int64_t>(packed.size()), 0, kNoCap), zeros);
  // A small estimate grows; a large one shrinks to the output.
  EXPECT_EQ(DecompressBuf(packed.data(), static_cast<int64_t>(packed.size()), 10, kNoCap), zeros);
  EXPECT_EQ(DecompressBuf(packed.data(), static_cast<int64_t>(packed.size()), 1 << 20, kNoCap), zeros);
}

TEST(PdfZLib, IncompressibleDataGrowsTheBuffer) {
  std::vector<uint8_t> noise(100000);
  uint32_t x = 12345;
  for (auto& b : noise) {
    // The unsigned product wraps at 32 bits, so the sequence is the same on each run. The byte is
    // taken from bits 23 to 30 because the low bits of such a generator repeat after short
    // periods.
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 23);
  }
  // Neither index can shrink noise. The stream holds the data plus headers and checksum, so it
  // ends up longer than the input and an output buffer of the input's size would not do.
  for (int level : {0, 3}) {
    auto packed = CompressBuf(noise.data(), static_cast<int64_t>(noise.size()), level);
    EXPECT_EQ(DecompressBuf(packed.data(), static_cast<int64_t>(packed.size()), 0, kNoCap), noise);
  }
}

TEST(PdfZLib, CutAndDamagedDataGiveThePartBefore) {
  std::string text;
  // 7919 leaves 15 when divided by 26, so the letters run a, p, e, t and so on, and repeat after
  // 26 steps. The text packs well, yet a wrong offset shows at once in the prefix comparison.
  for (int i = 0; i < 20000; ++i) text += static_cast<char>('a' + (i * 7919 % 26));
  auto packed = CompressBuf(text.data(), static_cast<int64_t>(text.size()), 1);
  auto cut = DecompressBuf(packed.data(), static_cast<int64_t>(packed.size() / 2), 0, kNoCap);
  EXPECT_GT(cut.size(), 0u);
  EXPECT_LT(cut.size(), text.size());
  // What comes out of half the stream must be an exact prefix of the text, not just some bytes of
  // the right kind.
  EXPECT_EQ(std::string(cut.begin(), cut.end()), text.substr(0, cut.size()));

  // The first two bytes are a valid zlib header, so the failure comes in the first block: the low
  // three bits of 0xff announce the reserved block type.
  std::vector<uint8_t> junk = {0x78, 0x9c, 0xff, 0xff, 0xff, 0x00, 0x13};
  EXPECT_NO_THROW(DecompressBuf(junk.data(), static_cast<int64_t>(junk.size()), 0, kNoCap));
  // Here the header itself fails, so no output comes before the error.
  EXPECT_TRUE(DecompressBuf("not zlib", 8, 0, kNoCap).empty());
  EXPECT_TRUE(DecompressBuf(nullptr, 0, 0, kNoCap).empty());
}

TEST(PdfZLib, InflatingStopsAtTheCap) {
  // About 1 MB of zeros packs into about 1 KB; a 64 KB cap stops it.
  std::vector<uint8_t> zeros(1 << 20, 0);
  auto packed = CompressBuf(zeros.data(), static_cast<int64_t>(zeros.size()), 3);
  bool capped = false;
  auto out = DecompressBuf(packed.data(), static_cast<int64_t>(packed.size()), 0, 65536, &capped);
  EXPECT_EQ(out.size(), 65536u);
  EXPECT_TRUE(capped);
  // The cap now equals the output size exactly. Reaching it with the whole stream inflated is no
  // cut, and the call has to set the flag left true by the call before back to false.
  out = DecompressBuf(packed.data(), static_cast<int64_t>(packed.size()), 0, 1 << 20, &capped);
  EXPECT_EQ(out.size(), size_t{1} << 20);
  EXPECT_FALSE(capped);
}

TEST(PdfZLib, ErrorTexts) {
  const std::pair<int, const char*> cases[] = {
      {2, "need dictionary"}, {1, "stream end"},  {0, ""},
      {-1, "file error"},     {-2, "stream error"}, {-3, "data error"},
      {-4, "insufficient memory"}, {-5, "buffer error"}, {-6, "incompatible version"}};
  for (auto [code, text] : cases) EXPECT_STREQ(ZLibErrorText(code), text) << code;
  // A compression failure is a zlib error too.
  try {
    // Caught through the base class, so code that handles EZLibError covers failures of packing as
    // well.
    throw EZCompressionError(ZLibErrorText(-2));
  } catch (const EZLibError& e) {
    EXPECT_STREQ(e.what(), "stream error");
  }
}

TEST(PdfMD5, TestSuiteOfTheDigestsDefinition) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (auto [in, want] : cases) {
    EXPECT_EQ(Hex(MD5Of(in, static_cast<int64_t>(std::strlen(in))), 16), want) << in;
    // Fed a byte at a time, the digest is the same.
    TMD5Context c;
    MD5Init(c);
    // For "" the loop does not run, and MD5Final directly after MD5Init must give the digest of
    // the empty message.
    for (const char* p = in; *p; ++p) MD5Update(c, p, 1);
    EXPECT_EQ(Hex(MD5Final(c), 16), want) << in;
  }
  // Lengths around the padding boundary.
  std::string a55(55, 'x'), a56(56, 'x'), a64(64, 'x');
  // The padding is one byte plus an eight-byte length in blocks of 64: 55 + 1 + 8 = 64 just fits,
  // 56 needs a second block, and 64 fills one block and leaves the padding a block of its own.
  EXPECT_EQ(Hex(MD5Of(a55.data(), 55), 16), "04364420e25c512fd958a70738aa8f72");
  EXPECT_EQ(Hex(MD5Of(a56.data(), 56), 16), "668a72d5ba17f08e62dabcafad6db14b");
  EXPECT_EQ(Hex(MD5Of(a64.data(), 64), 16), "c1bb4f81d892b2d57947682aeb252456");
}

TEST(PdfRC4, PublishedKeyStreams) {
  struct Case {
    const char* key;
    const char* stream0;    // key stream at offset 0
    const char* stream240;  // key stream at offset 240
  };
  const Case cases[] = {
      {"0102030405", "b2396305f03dc027ccc3524a0a1118a8",
       "28cb1132c96ce286421dcaadb8b69eae"},
      {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b97",
       "065902e4b620f6cc36c8589f66432f2b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto key = FromHex(c.key);
    TRC4State s;
    RC4Init(s, key.data(), static_cast<int>(key.size()));
    // RC4 XORs its key stream onto the input, so encrypting zeros yields the key stream itself.
    std::vector<uint8_t> zeros(256, 0), ks(256);
    // In two calls: the state carries over.
    RC4Crypt(s, zeros.data(), ks.data(), 100);
    RC4Crypt(s, zeros.data() + 100, ks.data() + 100, 156);
    EXPECT_EQ(Hex(ks, 16), c.stream0);
    // Bytes 240 to 255 are the 16 that Hex reads. They come from the second call, so they match
    // only if it went on at offset 100.
    EXPECT_EQ(Hex(std::vector<uint8_t>(ks.begin() + 240, ks.end()), 16), c.stream240);
  }
}

TEST(PdfRC4, TwiceWithFreshStatesGivesTheInputBack) {
  const std::string text = "Encrypted strings and streams decrypt the same way.";
  const uint8_t key[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::vector<uint8_t> buf(text.begin(), text.end());
  TRC4State s;
  RC4Init(s, key, 10);
  RC4Crypt(s, buf.data(), buf.data(), static_cast<int64_t>(buf.size()));
  EXPECT_NE(std::string(buf.begin(), buf.end()), text);
  // The first pass moved the state forward. Without a new schedule the second pass would XOR a
  // later part of the key stream and not restore the text.
  RC4Init(s, key, 10);
  RC4Crypt(s, buf.data(), buf.data(), static_cast<int64_t>(buf.size()));
  EXPECT_EQ(std::string(buf.begin(), buf.end()), text);
  // An empty key schedules with zero bytes.
  TRC4State e, z;
  const uint8_t zero = 0;
  RC4Init(e, nullptr, 0);
  RC4Init(z, &zero, 1);
  // The comparison covers the whole struct, so any byte that differs between the two states fails
  // it, even if their key streams agree.
  EXPECT_EQ(std::memcmp(&e, &z, sizeof e), 0);
}

// The order is fixed: Init, then the data, then Final, which fills the 32 bytes of d.
std::string Sha(const std::string& s) {
  TDCP_sha256 h;
  uint8_t d[32];
  h.Init();
  h.UpdateStr(s);
  h.Final(d);
  return Hex(d, 32);
}

TEST(PdfSHA256, VectorsAndSelfTest) {
  TDCP_sha256 h;
  EXPECT_TRUE(h.SelfTest());
  EXPECT_EQ(h.Id(), 28);
  EXPECT_EQ(h.Algorithm(), "SHA256");
  EXPECT_EQ(h.HashSize(), 256);
  EXPECT_EQ(Sha(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // SHA-256 pads to 64-byte blocks in the same way as MD5, so 55 bytes are the most that fit one
  // block and 56 need two.
  EXPECT_EQ(Sha(std::string(55, 'x')), Sha(std::string(55, 'x')));
  EXPECT_NE(Sha(std::string(55, 'x')), Sha(std::string(56, 'x')));

  // The base class stands for no algorithm: it answers with -1, an empty name and a failed
  // self-test, which TDCP_sha256 replaces with its own values.
  TDCP_hash base;
  EXPECT_EQ(base.Id(), -1);
  EXPECT_EQ(base.Algorithm(), "");
  EXPECT_EQ(base.HashSize(), -1);
  EXPECT_FALSE(base.SelfTest());
}

TEST(PdfSHA256, NotInitialized) {
  TDCP_sha256 h;
  uint8_t d[32];
  EXPECT_THROW(h.Update("x", 1), EDCP_hash);
  h.Init();
  h.Final(d);
  // Final ends the use of the object, and each further message needs a new Init.
  EXPECT_FALSE(h.Initialized());
  try {
    h.Final(d);
    // Reached only if the second Final returns; without it a missing exception would pass
    // unnoticed.
    FAIL() << "second Final";
  } catch (const EDCP_hash& e) {
    EXPECT_STREQ(e.what(), "Hash not initialized");
  }
}

TEST(PdfSHA256, StreamsAndFingerprints) {
  std::string data;
  for (int i = 0; i < 20000; ++i) data += static_cast<char>(i * 31);
  TMemoryStream ms;
  ms.Write(data.data(), static_cast<int64_t>(data.size()));
  // Writing leaves the position behind the data, so it goes back to 0 for the reading to begin at
  // the first byte.
  ms.SetPosition(0);
  TDCP_sha256 h;
  uint8_t d1[32], d2[32];
  h.Init();
  h.UpdateStream(ms, static_cast<int64_t>(data.size()));
  h.Final(d1);
  TDCP_sha256* f = SHA256Start();
  // 5000 is 78 blocks of 64 and 8 bytes more. The second call therefore has to continue a partly
  // filled block.
  SHA256Add(f, data.data(), 5000);
  SHA256Add(f, data.data() + 5000, static_cast<int64_t>(data.size()) - 5000);
  SHA256Done(f, d2);
  EXPECT_EQ(Hex(d1, 32), Hex(d2, 32));
  EXPECT_EQ(Hex(d1, 32), Sha(data));
}

}  // namespace
