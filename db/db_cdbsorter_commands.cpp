// The sort-manager commands.  A command document names its features by
// their configuration elements; the sorter sets its command state, hands
// each feature its element (the features' handlers read that state) and
// answers with the features' report forms.
#include <cstdio>
#include <cstring>
#include <string>

#include "db/db_cdbsorter.h"
#include "db/db_cdbsorter_guard.h"
#include "db/db_cdbsortstring.h"
#include "db/db_sortread.h"
#include "db/db_sorttext.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

struct FeatureTags {
  const char* szName;
  const char* szOpen;
  const char* szClose;
};

const FeatureTags kFeatureTags[] = {
    {"sortbarcodeconfig", "<sortbarcodeconfig>", "</sortbarcodeconfig>"},
    {"sortmultifeedconfig", "<sortmultifeedconfig>", "</sortmultifeedconfig>"},
    {"sortpatchconfig", "<sortpatchconfig>", "</sortpatchconfig>"},
    {"sortsizeconfig", "<sortsizeconfig>", "</sortsizeconfig>"},
};

const FeatureTags& Tags(int a_ifeature) { return kFeatureTags[a_ifeature - DB_SORTER_FEATURE_BARCODE]; }

// A command names a feature by its element's name; a value holding that
// name (inside CDATA) names nothing.
bool Names(const char* a_szCommand, int a_ifeature) { return SortFindTag(a_szCommand, Tags(a_ifeature).szName); }

// A cancel is a first cancel element whose text is exactly "true".
bool Cancelled(const char* a_szCommand) {
  std::string text;
  return SortElementContent(a_szCommand, "<cancel>", "</cancel>", &text) && text == "true";
}

}  // namespace

// What a command works on while it runs.
struct CDbSorter::Command {
  const char* szText = nullptr;
  SortText reply;
  char* szContent = nullptr;
  const char* szBlock = nullptr;
  EDB_SORTER_FEATURE efeature = (EDB_SORTER_FEATURE)0;
  ~Command() { OsMemFree(szContent); }
};

// The reply grows with its reports, so it is always whole; only a want of
// memory leaves it incomplete, and then the command gives no reply.
char* CDbSorter::TakeReply(SortText* a_preply) {
  char* text = a_preply->Take();
  if (!text) OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
  return text;
}

char* CDbSorter::ProcessSortmgrSend(const char* a_szCommand) {
  CDbSorterGuard guard(m_pdatabase);
  if (!a_szCommand) {
    OSLOG(OS_LOG_PROGRAM, "Command not recognized...<%s>", "");
    return nullptr;
  }
  if (SortFindTag(a_szCommand, "<sortmgrget>")) return ProcessSortmgrGet(a_szCommand, true);
  if (SortFindTag(a_szCommand, "<sortmgrset>")) return ProcessSortmgrSet(DB_GROUP_SORTALL, a_szCommand);
  if (SortFindTag(a_szCommand, "<sortmgraddbegin>")) return ProcessSortmgrAddBegin(a_szCommand);
  if (SortFindTag(a_szCommand, "<sortmgraddend>")) return ProcessSortmgrAddEnd(a_szCommand);
  if (SortFindTag(a_szCommand, "<sortmgrchangebegin>")) return ProcessSortmgrChangeBegin(a_szCommand);
  if (SortFindTag(a_szCommand, "<sortmgrchangeend>")) return ProcessSortmgrChangeEnd(a_szCommand);
  if (SortFindTag(a_szCommand, "<sortmgrdelete>")) return ProcessSortmgrDelete(a_szCommand);
  if (SortFindTag(a_szCommand, "<sortmgrmoveup>")) return ProcessSortmgrMove(a_szCommand, SORTER_CMD_MOVEUP);
  if (SortFindTag(a_szCommand, "<sortmgrmovedown>")) return ProcessSortmgrMove(a_szCommand, SORTER_CMD_MOVEDOWN);
  if (SortFindTag(a_szCommand, "<sortmgrsettingchanged>")) return ProcessSortmgrSettingChanged(a_szCommand);
  OSLOG(OS_LOG_PROGRAM, "Command not recognized...<%s>", a_szCommand);
  return nullptr;
}

