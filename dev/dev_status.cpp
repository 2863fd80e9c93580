// The device layer's code tables.
#include "dev/dev_status.h"

#include <cstring>

namespace {

// Turns status and event codes into texts by indexing fixed tables, and status words back into
// codes by searching two word tables. The lookups by code clamp the index to a table's last row,
// so a value out of range gets that row's text. Both word lookups go through FindWord, which
// stores DEV_STS_FAIL before it searches. The tables are constant, so no call affects a later one.
struct StatusText {
  const char* szName;
  const char* szHostWord;
};

// The code is the index, so the rows keep the order of EDEVSTS; a row moved or inserted would
// shift the texts of those after it. The two columns can differ: code 10 is DOUBLEDOCUMENT by name
// and multifeed to the host.
const StatusText s_szEdevsts[DEV_STS_LAST + 1] = {
    {"SUCCESS", "success"},
    {"FAIL", "fail"},
    {"BADARG", "fail"},
    {"BUSY", "busy"},
    {"CALIBRATIONREQUIRED", "calibrationrequired"},
    {"CANCEL", "cancel"},
    {"CLEANGUIDES", "cleanguides"},
    {"COVEROPEN", "coveropen"},
    {"CRITICALERROR", "criticalerror"},
    {"DISCONNECTED", "disconnected"},
    {"DOUBLEDOCUMENT", "multifeed"},
    {"ECDOCUSTOMLEARNFAIL", "ecdocustomlearnfail"},
    {"ENDOFJOB", "endofoutput"},
    {"ENDOFOUTPUT", "fail"},
    {"LAMPSWARMINGUP", "lampswarming"},
    {"LOWMEMORY", "nomemory"},
    {"NOFEEDERFOUND", "nofeederfound"},
    {"NOIMAGEAVAILABLE", "noimageready"},
    {"NOPRINTHEADFOUND", "noprintheadfound"},
    {"NOTCOMPLETE", "notcomplete"},
    {"NOTENOUGHCOLOR", "notenoughcolor"},
    {"NOTENOUGHPAGES", "notenoughpages"},
    {"NOWHITEPATCHFOUND", "nowhitepatchfound"},
    {"PAPERJAM", "paperjam"},
    {"PROCESSERROR", "imageprocessingerror"},
    {"NOMEDIA", "nomedia"},
    {"ENDOFSHEET", "endofsheet"},
    {"ENDOFMESSAGES", "fail"},
    {"BLANKIMAGE", "fail"},
    {"USERACTION", "useraction"},
    {"USERINPUT", "fail"},
    {"NOTOWNER", "notowner"},
    {"LAST", "fail"},
};

struct EventText {
  const char* szName;
  const char* szWord;
};

// Rows keep the order of EDEVEVENT, as the code is the index here too.
const EventText s_aszEdevent[DEV_EVENT_LAST + 1] = {
    {"UNDEFINED", nullptr},
    {"DEVICEBUTTON", "devicebutton"},
    {"DEVICEOFFLINE", "deviceoffline"},
    {"DEVICEONLINE", "deviceonline"},
    {"IMAGEAVAILABLE", "imageavailable"},
    {"LAMPSWARMING", "lampswarming"},
    {"MULTIFEED", "multifeed"},
    {"OPENCOMPLETE", "opencomplete"},
    {"PAPERJAM", "paperjam"},
    {"UIBUTTON", "uibutton"},
    {"IDMODIFIED", "idmodified"},
    {"PNPCHANGE", "pnpchange"},
    {"LAST", nullptr},
};

struct WordStatus {
  const char* szWord;
  EDEVSTS edevsts;
};

// Not the reverse of the host words: endofmessages is read as DEV_STS_ENDOFMESSAGES, whose host
// word is fail. A word without a row here, such as cancel, counts as unknown.
const WordStatus s_aDeviceWords[] = {
    {"success", DEV_STS_SUCCESS},
    {"busy", DEV_STS_BUSY},
    {"calibrationrequired", DEV_STS_CALIBRATIONREQUIRED},
    {"cleanguides", DEV_STS_CLEANGUIDES},
    {"coveropen", DEV_STS_COVEROPEN},
    {"criticalerror", DEV_STS_CRITICALERROR},
    {"disconnected", DEV_STS_DISCONNECTED},
    {"ecdocustomlearnfail", DEV_STS_ECDOCUSTOMLEARNFAIL},
    {"endofmessages", DEV_STS_ENDOFMESSAGES},
    {"endofoutput", DEV_STS_ENDOFJOB},
    {"endofsheet", DEV_STS_ENDOFSHEET},
    {"lampswarming", DEV_STS_LAMPSWARMINGUP},
    {"multifeed", DEV_STS_DOUBLEDOCUMENT},
    {"nofeederfound", DEV_STS_NOFEEDERFOUND},
    {"noimageready", DEV_STS_NOIMAGEAVAILABLE},
    {"noprintheadfound", DEV_STS_NOPRINTHEADFOUND},
    {"notcomplete", DEV_STS_NOTCOMPLETE},
    {"notenoughcolor", DEV_STS_NOTENOUGHCOLOR},
    {"notenoughpages", DEV_STS_NOTENOUGHPAGES},
    {"nowhitepatchfound", DEV_STS_NOWHITEPATCHFOUND},
    {"paperjam", DEV_STS_PAPERJAM},
    {"useraction", DEV_STS_USERACTION},
    {"notowner", DEV_STS_NOTOWNER},
};

const WordStatus s_aZibroWords[] = {
    {"success", DEV_STS_SUCCESS},
    {"endofoutput", DEV_STS_ENDOFJOB},
    {"nomemory", DEV_STS_LOWMEMORY},
    {"ecdocustomlearnfail", DEV_STS_ECDOCUSTOMLEARNFAIL},
    {"endofmessages", DEV_STS_ENDOFMESSAGES},
};

// The table comes in by reference, so its length is part of the type and an added row is searched
// with no count to update.
template <size_t N>
bool FindWord(const WordStatus (&a_table)[N], const char* a_szWord, EDEVSTS* a_pedevsts) {
  *a_pedevsts = DEV_STS_FAIL;
  // strcmp must not be given a null pointer; a null word counts as unknown, with DEV_STS_FAIL
  // already stored.
  if (!a_szWord) return false;
  for (const WordStatus& row : a_table)
    if (!strcmp(row.szWord, a_szWord)) {
      *a_pedevsts = row.edevsts;
      return true;
    }
  return false;
}

}  // namespace

