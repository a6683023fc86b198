// Hash components and the SHA-256 hash that recognises images the PDF
// writer has already written.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/classes.h"
#include "platform/rtl/exceptions.h"

class TStream;

ZQ_DECLARE_EXCEPTION(EDCP_hash, Exception)

// The base of the hash components; on its own it hashes nothing.
class TDCP_hash : public TComponent {
public:
  explicit TDCP_hash(TComponent* AOwner = nullptr);
  // Burns an initialized hash. A derived hash burns its own state in its
  // own destructor.
  ~TDCP_hash() override;

  virtual int GetId() { return -1; }
  virtual std::string GetAlgorithm() { return {}; }
  virtual int GetHashSize() { return -1; }  // bits
  virtual bool SelfTest() { return false; }
  virtual void Init() {}
  virtual void Final(void* /*Digest*/) {}
  virtual void Burn() {}
  virtual void Update(const void* /*Buffer*/, int64_t /*Size*/) {}

  // Reads Size bytes of the stream in pieces of 8192 bytes and hashes them.
  void UpdateStream(TStream& Stream, int64_t Size);
  void UpdateStr(const std::string& Str) {
    Update(Str.data(), static_cast<int64_t>(Str.size()));
  }

  int Id() { return GetId(); }
  std::string Algorithm() { return GetAlgorithm(); }
  int HashSize() { return GetHashSize(); }
  bool Initialized() const { return fInitialized; }

protected:
  bool fInitialized = false;
};

class TDCP_sha256 : public TDCP_hash {
public:
  explicit TDCP_sha256(TComponent* AOwner = nullptr);
  ~TDCP_sha256() override;

  int GetId() override { return 28; }
  std::string GetAlgorithm() override { return "SHA256"; }
  int GetHashSize() override { return 256; }
  bool SelfTest() override;
  void Init() override;
  // Writes the 32-byte digest and burns the state.
  void Final(void* Digest) override;
  void Burn() override;
  void Update(const void* Buffer, int64_t Size) override;

private:
  void Compress();

  uint32_t LenHi = 0, LenLo = 0;  // message length in bits
  uint32_t Index = 0;             // bytes waiting in HashBuffer
  uint32_t CurrentHash[8] = {};
  uint8_t HashBuffer[64] = {};
};

// Image fingerprints: start, add bytes, finish into 32 bytes (freeing the
// hash).
TDCP_sha256* SHA256Start();
void SHA256Add(TDCP_sha256* Hash, const void* Bytes, int64_t Count);
void SHA256Done(TDCP_sha256* Hash, void* Digest);