// A get is as long as the last one of the same features most of the time
// (the GUI asks again after every change): its reply starts in a block of
// that size instead of growing to it through blocks of every size below.
char* CDbSorter::ProcessSortmgrGet(const char* a_szCommand, bool a_blReport) {
  CDbSorterGuard guard(m_pdatabase);
  unsigned int named = 0;
  for (int feature = DB_SORTER_FEATURE_BARCODE; a_szCommand && feature <= DB_SORTER_FEATURE_SIZE; feature++)
    if (Names(a_szCommand, feature) && FeatureExists((EDB_SORTER_FEATURE)feature)) named |= 1u << (feature - 1);
  size_t& last = m_lastget[a_blReport ? 1 : 0][named];
  SortText reply(last);
  m_ecmdaction = SORTER_CMD_GET;
  m_ireporttype = SORTER_REPORT_COMPLETELIST;
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++)
    if (named & (1u << (feature - 1))) AppendReport(&reply, (EDB_SORTER_FEATURE)feature, a_blReport);
  m_ecmdaction = SORTER_CMD_NONE;
  last = reply.Length();
  return TakeReply(&reply);
}

// The content of the command's own element (the whole text when it has
// none) into a scratch copy; false for an empty content.
bool CDbSorter::ContentCopy(Command* a_pcommand, const char* a_szOpen, const char* a_szClose,
                            const char* a_szFailure) {
  const size_t size = strlen(a_pcommand->szText) + 1;
  a_pcommand->szContent = static_cast<char*>(OsMemAlloc(size));
  if (!a_pcommand->szContent) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return false;
  }
  std::string content;
  if (!SortFindTag(a_pcommand->szText, a_szOpen))
    memcpy(a_pcommand->szContent, a_pcommand->szText, size);
  else if (SortElementContent(a_pcommand->szText, a_szOpen, a_szClose, &content) && content.size() < size)
    memcpy(a_pcommand->szContent, content.c_str(), content.size() + 1);
  else
    a_pcommand->szContent[0] = 0;
  if (a_pcommand->szContent[0]) return true;
  OSLOG(OS_LOG_PROGRAM, "%s", a_szFailure);
  return false;
}

// The one feature a command names, or false after the refusal is logged.
bool CDbSorter::OneFeature(Command* a_pcommand, const char* a_szName) {
  int count = 0;
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++)
    if (Names(a_pcommand->szText, feature)) {
      count++;
      a_pcommand->efeature = (EDB_SORTER_FEATURE)feature;
    }
  if (count == 1) return true;
  OSLOG(OS_LOG_ERROR, "Illegal XML encountered for <%s>. Only 1 feature allowed...", a_szName);
  return false;
}

char* CDbSorter::FailCommand() {
  m_ecmdaction = SORTER_CMD_NONE;
  return nullptr;
}

char* CDbSorter::GetFeatureBlock(const char* a_szText, const char* a_szOpenTag, const char* a_szCloseTag) {
  if (!a_szText || !a_szOpenTag || !a_szCloseTag) return nullptr;
  std::string content;
  if (!SortElementContent(a_szText, a_szOpenTag, a_szCloseTag, &content) || content.empty()) return nullptr;
  const size_t size = strlen(a_szOpenTag) + content.size() + strlen(a_szCloseTag) + 1;
  char* block = static_cast<char*>(OsMemAlloc(size));
  if (!block) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return nullptr;
  }
  snprintf(block, size, "%s%s%s", a_szOpenTag, content.c_str(), a_szCloseTag);
  return block;
}

