/*
 * Checks conversion between UTF-16 and UTF-8 both ways, including input that is not well formed.
 */
#include "platform/rtl/utf.h"

#include <gtest/gtest.h>

TEST(Utf, RoundTripsAllPlanes) {
  // The characters take one, two, three and four bytes in UTF-8; U+1F600 is a surrogate pair in
  // UTF-16.
  const UnicodeString text = u"a\u00e9\u20ac\U0001F600z";
  EXPECT_EQ(Utf8Encode(text), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z");
  EXPECT_EQ(Utf8Decode(Utf8Encode(text)), text);
}

TEST(Utf, IllFormedInputBecomesReplacementCharacters) {
  struct Case {
    std::string in;
    UnicodeString out;
  } cases[] = {
      {"\xc3", u"\uFFFD"},                                // truncated sequence
      {"\xc0\xaf", u"\uFFFD\uFFFD"},                      // overlong
      {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
      {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"a\xffz", u"a\uFFFDz"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8Decode(c.in), c.out) << c.in;
  // 0xD800 has no low surrogate after it, so it becomes U+FFFD, bytes EF BF BD.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(Utf8Encode(lone),
            "a\xef\xbf\xbd"
            "b");
}
