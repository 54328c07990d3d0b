// The value checks, the error printers, the dumps, the buffer RAM's quad
// words and the checksum routines the test modules share.
#include <cstring>
#include <string>

#include "enginetest.h"
#include "engine/frame/hxdgpara.h"
#include "engine/frame/hxdgutil.h"
#include "engine/testmodules/hxdgcsum.h"

namespace {

using enginetest::g_printed;

class Report : public enginetest::EngineTest {
protected:
    // The base set-up goes first because the lines after it use ctx. g_printed is shared between
    // tests and may still hold an earlier one's text.
    void SetUp() override {
        EngineTest::SetUp();
        ctx->Callbacks.Print = enginetest::CapturePrint;
        g_printed.clear();
    }
};

TEST_F(Report, ValueChecksCompareTheMaskedValueAndPrintTheWholeOne) {
    // Only the value read is masked: 0x12345678 & 0xFFFF is 0x5678, which matches.
    EXPECT_EQ(HxDgCheckVal32("x", 0x12345678, 0x00005678, 0x0000FFFF), 0);
    EXPECT_EQ(g_printed, "");
    // The expected value is not masked, so this fails although both full numbers are equal: 0x5678
    // is compared with 0x12345678.
    EXPECT_EQ(HxDgCheckVal32("PCI status", 0x12345678, 0x12345678, 0x0000FFFF), 1);
    EXPECT_EQ(g_printed, "Error in [ PCI status ]\n\t is 0x12345678, exp. 0x12345678\n");
    g_printed.clear();
    // 0x02B0 has none of the bits in 0xC100, so 0 is compared with 0x0100. The 16-bit form prints
    // four digits.
    EXPECT_EQ(HxDgCheckVal16("HWE", 0x02B0, 0x0100, 0xC100), 1);
    EXPECT_EQ(g_printed, "Error in [ HWE ]\n\t is 0x02b0, exp. 0x0100\n");
    // Without a Print callback the result stays.
    ctx->Callbacks.Print = nullptr;
    g_printed.clear();
    EXPECT_EQ(HxDgCheckVal16("HWE", 0x02B0, 0x0100, 0xC100), 1);
    EXPECT_EQ(g_printed, "");
}

TEST_F(Report, PrintersKeepTheirFixedFormats) {
    // The low word of each pair is passed first but printed last: 1, 2 comes out as
    // 00000002.00000001.
    HxDgReportRamError("RAM check", 0x100, 1, 2, 3, 4);
    HxDgReportMemError8("m", 0x20, 0xAB, 0x01);
    HxDgReportIoError("io", 0x380, 0x1234, 0x5678);
    HxDgReportTimeout("Link", 3);
    EXPECT_EQ(g_printed,
              "\nERROR on Board RAM at Addr: 00000100 [RAM check]\nis 0x00000002.00000001, exp. 0x00000004.00000003\n"
              "Error at mem addr offset = 0x00000020 [ m ]\n\tis 0xab, exp. 0x01\n"
              "ERROR on I/O Port 0x00000380 [io]\n\tis 0x1234, exp. 0x5678\n"
              "Link timeout after 3 second(s)\n");
}

TEST_F(Report, HexDumpIsATraceWithACharacterColumnOnFullLines) {
    // Twenty bytes give one full line of 16 and a rest of four, which gets no character column.
    // The two bytes replaced below, a control character and one above ASCII, must show as dots.
    uint8_t bytes[20];
    for (int i = 0; i < 20; ++i) bytes[i] = uint8_t(0x41 + i);
    bytes[3] = 0x0A;
    bytes[4] = 0x90;
    HxDgHexDump(bytes, sizeof bytes);
    // Nothing is printed until AdvancedPrint is set.
    EXPECT_EQ(g_printed, "");
    ctx->AdvancedPrint = 1;
    HxDgHexDump(bytes, sizeof bytes);
    char first[32], second[32];
    // The text of %p depends on the C library, so the expected addresses are formatted the same
    // way instead of being written out.
    std::snprintf(first, sizeof first, "\n%p", static_cast<const void*>(bytes));
    std::snprintf(second, sizeof second, "\n%p", static_cast<const void*>(bytes + 16));
    EXPECT_EQ(g_printed, std::string(first) + "  41 42 43 0a 90 46 47 48  49 4a 4b 4c 4d 4e 4f 50  ABC..FGHIJKLMNOP" +
                             second + "  51 52 53 54\n");
    ctx->AdvancedPrint = 0;
}

TEST_F(Report, BitFieldsPrintNamesThenValuesHighBitFirst) {
    // The PCI status word's fields, as the parity tests print them.
    const HxDgBitField status[] = {{0x8000, "PERR", 'b'}, {0x4000, "SERR", 'b'},   {0x2000, "MABT", 'b'},
                                   {0x1000, "RTABT", 'b'}, {0x0600, "DEVSEL", 'b'}, {0x0100, "DPERR", 'b'},
                                   {0x0080, "FBACK", 'b'}, {0x0040, "UDF", 'b'},    {0x0020, "66MHZ", 'b'},
                                   {0x0010, "CAPL", 'b'},  {0, nullptr, 0}};
    // Each field is shifted down to its mask's lowest bit and printed as wide as the mask: 0x02B0
    // & 0x0600 is 0x0200, which becomes 01 for DEVSEL. The entry with a null name ends the table.
    HxDgPrintBitFields(status, 0x02B0);
    EXPECT_EQ(g_printed, "PERR/SERR/MABT/RTABT/DEVSEL/DPERR/FBACK/UDF/66MHZ/CAPL = 0/0/0/0/01/0/1/0/1/1");
    g_printed.clear();
    // An 'h' field is printed with eight hex digits: (0x1234 & 0x0FF0) >> 4 is 0x23. For a format
    // letter the printer does not know, the name and the separator still appear but the value
    // stays blank.
    const HxDgBitField hex[] = {{0x0FF0, "ID", 'h'}, {0x000F, "X", 'q'}, {0, nullptr, 0}};
    HxDgPrintBitFields(hex, 0x1234);
    EXPECT_EQ(g_printed, "ID/X = 00000023/");
}

TEST_F(Report, RamQuadWordsGoThroughTheInterfaceOfTheirRam) {
    selectFakeAdapter();
    ctx->RamOffset = 0x800;  // bytes: 0x100 quad words
    uint32_t low = 0, high = 0;
    // Drops whatever was logged so far, so that the six accesses counted below belong to the two
    // calls.
    device.log.clear();
    HxDgRamWriteQw(ctx, 5, 0x11223344, 0x55667788, 1);
    HxDgRamReadQw(ctx, 5, &low, &high, 1);
    ASSERT_EQ(device.log.size(), 6u);
    // The write sends address, low word and high word; the read sends the address again and then
    // fetches both words. That makes the first four accesses writes and the last two reads.
    const uint32_t offsets[] = {0x1C0, 0x1C4, 0x1C8, 0x1C0, 0x1C4, 0x1C8};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(device.log[i].offset, offsets[i]) << i;
        EXPECT_EQ(device.log[i].write, i < 4) << i;
        EXPECT_EQ(device.log[i].width, 4u) << i;
    }
    // The address register takes quad words: 0x800 / 8 + 5 is 0x105.
    EXPECT_EQ(device.log[0].value, 0x105u);
    EXPECT_EQ(device.log[1].value, 0x11223344u);
    EXPECT_EQ(device.log[2].value, 0x55667788u);
    // The recording device is plain storage: the data registers read back.
    EXPECT_EQ(low, 0x11223344u);
    EXPECT_EQ(high, 0x55667788u);
}

