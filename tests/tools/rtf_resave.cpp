// A command-line helper for checks by hand: loads an RTF file with this
// system's reader and saves it again with its writer, prints the text the
// reader built, or checks that a save and a new load keep that text.
//   rtf_resave IN OUT        writes OUT, the RTF of IN as our writer writes it (IN
//                            read in the format its extension names, RTF without)
//   rtf_resave --to FORMAT IN OUT
//                            the same, OUT written in FORMAT ("HTML", "DOCX", ...)
//   rtf_resave --text IN     prints the text of IN as the reader builds it
//   rtf_resave --check IN [FORMAT [AGAIN]]
//                            exit 1 (and both texts) when a round trip changes
//                            it; IN read as FORMAT ("RTF-hieditfields", ...),
//                            our RTF of it as AGAIN (both "RTF" by default)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/unit_startup.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTFDataCollectionBase.h"
#include "source/model/ZqRTFProps.h"
#include "tests/formats/document_text.h"
#include "tests/tools/tool_format.h"

namespace {

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception(std::string("cannot open ") + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Loads RTF bytes into the document and answers its text.
std::string Load(TZqRTFDataCollectionBase& doc, const std::string& bytes,
                 const UnicodeString& format = u"RTF") {
  TMemoryStream stream;
  stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream.SetPosition(0);
  if (!doc.LoadFromStream(stream, format, false)) throw Exception("the file did not load");
  return document_text::DocumentText(doc);
}

std::string SaveAs(TZqRTFDataCollectionBase& doc, const UnicodeString& format = u"RTF") {
  TMemoryStream out;
  if (!doc.SaveToStream(out, format)) throw Exception("the document did not save");
  return std::string(reinterpret_cast<const char*>(out.Memory()), static_cast<size_t>(out.Size()));
}

int Run(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--text") == 0) {
    TZqRTFProps props;
    TZqRTFDataCollectionBase doc(&props);
    std::cout << Load(doc, ReadAll(argv[2]));
    return 0;
  }
  if (argc >= 3 && argc <= 5 && std::strcmp(argv[1], "--check") == 0) {
    const UnicodeString format = argc >= 4 ? Utf8Decode(argv[3]) : UnicodeString(u"RTF");
    const UnicodeString againFormat = argc >= 5 ? Utf8Decode(argv[4]) : UnicodeString(u"RTF");
    TZqRTFProps props;
    TZqRTFDataCollectionBase doc(&props);
    const std::string first = Load(doc, ReadAll(argv[2]), format);
    const std::string written = SaveAs(doc);
    TZqRTFProps props2;
    TZqRTFDataCollectionBase again(&props2);
    const std::string second = Load(again, written, againFormat);
    if (first == second) return 0;
    std::cout << "--- read from the file\n" << first << "--- read from our RTF\n" << second;
    return 1;
  }
  const bool to = argc == 5 && std::strcmp(argv[1], "--to") == 0;
  if (argc == 3 || to) {
    const char* in = argv[to ? 3 : 1];
    TZqRTFProps props;
    TZqRTFDataCollectionBase doc(&props);
    Load(doc, ReadAll(in), FormatOfPath(in));
    std::ofstream out(argv[to ? 4 : 2], std::ios::binary);
    out << SaveAs(doc, to ? Utf8Decode(argv[2]) : UnicodeString(u"RTF"));
    return out ? 0 : 2;
  }
  std::cerr << "usage: rtf_resave IN OUT | --to FORMAT IN OUT | --text IN |"
               " --check IN [FORMAT [AGAIN]]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  RegisterLinkedUnits();
  StartUnits();
  int result = 2;
  try {
    result = Run(argc, argv);
  } catch (const Exception& e) {
    std::cerr << "rtf_resave: " << Utf8Encode(e.Message()) << "\n";
  }
  FinishUnits();
  return result;
}
