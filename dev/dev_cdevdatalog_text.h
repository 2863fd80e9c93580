// Text helpers shared by the sources of the device information log: every
// append is bounded by the log's text and cut there; element contents are
// taken from a NUL-terminated text and cut to the caller's buffer.
#ifndef DEV_CDEVDATALOG_TEXT_H
#define DEV_CDEVDATALOG_TEXT_H

#include "dev/dev_cdevdatalog.h"

namespace devdatalog {

void Append(LogInfo* a_plog, const char* a_szText);
void Appendf(LogInfo* a_plog, const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
// The content of the first <element> ... </element> of the text; false,
// and the buffer empty, when either tag is missing.
bool ElementText(const char* a_szText, const char* a_szElement, char* a_szValue, unsigned long a_u32Size);
// A copy that keeps as much of the text as the buffer holds.
void CutCopy(char* a_szBuffer, unsigned long a_u32Size, const char* a_szText);
// A text from the device made fit for an element's content: the characters
// that would end or open markup become '_'.
void MarkupSafe(char* a_szBuffer, unsigned long a_u32Size, const char* a_szText);

}  // namespace devdatalog

#endif
