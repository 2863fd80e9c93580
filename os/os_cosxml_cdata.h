// Free text written into the XML dialect inside CDATA sections.  The text
// may hold "]]>", which would end a section early: each one is split, the
// "]]" closing one section and the ">" opening the next, and the reader
// joins a leaf's sections back into the text.  Shared by every writer, so
// that what one writes the reader reads back the same.
#ifndef OS_COSXML_CDATA_H
#define OS_COSXML_CDATA_H

#include <cstring>

// Hands the pieces of the wrapped text, in order, to a_emit(const char*, size_t).
template <class Emit>
void OsXmlCdataPieces(const char* a_szText, Emit a_emit) {
  static const char kOpen[] = "<![CDATA[";
  static const char kClose[] = "]]>";
  static const char kSeam[] = "]]><![CDATA[";
  a_emit(kOpen, sizeof kOpen - 1);
  const char* rest = a_szText;
  for (const char* p = strstr(rest, kClose); p; p = strstr(p + 2, kClose)) {
    a_emit(rest, (size_t)(p + 2 - rest));
    a_emit(kSeam, sizeof kSeam - 1);
    rest = p + 2;
  }
  a_emit(rest, strlen(rest));
  a_emit(kClose, sizeof kClose - 1);
}

#endif