// Parsing stops at the first character that is no hex digit, so "0x10" yields just its leading 0.
// Null and empty text give 0 too.
TEST(Hex, LeadingDigitsOnly) {
    struct Case { const char* text; uint32_t value; } cases[] = {
        {"1f", 0x1F}, {"ABCdef", 0xABCDEF}, {"0x10", 0}, {"12g4", 0x12}, {"", 0}, {nullptr, 0}};
    for (const Case& c : cases) EXPECT_EQ(HxDgParseHex(c.text), c.value) << (c.text ? c.text : "null");
}

// RFC 1071's example and an IPv4 header with and without its checksum.
struct Vector { const char* hex; uint16_t sum; uint16_t checksum; };
// The checksum is the complement of the folded sum. For the first row the words add up to 0x2DDF0,
// the carry folds in to 0xDDF2, and the complement is 0x220D. Data that already contains its
// checksum sums to 0xFFFF, which leaves 0.
const Vector kVectors[] = {
    {"0001f203f4f5f6f7", 0xDDF2, 0x220D},
    {"450000730000400040110000c0a80001c0a800c7", 0x479E, 0xB861},
    {"45000073000040004011b861c0a80001c0a800c7", 0xFFFF, 0x0000},
};

// Takes two digits at a time and ignores a single one left over. Zero bytes are kept, so callers
// must use size() and not treat the result as C text.
std::string bytes(const char* hex) {
    std::string b;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) b += char(std::stoi(std::string(hex + i, 2), nullptr, 16));
    return b;
}

