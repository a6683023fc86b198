// The page tree of an input file read by the PDF device, which then writes
// a document of one page. The first byte chooses the input mode; the
// objects' offsets are found where "n 0 obj" stands, as a cross-reference
// table would give them, and the first object is the tree's root. Whatever
// the tree holds, the document is finished.
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "pdf/ZqPDFDev.h"

ZQ_FUZZ_TARGET(pdf_pagetree) {
  if (size == 0) return 0;
  static const int32_t kModes[] = {1, 2, 3, 4};
  const int32_t mode = kModes[data[0] % 4];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  TMemoryStream input;
  input.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));

  TZqPDFDevice d;
  d.FInputXRef.assign(1, 0);
  for (size_t at = bytes.find(" 0 obj"); at != std::string::npos;
       at = bytes.find(" 0 obj", at + 1)) {
    size_t start = at;
    while (start > 0 && bytes[start - 1] >= '0' && bytes[start - 1] <= '9' && at - start < 7)
      --start;
    if (start == at) continue;
    const uint32_t n = static_cast<uint32_t>(std::stoul(bytes.substr(start, at - start)));
    if (n == 0 || n > 100000) continue;
    if (d.FInputXRef.size() <= n) d.FInputXRef.resize(n + size_t{1}, 0);
    d.FInputXRef[n] = static_cast<int64_t>(start);
    if (d.FInputPagesObj == 0) d.FInputPagesObj = n;
  }
  d.FInputStream = &input;
  d.FInputFile = u"input.pdf";
  d.FInputFileMode = mode;
  d.inputpagesnum = 7;
  std::vector<int64_t> sizes;
  d.FInputPageSizes = &sizes;
  d.BeginDoc(612, 792, 72, 0);
  // Pages standing for the input's own would point into a file this
  // harness does not copy: only their number matters here.
  for (TZqPDFPage* p : d.FCatalog->FPages->FList) delete p;
  d.FCatalog->FPages->FList.clear();
  d.FPagesToAppend.clear();
  d.StartPage(612, 792, 72, 72, 0);
  d.FillRect(0, 0, 10, 10, 0);
  d.EndDoc();
  auto* out = dynamic_cast<TMemoryStream*>(d.FOutStream);
  const std::string pdf(reinterpret_cast<const char*>(out->Memory()),
                        static_cast<size_t>(out->Size()));
  if (pdf.size() < 7 || pdf.compare(pdf.size() - 7, 7, "%%EOF\r\n") != 0) __builtin_trap();
  return 0;
}
