// Name comparison without case, as the platform's object and key names are.
#pragma once
#include <string>

namespace plat {

std::string lowerText(const std::string& s);
bool sameTextNoCase(const char* a, const char* b);

}  // namespace plat
