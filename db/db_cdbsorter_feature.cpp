// The sorter's operations on one feature: each goes to the feature object,
// and a feature the scanner did not report fails with its class or data
// message.
#include <cstring>
#include <type_traits>

#include "db/db_cdbsorter.h"
#include "db/db_cdbsorter_guard.h"
#include "db/db_cdbsortbarcode.h"
#include "db/db_cdbsortbarcoderulegroup.h"
#include "db/db_cdbsortmultifeed.h"
#include "db/db_cdbsortpatch.h"
#include "db/db_cdbsortsize.h"
#include "db/db_sorttext.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

// Both message tables and both name tables are indexed by the feature's enum value minus 1, in the
// order barcode, multifeed, patch, size. With barcode at 1, patch is 3 and reads entry 2. A change
// to the enum's order or its first value has to be matched in the four tables.
const char* const kClassMessages[] = {"Sorter Barcode class not initialized...",
                                      "Sorter Multifeed class not initialized...",
                                      "Sorter Patch class not initialized...", "Sorter Size class not initialized..."};
const char* const kDataMessages[] = {"No Sorter Barcode data is defined...", "No Sorter Multifeed data is defined...",
                                     "No Sorter Patch data is defined...", "No Sorter Size data is defined..."};
// The feature's name in the failure texts: "SortPatch -> Set() failed..."
// and, for the backups of the whole configuration, "Patch -> ...".
const char* const kSortNames[] = {"SortBarcode", "SortMultifeed", "SortPatch", "SortSize"};
// Barcode keeps its "Sort" prefix here while the other three drop it, so a failed backup reads
// "SortBarcode -> SaveBackupCopy() failed..." for barcode but "Patch -> SaveBackupCopy()
// failed..." for patch.
const char* const kBackupNames[] = {"SortBarcode", "Multifeed", "Patch", "Size"};

// This range test is what keeps the table lookups in bounds: a value of 0 would otherwise read
// entry -1, and 5 would read past the end. It relies on the four features having consecutive
// values, as do the loops from barcode to size further down.
bool Known(EDB_SORTER_FEATURE a_edbsorterfeature) {
  if (a_edbsorterfeature >= DB_SORTER_FEATURE_BARCODE && a_edbsorterfeature <= DB_SORTER_FEATURE_SIZE) return true;
  OSLOG(OS_LOG_ERROR, "Unrecognized Sorter Feature...%d", (int)a_edbsorterfeature);
  return false;
}

// A feature's status, logged as "<name> -> <operation>() failed...%d"
// unless it is 0 (or 14 where a_blQuiet14).
int Logged(int a_iStatus, const char* a_szName, const char* a_szOperation, bool a_blQuiet14) {
  // Status 14 is kept out of the log for callers that pass true, but it is still returned
  // unchanged, so they have to deal with it as a nonzero status.
  if (a_iStatus != 0 && !(a_blQuiet14 && a_iStatus == 14))
    OSLOG(OS_LOG_ERROR, "%s -> %s() failed...%d", a_szName, a_szOperation, a_iStatus);
  return a_iStatus;
}

// Evaluated at compile time, so that "if constexpr" can drop the rule calls for multifeed, whose
// class then needs no such methods. Any other type counts as holding rules, so a new feature class
// without rules has to be excluded here as well.
template <class Feature>
constexpr bool kHoldsRules = !std::is_same<Feature, CDbSortMultifeed>::value;

}  // namespace

// Runs a_op on the feature object; a missing one logs its class message
// (or its data message) and gives a_iMissing.
template <class Op>
int CDbSorter::Visit(EDB_SORTER_FEATURE a_edbsorterfeature, bool a_blDataMessage, int a_iMissing, Op a_op) {
  // An unknown value has to leave here, before the message tables are indexed. The operation is a
  // generic lambda compiled once for each of the four feature classes, so its body must be valid
  // for all of them or branch with "if constexpr".
  if (!Known(a_edbsorterfeature)) return a_iMissing;
  if (a_edbsorterfeature == DB_SORTER_FEATURE_BARCODE && m_psortbarcode) return a_op(m_psortbarcode);
  if (a_edbsorterfeature == DB_SORTER_FEATURE_MULTIFEED && m_psortmultifeed) return a_op(m_psortmultifeed);
  if (a_edbsorterfeature == DB_SORTER_FEATURE_PATCH && m_psortpatch) return a_op(m_psortpatch);
  if (a_edbsorterfeature == DB_SORTER_FEATURE_SIZE && m_psortsize) return a_op(m_psortsize);
  // Reached when the value is known but its object pointer is null. Callers for which an absent
  // feature is an ordinary case ask for the data message, logged as debug information; the others
  // get an error entry.
  if (a_blDataMessage)
    OSLOGDBG(OS_LOG_INFO, "%s", kDataMessages[a_edbsorterfeature - 1]);
  else
    OSLOG(OS_LOG_ERROR, "%s", kClassMessages[a_edbsorterfeature - 1]);
  return a_iMissing;
}

