/*
 * Folds ASCII capitals to make lookup keys and compares C strings without case; null matches
 * nothing, even null.
 */
#include "platform/textcase.h"

#include <strings.h>

namespace plat {

std::string lowerText(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return r;
}

bool sameTextNoCase(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

}  // namespace plat
