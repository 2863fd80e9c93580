// The end of <set> and the <setmany> transaction: the form a set's elements
// named is carried out, a value through the database's value road with the
// copies the model's side and image links ask for, and answered with what
// changed.  A <setmany> remembers every value at its start; a set of it that
// fails stops the task, and the dispatcher puts every value back.
#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/driverentry.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "drv/drv_cdrvsetform.h"
#include "os/os_coslog.h"

namespace {

// Compares the whole mask, not single bits: id, value and range make 1 + 2 + 8 = 11 and pass,
// while the same set with a list added makes 139 and matches no form.
bool IsValueForm(unsigned long long a_u64Form) {
  return a_u64Form == DRV_SETFORM_VALUE || a_u64Form == DRV_SETFORM_VALUEENUM ||
         a_u64Form == DRV_SETFORM_VALUERANGE;
}

bool IsRegionForm(unsigned long long a_u64Form) {
  return a_u64Form == DRV_SETFORM_REGION || a_u64Form == DRV_SETFORM_REGIONRANGE;
}

}  // namespace

// Takes an int because the results mix the database's statuses with DRV_SETRESULT_READONLY, which
// is not one of them. A status without a case of its own reads as "fail".
const char* CDrvProcessCommands::WordOfSetResult(int a_iResult) {
  switch (a_iResult) {
    case DB_STS_SUCCESS:
      return "success";
    case DB_STS_BADVALUE:
    case DB_STS_BADARGUMENT:
      return "badvalue";
    case DRV_SETRESULT_READONLY:
      return "readonly";
    case DB_STS_NOTAVAILABLE:
      return "notavailable";
    default:
      return "fail";
  }
}

// The second argument of CreateTaskReportGetSet is true where the report is written between
// StartReply and FinishReply, as for a bad value, and false where the call stands alone, as for a
// success.
void CDrvProcessCommands::ReplySetValue(int a_iResult) {
  if (a_iResult == DB_STS_SUCCESS) {
    CreateTaskReportGetSet(nullptr, false, false);
    return;
  }
  if (a_iResult == DB_STS_BADVALUE || a_iResult == DB_STS_BADARGUMENT) {
    // The refused value is answered with the setting as it stands.
    StartReply("badvalue");
    CreateTaskReportGetSet(m_pbody->commandarea.szId, true, false);
    FinishReply();
    return;
  }
  ReplyStatus(WordOfSetResult(a_iResult));
}

// Returns success even when the set failed, because the failure is told in the reply.
// ExitSetmanySet differs: there the returned status must stop the task. No branch returns early,
// so both database states set at the top are cleared again at the end.
EOSSTS CDrvProcessCommands::ExitSet(OsXmlCallback*) {
  CDatabase* database = m_pbody->pdatabase;
  const unsigned long long form = m_pbody->commandarea.set.u64Form;
  database->SetDbState(DB_STATE_HOSTCOMMAND);
  database->SetDbState(DB_STATE_SENDCONFIG);
  if (IsValueForm(form)) {
    // Must come before the write, since the reply reports what this set changed. Inside a
    // <setmany> it runs once, in EnterSetmany, so that the changes of all its sets add up.
    database->NotifyResetAll();
    ReplySetValue(SetCurrentLexicon());
  } else if (IsRegionForm(form)) {
    database->NotifyResetAll();
    SetRegion();
  } else if (form == DRV_SETFORM_DATAFILE) {
    SetDataFile();
  } else if (form == DRV_SETFORM_LIST) {
    SetWindowEnabledList();
  } else if (form == DRV_SETFORM_PROFILEITEM) {
    SetProfileItem();
  } else {
    OSLOG(OS_LOG_ERROR, "Unrecognized edriversettype %d...", (int)form);
    ReplyStatus("fail");
  }
  database->ClearDbState(DB_STATE_SENDCONFIG);
  database->ClearDbState(DB_STATE_HOSTCOMMAND);
  return OS_STS_SUCCESS;
}

