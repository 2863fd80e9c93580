// A sorting rule's text value (an enumerated value, a switch, an id or a
// free text), the access the user interface shows it with, and a flag that
// says whether a command stored it.  A second destruction of the same
// holder does nothing.
#ifndef DB_CDBSORTSTRING_H
#define DB_CDBSORTSTRING_H

#include <cstring>

#include "db/db_def.h"

typedef int EDBID_WINDOW;

class CDbSortString {
 public:
  CDbSortString();
  CDbSortString(EDBACCESS a_eaccess, const char* a_szText);
  ~CDbSortString();
  CDbSortString(const CDbSortString&) = delete;
  CDbSortString& operator=(const CDbSortString&) = delete;

  // The text, then the access; a refused text leaves the access alone.
  int InitString(EDBACCESS a_eaccess, const char* a_szText);
  // 0 (also for null, which leaves no text), or 2 when the copy cannot be
  // made; the flag is set by every store, the same text included.
  int SetCurrentString(const char* a_szText);
  const char* GetCurrentString() const { return m_szcurrent; }
  EDBACCESS GetAccess() const { return m_eaccess; }
  EDBACCESS SetAccess(EDBACCESS a_eaccess);
  bool IsModified() const { return m_blmodified; }
  void SetModified() { m_blmodified = true; }
  void ClearModified() { m_blmodified = false; }
  int Validate(EDBID_WINDOW a_edbidwindow, const char* a_szText) const { return a_szText ? 0 : 4; }

  int FixAccess() { return 0; }
  int FixCurrent() { return 0; }
  int FixDefault() { return 0; }
  void Reset() {}
  void FixDefaultReset() {}
  void MakeXml(long, int) {}

 private:
  char* m_szcurrent;
  EDBACCESS m_eaccess;
  bool m_blmodified;
  bool m_bldestroyed;
};

// The text a holder keeps, "null" for none or a missing holder, as the
// rules' forms and logs write it.
inline const char* SortStringText(const CDbSortString* a_pvalue) {
  const char* text = a_pvalue ? a_pvalue->GetCurrentString() : nullptr;
  return text ? text : "null";
}

// Whether a holder keeps exactly the text given.
inline bool SortStringIs(const CDbSortString* a_pvalue, const char* a_szText) {
  const char* text = a_pvalue ? a_pvalue->GetCurrentString() : nullptr;
  return text && strcmp(text, a_szText) == 0;
}

#endif
