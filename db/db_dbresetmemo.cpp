/*
 * Tells whether a reset can be skipped by comparing byte images of the state from before and after
 * the last full one. Replay takes the image and the marks into the pending members and compares
 * them with the kept start. When it returns false, the reset is run and Record must follow,
 * turning pending into start and taking a second image to see whether anything changed.
 */
#include "db/db_dbresetmemo.h"

#include <cstdint>

#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "db/db_cdbnotify.h"
#include "db/db_dbrecords.h"
#include "os/os_coslocale.h"

namespace {

template <class T>
void AppendRecord(std::string* a_pimage, const T* a_precord) {
  // A null record adds no bytes. Padding is copied too; a difference there only costs a full
  // reset.
  if (a_precord) a_pimage->append(reinterpret_cast<const char*>(a_precord), sizeof *a_precord);
}

}  // namespace

// Without the common block the image stays empty, which Record never counts as unchanged, so
// Replay returns false.
void DbResetMemo::Capture(CDatabase* a_pdatabase, bool a_blAll, std::string* a_pimage) {
  a_pimage->clear();
  const DbDatumCommon* common = CDbDatum::ms_pdatumcommon;
  if (!common) return;
  a_pimage->push_back(a_blAll ? '\1' : '\0');
  const uint32_t state = common->u32State.load();
  a_pimage->append(reinterpret_cast<const char*>(&state), sizeof state);
  const int windows = CDbDatum::GetWindowCount();
  a_pimage->append(reinterpret_cast<const char*>(&windows), sizeof windows);
  const EOSLANGUAGE language = g_poslocale ? g_poslocale->GetCurrentLanguage() : (EOSLANGUAGE)0;
  a_pimage->append(reinterpret_cast<const char*>(&language), sizeof language);
  // The device's tables and the host's overrides the rules consult.
  AppendRecord(a_pimage, a_pdatabase->GetEcdoCustomSettings());
  AppendRecord(a_pimage, a_pdatabase->DeviceGetEcdoHeader());
  AppendRecord(a_pimage, a_pdatabase->DeviceGetEcdoCustomHeader());
  AppendRecord(a_pimage, a_pdatabase->DeviceGetColorTableHeader());
  AppendRecord(a_pimage, a_pdatabase->GetOverride());
  // Each object by its cell and its address too: the marks put back
  // name objects by address, and must never name one made again elsewhere.
  const int cells = (int)(sizeof common->apdbdatum / sizeof *common->apdbdatum);
  for (int cell = 0; cell < cells; cell++) {
    CDbDatum* datum = common->apdbdatum[cell];
    if (!datum) continue;
    const uintptr_t address = reinterpret_cast<uintptr_t>(datum);
    a_pimage->append(reinterpret_cast<const char*>(&cell), sizeof cell);
    a_pimage->append(reinterpret_cast<const char*>(&address), sizeof address);
    datum->AppendState(a_pimage);
  }
}

void DbResetMemo::CaptureMarks(CDatabase* a_pdatabase, std::vector<CDbDatum*>* a_pmarks) {
  a_pmarks->clear();
  if (CDbNotify* notify = a_pdatabase->GetDbNotify()) notify->GetMarks(a_pmarks);
}

bool DbResetMemo::Replay(CDatabase* a_pdatabase, bool a_blAll) {
  Capture(a_pdatabase, a_blAll, &m_pending);
  CaptureMarks(a_pdatabase, &m_marksPending);
  // The marks are compared in order: the same ones listed differently also mean a full reset.
  if (!m_blHeld || !m_blChangedNothing || m_pending != m_start || m_marksPending != m_marksStart) return false;
  if (CDbNotify* notify = a_pdatabase->GetDbNotify()) notify->PutMarks(m_marksEnd);
  return true;
}

void DbResetMemo::Record(CDatabase* a_pdatabase) {
  m_start.swap(m_pending);
  m_marksStart.swap(m_marksPending);
  // The first byte of the start is the reset's switch; passing it again keeps it from making the
  // two images differ.
  Capture(a_pdatabase, m_start.size() && m_start[0], &m_scratch);
  m_blChangedNothing = !m_start.empty() && m_scratch == m_start;
  CaptureMarks(a_pdatabase, &m_marksEnd);
  m_blHeld = true;
}

// A starting point already pending stays, so a Record after this still works.
void DbResetMemo::Forget() {
  m_blHeld = false;
  m_blChangedNothing = false;
}
