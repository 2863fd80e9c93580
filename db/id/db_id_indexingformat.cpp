/*
 * Moves the format to "imageaddress" once the index is really edited, and then leaves it there.
 * FixCurrent sorts the modified setting into values, texts and the print string. For the first two
 * it compares previous and current content, so writing the same value again changes nothing.
 * Changes made while a profile loads are ignored.
 */
#include "db/id/db_id_indexingformat.h"

#include <cstring>

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_ia.h"
#include "os/os_coslog.h"

namespace {

// The settings whose value edits the index.
bool IsIndexValue(int a_edbid) {
  // The ranges rely on the order of the ids: a new id placed between two bounds is taken in as
  // well.
  return (a_edbid >= DB_ID_BATCHCOUNT && a_edbid <= DB_ID_BATCHSTARTFUNCTION) || a_edbid == DB_ID_CHECKDIGIT ||
         a_edbid == DB_ID_IMAGEADDRESSTEMPLATES || (a_edbid >= DB_ID_LEVELTOFOLLOW1 && a_edbid <= DB_ID_LEVELTOFOLLOW3) ||
         (a_edbid >= DB_ID_PATCHCODEDETECTIONENABLED && a_edbid <= DB_ID_PATCHTRANSFER) ||
         a_edbid == DB_ID_PRINTERIMAGEADDRESSFORMAT || a_edbid == DB_ID_PRINTERIMAGEADDRESSLEVEL;
}

// The settings whose text edits the index.
bool IsIndexText(int a_edbid) {
  return a_edbid == DB_ID_IMAGEADDRESS || (a_edbid >= DB_ID_IMAGEADDRESS_A && a_edbid <= DB_ID_IMAGEADDRESS_D);
}

}  // namespace

EOSSTS CINDEXINGFORMAT::FollowPrintString(const char* a_szTemplate) {
  if (GetCurrentLong() != DB_ID_INDEXINGFORMAT_ENUM_NONE || !a_szTemplate) return OS_STS_SUCCESS;
  // Bytes compare as signed: those of multibyte characters fall below "A".
  for (const signed char* c = (const signed char*)a_szTemplate; *c; c++) {
    // The first letter from A to F decides. "12B" moves the format, "xE" fails, and "AE" moves it
    // because the A is met first. Lower-case letters are passed over.
    if (*c < 'A' || *c > 'F') continue;
    if (*c <= 'D') {
      SetCurrentLong(DB_ID_INDEXINGFORMAT_ENUM_IMAGEADDRESS);
      return OS_STS_SUCCESS;
    }
    OSLOG(OS_LOG_ERROR,
          "'E' and 'F' are not allowed in Print string for Indexing Format 'None'. Change Indexing Format first, "
          "then the Print string...");
    return (EOSSTS)DB_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

EOSSTS CINDEXINGFORMAT::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  if (!modified || dbrule::Db()->TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  if (GetCurrentLong() == DB_ID_INDEXINGFORMAT_ENUM_IMAGEADDRESS) return OS_STS_SUCCESS;
  int id = modified->GetId();
  bool edited = false;
  if (IsIndexValue(id)) {
    edited = modified->GetPreviousLong() != modified->GetCurrentLong();
  } else if (IsIndexText(id)) {
    // The texts compared are those of the machine bin, whichever bin the modified setting belongs
    // to; if it is not found there, nothing counts as edited.
    CDbDatum* machine = dbrule::Db()->FindDirect(DB_BIN_MACHINE, (EDBID)id);
    edited = machine && strcmp(machine->GetPreviousString(), machine->GetCurrentString()) != 0;
  } else if (id == DB_ID_PRINTERWRITESEQUENCESTRING) {
    return FollowPrintString(modified->GetCurrentString());
  }
  if (edited) SetCurrentLong(DB_ID_INDEXINGFORMAT_ENUM_IMAGEADDRESS);
  return OS_STS_SUCCESS;
}

EOSSTS CINDEXINGFORMAT::FixDefault() { return dbrule::IaFixDefault(this); }
