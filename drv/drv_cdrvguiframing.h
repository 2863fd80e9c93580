// The wire form of the GUI channels: complete task texts back to back,
// each delimited only by the "bytes" field of its envelope.  The driver's
// texts carry two 20-character placeholders that the writer fills in just
// before sending: the id and the length.
#ifndef DRV_CDRVGUIFRAMING_H
#define DRV_CDRVGUIFRAMING_H

#include <cstddef>

// What the front of a receive buffer holds.
enum EDRVGUIFRAME : int {
  DRV_GUIFRAME_PARTIAL = 0,  // not a whole message yet: read more
  DRV_GUIFRAME_WHOLE = 1,    // one whole message of the length given
  DRV_GUIFRAME_BROKEN = 2,   // the envelope cannot be a message: the channel is broken
};

// The largest message a GUI may send.
const size_t DRV_GUIFRAME_MAX = 64u * 1024u * 1024u;

extern const char g_szGuiIdPlaceholder[];      // "@1111111111111111111"
extern const char g_szGuiLengthPlaceholder[];  // "@2222222222222222222"

// The message at the front of a_szBuffer (a_u64Held bytes): its length from
// the "bytes" field of its first element.
EDRVGUIFRAME DrvGuiFrameFind(const char* a_szBuffer, size_t a_u64Held, size_t* a_pu64Length);

// The message's task number: the decimal "id" of its envelope; 0 when it
// has none or it is not a number that fits.
long long DrvGuiFrameId(const char* a_szMessage, size_t a_u64Length);

// The name of the message's first command element (the first child of the
// task), copied into a_szName; false when it has none or it does not fit.
bool DrvGuiFrameFirstCommand(const char* a_szMessage, size_t a_u64Length, char* a_szName, size_t a_u64Size);

// Fills the first id placeholder with the id and the first length
// placeholder with the text's length, each as 20 zero-filled digits; the
// text's length does not change.
void DrvGuiFrameFill(char* a_szText, long long a_i64Id);

#endif
