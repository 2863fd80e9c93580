/*
 * Turns a report's status word into an EDPSTS code. EnterReportstatusStatus gives the element's
 * content to DpStatusFromWord, which searches the word table, and the code lands in m_edpsts,
 * where GetStatus reads it. An unknown word is logged and replaces the earlier code with
 * DP_STS_FAIL.
 */
#include "dev/dp/dp_creportstatus.h"

#include <cstring>

#include "os/os_coslog.h"

namespace {

// A word's position is its code, so the order must match EDPSTS: "busy" at index 2 is DP_STS_BUSY.
// A word too few would leave a null pointer at the end for strcmp to read.
const char* const s_aszEdpsts[DP_STS_LAST] = {
    "success",
    "fail",
    "busy",
    "calibrationrequired",
    "cleanguides",
    "coveropen",
    "criticalerror",
    "disconnected",
    "ecdocustomlearnfail",
    "endofmessages",
    "endofinput",
    "endofoutput",
    "endofsheet",
    "invalidstate",
    "lampswarming",
    "multifeed",
    "nofeederfound",
    "noimageready",
    "noprintheadfound",
    "notcomplete",
    "notenoughcolor",
    "notenoughpages",
    "nowhitepatchfound",
    "paperjam",
    "useraction",
    "notowner",
};

}  // namespace

bool DpStatusFromWord(const char* a_szWord, EDPSTS* a_pedpsts) {
  *a_pedpsts = DP_STS_FAIL;
  if (!a_szWord) return false;
  for (unsigned int code = 0; code < DP_STS_LAST; code++)
    if (!strcmp(s_aszEdpsts[code], a_szWord)) {
      *a_pedpsts = (EDPSTS)code;
      return true;
    }
  return false;
}

DP_ACCEPT(CReportStatus, EnterReportstatus)
DP_ACCEPT(CReportStatus, ExitReportstatus)

// An unknown word is no failure of the parse: the rest of the reply is
// still applied.
EOSSTS CReportStatus::EnterReportstatusStatus(OsXmlCallback* a_posxmlcallback) {
  const char* word = DpContent(a_posxmlcallback);
  if (!DpStatusFromWord(word, &m_edpsts)) OSLOG(OS_LOG_PROGRAM, "Unrecognized status %s", word);
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportStatus, EnterReportstatusStatus)
