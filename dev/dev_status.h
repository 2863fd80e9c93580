// The texts of the device layer's codes: the names of EDEVSTS and EDEVEVENT
// values, the host word of each device status, the event word of each
// driver event, and the maps from the status words of the device-manager
// library and of the image-processing component to EDEVSTS.
#ifndef DEV_STATUS_H
#define DEV_STATUS_H

#include "dev/dev_types.h"

// The code's name without the DEV_STS_ prefix ("SUCCESS", "ENDOFJOB"); the
// scan history files store these.  "LAST" for every value from 32 on.
const char* DevStatusName(EDEVSTS a_edevsts);
// The status word host replies carry for the code; "fail" for a code that
// has no word of its own and for every value from 32 on.
const char* DevStatusHostWord(EDEVSTS a_edevsts);
// The event's name without the DEV_EVENT_ prefix, and the word of the
// host's event list (null for DEV_EVENT_UNDEFINED and values from 12 on).
const char* DevEventName(EDEVEVENT a_edevevent);
const char* DevEventWord(EDEVEVENT a_edevevent);
// The status word of a device-manager reply (23 words, compared exactly);
// false for any other word, *a_pedevsts then DEV_STS_FAIL.
bool DevStatusFromDeviceWord(const char* a_szWord, EDEVSTS* a_pedevsts);
// The status word of an image-processing image report (5 words); any other
// word gives DEV_STS_FAIL.
EDEVSTS DevStatusFromZibroWord(const char* a_szWord);

#endif
