/*
 * Maps the engine's numeric codes to text keys through three arrays that are indexed by the code
 * itself. Each lookup checks the code against its array's own length and answers nullptr outside
 * it. The text functions build on that: a null key leads to a fallback that names the number.
 * engineMessageText stops at the untranslated key, while engineStatusText goes on through
 * windowText, the one place where translation happens.
 */
#include "messages.h"

#include <QCoreApplication>

namespace hx {

// A row's position must equal its code, because engineMessageKey indexes with the code and does
// not read the code field: 23 picks the row at index 23, READY_FOR_MAGIC. A row inserted in the
// middle would shift the later texts.
const MessageRow kEngineMessageTable[53] = {
    {0, "CONFIRM_EXT_REP"},     {1, "CONFIRM_WRAP_PLUG"},    {2, "CONFIRM_LOOP_CABLE"},
    {3, "IS_10_LED_ON"},        {4, "IS_10_LED_OFF"},        {5, "IS_100_LED_ON"},
    {6, "IS_100_LED_OFF"},      {7, "IS_1000_LED_ON"},       {8, "IS_1000_LED_OFF"},
    {9, "IS_ACT_LED_ON"},       {10, "IS_ACT_LED_OFF"},      {11, "IS_DUP_LED_ON"},
    {12, "IS_DUP_LED_OFF"},     {13, "IS_LINK_LED_ON"},      {14, "IS_LINK_LED_BLINK"},
    {15, "IS_LINK_LED_OFF"},    {16, "IS_TX_LED_ON"},        {17, "IS_TX_LED_OFF"},
    {18, "IS_RX_LED_ON"},       {19, "IS_RX_LED_OFF"},       {20, "IS_STAT_LED_ON"},
    {21, "IS_STAT_LED_OFF"},    {22, "LINK DOWN!"},          {23, "READY_FOR_MAGIC"},
    {24, "MAGIC_IS_SENT"},      {25, "CHECK_LINK"},          {26, "REMOVE_CABLE"},
    {27, "REMOVE_AND_PLUG "},   {28, "PLUG_CABLE"},          {29, "LINK_MODE"},
    {30, "LINK_STATE"},         {31, "LINK_MASTER_SLAVE"},   {32, "LINK_ESTIMATE"},
    {33, "LINK_CHANGES"},       {34, "FALSE_CARRIER"},       {35, "FCS_ERRORS"},
    {36, "FRAMES_RECEIVED"},    {37, "FRAMES_TRANSMITTED"},  {38, "PAUSE_RECEIVED"},
    {39, "PAUSE_TRANSMITTED"},  {40, "RECEIVE_OVERFLOWS"},   {41, "NO_LINK"},
    {42, "NOT_ACTIVE"},         {43, "NOT_SUPPORTED"},       {44, "ROLE_MASTER"},
    {45, "ROLE_SLAVE"},         {46, "LINK_UP"},             {47, "LINK_DOWN"},
    {48, "NUMBER_OF_BUFFERS"},  {49, "RX_PACKET_SIZE"},      {50, "RX_SHORT_EVENT"},
    {51, "DELTA_COUNTER"},      {52, "COMM_FAILURE"},
};

namespace {

// The leading nullptr keeps code 1 at index 1, so code 3 gives YES_TEXT.
const char* const kButtonKeys[] = {
    nullptr,      "OK_TEXT",   "CANCEL_TEXT",  "YES_TEXT",      "NO_TEXT",           "ABORT_TEXT",
    "RETRY_TEXT", "IGNORE_TEXT", "STOP_TEXT", "DISCARD_TEXT", "WRAP_PLUG_TEXT", "EXT_REPEATER_TEXT",
};

// Status 16 and 20 are both VPD timeouts (a read and a write); they share
// the key.
const char* const kStatusKeys[] = {
    "EVERYTHING_OK",
    "CALLER_NOT_ROOT",
    "OUT_OF_MEMORY",
    "OPEN_DEVICE_FAILED",
    "IOCTL_FAILED",
    "MMAP_FAILED",
    "MUNMAP_FAILED",
    "NULL_POINTER",
    "INTERNAL_ERROR",
    "HXDGLIB_ERROR",
    "NO_PCI_DEVICES_FOUND",
    "NO_SUCH_DEVICE",
    "ADAPTER_INIT_FAILED",
    "ADAPTER_DEINIT_FAILED",
    "ADAPTER_ALREADY_SELECTED",
    "INVALID_KEYWORD",
    "VPD_TIMEOUT",
    "VPD_FATAL_ERROR",
    "VPD_BUFFER_OVERFLOW",
    "KEYWORD_NOT_FOUND",
    "VPD_TIMEOUT",
    "VPD_FULL",
    "WRITE_KEYWORD_FAILED",
    "FPROM_ACCESS_FAILED",
    "INIT_FPROM_FAILED",
    "VERIFY_FPROM_FAILED",
    "PROG_ALL_ZEROS_FAILED",
    "FLASH_ERASE_FAILED",
    "PROG_FLASH_FAILED",
    "ADAPTER_LOCK_FAILED",
    "ADAPTER_UNLOCK_FAILED",
    "ADAPTER_OPEN_FAILED",
    "GET_OID_FAILED",
    "SET_OID_FAILED",
    "ADAPTER_IN_WRONG_DIAG_STATE",
    "ADAPTER_ALREADY_SELECTED_BUT_NOT_DIAG",
};

// Takes the array by reference, so a plain pointer does not compile. The int result compares with
// the signed codes without a conversion.
template <typename T, int N>
constexpr int countOf(T (&)[N]) {
    return N;
}

}  // namespace

const char* engineMessageKey(int code) {
    if (code < 0 || code >= countOf(kEngineMessageTable)) return nullptr;
    return kEngineMessageTable[code].key;
}

// Code 60 gives "Message 60 not found"; negative codes take the same path.
QByteArray engineMessageText(int code) {
    if (const char* key = engineMessageKey(code)) return QByteArray(key);
    return QByteArray("Message ") + QByteArray::number(code) + QByteArray(" not found");
}

const char* buttonKey(int button) {
    if (button < 0 || button >= countOf(kButtonKeys)) return nullptr;
    return kButtonKeys[button];
}

// With 36 entries, 35 is the last status that has a key.
const char* statusKey(int status) {
    if (status < 0 || status >= countOf(kStatusKeys)) return nullptr;
    return kStatusKeys[status];
}

// The number goes in after translation, so a catalogue can place %1 where its language needs it.
QString engineStatusText(int status) {
    if (const char* key = statusKey(status)) return windowText(key);
    return windowText("ERROR_ERROR %1").arg(status);
}

// The context string must match the one in the catalogues. Qt returns the key itself when it finds
// no translation, so a missing entry shows up as the raw key.
QString windowText(const char* key) { return QCoreApplication::translate("HxDiagMainWindow", key); }

}  // namespace hx
