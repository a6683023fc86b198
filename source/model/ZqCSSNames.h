// Helpers of the CSS reader that the document model provides: splitting a
// selector into namespace, element, class and id, and splitting a style
// sheet into its rules and comments.
#pragma once

#include <functional>

#include "platform/rtl/types.h"

class TStrings;

// Receives one selector with its declarations, or one comment (empty name,
// the comment text with its delimiters, isComment true).
using ZQCSSSetStyle =
    std::function<void(const UnicodeString& name, const UnicodeString& definition, bool isComment)>;

class ZQCSS {
public:
  ZQCSS() = delete;

  // ns:p.note#top gives the namespace ns, the element (class) p, the name
  // note and the id top. False when the namespace holds "." or "#" or a
  // word holds a character other than an ASCII letter or digit; the parts
  // are filled all the same.
  static bool ParseName(const UnicodeString& input, UnicodeString& aNameSpace,
                        UnicodeString& aClass, UnicodeString& aName, UnicodeString& aID);
  // Splits at the first "-"; always true.
  static bool SplitName(const UnicodeString& input, UnicodeString& name1, UnicodeString& name2);
  // Delivers the rules and comments of a style sheet in text order: to the
  // list (when given) as "#selector=body", "*" + block comment and "/" + line
  // comment; to the callback once per comma-separated selector. False when
  // the text was malformed; the rules are delivered either way.
  static bool ParseCSSTable(const UnicodeString& input, TStrings* list,
                            const ZQCSSSetStyle& callBack);
};
