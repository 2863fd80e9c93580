// The status of a device report: the word of its reportstatus/status
// element as a code.  Every word not in the table counts as "fail".
#ifndef DP_EDPSTS_H
#define DP_EDPSTS_H

enum EDPSTS : unsigned int {
  DP_STS_SUCCESS = 0,
  DP_STS_FAIL = 1,
  DP_STS_BUSY = 2,
  DP_STS_CALIBRATIONREQUIRED = 3,
  DP_STS_CLEANGUIDES = 4,
  DP_STS_COVEROPEN = 5,
  DP_STS_CRITICALERROR = 6,
  DP_STS_DISCONNECTED = 7,
  DP_STS_ECDOCUSTOMLEARNFAIL = 8,
  DP_STS_ENDOFMESSAGES = 9,
  DP_STS_ENDOFINPUT = 10,
  DP_STS_ENDOFOUTPUT = 11,
  DP_STS_ENDOFSHEET = 12,
  DP_STS_INVALIDSTATE = 13,
  DP_STS_LAMPSWARMING = 14,
  DP_STS_MULTIFEED = 15,
  DP_STS_NOFEEDERFOUND = 16,
  DP_STS_NOIMAGEREADY = 17,
  DP_STS_NOPRINTHEADFOUND = 18,
  DP_STS_NOTCOMPLETE = 19,
  DP_STS_NOTENOUGHCOLOR = 20,
  DP_STS_NOTENOUGHPAGES = 21,
  DP_STS_NOWHITEPATCHFOUND = 22,
  DP_STS_PAPERJAM = 23,
  DP_STS_USERACTION = 24,
  DP_STS_NOTOWNER = 25,
  DP_STS_LAST = 26,
};

// The code of a status word, compared whole and case-sensitive; false (and
// DP_STS_FAIL) for a word that is not in the table.
bool DpStatusFromWord(const char* a_szWord, EDPSTS* a_pedpsts);

#endif
