// The input query box: one line of text under a caption and a prompt, with
// OK and Cancel. A responder set for tests answers in place of the user.
#pragma once

#include <functional>
#include <vector>

#include "platform/qt/dialogs.h"
#include "platform/rtl/types.h"

// Answers OK (true) with the text in value, or Cancel (false). The request
// carries the value the box starts with as its Default.
using TInputQueryResponder =
    std::function<bool(const TInputBoxRequest& request, UnicodeString& value)>;
void SetInputQueryResponder(TInputQueryResponder responder);

// Shows value for editing; OK stores the text entered in value and answers
// true; Cancel or closing the box leaves value and answers false.
bool InputQuery(const UnicodeString& caption, const UnicodeString& prompt, UnicodeString& value);

// The same with one line per prompt, each starting with its value. OK
// stores every line's text in values and answers true; Cancel leaves them.
// Prompts and values come in equal numbers.
using TInputQueryLinesResponder =
    std::function<bool(const UnicodeString& caption, const std::vector<UnicodeString>& prompts,
                       std::vector<UnicodeString>& values)>;
void SetInputQueryLinesResponder(TInputQueryLinesResponder responder);
bool InputQuery(const UnicodeString& caption, const std::vector<UnicodeString>& prompts,
                std::vector<UnicodeString>& values);
