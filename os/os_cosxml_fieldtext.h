// An element's text taken into a fixed field of a command's record, for
// the handlers of the host entry points.  A bounded copy would leave the
// field cut or as it was when the text does not fit, and the command would
// go on with a text the host never sent: another device's folder, another
// key, the file a default gives.  So a text fits whole or is not taken.
#ifndef OS_COSXML_FIELDTEXT_H
#define OS_COSXML_FIELDTEXT_H

#include "os/os_cosxml.h"

// How the text goes into its field: as it is, or as a path (every
// backslash turned into '/', as COsFile::PathSet writes it).
enum EOSXMLFIELDFORM { OS_XMLFIELD_TEXT, OS_XMLFIELD_PATH };

// True when the element's text and its terminator fit the field (then
// copied); otherwise the field is left as it was, one error line names the
// element and the text's length (the text itself may be of any length and
// is not written), and the answer is false.
bool OsXmlTakeFieldText(char* a_szField, unsigned long a_u32Size, const OsXmlCallback* a_posxmlcallback,
                        EOSXMLFIELDFORM a_eform = OS_XMLFIELD_TEXT);
// True when the element's whole text is a decimal number from 0 to the
// maximum, XML white space around it allowed (then stored); otherwise the value is left as it was, one error
// line names the element and the range, and the answer is false.
bool OsXmlTakeFieldNumber(unsigned long long* a_pu64Value, unsigned long long a_u64Max,
                          const OsXmlCallback* a_posxmlcallback);

#endif
