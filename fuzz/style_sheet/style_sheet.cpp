// The style-sheet text of a style collection as a file holds it (with or
// without a byte-order mark): loaded, merged over itself, written back.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fuzz/fuzz_target.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf.h"
#include "source/model/ZqRTFProps.h"
#include "source/model/ZqRTFStyleCollection.h"

namespace {

// The sheet goes through a file of this process, as the loader reads files.
const std::string& SheetPath() {
  static const std::string path = "/tmp/zq_fuzz_sheet_" + std::to_string(getpid()) + ".txt";
  return path;
}

}  // namespace

ZQ_FUZZ_TARGET(style_sheet) {
  std::FILE* file = std::fopen(SheetPath().c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  try {
    TZqRTFProps props;
    TZqRTFStyleCollection styles(&props);
    styles.LoadFromFile(Utf8Decode(SheetPath()), false, ZqStyleUsedByAll);
    const UnicodeString sheet = styles.GetZqCSS();
    styles.SetZqCSS(sheet, true, ZqStyleUsedByAll);
    styles.GetCSS();
  } catch (const EAssertionFailed&) {
    throw;  // an internal fault, not a clean error
  } catch (const Exception&) {
  }
  std::remove(SheetPath().c_str());
  return 0;
}
