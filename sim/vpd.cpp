#include "sim/vpd.h"

#include <algorithm>

namespace sim {
namespace {

constexpr uint8_t kTagIdentifier = 0x82;
constexpr uint8_t kTagReadOnly = 0x90;
constexpr uint8_t kTagReadWrite = 0x91;
constexpr uint8_t kTagEnd = 0x78;
constexpr uint32_t kTagHeader = 3;      // tag and 16-bit length
constexpr uint32_t kKeywordHeader = 3;  // two characters and a length byte

using Keywords = std::vector<std::pair<std::string, std::string>>;

uint32_t keywordBytes(const Keywords& kws) {
    uint32_t n = 0;
    for (const auto& kw : kws) n += kKeywordHeader + uint32_t(kw.second.size());
    return n;
}

// Bytes the read-only half needs: identifier, resource header, keywords and
// an RV keyword with at least its checksum byte.
uint32_t readOnlyNeed(const VpdDesc& vpd) {
    return kTagHeader + uint32_t(vpd.name.size()) + kTagHeader + keywordBytes(vpd.readOnly) + kKeywordHeader + 1;
}

// Resource header, keywords, an RW keyword (possibly without free bytes) and
// the end tag.
uint32_t readWriteNeed(const VpdDesc& vpd) { return kTagHeader + keywordBytes(vpd.readWrite) + kKeywordHeader + 1; }

void putTag(std::vector<uint8_t>& img, uint32_t at, uint8_t tag, uint32_t length) {
    img[at] = tag;
    img[at + 1] = uint8_t(length);
    img[at + 2] = uint8_t(length >> 8);
}

uint32_t putKeyword(std::vector<uint8_t>& img, uint32_t at, const std::string& kw, const std::string& value) {
    img[at] = uint8_t(kw[0]);
    img[at + 1] = uint8_t(kw[1]);
    img[at + 2] = uint8_t(value.size());
    std::copy(value.begin(), value.end(), img.begin() + at + kKeywordHeader);
    return at + kKeywordHeader + uint32_t(value.size());
}

// Where the keywords of the read-only resource start, or 0 when the image
// does not begin with an identifier string.
uint32_t firstKeyword(const std::vector<uint8_t>& img) {
    if (img.size() < kTagHeader || img[0] != kTagIdentifier) return 0;
    uint32_t idLen = img[1] | uint32_t(img[2]) << 8;
    return kTagHeader + idLen + kTagHeader;
}

}  // namespace

uint32_t vpdImageLength(const AdapterDesc& a) {
    if (a.family == Family::Xmac) return std::min<uint32_t>(a.vpd.size, 512);
    return 256;
}

std::string vpdLayoutProblem(const VpdDesc& vpd, uint32_t imageLength) {
    uint32_t half = imageLength / 2;
    for (const auto& kws : {vpd.readOnly, vpd.readWrite})
        for (const auto& kw : kws)
            if (kw.second.size() > 255) return "keyword values of at most 255 bytes (" + kw.first + " is longer)";
    if (readOnlyNeed(vpd) > half)
        return "the name and read-only keywords to fit in the first " + std::to_string(half) +
               " bytes of the image (they need " + std::to_string(readOnlyNeed(vpd)) + ")";
    if (readWriteNeed(vpd) > imageLength - half)
        return "the read-write keywords to fit in the last " + std::to_string(imageLength - half) +
               " bytes of the image (they need " + std::to_string(readWriteNeed(vpd)) + ")";
    return "";
}

std::vector<uint8_t> buildVpdImage(const VpdDesc& vpd, uint32_t imageLength) {
    std::vector<uint8_t> img(vpd.size, 0xFF);
    std::fill(img.begin(), img.begin() + imageLength, 0);
    uint32_t half = imageLength / 2;

    putTag(img, 0, kTagIdentifier, uint32_t(vpd.name.size()));
    std::copy(vpd.name.begin(), vpd.name.end(), img.begin() + kTagHeader);
    uint32_t ro = kTagHeader + uint32_t(vpd.name.size());
    putTag(img, ro, kTagReadOnly, half - ro - kTagHeader);
    uint32_t at = ro + kTagHeader;
    for (const auto& kw : vpd.readOnly) at = putKeyword(img, at, kw.first, kw.second);
    // RV: checksum byte, then reserved bytes up to the middle.
    uint32_t rvData = at + kKeywordHeader;
    putKeyword(img, at, "RV", std::string(half - rvData, '\0'));
    uint8_t sum = 0;
    for (uint32_t i = 0; i < rvData; ++i) sum = uint8_t(sum + img[i]);
    img[rvData] = uint8_t(-sum);

    putTag(img, half, kTagReadWrite, imageLength - 1 - (half + kTagHeader));
    at = half + kTagHeader;
    for (const auto& kw : vpd.readWrite) at = putKeyword(img, at, kw.first, kw.second);
    // RW: free bytes up to the end tag.
    putKeyword(img, at, "RW", std::string(imageLength - 1 - (at + kKeywordHeader), '\0'));
    img[imageLength - 1] = kTagEnd;
    return img;
}

std::string vpdIdentifier(const std::vector<uint8_t>& img) {
    if (firstKeyword(img) == 0 || firstKeyword(img) > img.size()) return "";
    uint32_t idLen = img[1] | uint32_t(img[2]) << 8;
    return std::string(img.begin() + kTagHeader, img.begin() + kTagHeader + idLen);
}

std::string vpdKeyword(const std::vector<uint8_t>& img, const std::string& keyword) {
    uint32_t at = firstKeyword(img);
    if (at == 0) return "";
    // Walk the read-only keywords, step over the read-write resource header
    // after RV, and stop at RW or the end of the image.
    while (at + kKeywordHeader <= img.size()) {
        std::string kw{char(img[at]), char(img[at + 1])};
        uint32_t len = img[at + 2];
        if (at + kKeywordHeader + len > img.size()) return "";
        if (kw == keyword) return std::string(img.begin() + at + kKeywordHeader, img.begin() + at + kKeywordHeader + len);
        if (kw == "RW") return "";
        at += kKeywordHeader + len + (kw == "RV" ? kTagHeader : 0);
    }
    return "";
}

}  // namespace sim