char* CDbSorter::ProcessSortmgrSet(int a_iMask, const char* a_szCommand) {
  CDbSorterGuard guard(m_pdatabase);
  Command command;
  command.szText = a_szCommand ? a_szCommand : "";
  m_ecmdaction = SORTER_CMD_SET;
  m_ireporttype = SORTER_REPORT_COMPLETELIST;
  const int last = a_iMask == DB_GROUP_SORTBARCODE ? DB_SORTER_FEATURE_BARCODE : DB_SORTER_FEATURE_SIZE;
  if (!ContentCopy(&command, "<sortmgrset>", "</sortmgrset>", "OsXmlGetContent failed..."))
    return FailCommand();
  // The set replaces what an open edit of a feature it names started
  // from: that edit is over before anything is set.
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= last; feature++)
    if (Names(command.szText, feature)) UndoEditsOf((EDB_SORTER_FEATURE)feature);
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= last; feature++) {
    const EDB_SORTER_FEATURE which = (EDB_SORTER_FEATURE)feature;
    if (!Names(command.szText, feature) || !FeatureExists(which)) continue;
    char* block = GetFeatureBlock(command.szText, Tags(feature).szOpen, Tags(feature).szClose);
    if (!block) {
      OSLOG(OS_LOG_PROGRAM, "GetFeatureBlock() for %s failed...%s", GetFeatureName(which), command.szText);
      return FailCommand();
    }
    const bool set = SetFeature(which, DB_SORTER_DATATYPE_CURRENT, block, &command.reply);
    OsMemFree(block);
    if (!set) return FailCommand();
  }
  m_ecmdaction = SORTER_CMD_NONE;
  return TakeReply(&command.reply);
}

char* CDbSorter::ProcessSortmgrSetCommon(EDB_SORTER_FEATURE a_edbsorterfeature,
                                         EDB_SORTER_DATATYPE a_edbsorterdatatype, const char* a_szBlock) {
  CDbSorterGuard guard(m_pdatabase);
  SortText reply;
  if (!SetFeature(a_edbsorterfeature, a_edbsorterdatatype, a_szBlock, &reply)) return nullptr;
  return TakeReply(&reply);
}

// One feature's data of the datatype from its block, and its report form
// appended to the reply; false when the feature refused the block.
bool CDbSorter::SetFeature(EDB_SORTER_FEATURE a_edbsorterfeature, EDB_SORTER_DATATYPE a_edbsorterdatatype,
                           const char* a_szBlock, SortText* a_preply) {
  if (!FeatureExists(a_edbsorterfeature)) {
    const char* name = GetFeatureName(a_edbsorterfeature);
    OSLOG(OS_LOG_ERROR, "Feature does not exist...<%s>", name ? name : "");
    return false;
  }
  if (a_edbsorterdatatype == DB_SORTER_DATATYPE_CURRENT) UndoEditsOf(a_edbsorterfeature);
  if (SaveBackupCopy(a_edbsorterfeature, a_edbsorterdatatype) != 0) {
    OSLOG(OS_LOG_PROGRAM, "SaveBackupCopy() failed...");
    return false;
  }
  // What the report held before, for a set that finds another feature's
  // open edit past the bound.
  size_t before = 0;
  const bool fitted = FullReportFits(&before);
  Cleanup(a_edbsorterfeature);
  int sts = Validate(a_edbsorterfeature, a_szBlock, false);
  if (sts != 0)
    OSLOG(OS_LOG_ERROR, "Error parsing/validating 'current' Sort by %s XML string...%d",
          GetFeatureName(a_edbsorterfeature), sts);
  // A configuration whose report no reply could carry would make every
  // later get fail: a set that makes it so, or makes it longer, is refused
  // as a set the feature refused.  One that shortens it is taken (the
  // reset of every feature at a session's begin goes through while an
  // edit left open holds a feature past the bound).
  size_t length = 0;
  if (sts == 0 && !FullReportFits(&length) && (fitted || length > before)) {
    OSLOG(OS_LOG_ERROR, "Sort by %s refused, the report of the configuration does not fit a reply...%zu of %zu bytes",
          GetFeatureName(a_edbsorterfeature), length, (size_t)(DB_SORTER_REPLY_SIZE - DB_SORTER_REPLY_ENVELOPE));
    sts = 1;
  }
  if (sts != 0 && RestoreBackupCopy(a_edbsorterfeature, a_edbsorterdatatype) != 0)
    OSLOG(OS_LOG_PROGRAM, "RestoreBackupCopy() failed...");
  if (sts != 0) return false;
  char* device = ReconstructXML(a_edbsorterfeature, false);
  if (device) {
    Set(a_edbsorterfeature, a_edbsorterdatatype, device);
    OsMemFree(device);
  }
  AppendReport(a_preply, a_edbsorterfeature, true);
  return true;
}

