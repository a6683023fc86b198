// The signer hook of the PDF writer's signatures.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "pdf/ZqPDFDev.h"
#include "pdf/ZqPDFDevCIDTables.h"

// A signer of the application. The writer gives it the signature's
// certificate settings and either lets it read the byte ranges itself
// (method 1) or feeds the two ranges to its digest (method 2); method 0
// cannot sign. The result stream receives the DER bytes of the detached
// signature.
class TZqPDFSigner : public IZqPDFSigner {
public:
  virtual int32_t SigningMethod() = 0;
  // Whether the certificate is usable.
  virtual bool Prepare() = 0;
  virtual int32_t StartDigest() = 0;
  virtual bool FinishDigest(int32_t Handle) = 0;
  virtual bool SignRanges(TStream& Output, const std::array<int32_t, 4>& Ranges, TStream& Result,
                          int32_t Mode) = 0;
  virtual bool GetSignature(TStream& Result) = 0;
  virtual void Close() = 0;

  TZqPDFCertificate Certificate;
};

// The process-wide signer factory, called with 1. Nothing in the system
// installs one: signatures then keep their zero-filled placeholder.
using TZqPDFSignerFactory = std::function<std::unique_ptr<TZqPDFSigner>(int32_t Kind)>;
extern TZqPDFSignerFactory ZqPDFCreateSigner;
