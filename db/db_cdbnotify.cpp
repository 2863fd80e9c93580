/*
 * Forwards each call to a CDbNotifyImpl that the constructor makes and the destructor deletes. If
 * that allocation yields null, the object still exists: the guard in each forwarding method logs
 * kNoBody and returns, giving null for a datum and 0 for a count, so callers see an empty set of
 * marks.
 */
#include "db/db_cdbnotify.h"

#include "db/db_cdbnotifyimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {
const char kNoBody[] = "m_pdbnotifyimpl is null...";
}

CDbNotify::CDbNotify() : m_pdbnotifyimpl(OsMemNew(CDbNotifyImpl)) {}

CDbNotify::~CDbNotify() {
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_pdbnotifyimpl);
  delete m_pdbnotifyimpl;
}

void CDbNotify::Set(unsigned int a_edbnotify, CDbDatum* a_pdbdatum) {
  OS_BODY_OR_RETURN(m_pdbnotifyimpl, OS_LOG_PROGRAM, kNoBody);
  m_pdbnotifyimpl->Set(a_edbnotify, a_pdbdatum);
}

void CDbNotify::Reset(unsigned int a_edbnotify, CDbDatum* a_pdbdatum) {
  OS_BODY_OR_RETURN(m_pdbnotifyimpl, OS_LOG_PROGRAM, kNoBody);
  m_pdbnotifyimpl->Reset(a_edbnotify, a_pdbdatum);
}

void CDbNotify::ResetAll(unsigned int a_edbnotify) {
  OS_BODY_OR_RETURN(m_pdbnotifyimpl, OS_LOG_PROGRAM, kNoBody);
  m_pdbnotifyimpl->ResetAll(a_edbnotify);
}

void CDbNotify::SetAll(unsigned int a_edbnotify) {
  OS_BODY_OR_RETURN(m_pdbnotifyimpl, OS_LOG_PROGRAM, kNoBody);
  m_pdbnotifyimpl->SetAll(a_edbnotify);
}

// With several bits given, the lowest set one picks the table: 6 (ACCESS and CONSTRAINT) reads
// ACCESS, 2.
CDbDatum* CDbNotify::Get(unsigned int a_edbnotify, int a_iWindow, int a_edbbin, int a_edbid) {
  OS_BODY_OR_RETURN(m_pdbnotifyimpl, OS_LOG_PROGRAM, kNoBody, nullptr);
  return m_pdbnotifyimpl->Get(a_edbnotify, a_iWindow, a_edbbin, a_edbid);
}

CDbDatum* CDbNotify::GetFirst(unsigned int a_edbnotify) {
  OS_BODY_OR_RETURN(m_pdbnotifyimpl, OS_LOG_PROGRAM, kNoBody, nullptr);
  return m_pdbnotifyimpl->GetFirst(a_edbnotify);
}

// The walk resumes from the datum's window, bin and id, not from its mark, so a loop may Reset the
// current datum before asking for the next.
CDbDatum* CDbNotify::GetNext(unsigned int a_edbnotify, CDbDatum* a_pdbdatum) {
  OS_BODY_OR_RETURN(m_pdbnotifyimpl, OS_LOG_PROGRAM, kNoBody, nullptr);
  return m_pdbnotifyimpl->GetNext(a_edbnotify, a_pdbdatum);
}

unsigned int CDbNotify::GetSidesCount() {
  OS_BODY_OR_RETURN(m_pdbnotifyimpl, OS_LOG_PROGRAM, kNoBody, 0);
  return m_pdbnotifyimpl->GetSidesCount();
}

unsigned int CDbNotify::GetImagesCount() {
  OS_BODY_OR_RETURN(m_pdbnotifyimpl, OS_LOG_PROGRAM, kNoBody, 0);
  return m_pdbnotifyimpl->GetImagesCount();
}

// Without a body the vector keeps its old contents, because the clearing is done by the
// implementation.
void CDbNotify::GetMarks(std::vector<CDbDatum*>* a_pmarks) {
  OS_BODY_OR_RETURN(m_pdbnotifyimpl, OS_LOG_PROGRAM, kNoBody);
  m_pdbnotifyimpl->GetMarks(a_pmarks);
}

void CDbNotify::PutMarks(const std::vector<CDbDatum*>& a_marks) {
  OS_BODY_OR_RETURN(m_pdbnotifyimpl, OS_LOG_PROGRAM, kNoBody);
  m_pdbnotifyimpl->PutMarks(a_marks);
}