int CDbSorter::Set(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype,
                   const char* a_szXml) {
  CDbSorterGuard guard(m_pdatabase);
  return Visit(a_edbsorterfeature, false, 1, [&](auto* a_pfeature) {
    return Logged(a_pfeature->Set(a_edbsorterdatatype, a_szXml), kSortNames[a_edbsorterfeature - 1], "Set", true);
  });
}

int CDbSorter::Validate(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szXml, bool a_blNoParse) {
  CDbSorterGuard guard(m_pdatabase);
  // An absent feature gives 1 here, the same as a failed check, which is why PassesChecks asks
  // FeatureExists first and lets an absent feature pass.
  return Visit(a_edbsorterfeature, true, 1, [&](auto* a_pfeature) {
    int sts;
    if constexpr (kHoldsRules<std::remove_pointer_t<decltype(a_pfeature)>>) {
      sts = a_pfeature->Validate(a_szXml, a_blNoParse);
    } else if (a_blNoParse) {
      // Without parsing, the multifeed feature's check is that of its
      // switch, which its own validation makes after the parse.
      sts = ValidateTrueFalse("sortmultifeedenable", a_pfeature->GetSortMultifeedEnable()) == 0 ? 0 : 1;
    } else {
      // Null text is refused with 1 before the multifeed parser sees it. In the branch above the
      // text is not looked at, so there null is acceptable.
      sts = a_szXml ? a_pfeature->Validate(a_szXml) : 1;
    }
    return Logged(sts, kSortNames[a_edbsorterfeature - 1], "Validate", false);
  });
}

int CDbSorter::ItemCount(EDB_SORTER_FEATURE a_edbsorterfeature) {
  CDbSorterGuard guard(m_pdatabase);
  return Visit(a_edbsorterfeature, true, 0, [&](auto* a_pfeature) {
    using Feature = std::remove_pointer_t<decltype(a_pfeature)>;
    if constexpr (std::is_same<Feature, CDbSortBarcode>::value) {
      // Groups and the rules inside them both count as items: two groups holding 3 and 1 rules
      // give 2 + 3 + 1 = 6. A group without rules still counts as 1.
      int count = a_pfeature->GetRuleGroupCount();
      for (int index = 0; index < a_pfeature->GetRuleGroupCount(); index++)
        count += a_pfeature->GetRuleGroup(index)->GetRuleCount();
      return count;
    } else if constexpr (kHoldsRules<Feature>) {
      return a_pfeature->GetRuleCount();
    } else {
      return 0;
    }
  });
}

int CDbSorter::Cleanup(EDB_SORTER_FEATURE a_edbsorterfeature) {
  CDbSorterGuard guard(m_pdatabase);
  // The operation's own 0 means that the object was there and was cleaned; its pointer stays set,
  // so the feature can still be visited afterwards.
  return Visit(a_edbsorterfeature, true, 1, [&](auto* a_pfeature) {
    a_pfeature->Cleanup();
    return 0;
  });
}

int CDbSorter::SaveBackupCopy(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  CDbSorterGuard guard(m_pdatabase);
  // A 14 comes back without a log entry, yet OpenEdit takes only 0 as a backup made, so the edit
  // then has no copy to go back to.
  return Visit(a_edbsorterfeature, false, 1, [&](auto* a_pfeature) {
    return Logged(a_pfeature->SaveBackupCopy(a_edbsorterdatatype), kBackupNames[a_edbsorterfeature - 1],
                  "SaveBackupCopy", true);
  });
}

int CDbSorter::RestoreBackupCopy(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  CDbSorterGuard guard(m_pdatabase);
  // PutOpenEditBack drops its claim on the backup whatever status comes back from here, so a
  // failed restore is not tried a second time.
  return Visit(a_edbsorterfeature, false, 1, [&](auto* a_pfeature) {
    return Logged(a_pfeature->RestoreBackupCopy(a_edbsorterdatatype), kBackupNames[a_edbsorterfeature - 1],
                  "RestoreBackupCopy", true);
  });
}