// The values have to be remembered before the first inner set writes, or a rollback would restore
// a half-changed state. The form mask starts at 0 because each inner set only adds bits to it.
EOSSTS CDrvProcessCommands::EnterSetmany(OsXmlCallback*) {
  CDatabase* database = m_pbody->pdatabase;
  database->RememberAll();
  database->NotifyResetAll();
  database->SetDbState(DB_STATE_HOSTCOMMAND);
  m_pbody->u64SetManyForm = 0;
  return OS_STS_SUCCESS;
}

// A successful inner set writes no status of its own here, as ExitSetmany answers for the whole
// transaction. A profile item is not among the forms accepted here and ends in the last branch,
// unlike in ExitSet.
EOSSTS CDrvProcessCommands::ExitSetmanySet(OsXmlCallback*) {
  const unsigned long long form = m_pbody->commandarea.set.u64Form;
  // Collects the bits of all the sets: a value set (3) and a region set (33) leave 35, from which
  // ExitSetmany picks its reports.
  m_pbody->u64SetManyForm |= form;
  int result = DB_STS_SUCCESS;
  if (IsValueForm(form)) {
    result = SetCurrentLexicon();
    // Only the value form is answered here. For a region, a data file or a list just the result is
    // used, and no reply is added.
    if (result != DB_STS_SUCCESS) ReplyStatus(WordOfSetResult(result));
  } else if (IsRegionForm(form)) {
    result = SetRegion();
  } else if (form == DRV_SETFORM_DATAFILE) {
    result = SetDataFile();
  } else if (form == DRV_SETFORM_LIST) {
    result = SetWindowEnabledList();
  } else {
    OSLOG(OS_LOG_ERROR, "Unrecognized edriversettype %d...", (int)form);
    ReplyStatus("fail");
    result = DB_STS_FAIL;
  }
  return result == DB_STS_SUCCESS ? OS_STS_SUCCESS : OS_STS_FAIL;
}

EOSSTS CDrvProcessCommands::ExitSetmany(OsXmlCallback*) {
  const unsigned long long form = m_pbody->u64SetManyForm;
  StartReply("success");
  // A <setmany> without any set leaves the mask at 0, so both tests fail and the reply is a bare
  // success.
  if (form & (DRV_SETTYPE_ID | DRV_SETTYPE_VALUE | DRV_SETTYPE_ENUM | DRV_SETTYPE_RANGE | DRV_SETTYPE_LIST))
    CreateTaskReportGetSet(nullptr, true, false);
  if (form & (DRV_SETTYPE_ID | DRV_SETTYPE_REGION | DRV_SETTYPE_REGIONRANGE)) {
    // The command area is cleared at each <set>, so this is the id of the last one.
    if (strcmp(m_pbody->commandarea.szId, "barcodesearchregion") == 0)
      ReportBarcodeRegion(true);
    else
      ReportCroppingRegion(true);
  }
  FinishReply();
  m_pbody->pdatabase->ClearDbState(DB_STATE_HOSTCOMMAND);
  return OS_STS_SUCCESS;
}