const char* DevStatusName(EDEVSTS a_edevsts) {
  // The enum's base type is unsigned, so this one comparison bounds the index: 40 becomes 32, the
  // row LAST.
  return s_szEdevsts[a_edevsts < DEV_STS_LAST ? a_edevsts : DEV_STS_LAST].szName;
}

const char* DevStatusHostWord(EDEVSTS a_edevsts) {
  return s_szEdevsts[a_edevsts < DEV_STS_LAST ? a_edevsts : DEV_STS_LAST].szHostWord;
}

const char* DevEventName(EDEVEVENT a_edevevent) {
  return s_aszEdevent[a_edevevent < DEV_EVENT_LAST ? a_edevevent : DEV_EVENT_LAST].szName;
}

const char* DevEventWord(EDEVEVENT a_edevevent) {
  // The first and last rows hold null, so a caller has to test the result before using it as a
  // string.
  return s_aszEdevent[a_edevevent < DEV_EVENT_LAST ? a_edevevent : DEV_EVENT_LAST].szWord;
}

bool DevStatusFromDeviceWord(const char* a_szWord, EDEVSTS* a_pedevsts) {
  return FindWord(s_aDeviceWords, a_szWord, a_pedevsts);
}

EDEVSTS DevStatusFromZibroWord(const char* a_szWord) {
  EDEVSTS edevsts;
  // The found flag can be dropped, because FindWord sets the code in either case.
  FindWord(s_aZibroWords, a_szWord, &edevsts);
  return edevsts;
}