// ---------------------------------------------------------------------------
// The edit protocol.

char* CDbSorter::EditBegin(const char* a_szCommand, E_SORTER_CMD_ACTION a_eaction) {
  const bool add = a_eaction == SORTER_CMD_ADDBEGIN;
  const char* name = add ? "sortmgraddbegin" : "sortmgrchangebegin";
  Command command;
  command.szText = a_szCommand;
  m_ecmdaction = a_eaction;
  m_ireporttype = SORTER_REPORT_COMPLETEITEM;
  if (!OneFeature(&command, name)) return FailCommand();
  if (!ContentCopy(&command, add ? "<sortmgraddbegin>" : "<sortmgrchangebegin>",
                   add ? "</sortmgraddbegin>" : "</sortmgrchangebegin>", "OsXmlGetContent failed..."))
    return FailCommand();
  const EDB_SORTER_FEATURE feature = command.efeature;
  // A begin over an open edit starts a new edit over the old one, which is
  // first kept as its end would keep it: the two never mix.
  SettleOpenEdit();
  SetReportContext(feature, a_szCommand);
  // The whole configuration is kept, not only the item: the edit may also
  // change the feature's switches, and its cancel puts back everything it
  // changed.
  if (!OpenEdit(feature, a_eaction)) {
    OSLOG(OS_LOG_PROGRAM, "SaveBackupCopy() failed...");
    return nullptr;
  }
  if (!add && BackupRule(feature, a_szCommand) != 0) {
    OSLOG(OS_LOG_PROGRAM, "Backup Rule failed...");
    return nullptr;
  }
  const int items = ItemCount(feature);
  int sts = Validate(feature, command.szContent, false);
  if (sts != 0) {
    OSLOG(OS_LOG_ERROR, "Error parsing/validating 'current' Sort by %s XML string...%d", GetFeatureName(feature), sts);
    PutRefusedBeginBack(add ? nullptr : a_szCommand);
    return FailCommand();
  }
  if (add) m_bleditcreated = ItemCount(feature) > items;
  AppendReport(&command.reply, feature, true);
  m_ecmdaction = SORTER_CMD_NONE;
  return TakeReply(&command.reply);
}

char* CDbSorter::ProcessSortmgrAddBegin(const char* a_szCommand) {
  CDbSorterGuard guard(m_pdatabase);
  return EditBegin(a_szCommand, SORTER_CMD_ADDBEGIN);
}

char* CDbSorter::ProcessSortmgrChangeBegin(const char* a_szCommand) {
  CDbSorterGuard guard(m_pdatabase);
  return EditBegin(a_szCommand, SORTER_CMD_CHANGEBEGIN);
}

char* CDbSorter::ProcessSortmgrAddEnd(const char* a_szCommand) {
  CDbSorterGuard guard(m_pdatabase);
  return EditEnd(a_szCommand, SORTER_CMD_ADDEND);
}

char* CDbSorter::ProcessSortmgrChangeEnd(const char* a_szCommand) {
  CDbSorterGuard guard(m_pdatabase);
  return EditEnd(a_szCommand, SORTER_CMD_CHANGEEND);
}

char* CDbSorter::ProcessSortmgrDelete(const char* a_szCommand) {
  CDbSorterGuard guard(m_pdatabase);
  return EditEnd(a_szCommand, SORTER_CMD_DELETE);
}

char* CDbSorter::ProcessSortmgrMove(const char* a_szCommand, E_SORTER_CMD_ACTION a_edirection) {
  CDbSorterGuard guard(m_pdatabase);
  return EditEnd(a_szCommand, a_edirection == SORTER_CMD_MOVEDOWN ? SORTER_CMD_MOVEDOWN : SORTER_CMD_MOVEUP);
}

