// The standard security handler: the owner and user entries, the
// permission value and the file key of RC4 encryption with 40-bit
// (revision 2) and 128-bit (revision 3) keys.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "pdf/ZqMD5RC4.h"
#include "pdf/ZqPDFDev.h"
#include "platform/rtl/codepages.h"

// Builds the encryption dictionary of a PDF and, along the way, the key that the rest of the file
// is encrypted with. WriteIt calls AsString, which pads the passwords and derives the owner entry,
// then the file key, then the user entry. The order is fixed, because the key hashes the owner
// entry and the user entry is encrypted with the key. The key is left in the device's FEncryptKey,
// so AsString has to run before anything is encrypted with it.
const std::array<uint8_t, 32> kZqPasswordPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
    0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
    0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// Copies the password up to 32 bytes or its first zero byte and fills up from the start of the
// padding: 5 characters are followed by the first 27 padding bytes. An empty password gives the
// padding itself.
std::array<uint8_t, 32> ZqPadPassword(std::string_view Password) {
  std::array<uint8_t, 32> out{};
  size_t n = 0;
  while (n < Password.size() && n < 32 && Password[n] != '\0') {
    out[n] = static_cast<uint8_t>(Password[n]);
    ++n;
  }
  std::copy_n(kZqPasswordPadding.begin(), 32 - n, out.begin() + static_cast<ptrdiff_t>(n));
  return out;
}

namespace {

bool Has(uint16_t Bits, TVESKEncryptionBit Bit) { return (Bits >> Bit) & 1U; }

// Fifty more rounds of MD5 over the digest (revision 3).
void Strengthen(TMD5Digest& Digest) {
  for (int i = 0; i < 50; ++i) Digest = MD5Of(Digest.data(), 16);
}

// RC4 of Data under Key, then (revision 3) 19 more rounds under the key
// with every byte XORed with the round's number.
void CryptRounds(uint8_t* Data, int64_t Len, const uint8_t* Key, int KeyLen, bool Rounds) {
  TRC4State state;
  RC4Init(state, Key, KeyLen);
  RC4Crypt(state, Data, Data, Len);
  if (!Rounds) return;
  // KeyLen may be at most 16, the size of this buffer; AsString passes 5 or 16.
  uint8_t k[16];
  for (int i = 1; i <= 19; ++i) {
    for (int b = 0; b < KeyLen; ++b) k[b] = static_cast<uint8_t>(Key[b] ^ i);
    // The state is set up anew each round, since RC4 changes it while it runs.
    RC4Init(state, k, KeyLen);
    RC4Crypt(state, Data, Data, Len);
  }
}

}  // namespace

TVESKEncryptInfo::TVESKEncryptInfo(TZqPDFDevice* AOwner) : TZqCustomPDFType(AOwner) {
  // A reader needs these entries to work out the key, so they must stay readable themselves.
  FDoNotEncrypt = true;
}

int32_t TVESKEncryptInfo::PValue() const {
  const TZqPDFDevice& dev = OwnerOf(*this);
  // -1 means that no ready-made value was set and it has to be built from FPermission.
  if (dev.FCalculatedPValue != -1) return dev.FCalculatedPValue;
  const uint16_t bits = dev.FPermission & 0x1FF;
  const bool r3 = dev.FSecurity == zqp128bit;
  // The additions below only touch bits that are clear in the base, so nothing carries. With 128
  // bits, full printing and copying give 0xF8C4 + 16 = 0xF8D4, written as -1836 once the upper
  // half is filled with ones.
  uint32_t v = 0xF0C0;
  if (Has(bits, zqEnablePrinting))
    v = r3 && !Has(bits, zqLowQualityPrintOnly) ? 0xF8C4 : 0xF0C4;
  if (r3) {
    if (Has(bits, zqEnableFormFieldFillIn)) v += 256;
    if (Has(bits, zqEnableAccessibilityOp)) v += 512;
    if (Has(bits, zqEnableDocAssembly)) v += 1024;
  }
  if (Has(bits, zqEnableChanging)) v += 8;
  if (Has(bits, zqEnableCopying)) v += 16;
  if (Has(bits, zqEnableForms)) v += 32;
  return static_cast<int32_t>(0xFFFF0000U | (v & 0xFFFFU));
}

