// Wireless network names: every setter refuses before touching the record or
// clears it and fills it completely, so records built from the same name
// compare equal byte for byte.
#include <cstdio>
#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb.h"

namespace {

// Builds one network-name record that holds the same name as raw octets, as text and as hex
// digits. Each setter checks its pointers and the length first, then clears the record, stores the
// length and appends octet by octet. The order matters because AppendOctet writes no terminator
// and relies on the zeros the clear left behind. The limit is 32 octets, which is 64 digits in the
// hex form.
const unsigned int kSsidMax = 32;

void AppendOctet(OsUsbSsidName* a_possidname, unsigned int a_index, unsigned char a_u8) {
  a_possidname->au8Octets[a_index] = a_u8;
  a_possidname->szName[a_index] = (char)a_u8;
}

// The two digits go to offset 2 * a_index, and the null after them is overwritten by the next
// call: octet 0x4a at index 2 writes "4a" at offset 4.
void AppendOctetWithHex(OsUsbSsidName* a_possidname, unsigned int a_index, unsigned char a_u8) {
  AppendOctet(a_possidname, a_index, a_u8);
  snprintf(a_possidname->szHex + 2 * a_index, 3, "%02x", a_u8);
}

}  // namespace

bool COsUsb::SsidNameClear(OsUsbSsidName* a_possidname) {
  if (!a_possidname) return false;
  memset(a_possidname, 0, sizeof *a_possidname);
  return true;
}

bool COsUsb::SsidNameCopy(OsUsbSsidName* a_to, OsUsbSsidName* a_from) {
  if (!a_to || !a_from) return false;
  memcpy(a_to, a_from, sizeof *a_to);
  return true;
}

// Octets may be zero, so u8Length, not the text, tells where the name ends. A length of 0 is
// refused here, while the other two setters accept an empty string.
bool COsUsb::SsidNameSetFromOctet(OsUsbSsidName* a_possidname, const unsigned char* a_au8, unsigned int a_length) {
  if (!a_possidname || !a_au8 || !a_length) return false;
  if (a_length > kSsidMax) {
    // The precision bounds the print, since the octets need not end in a null.
    OSLOG(OS_LOG_ERROR, "usb>>> ssid is too big...<%.*s>", (int)a_length, (const char*)a_au8);
    return false;
  }
  SsidNameClear(a_possidname);
  a_possidname->u8Length = (uint8_t)a_length;
  for (unsigned int i = 0; i < a_length; ++i) AppendOctetWithHex(a_possidname, i, a_au8[i]);
  return true;
}

bool COsUsb::SsidNameSetFromName(OsUsbSsidName* a_possidname, const char* a_szName) {
  if (!a_possidname || !a_szName) return false;
  size_t length = strlen(a_szName);
  if (length > kSsidMax) {
    OSLOG(OS_LOG_ERROR, "usb>>> ssid is too big...<%s>", a_szName);
    return false;
  }
  SsidNameClear(a_possidname);
  a_possidname->u8Length = (uint8_t)length;
  for (size_t i = 0; i < length; ++i) AppendOctetWithHex(a_possidname, (unsigned int)i, (unsigned char)a_szName[i]);
  return true;
}

bool COsUsb::SsidNameSetFromHex(OsUsbSsidName* a_possidname, const char* a_szHex) {
  if (!a_possidname || !a_szHex) return false;
  size_t length = strlen(a_szHex);
  if (length > 2 * kSsidMax) {
    OSLOG(OS_LOG_ERROR, "usb>>> ssid is too big...<%s>", a_szHex);
    return false;
  }
  if (length % 2) {
    OSLOG(OS_LOG_ERROR, "usb>>> odd number of hexits, that can't be right...<%s> %d", a_szHex, (int)length);
    return false;
  }
  SsidNameClear(a_possidname);
  a_possidname->u8Length = (uint8_t)(length / 2);
  // The digits are kept as given, upper case included.
  memcpy(a_possidname->szHex, a_szHex, length);
  for (size_t i = 0; i < length / 2; ++i) {
    // Each octet is converted from a terminated string of its own: "4a6f" yields "4a", then "6f".
    char pair[3] = {a_szHex[2 * i], a_szHex[2 * i + 1], 0};
    AppendOctet(a_possidname, (unsigned int)i, (unsigned char)COsString::StrToFastHex(pair));
  }
  return true;
}