// The end commands, delete and the moves: they may be cancelled.
char* CDbSorter::EditEnd(const char* a_szCommand, E_SORTER_CMD_ACTION a_eaction) {
  struct Names4 { const char* szName; const char* szOpen; const char* szClose; };
  const bool move = a_eaction == SORTER_CMD_MOVEUP || a_eaction == SORTER_CMD_MOVEDOWN;
  const bool down = move && SortFindTag(a_szCommand, "<sortmgrmovedown>");
  const Names4 names = a_eaction == SORTER_CMD_ADDEND      ? Names4{"sortmgraddend", "<sortmgraddend>", "</sortmgraddend>"}
                       : a_eaction == SORTER_CMD_CHANGEEND ? Names4{"sortmgrchangeend", "<sortmgrchangeend>", "</sortmgrchangeend>"}
                       : a_eaction == SORTER_CMD_DELETE    ? Names4{"sortmgrdelete", "<sortmgrdelete>", "</sortmgrdelete>"}
                       : down ? Names4{"sortmgrmovexxx", "<sortmgrmovedown>", "</sortmgrmovedown>"}
                              : Names4{"sortmgrmovexxx", "<sortmgrmoveup>", "</sortmgrmoveup>"};
  const bool endsEdit = a_eaction == SORTER_CMD_ADDEND || a_eaction == SORTER_CMD_CHANGEEND;
  Command command;
  command.szText = a_szCommand;
  m_ecmdaction = a_eaction;
  m_ireporttype = SORTER_REPORT_COMPLETELIST;
  const bool cancelled = Cancelled(a_szCommand);
  bool done = ContentCopy(&command, names.szOpen, names.szClose, "OsXmlGetContent failed...") &&
              OneFeature(&command, names.szName);
  if (done) {
    command.szBlock = SortFindTag(command.szContent, Tags(command.efeature).szOpen);
    if (endsEdit) {
      done = EndEdit(&command, a_eaction, cancelled);
    } else if (cancelled) {
      m_ireporttype = SORTER_REPORT_EMPTY;
      done = EditEndCancelled(&command, a_eaction);
    } else {
      // The edit of the feature is settled first: a cancel after the
      // delete or the move must not bring back what they took away.
      if (EditOpen(command.efeature)) SettleOpenEdit();
      done = EditEndKept(&command, a_eaction);
    }
  }
  if (!done) {
    // A cancel that could not put back what it should is a failure, not
    // the empty answer of a cancel.
    if (m_ireporttype == SORTER_REPORT_EMPTY) m_edrvsts = DRV_STS_FAIL;
    return FailCommand();
  }
  m_ecmdaction = SORTER_CMD_NONE;
  return TakeReply(&command.reply);
}

// An add end or a change end ends the open edit of its feature, whatever
// kind of edit that is and whatever item the end names; another feature's
// open edit stays open.  Without an open edit of its feature it answers
// for the edit of that kind another command (an end of the other kind
// among them) closed, or else changes nothing.
bool CDbSorter::EndEdit(Command* a_pcommand, E_SORTER_CMD_ACTION a_eaction, bool a_blCancelled) {
  if (a_blCancelled) m_ireporttype = SORTER_REPORT_EMPTY;
  const EDB_SORTER_FEATURE feature = a_pcommand->efeature;
  if (EditOpen(feature)) return EndOpenEdit(a_pcommand, a_eaction, a_blCancelled);
  if (Closed(feature, a_eaction) != CLOSED_NONE) return EndClosedEdit(a_pcommand, a_eaction, a_blCancelled);
  return EndStrayEdit(a_pcommand, a_eaction, a_blCancelled);
}

bool CDbSorter::EndOpenEdit(Command* a_pcommand, E_SORTER_CMD_ACTION a_eaction, bool a_blCancelled) {
  const E_SORTER_CMD_ACTION edit = m_eeditaction;
  bool done;
  if (a_blCancelled) {
    done = PutOpenEditBack();
  } else {
    ReportEndedItem(a_pcommand);
    done = KeepOpenEdit(a_pcommand->szBlock);
    if (done) AppendReport(&a_pcommand->reply, a_pcommand->efeature, true);
  }
  // An end of the other kind ended the edit: the edit's own end, when it
  // comes, answers by what became of it, not as an end with nothing to end.
  if (IsAddKind(edit) != IsAddKind(a_eaction))
    Closed(a_pcommand->efeature, edit) = !a_blCancelled && done ? CLOSED_KEPT : CLOSED_UNDONE;
  CloseEdit();
  return done;
}