std::string TVESKEncryptInfo::AsString() {
  TZqPDFDevice& dev = OwnerOf(*this);
  if (dev.FSecurity != zqp40bit && dev.FSecurity != zqp128bit)
    throw EZqPDFError("Illegal security setting");
  const bool r3 = dev.FSecurity == zqp128bit;
  const int n = r3 ? 16 : 5;
  const std::string owner8 = UnicodeToCodePage(GetACP(), dev.FOwnerPassword);
  const std::string user8 = UnicodeToCodePage(GetACP(), dev.FUserPassword);
  const std::array<uint8_t, 32> user = ZqPadPassword(user8);

  // The owner entry.
  std::array<uint8_t, 32> ownerIn{};
  // Without an owner password the user password takes its place, and without either the input is
  // random. A further call would then give another owner entry and so another file key.
  if (!owner8.empty()) {
    ownerIn = ZqPadPassword(owner8);
  } else if (!user8.empty()) {
    ownerIn = user;
  } else {
    std::random_device rd;
    for (uint8_t& b : ownerIn) b = static_cast<uint8_t>(rd() % 255);
  }
  TMD5Digest od = MD5Of(ownerIn.data(), 32);
  if (r3) Strengthen(od);
  // The owner entry is the padded user password, encrypted under a key made from the owner
  // password.
  FOValue = user;
  CryptRounds(FOValue.data(), 32, od.data(), n, r3);

  // The file key.
  const int32_t p = PValue();
  // The permissions enter the hash low byte first: -1836 becomes D4 F8 FF FF.
  const uint8_t pBytes[4] = {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8),
                             static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 24)};
  uint8_t id[16];
  std::memcpy(id, dev.FFileIdBuf.data(), 16);
  TMD5Context ctx;
  MD5Init(ctx);
  MD5Update(ctx, user.data(), 32);
  MD5Update(ctx, FOValue.data(), 32);
  MD5Update(ctx, pBytes, 4);
  MD5Update(ctx, id, 16);
  TMD5Digest key = MD5Final(ctx);
  if (r3) Strengthen(key);
  // A 40-bit key fills only 5 bytes, so the rest is cleared first.
  dev.FEncryptKey.fill(0);
  std::copy_n(key.begin(), n, dev.FEncryptKey.begin());

  // The user entry.
  if (r3) {
    MD5Init(ctx);
    MD5Update(ctx, kZqPasswordPadding.data(), 32);
    MD5Update(ctx, id, 16);
    TMD5Digest u = MD5Final(ctx);
    CryptRounds(u.data(), 16, key.data(), n, true);
    std::copy_n(u.begin(), 16, FUValue.begin());
    // Only the first 16 bytes carry the check value in revision 3; the others just fill the entry
    // up to 32.
    std::copy_n(kZqPasswordPadding.begin(), 16, FUValue.begin() + 16);
  } else {
    FUValue = kZqPasswordPadding;
    CryptRounds(FUValue.data(), 32, key.data(), n, false);
  }

  return std::string("/Filter/Standard\n") + (r3 ? "/R 3 /V 2 /Length 128" : "/R 2 /V 1") +
         "\n/O" + TZqPDFDevice::HexString(FOValue.data(), 32) + "\n/U" +
         TZqPDFDevice::HexString(FUValue.data(), 32) + "\n/P " + std::to_string(p) +
         "/EncryptMetadata true";
}

void TVESKEncryptInfo::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  // A handler that is set takes over the writing completely, and AsString is then not called from
  // here.
  if (dev.FOnWriteObject) {
    dev.FOnWriteObject(&dev, this);
    return;
  }
  // AsString can throw on a bad security setting, so it runs before the cross-reference or the
  // output is touched.
  const std::string body = AsString();
  UpdateXRef();
  dev.RawWrite(ObjStart() + "\r\n");
  dev.RawWrite(body + "\r\n");
  dev.RawWrite(FNoStartEndCodes ? "endobj\r\n" : ">>\r\nendobj\r\n");
}
