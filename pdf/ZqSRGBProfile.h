// The built-in sRGB colour profile (an ICC profile of three components).
#pragma once

#include <string_view>

std::string_view ZqSRGBProfile();