// Resolves the id to a datum, checks its access, writes by container type and then spreads the
// value to linked or named bins. It writes no reply; ExitSet and ExitSetmanySet turn the result
// into one.
int CDrvProcessCommands::SetCurrentLexicon() {
  CDatabase* database = m_pbody->pdatabase;
  const DrvCommandArea& area = m_pbody->commandarea;
  if (strcmp(area.szId, "outputimagecount") == 0) return DB_STS_FAIL;
  const DbLookup2* record = database->LookupDriverLexicon(area.szId);
  if (!record) return DB_STS_FAIL;
  DrvSetTarget target;
  // The target may be the front datum although the rear was named, so the access and type checks
  // below apply to the datum that is really written.
  if (!DrvFindSetTarget(database, (EDBID)record->u32Id, area.set.szSide, area.set.szImage, &target))
    return DB_STS_FAIL;
  CDbDatum* datum = target.pdbdatum;
  const EDBACCESS access = database->GetAccess(datum);
  if (access == DB_ACCESS_HIDDEN || access == DB_ACCESS_READONLY || access == DB_ACCESS_READONLYHIDDEN) {
    OSLOG(OS_LOG_INFO, "Invalid Access %d", (int)access);
    return DRV_SETRESULT_READONLY;
  }
  if (access == DB_ACCESS_DISABLED) {
    OSLOG(OS_LOG_INFO, "Access disabled %d", (int)access);
    return DB_STS_NOTAVAILABLE;
  }
  // A set without value text counts as an empty one, which a range setting then reads as 0.
  const char* value = area.szSetValue ? area.szSetValue : "";
  const int type = database->GetContainerType(datum);
  int result = DB_STS_SUCCESS;
  switch (type) {
    case DB_CONTAINERTYPE_ENUM:
      result = SetCurrentLexiconEnum(datum);
      break;
    case DB_CONTAINERTYPE_STRING:
      result = database->SetCurrentString(datum, value);
      break;
    case DB_CONTAINERTYPE_RANGE: {
      // A range setting cannot take an enum list, whereas a string setting above accepts each of
      // the value forms and uses only the text.
      if (area.set.u64Form != DRV_SETFORM_VALUE && area.set.u64Form != DRV_SETFORM_VALUERANGE) {
        OSLOG(OS_LOG_ERROR, "Wrong container...%d", type);
        return DB_STS_FAIL;
      }
      int number = 0;
      if (!DrvSetValueNumber(value, &number)) {
        OSLOG(OS_LOG_INFO, "The value of %s is not a number...", area.szId);
        return DB_STS_BADVALUE;
      }
      if (area.set.u64Form == DRV_SETFORM_VALUE)
        result = database->SetCurrentLong(datum, number, false);
      else
        result = database->RangeSetCurrent(datum, number, area.set.iRangeMin, area.set.iRangeMax, area.set.iRangeStep);
      break;
    }
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized container...%d", type);
      return DB_STS_FAIL;
  }
  // Nothing is copied after a refused write, so a bad value cannot spread to the other bins.
  if (result != DB_STS_SUCCESS) return result;
  if (database->GetId(datum) == DB_ID_SIDESDIFFERENT &&
      DrvCfgIdentityNumber(DRV_CFGTAG_FORCEENABLECOPYSIDESDIFFERENT) != 0) {
    database->CopySidesDifferent();
    return DB_STS_SUCCESS;
  }
  // Without named bins the value follows the links: to the other side unless sides differ, and to
  // the other image unless images differ.
  if (!target.blAddressed) {
    CDbDatum* partner = target.pdbdatumPartner;
    if (partner && database->GetCurrentLongFromId(DB_ID_SIDESDIFFERENT) == DB_ID_SIDESDIFFERENT_ENUM_FALSE)
      database->CopySideToSide(partner, datum);
    if (database->GetCurrentLongFromId(DB_ID_IMAGESDIFFERENT) == DB_ID_IMAGESDIFFERENT_ENUM_FALSE) {
      CopyDataContainer(database->GetLinkedImage(datum), datum);
      // Runs after the side copy, so the partner already holds the new value when sides are
      // linked. When sides differ, its image receives the partner's own value.
      if (partner) CopyDataContainer(database->GetLinkedImage(partner), partner);
    }
    return DB_STS_SUCCESS;
  }
  // The list can include the datum's own bin and bins without this setting; CopyDataContainer
  // skips both. For "front" and "all" with the setting found in the color bin, the first pass does
  // nothing and the second fills the bitonal bin.
  for (int i = 0; i < target.iBinCount; ++i)
    CopyDataContainer(database->FindInBin((EDBBIN)target.aiBins[i], (EDBID)record->u32Id), datum);
  return DB_STS_SUCCESS;
}

