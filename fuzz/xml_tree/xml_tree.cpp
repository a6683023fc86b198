// Bytes into the XML element tree, read as XML and as HTML, written back,
// read again, copied for undo and searched.
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "platform/rtl/exceptions.h"
#include "source/formats/xml/ZqXMLint.h"

namespace {

void Exercise(std::string_view bytes, bool html) {
  TZqCustomXMLTree tree;
  tree.HTMLMode = html;
  tree.AllowTextOutsideOfTags = !bytes.empty() && (bytes[0] & 1) != 0;
  tree.OnError = [&](TObject*, TZqXMLError, int32_t position) {
    ZQ_FUZZ_CHECK(position >= 0 && static_cast<size_t>(position) <= bytes.size() + 4);
  };
  tree.LoadFromString(bytes);
  tree.SaveForUndo("fuzz");
  const AnsiString written = tree.AsString();
  tree.Tree()->FindText("a", false, true, nullptr);
  tree.Tree()->FindRecursive("p");
  TZqCustomXMLTree again;
  again.HTMLMode = html;
  again.LoadFromString(written);
  again.AsString();
  AnsiString why;
  ZQ_FUZZ_CHECK(tree.Undo(why));
}

}  // namespace

ZQ_FUZZ_TARGET(xml_tree) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Exercise(bytes, false);
  Exercise(bytes, true);
  return 0;
}