bool CDbSorter::EndClosedEdit(Command* a_pcommand, E_SORTER_CMD_ACTION a_eaction, bool a_blCancelled) {
  const EDB_SORTER_FEATURE feature = a_pcommand->efeature;
  const ClosedEdit closed = Closed(feature, a_eaction);
  Closed(feature, a_eaction) = CLOSED_NONE;
  if (a_blCancelled) {
    OSLOG(OS_LOG_ERROR, "The edit of Sort by %s was %s before its cancel, nothing is put back...",
          GetFeatureName(feature), closed == CLOSED_KEPT ? "kept" : "undone");
    return false;
  }
  if (closed == CLOSED_UNDONE) {
    OSLOG(OS_LOG_ERROR, "The edit of Sort by %s was undone before its end...", GetFeatureName(feature));
    return false;
  }
  ReportEndedItem(a_pcommand);
  AppendReport(&a_pcommand->reply, feature, true);
  return true;
}

// No edit to end: a kept end reports the feature as it stands, a cancelled
// add has no item to remove, and a cancelled change no copy to put back.
bool CDbSorter::EndStrayEdit(Command* a_pcommand, E_SORTER_CMD_ACTION a_eaction, bool a_blCancelled) {
  const EDB_SORTER_FEATURE feature = a_pcommand->efeature;
  if (a_blCancelled) {
    if (a_eaction == SORTER_CMD_ADDEND) return true;
    OSLOG(OS_LOG_ERROR, "Error restoring saved Rule - Sort by %s XML string...%d", GetFeatureName(feature), 1);
    return false;
  }
  ReportEndedItem(a_pcommand);
  if (a_eaction == SORTER_CMD_ADDEND) {
    const int sts = Validate(feature, a_pcommand->szBlock, true);
    if (sts != 0) {
      OSLOG(OS_LOG_ERROR, "Error (addend) validating 'current' Sort by %s XML string...%d", GetFeatureName(feature),
            sts);
      return false;
    }
  }
  AppendReport(&a_pcommand->reply, feature, true);
  return true;
}

// A kept end reports the item it names when it names a barcode rule, else
// the feature's whole list.
void CDbSorter::ReportEndedItem(Command* a_pcommand) {
  const bool rule = SetReportContext(a_pcommand->efeature, a_pcommand->szText) == SORTER_REPORTCONTEXT_RULE;
  m_ireporttype = rule ? SORTER_REPORT_COMPLETEITEM : SORTER_REPORT_COMPLETELIST;
}

bool CDbSorter::EditEndKept(Command* a_pcommand, E_SORTER_CMD_ACTION a_eaction) {
  const EDB_SORTER_FEATURE feature = a_pcommand->efeature;
  const char* name = GetFeatureName(feature);
  int sts = 0;
  if (a_eaction == SORTER_CMD_DELETE) {
    ReportEndedItem(a_pcommand);
    sts = DeleteRuleOrGroup(a_pcommand->szContent, feature);
    if (sts != 0) OSLOG(OS_LOG_ERROR, "Error deleting Rule/Group ('Sort by %s')...%d", name, sts);
  } else {
    SetReportContext(feature, a_pcommand->szText);
    sts = MoveRuleGroup(a_pcommand->szContent, feature, a_eaction);
    if (sts != 0) OSLOG(OS_LOG_ERROR, "Error Moving Rule Group ('Sort by %s')...%d", name, sts);
  }
  if (sts != 0) return false;
  AppendReport(&a_pcommand->reply, feature, true);
  return true;
}

// A cancelled delete or move changes nothing: its block is not read (the
// readers of the rule lists would take its rule for one to add while an
// add of the feature is open, and multifeed its values for new ones); the
// feature is only checked.
bool CDbSorter::EditEndCancelled(Command* a_pcommand, E_SORTER_CMD_ACTION) {
  const EDB_SORTER_FEATURE feature = a_pcommand->efeature;
  const int sts = Validate(feature, a_pcommand->szBlock, true);
  if (sts != 0)
    OSLOG(OS_LOG_ERROR, "Error parsing/validating 'current' Sort by %s XML string...%d", GetFeatureName(feature), sts);
  return sts == 0;
}

