// An element's text taken into a fixed field of the command object.  The
// bounded copy leaves a field as it was when the text does not fit: empty
// where the command cleared it, the earlier command's text where it did
// not.  A handler reading that field would take the road of an absent
// element, or of the earlier one (a reset of every setting, the current
// profile deleted, the settings saved into it), and answer success.  So a
// text that does not fit refuses the task here, before the command's end
// handler runs, and nothing changes.
#include <cstring>

#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

EOSSTS CDrvProcessCommands::TakeElementText(char* a_szField, unsigned long a_u32Size,
                                            const OsXmlCallback* a_posxmlcallback, const char* a_szRefusal) {
  const char* text = a_posxmlcallback->szContent ? a_posxmlcallback->szContent : "";
  const size_t length = strlen(text);
  if (length < a_u32Size) {
    COsString::SStrCpy(a_szField, a_u32Size, text);
    return OS_STS_SUCCESS;
  }
  // The text itself may be of any length: only its size is logged.
  OSLOG(OS_LOG_ERROR, "%s refused, its text of %zu bytes does not fit its field of %lu...",
        a_posxmlcallback->szName ? a_posxmlcallback->szName : "", length, a_u32Size - 1);
  ReplyStatus(a_szRefusal);
  return OS_STS_FAIL;
}
