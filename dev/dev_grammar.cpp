/*
 * Registers the handler object first and loads the template second, because the template's handler
 * names refer to "this". A null parser returns false without a log line, and a failed registration
 * skips the load.
 */
#include "dev/dev_grammar.h"

#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosxml.h"

bool DevGrammarLoad(COsXml* a_posxml, const char* a_szClass, void* a_pvObject, const char* a_szGrammar,
                    unsigned int a_eLoadFailureFlag) {
  if (!a_posxml) return false;
  if (a_posxml->DispatchAddObject("this", a_szClass, a_pvObject) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "DispatchAddObject failed...");
    return false;
  }
  if (a_posxml->DispatchLoad(a_szGrammar, (int)strlen(a_szGrammar)) != OS_STS_SUCCESS) {
    OSLOG(a_eLoadFailureFlag, "DispatchLoad failed...<%s>", a_szGrammar);
    return false;
  }
  return true;
}
