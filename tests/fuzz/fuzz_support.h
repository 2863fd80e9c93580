// What the fuzz targets need of the services: tracked memory and a private
// folder, made once per process.  No debug log: a line written for every
// refused input would slow each run to a crawl.
#ifndef TEST_FUZZ_SUPPORT_H
#define TEST_FUZZ_SUPPORT_H

#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_cosmem.h"
#include "tests/support/support.h"

struct FuzzServices {
  COsMem mem{OS_MEM_METHOD_MALLOC, 1};
  testsupport::TempDir dir;

  static FuzzServices& Get() {
    static FuzzServices* s_pservices = new FuzzServices();
    return *s_pservices;
  }
};

// A reply the library hands out must be well-formed XML whatever the
// input was: read by the parser xmllint uses, and a reply it refuses stops
// the run with the reply shown.
inline void FuzzExpectWellFormed(const char* a_szReply) {
  if (!a_szReply || !a_szReply[0]) return;
  xmlDocPtr document = xmlReadMemory(a_szReply, (int)strlen(a_szReply), "reply.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (document) {
    xmlFreeDoc(document);
    return;
  }
  fprintf(stderr, "a reply that is not well-formed XML:\n%s\n", a_szReply);
  abort();
}

#endif
