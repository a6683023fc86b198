// Signatures: each in an incremental update of its own, with room for a
// detached signature and a byte range filled in once the update stands.
#include "pdf/ZqPDFDevSignatures.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "platform/rtl/codepages.h"

// Signs a PDF by appending one incremental update per signature. WriteSignatureUpdates opens each
// update, has the signature write its fields, their pages and its own object with a zero-filled
// placeholder, then rewrites the form and catalog and adds the cross-reference. Only then does
// FinishSigning patch the byte range and the signature into the bytes already written. The
// positions recorded by TZqPDFDocMDP::WriteIt link the two steps, so nothing before the end of the
// update may move between them.
TZqPDFSignerFactory ZqPDFCreateSigner;

namespace {

constexpr const char* kCRLF = "\r\n";

// A position of the output as the 32-bit number the signature keeps.
int32_t Position32(int64_t Value) {
  if (Value < 0 || Value > INT32_MAX) throw EZqPDFError("The file is too large to be signed");
  return static_cast<int32_t>(Value);
}

// An object written again in the update being written, under its number.
void MarkForRewrite(TZqCustomPDFType& Obj) {
  Obj.FWasWritten = false;
  // An object that already has a number keeps it, so existing references lead to the new copy.
  if (Obj.FObjNumber != 0) Obj.FIsReference = true;
}

// The page that lists the field: the page of its number, unless pages
// came before it in the tree (pages of an input file), then the page whose
// annotations hold it.
TZqPDFPage* PageOfField(const TZqPDFCatalog& Catalog, TZqPDFLink& Field) {
  const auto holds = [&Field](const TZqPDFPage* p) {
    if (p == nullptr || !p->Annots) return false;
    const auto& l = p->Annots->FList;
    return std::find(l.begin(), l.end(), &Field) != l.end();
  };
  // FUsedOnPage counts from 1, GetPage from 0.
  TZqPDFPage* page = Catalog.GetPage(static_cast<int32_t>(Field.FUsedOnPage) - 1);
  if (holds(page)) return page;
  for (TZqPDFPage* p : Catalog.FPages->FList) {
    if (holds(p)) return p;
  }
  // No page lists the field, so the page of its number is returned, which may be null; the caller
  // checks for that.
  return page;
}

}  // namespace

// ---- Certificate settings ----

