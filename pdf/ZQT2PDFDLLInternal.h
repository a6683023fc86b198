// What the engine's two source files share.
#pragma once

#include <string>
#include <string_view>

#include "pdf/ZQT2PDFDLL.h"
#include "platform/rtl/types.h"

namespace zq_pdf_engine {

// UTF-16 text in the process code page, and back.
std::string Ansi(std::u16string_view s);
UnicodeString Wide(const char* s);
// A zero-terminated UTF-16 text; nil is empty.
UnicodeString WideOf(const char16_t* s);
// Gives the device the engine's owner and the owner's handler.
void HandOver(TZqPDFEngine& e);

}  // namespace zq_pdf_engine