const uint8_t* raw(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(Checksum, InternetChecksumMatchesThePublishedAnswers) {
    for (const Vector& v : kVectors) {
        std::string b = bytes(v.hex);
        EXPECT_EQ(HxDgInetChecksum(raw(b), uint32_t(b.size()), 0), v.checksum) << v.hex;
        // Two halves chained give the whole checksum.
        uint16_t half = HxDgInetChecksum(raw(b), 4, 0);
        // The value passed on is the finished, complemented checksum of the first part: 0x0DFB for
        // the first row. The split is at an even offset, which keeps the 16-bit words aligned.
        EXPECT_EQ(HxDgInetChecksum(raw(b) + 4, uint32_t(b.size() - 4), half), v.checksum) << v.hex;
    }
    const uint8_t odd[] = {0x12, 0x34, 0x56};  // the last byte counts high: 0x1234 + 0x5600
    EXPECT_EQ(HxDgInetChecksum(odd, 3, 0), uint16_t(~0x6834));
}

TEST(Checksum, LittleEndianSumIsTheByteSwappedSum) {
    for (const Vector& v : kVectors) {
        std::string b = bytes(v.hex);
        // Swapping the bytes of each word swaps the bytes of a ones' complement sum: 0xDDF2
        // becomes 0xF2DD.
        uint16_t swapped = uint16_t(v.sum << 8 | v.sum >> 8);
        EXPECT_EQ(HxDgCSumBuf(raw(b), uint32_t(b.size()), 0), swapped) << v.hex;
    }
    const uint8_t odd[] = {0x34, 0x12, 0x56};  // the last byte counts low
    EXPECT_EQ(HxDgCSumBuf(odd, 3, 0x0001), 0x1234 + 0x56 + 1);
    // With no bytes the starting sum comes back unchanged.
    EXPECT_EQ(HxDgCSumBuf(odd, 0, 0xABCD), 0xABCD);
    // The carry is added back in at the bottom: 0xFFFF + 2 is 0x10001, which folds to 2.
    EXPECT_EQ(HxDgCSumAdd(0xFFFF, 0x0002), 0x0002);
    EXPECT_EQ(HxDgCSumAdd(0x1234, 0x1111), 0x2345);
}

TEST_F(Report, FrameHeaderCarriesThePortsStationAddress) {
    selectFakeAdapter();
    const uint8_t station[6] = {0x00, 0x0A, 0x5A, 0x01, 0x02, 0x03};
    // Stored straight into the device's memory, so the address does not pass through the register
    // accessors.
    std::memcpy(device.bytes + 0x0110, station, 6);  // port 1
    // The parameter outlives this test, so its value is put back at the end. The checks in between
    // are EXPECTs, which do not leave the test early.
    uint32_t saved = HxDgParaGet("LoopMode");
    // Modes 1 and 5 give a broadcast destination; modes 4 and 6 give FF followed by five zero
    // bytes.
    struct Case { uint32_t mode; uint8_t second; } cases[] = {{1, 0xFF}, {4, 0x00}, {5, 0xFF}, {6, 0x00}};
    for (const Case& c : cases) {
        HxDgParaSet("LoopMode", c.mode);
        uint8_t header[14] = {};
        HxDgMakeFrameHeader(ctx, header, 1);
        EXPECT_EQ(header[0], 0xFF) << c.mode;
        for (int i = 1; i < 6; ++i) EXPECT_EQ(header[i], c.second) << c.mode;
        EXPECT_EQ(std::memcmp(header + 6, station, 6), 0) << c.mode;
        EXPECT_EQ(header[12], 0x81);
        EXPECT_EQ(header[13], 0x37);
    }
    HxDgParaSet("LoopMode", saved);
}

}  // namespace