// The rule backups exist for the features that hold rules; multifeed has
// none and answers at once.
#define SORTER_RULE_OPERATION(operation)                                                            \
  int CDbSorter::operation(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szXml) {             \
    CDbSorterGuard guard(m_pdatabase);                                                              \
    return Visit(a_edbsorterfeature, false, 1, [&](auto* a_pfeature) {                              \
      if constexpr (kHoldsRules<std::remove_pointer_t<decltype(a_pfeature)>>) {                     \
        return Logged(a_pfeature->operation(a_szXml), kSortNames[a_edbsorterfeature - 1], #operation, \
                      false);                                                                       \
      } else {                                                                                      \
        OSLOGDBG(OS_LOG_INFO, "%s() for MULTIFEED is not supported...", #operation);                \
        return 0;                                                                                   \
      }                                                                                             \
    });                                                                                             \
  }
// The operation's name serves as the sorter's method, as the feature's method and as the text in
// the log, so the three have to match: a patch failure with status 1 reads "SortPatch ->
// BackupRule() failed...1". Multifeed answers 0, so PutRefusedBeginBack does not take the lack of
// a rule backup for a failure.
SORTER_RULE_OPERATION(BackupRule)
SORTER_RULE_OPERATION(RestoreBackupRule)
SORTER_RULE_OPERATION(ClearBackupRule)

// Only barcode rule groups are moved.
int CDbSorter::MoveRuleGroup(const char* a_szXml, EDB_SORTER_FEATURE a_edbsorterfeature,
                             E_SORTER_CMD_ACTION a_edirection) {
  CDbSorterGuard guard(m_pdatabase);
  return Visit(a_edbsorterfeature, false, 1, [&](auto* a_pfeature) {
    if constexpr (std::is_same<std::remove_pointer_t<decltype(a_pfeature)>, CDbSortBarcode>::value) {
      return a_pfeature->MoveRuleGroup(a_szXml, a_edirection);
    } else {
      OSLOG(OS_LOG_ERROR, "Move Rule not available for 'sort by %s'...", GetFeatureName(a_edbsorterfeature));
      return 1;
    }
  });
}

int CDbSorter::DeleteRuleOrGroup(const char* a_szXml, EDB_SORTER_FEATURE a_edbsorterfeature) {
  CDbSorterGuard guard(m_pdatabase);
  return Visit(a_edbsorterfeature, false, 1, [&](auto* a_pfeature) {
    // Barcode decides from the XML whether a rule or a group goes, patch and size have rules
    // alone, and multifeed is refused with 1. The feature's status is passed on without a log
    // entry from here.
    if constexpr (std::is_same<std::remove_pointer_t<decltype(a_pfeature)>, CDbSortBarcode>::value) {
      return a_pfeature->DeleteRuleOrGroup(a_szXml);
    } else if constexpr (kHoldsRules<std::remove_pointer_t<decltype(a_pfeature)>>) {
      return a_pfeature->DeleteRule(a_szXml);
    } else {
      OSLOG(OS_LOG_ERROR, "Delete not available for 'sort by multifeed'...");
      return 1;
    }
  });
}

int CDbSorter::Dump(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  CDbSorterGuard guard(m_pdatabase);
  return Visit(a_edbsorterfeature, true, 0, [&](auto* a_pfeature) {
    return Logged(a_pfeature->Dump(a_edbsorterdatatype), kSortNames[a_edbsorterfeature - 1], "Dump", true);
  });
}

int CDbSorter::DumpAll(EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  CDbSorterGuard guard(m_pdatabase);
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++) {
    int sts = Dump((EDB_SORTER_FEATURE)feature, a_edbsorterdatatype);
    // An absent feature gives 0 from Dump, and 14 is passed over, so neither stops the loop.
    // Another nonzero status ends it at once and the later features are not dumped: a 1 from
    // multifeed leaves out patch and size.
    if (sts != 0 && sts != 14) return sts;
  }
  return 0;
}