char* CDbSorter::ProcessSortmgrSettingChanged(const char* a_szCommand) {
  static const char* const kFailures[] = {"Error parsing/validating 'current' Sort by Barcode XML string...%d",
                                          "Error parsing/validating 'current' Sort by Multifeed XML string...%d",
                                          "Error parsing/validating 'current' Sort by Patch XML string...%d",
                                          "Error parsing/validating 'current' Sort by Size XML string...%d"};
  CDbSorterGuard guard(m_pdatabase);
  Command command;
  command.szText = a_szCommand;
  ClearAllModifiedFlags();
  m_ecmdaction = SORTER_CMD_SETTINGCHANGED;
  m_ireporttype = SORTER_REPORT_CHANGES;
  if (!ContentCopy(&command, "<sortmgrsettingchanged>", "</sortmgrsettingchanged>", "OsXmlGetContent failed..."))
    return FailCommand();
  bool done = true;
  // A feature named outside its own open edit is an edit of its own that
  // ends with this command: its configuration is kept to go back to.
  bool backedUp[DB_SORTER_FEATURE_SIZE] = {};
  EDB_SORTER_FEATURE refused = (EDB_SORTER_FEATURE)0;
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++) {
    if (!Names(a_szCommand, feature)) continue;
    const EDB_SORTER_FEATURE which = (EDB_SORTER_FEATURE)feature;
    if (FeatureExists(which) && !EditOpen(which)) {
      if (SaveBackupCopy(which, DB_SORTER_DATATYPE_CURRENT) != 0) {
        OSLOG(OS_LOG_PROGRAM, "SaveBackupCopy() failed...");
        done = false;
        break;
      }
      backedUp[feature - 1] = true;
    }
    int sts = Validate(which, command.szContent, false);
    if (sts == 3 && feature <= DB_SORTER_FEATURE_MULTIFEED) {
      OSLOG(OS_LOG_ERROR, "Bad arg error returned from %s validate()...",
            feature == DB_SORTER_FEATURE_BARCODE ? "Barcode" : "Multifeed");
      m_edrvsts = DRV_STS_BADVALUE;
    } else if (sts != 0) {
      OSLOG(OS_LOG_ERROR, kFailures[feature - 1], sts);
      done = false;
      refused = which;
      break;
    }
    AppendReport(&command.reply, which, true);
  }
  done = SettleSettingChange(backedUp, refused) && done;
  if (!done) return FailCommand();
  m_ecmdaction = SORTER_CMD_NONE;
  ClearAllModifiedFlags();
  return TakeReply(&command.reply);
}

// What the parse of a refused feature applied up to its refusal goes, as
// does a feature that fails its checks now (a value the parse applied
// before one it took as bad); each goes back to what it held before the
// command.  A feature whose own edit is open keeps what it has for that
// edit's end, which checks it.
bool CDbSorter::SettleSettingChange(const bool* a_pblBackedUp, EDB_SORTER_FEATURE a_erefused) {
  bool settled = true;
  bool kept[DB_SORTER_FEATURE_SIZE] = {};
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++) {
    const EDB_SORTER_FEATURE which = (EDB_SORTER_FEATURE)feature;
    if (!a_pblBackedUp[feature - 1]) continue;
    if (which != a_erefused && PassesChecks(which, nullptr)) {
      kept[feature - 1] = true;
      continue;
    }
    if (which != a_erefused)
      OSLOG(OS_LOG_ERROR, "Sort by %s fails its checks after the setting change...", GetFeatureName(which));
    settled = false;
    if (RestoreBackupCopy(which, DB_SORTER_DATATYPE_CURRENT) != 0)
      OSLOG(OS_LOG_PROGRAM, "RestoreBackupCopy() failed...");
  }
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++)
    if (kept[feature - 1] && !FitsOrPutBack((EDB_SORTER_FEATURE)feature)) settled = false;
  return settled;
}