void TZqPDFCertificate::Assign(const TPersistent* Source) {
  // A source of another type is left to the base class.
  const auto* src = dynamic_cast<const TZqPDFCertificate*>(Source);
  if (src == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // Emptying FData below would destroy the source if it were the same object.
  if (src == this) return;
  FData.SetSize(0);
  if (src->FData.Size() > 0) FData.WriteBuffer(src->FData.Memory(), src->FData.Size());
  FData.SetPosition(0);
  FFilename = src->FFilename;
  FFilepassword = src->FFilepassword;
  FCertName = src->FCertName;
  FMode = src->FMode;
}

// ---- The signature ----

TZqPDFDocMDP::TZqPDFDocMDP(TZqPDFDevice* AOwner)
    : TZqCustomPDFType(AOwner), FCertificate(std::make_unique<TZqPDFCertificate>()) {}

TZqPDFDocMDP::~TZqPDFDocMDP() = default;

// Gives the signature of the update being written: update 1 uses entry 0. Outside an update, or
// past the last signature, it returns null.
TZqPDFDocMDP* TZqPDFCatalog::DocMDP() const {
  if (Owner == nullptr) return nullptr;
  const int32_t upd = Owner->FIncUpd;
  if (upd <= 0 || static_cast<size_t>(upd) > FDocMDP.size()) return nullptr;
  return FDocMDP[static_cast<size_t>(upd) - 1].get();
}

// Writes the unwritten fields, and the pages that show them, before the signature's own object,
// because PDF objects cannot nest. The fields already refer to this signature through /V, added in
// TZqPDFLink::WriteIt.
void TZqPDFDocMDP::WriteIt() {
  TZqPDFDevice& dev = OwnerOf(*this);
  if (!dev.FCatalog || dev.FOutStream == nullptr) throw EZqPDFError("Device not open");
  // The pages that show the fields list them in this update's /Annots;
  // a page is written again once however many fields it shows.
  std::vector<TZqPDFPage*> rewritten;
  for (TZqPDFLink* field : FFields) {
    if (field->FWasWritten) continue;
    if (field->FUsedOnPage > 0) {
      TZqPDFPage* page = PageOfField(*dev.FCatalog, *field);
      if (page != nullptr &&
          std::find(rewritten.begin(), rewritten.end(), page) == rewritten.end()) {
        rewritten.push_back(page);
        MarkForRewrite(*page);
        page->WriteIt();
      }
    }
    field->WriteIt();
  }

  UpdateXRef();
  const int64_t start = dev.FOutStream->Position();
  StartInStream = Position32(start);
  std::string s = ObjStart() + kCRLF;
  s += std::string("/SubFilter /adbe.pkcs7.detached") + kCRLF;
  s += std::string("/Filter /Adobe.PPKLite") + kCRLF;
  s += std::string("/Type /Sig") + kCRLF;
  s += "/Reason (" +
       TZqGenericPSDevice::CleanString(
           std::string_view(EncryptStr(UnicodeToCodePage(GetACP(), Reason)))) +
       ")" + kCRLF;
  s += "/Contents ";
  // File offsets are the object's start plus the length of the text so far. They hold because the
  // whole text goes out in one write at the end; lt is the position of "<", and gt the one just
  // after ">".
  const int64_t lt = start + static_cast<int64_t>(s.size());
  // Each signature byte takes two hex digits, hence twice the room.
  s += "<" + std::string(2 * kZqSignatureRoom, '0') + ">";
  const int64_t gt = start + static_cast<int64_t>(s.size());
  s += std::string(kCRLF) + "/ByteRange ";
  const int64_t bracket = start + static_cast<int64_t>(s.size());
  // The brackets and blanks reserve 38 characters. The longest range, with three numbers of 10
  // digits, needs 36, so it can be filled in later without moving anything.
  s += "[0 0 0 0]" + std::string(29, ' ') + kCRLF;
  s += std::string(">>") + kCRLF + "endobj" + kCRLF;
  ByteRange = {0, Position32(lt), Position32(gt), 0};
  ByteRangeInStream = Position32(bracket);
  dev.RawWrite(std::string_view(s));
}

// Runs after the update's %%EOF is out, since the second range reaches to the end of the file. If
// no signer is available, or it cannot sign, the placeholder keeps its zeros.
void TZqPDFDocMDP::FinishSigning() {
  TZqPDFDevice& dev = OwnerOf(*this);
  if (dev.FOutStream == nullptr) throw EZqPDFError("Device not open");
  TStream& out = *dev.FOutStream;
  const int64_t size = out.Size();
  // The ranges cover everything except the placeholder: with "<" at 1000, the end of ">" at 9000
  // and a file of 9600 bytes, they read [0 1000 9000 600].
  ByteRange[3] = Position32(size - ByteRange[2]);
  char range[64];
  const int n = std::snprintf(range, sizeof range, "[%d %d %d %d]", ByteRange[0], ByteRange[1],
                              ByteRange[2], ByteRange[3]);
  // The range text lies inside the signed bytes, so it has to be in place before the signer reads
  // them.
  out.Seek(ByteRangeInStream, soBeginning);
  out.WriteBuffer(range, n);

  if (ZqPDFCreateSigner) {
    std::unique_ptr<TZqPDFSigner> signer = ZqPDFCreateSigner(1);
    if (signer) {
      try {
        signer->Certificate.Assign(FCertificate.get());
        const int32_t method = signer->SigningMethod();
        TMemoryStream result;
        bool ok = false;
        if (method != 0 && signer->Prepare()) {
          if (method == 2) {
            const int32_t handle = signer->StartDigest();
            // The arguments are length, then offset: first the bytes before the placeholder, then
            // those after it.
            ZqPDFFeedByteRange(*signer, handle, out, ByteRange[1], 0);
            ZqPDFFeedByteRange(*signer, handle, out, ByteRange[3], ByteRange[2]);
            ok = signer->FinishDigest(handle) && signer->GetSignature(result);
          } else if (method == 1) {
            ok = signer->SignRanges(out, ByteRange, result, 3);
          }
        }
        if (ok) {
          // A longer result would overwrite the ">" and the byte range behind it.
          if (result.Size() > kZqSignatureRoom) throw EZqPDFError("Signature key is too large");
          std::string digits = TZqPDFDevice::HexString(result.Memory(), result.Size());
          // HexString gives "<...>" in lower case.
          digits = digits.substr(1, digits.size() - 2);
          std::transform(digits.begin(), digits.end(), digits.begin(), [](char c) {
            return c >= 'a' && c <= 'f' ? static_cast<char>(c - 32) : c;
          });
          // The digits are filled up with zeros to the full room, so the length of /Contents stays
          // the same.
          digits.resize(2 * kZqSignatureRoom, '0');
          // One past the recorded position, to keep the "<".
          out.Seek(int64_t{ByteRange[1]} + 1, soBeginning);
          out.WriteBuffer(digits.data(), static_cast<int64_t>(digits.size()));
        }
      } catch (...) {
        // The signer is closed and the stream put back at its end before the error goes on to the
        // caller.
        signer->Close();
        signer.reset();
        out.Seek(0, soEnd);
        throw;
      }
      signer->Close();
    }
  }
  // Later writes append, so the position must leave the patched places.
  out.Seek(0, soEnd);
}

// ---- The device ----

TZqPDFDocMDP* TZqPDFDevice::AddSignature() {
  if (!FCatalog) throw EZqPDFError("Device is not open!");
  auto sig = std::make_unique<TZqPDFDocMDP>(this);
  sig->M = Now();
  TZqPDFDocMDP* result = sig.get();
  FCatalog->FDocMDP.push_back(std::move(sig));
  return result;
}

void TZqPDFDevice::WriteSignatureUpdates(int64_t PrevXRef) {
  if (!FCatalog) return;
  int64_t prev = PrevXRef;
  // StartIncrementalUpdate has to advance FIncUpd, which both ends this loop and makes DocMDP
  // return the next signature.
  while (static_cast<size_t>(FIncUpd) < FCatalog->FDocMDP.size()) {
    RawWrite("% *** Signature #" + std::to_string(FIncUpd + 1) + " - " + kZqPDFProducer +
             " ***\r\n");
    StartIncrementalUpdate();
    TZqPDFDocMDP* sig = FCatalog->DocMDP();
    sig->WriteIt();
    if (TZqCustomPDFType* form = FCatalog->AcroForm()) {
      MarkForRewrite(*form);
      form->WriteIt();
    }
    MarkForRewrite(*FCatalog);
    FCatalog->WriteIt();

    if (FPacking) {
      // The update's table is a stream as the first one is.
      const int64_t xrefPos = WriteXRefStream(prev);
      sig->FinishSigning();
      prev = xrefPos;
      continue;
    }
    const int64_t xrefPos = FOutStream->Position();
    auto& list = FXRef[static_cast<size_t>(FIncUpd)];
    std::string s = "xref\r\n";
    // Writes one subsection per run of used entries, leaving out object 0: objects 4, 5 and 9 give
    // "4 2" and "9 1".
    for (size_t i = 1; i < list.size();) {
      if (list[i].empty()) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < list.size() && !list[j].empty()) ++j;
      s += std::to_string(i) + " " + std::to_string(j - i) + "\r\n";
      for (size_t k = i; k < j; ++k) {
        std::string& e = list[k];
        // An entry must be 18 characters, 20 with its line end, because readers locate entries by
        // that fixed size. Anything else is written as a free entry.
        if (e.find("undef") != std::string::npos || e.size() != 18) e = "0000000000 65535 f";
        s += e;
        s += "\r\n";
      }
      i = j;
    }
    // The ID comes from the same buffer that was hashed into the encryption key, so it has to stay
    // the same in every update.
    const std::string id = HexString(FFileIdBuf.data(), 16);
    s += "trailer\n<<\n/Size " + std::to_string(list.size()) + "\r\n";
    s += "/Prev " + std::to_string(prev) + "\r\n";
    s += "/Root " + FCatalog->AsReferenceString() + "\r\n";
    if (FInfoObj) s += "/Info " + FInfoObj->AsReferenceString() + "\r\n";
    s += "/ID[" + id + id + "]\r\n";
    if (FEncryptInfo != nullptr) s += "/Encrypt " + FEncryptInfo->AsReferenceString() + "\r\n";
    s += ">>\r\nstartxref\r\n" + std::to_string(xrefPos) + "\r\n%%EOF\r\n";
    RawWrite(std::string_view(s));
    // Signing comes last, with the trailer written, and before the next update adds bytes that
    // this signature does not cover.
    sig->FinishSigning();
    // The next update's /Prev points to this table, which chains the updates together.
    prev = xrefPos;
  }
}
