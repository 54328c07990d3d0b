/*
 * Checks plat::errorText, which returns a text of its own for a known error number and otherwise
 * writes a message into the caller's buffer and returns that. Comparing the returned pointer with
 * the buffer therefore tells the two cases apart.
 */
#include "platform/winerr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TextCase {
    uint32_t code;
    const char* text;
};

const TextCase kTexts[] = {
    {0, "The operation completed successfully."},
    {2, "The system cannot find the file specified."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {31, "A device attached to the system is not functioning."},
    {87, "The parameter is incorrect."},
    {234, "More data is available."},
};

TEST(ErrorText, KnownNumbersGiveTheSystemText) {
    char fallback[64];
    for (const TextCase& c : kTexts)
        EXPECT_STREQ(plat::errorText(c.code, fallback, sizeof fallback), c.text) << "error " << c.code;
}

TEST(ErrorText, EveryNumberTheStandInsReportHasItsOwnText) {
    const uint32_t codes[] = {3, 8, 13, 15, 122, 183, 259, 1056, 1058, 1060, 1061, 1062, 1072, 1073, 1168};
    char fallback[64] = "";
    for (uint32_t code : codes) {
        const char* text = plat::errorText(code, fallback, sizeof fallback);
        // This compares pointers, not characters: a result equal to the buffer means the number
        // fell through to the general message.
        EXPECT_NE(text, fallback) << "error " << code << " has no text of its own";
        EXPECT_NE(std::string(text).find('.'), std::string::npos) << "error " << code;
    }
}

TEST(ErrorText, UnknownNumberNamesTheNumberWithinTheBuffer) {
    char fallback[64];
    const char* text = plat::errorText(4242, fallback, sizeof fallback);
    EXPECT_EQ(text, fallback);
    EXPECT_NE(std::string(text).find("4242"), std::string::npos) << text;

    char tiny[8];
    // Eight bytes leave room for seven characters and the terminating zero, so the message must be
    // cut to fit.
    text = plat::errorText(4242, tiny, sizeof tiny);
    EXPECT_LT(std::string(text).size(), sizeof tiny);
}

}  // namespace
