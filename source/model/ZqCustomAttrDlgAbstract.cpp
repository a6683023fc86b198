/*
 * Confirms a dialog's kind or raises with its class name, never returning false.
 */
#include "source/model/ZqCustomAttrDlgAbstract.h"

#include "platform/rtl/exceptions.h"

bool TZqCustomAttrDlgAbstract::Implements(int32_t id) {
  if (id == FImplementsID) return true;
  throw Exception(u"Wrong dialog type:" + ClassName());
}
