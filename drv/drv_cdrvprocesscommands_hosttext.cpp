// An element's text taken into a fixed field of the command object.  The
// bounded copy leaves a field as it was when the text does not fit: empty
// where the command cleared it, the earlier command's text where it did
// not.  A handler reading that field would take the road of an absent
// element, or of the earlier one (a reset of every setting, the current
// profile deleted, the settings saved into it), and answer success.  So a
// text that does not fit refuses the task here, before the command's end
// handler runs, and nothing changes.
#include <climits>

#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "os/os_coslog.h"
#include "os/os_cosxml_fieldtext.h"

EOSSTS CDrvProcessCommands::TakeElementText(char* a_szField, unsigned long a_u32Size,
                                            const OsXmlCallback* a_posxmlcallback, const char* a_szRefusal) {
  if (OsXmlTakeFieldText(a_szField, a_u32Size, a_posxmlcallback)) return OS_STS_SUCCESS;
  ReplyStatus(a_szRefusal);
  return OS_STS_FAIL;
}

// atoi read a prefix ("12abc" is 12) and wrapped what an int cannot hold:
// a size or an offset the host did not give would go to the device.
EOSSTS CDrvProcessCommands::TakeElementNumber(int* a_piField, const OsXmlCallback* a_posxmlcallback,
                                              const char* a_szRefusal) {
  unsigned long long value = 0;
  if (OsXmlTakeFieldNumber(&value, INT_MAX, a_posxmlcallback)) {
    *a_piField = (int)value;
    return OS_STS_SUCCESS;
  }
  ReplyStatus(a_szRefusal);
  return OS_STS_FAIL;
}