int CDrvProcessCommands::SetCurrentLexiconEnum(CDbDatum* a_pdbdatum) {
  CDatabase* database = m_pbody->pdatabase;
  const DrvCommandArea& area = m_pbody->commandarea;
  const unsigned long long form = area.set.u64Form;
  if (form != DRV_SETFORM_VALUE && form != DRV_SETFORM_VALUEENUM) {
    OSLOG(OS_LOG_ERROR, "Wrong container...%d", (int)form);
    return DB_STS_FAIL;
  }
  if (form == DRV_SETFORM_VALUEENUM) {
    // The host may narrow the offered list to values the model offers.
    const bool anyDefaults = database->EnumGetDefaultItemCount(a_pdbdatum) > 0;
    // The whole list is checked before the old one is deleted, so an unsupported value leaves the
    // offered list as it was.
    for (unsigned int i = 0; i < area.set.u32EnumCount; ++i) {
      if (!anyDefaults || !database->EnumHasDefaultItem(a_pdbdatum, area.set.aiEnum[i])) {
        OSLOG(OS_LOG_ERROR, "App asked to add unsupported enum...%d", area.set.aiEnum[i]);
        return DB_STS_BADVALUE;
      }
    }
    database->EnumDeleteAllItems(a_pdbdatum);
    for (unsigned int i = 0; i < area.set.u32EnumCount; ++i) {
      const EOSSTS sts = database->EnumAddItem(a_pdbdatum, area.set.aiEnum[i]);
      if (sts != OS_STS_SUCCESS) {
        OSLOG(OS_LOG_ERROR, "EnumAddItem failed...%d", (int)sts);
        return (int)sts;
      }
    }
  }
  const DbLookupEnum* entry =
      database->LookupLexiconEnum(database->LookupGet(a_pdbdatum), area.szSetValue ? area.szSetValue : "");
  // Knowing the word is not enough: the value must also be in the current list, which for the enum
  // form is the one just built. A value the host left out of its own list is therefore refused.
  if (!entry || !database->EnumHasCurrentItem(a_pdbdatum, (int)entry->u32Value)) return DB_STS_BADVALUE;
  const int previous = database->GetCurrentLong(a_pdbdatum);
  const EDBSTS sts = database->SetCurrentLong(a_pdbdatum, (int)entry->u32Value, false);
  if (sts == DB_STS_SUCCESS || form == DRV_SETFORM_VALUE) return sts;
  database->ResetCurrent(a_pdbdatum);
  return database->SetCurrentLong(a_pdbdatum, previous, false);
}

// Picks the copy by how the two bins relate: other side, other image of the same side, or both. A
// missing datum or an equal bin is a quiet no-op, which lets callers pass lookup results
// unchecked.
void CDrvProcessCommands::CopyDataContainer(CDbDatum* a_pdbdatumDst, CDbDatum* a_pdbdatumSrc) {
  CDatabase* database = m_pbody->pdatabase;
  if (!a_pdbdatumDst || !a_pdbdatumSrc) return;
  const EDBBIN src = (EDBBIN)database->GetBin(a_pdbdatumSrc);
  const EDBBIN dst = (EDBBIN)database->GetBin(a_pdbdatumDst);
  if (src == dst) return;
  if (CDatabase::GetBinOtherSide(src) == dst) {
    database->CopySideToSide(a_pdbdatumDst, a_pdbdatumSrc);
  } else if (CDatabase::GetBinSameSide(src) == dst) {
    database->CopyImageToImage(a_pdbdatumDst, a_pdbdatumSrc);
  } else if (CDbDatum* otherSide = database->GetDatumOtherSide(a_pdbdatumSrc)) {
    // For the opposite corner the value comes from the source's other side, which must have been
    // written first. From color front to bitonal rear it is read from color rear, and the
    // "frontrear" and "all" row lists color rear ahead of bitonal rear.
    database->CopyImageToImage(a_pdbdatumDst, otherSide);
  }
}