int CDbSorter::ClearAllModifiedFlags() {
  CDbSorterGuard guard(m_pdatabase);
  if (m_psortbarcode) m_psortbarcode->ClearModifiedFlags();
  if (m_psortmultifeed) m_psortmultifeed->ClearModifiedFlags();
  if (m_psortpatch) m_psortpatch->ClearModifiedFlags();
  if (m_psortsize) m_psortsize->ClearModifiedFlags();
  return 0;
}

char* CDbSorter::ReconstructXML(EDB_SORTER_FEATURE a_edbsorterfeature, bool a_blReport) {
  CDbSorterGuard guard(m_pdatabase);
  // The text travels through this captured variable because the operation can return only an int
  // status. It stays null for an absent or unknown feature. The caller owns the result and
  // releases it with OsMemFree, as LoadsBackAsItStands does.
  char* text = nullptr;
  Visit(a_edbsorterfeature, false, 1, [&](auto* a_pfeature) {
    text = a_pfeature->ReconstructXML(a_blReport);
    return 0;
  });
  return text;
}

const char* CDbSorter::Get(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype) {
  CDbSorterGuard guard(m_pdatabase);
  const char* text = nullptr;
  // An absent feature gives null here without the log entry that Visit would make. The pointer
  // found below is handed on as the feature returns it, with no copy made, unlike the text from
  // SavedForm.
  if (!FeatureExists(a_edbsorterfeature)) return nullptr;
  Visit(a_edbsorterfeature, true, 1, [&](auto* a_pfeature) {
    text = a_pfeature->Get(a_edbsorterdatatype);
    return 0;
  });
  return text;
}

// An open edit changes the profile only by what it changed so far: a begin
// refused with nothing changed leaves the profile as it was.  (A load of
// the current profile asks HasOpenEdit too, to reach the sorter and end
// the edit.)
bool CDbSorter::IsProfileModified() {
  CDbSorterGuard guard(m_pdatabase);
  bool modified = false;
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++) {
    // Skipping absent features keeps this query from logging a message for each of them.
    if (!FeatureExists((EDB_SORTER_FEATURE)feature)) continue;
    Visit((EDB_SORTER_FEATURE)feature, true, 0, [&](auto* a_pfeature) {
      if (a_pfeature->IsProfileModified()) modified = true;
      return 0;
    });
  }
  return modified;
}

bool CDbSorter::HasOpenEdit() {
  CDbSorterGuard guard(m_pdatabase);
  // The action is the mark of an open edit, not the backup flag: after PutOpenEditBack the flag is
  // false, but the edit stays open until CloseEdit sets the action to SORTER_CMD_NONE.
  return m_eeditaction != SORTER_CMD_NONE;
}

int CDbSorter::MovePatchTypeAllRuleToLast() {
  CDbSorterGuard guard(m_pdatabase);
  // Without a patch object there is nothing to move, which counts as success; KeepOpenEdit puts
  // the edit back on a nonzero status.
  return m_psortpatch ? m_psortpatch->MovePatchTypeAllRuleToLast() : 0;
}

// Written straight into the reply: the feature's report form is built once.
void CDbSorter::AppendReport(SortText* a_preply, EDB_SORTER_FEATURE a_edbsorterfeature, bool a_blReport) {
  if (!FeatureExists(a_edbsorterfeature)) return;
  Visit(a_edbsorterfeature, false, 0, [&](auto* a_pfeature) {
    a_pfeature->WriteXml(a_preply, a_blReport);
    return 0;
  });
}

// The feature of an open edit is saved as its begin found it.
char* CDbSorter::SavedForm(EDB_SORTER_FEATURE a_edbsorterfeature) {
  // Both conditions are needed: a feature without an open edit, or one whose backup could not be
  // made or was used up, is saved in its present form.
  if (!EditOpen(a_edbsorterfeature) || !m_bleditbackup) return ReconstructXML(a_edbsorterfeature, false);
  const char* before = nullptr;
  Visit(a_edbsorterfeature, false, 0, [&](auto* a_pfeature) {
    before = a_pfeature->GetBackupCopy();
    return 0;
  });
  if (!before) return ReconstructXML(a_edbsorterfeature, false);
  // The feature keeps its backup for a later restore, so the caller gets a copy of its own,
  // allocated so that it is released in the same way as the ReconstructXML result. The extra byte
  // is the terminator, which memcpy takes along: "abc" needs 4 bytes.
  const size_t size = strlen(before) + 1;
  char* text = static_cast<char*>(OsMemAlloc(size));
  if (!text) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return nullptr;
  }
  memcpy(text, before, size);
  return text;
}
