/*
 * These constant tables translate the words of an open description into pipe roles and flag bits.
 */
#include "os/os_cosusbpipe.h"

// Each row's index equals its value, so row 4 is OS_USBPIPE_IMAGEFRONT. A new role goes before the
// empty row, and the array size and the loader's count of 14 must grow with it.
const OsUsbLookup s_aosusblookuppipe[15] = {
    {"OS_USBPIPE_UNDEFINED", 0},      {"OS_USBPIPE_BULKIN", 1},      {"OS_USBPIPE_BULKOUT", 2},
    {"OS_USBPIPE_CONTROL", 3},        {"OS_USBPIPE_IMAGEFRONT", 4},  {"OS_USBPIPE_IMAGEREAR", 5},
    {"OS_USBPIPE_INTERRUPT", 6},      {"OS_USBPIPE_BULKINTERRUPT", 7}, {"OS_USBPIPE_LOCKIN", 8},
    {"OS_USBPIPE_LOCKOUT", 9},        {"OS_USBPIPE_MGRIN", 10},      {"OS_USBPIPE_MGROUT", 11},
    {"OS_USBPIPE_BULKOUTINTERRUPT", 12}, {"OS_USBPIPE_LAST", 13},    {nullptr, 0},
};

// Rows past the ninth stay empty: the table is sized by "last", not by the
// number of names.
const OsUsbLookup s_aosusblookuppipeflags[OS_USBPIPEFLAGS_LAST + 1] = {
    {"OS_USBPIPEFLAGS_UNDEFINED", 0x00},
    {"OS_USBPIPEFLAGS_PAUSE", 0x01},
    {"OS_USBPIPEFLAGS_ALTERNATE", 0x02},
    {"OS_USBPIPEFLAGS_MONITORBUTTONEVENTS", 0x04},
    {"OS_USBPIPEFLAGS_NOTMONITORBUTTONEVENTS", 0x08},
    {"OS_USBPIPEFLAGS_BULKINTERRUPT", 0x10},
    {"OS_USBPIPEFLAGS_LAST", 0x41},
    {"OS_USBPIPEFLAGS_REMOVEFROMWINDOWS", 0x20},
    {"OS_USBPIPEFLAGS_REMOVEFROMNET", 0x40},
};
