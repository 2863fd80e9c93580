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

char* CDbSorter::ProcessSortmgrGet(const char* a_szCommand, bool a_blReport) {
  CDbSorterGuard guard(m_pdatabase);
  SortText reply;
  m_ecmdaction = SORTER_CMD_GET;
  m_ireporttype = SORTER_REPORT_COMPLETELIST;
  for (int feature = DB_SORTER_FEATURE_BARCODE; a_szCommand && feature <= DB_SORTER_FEATURE_SIZE; feature++)
    if (Names(a_szCommand, feature) && FeatureExists((EDB_SORTER_FEATURE)feature))
      AppendReport(&reply, (EDB_SORTER_FEATURE)feature, a_blReport);
  m_ecmdaction = SORTER_CMD_NONE;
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

char* CDbSorter::FailCommand(bool a_blEndEdit) {
  m_ecmdaction = SORTER_CMD_NONE;
  if (a_blEndEdit) m_eeditaction = SORTER_CMD_NONE;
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
    return FailCommand(false);
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= last; feature++) {
    const EDB_SORTER_FEATURE which = (EDB_SORTER_FEATURE)feature;
    if (!Names(command.szText, feature) || !FeatureExists(which)) continue;
    char* block = GetFeatureBlock(command.szText, Tags(feature).szOpen, Tags(feature).szClose);
    if (!block) {
      OSLOG(OS_LOG_PROGRAM, "GetFeatureBlock() for %s failed...%s", GetFeatureName(which), command.szText);
      return FailCommand(false);
    }
    const bool set = SetFeature(which, DB_SORTER_DATATYPE_CURRENT, block, &command.reply);
    OsMemFree(block);
    if (!set) return FailCommand(false);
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
  // Whether refused or not, the set replaced what an open edit started from.
  RenewEditBackup(a_edbsorterfeature);
  if (sts != 0) return false;
  // The item an open add created went with the configuration replaced.
  Edit(a_edbsorterfeature).blcreated = false;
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
  if (!OneFeature(&command, name)) return FailCommand(false);
  if (!ContentCopy(&command, add ? "<sortmgraddbegin>" : "<sortmgrchangebegin>",
                   add ? "</sortmgraddbegin>" : "</sortmgrchangebegin>", "OsXmlGetContent failed..."))
    return FailCommand(false);
  const EDB_SORTER_FEATURE feature = command.efeature;
  SetReportContext(feature, a_szCommand);
  m_eeditaction = a_eaction;
  if (m_psortmgridgroup) m_psortmgridgroup->SetCurrentString("");
  if (m_psortmgridrule) m_psortmgridrule->SetCurrentString("");
  m_eeditfeature = feature;
  OpenEdit(feature);
  if (!add && BackupRule(feature, a_szCommand) != 0) {
    OSLOG(OS_LOG_PROGRAM, "Backup Rule failed...");
    return nullptr;
  }
  // A change too keeps the whole configuration: it may change the
  // feature's switches beside its item, and its end puts back everything
  // it changed when the result is past the bound.
  if (!KeepEditBackup(feature)) {
    OSLOG(OS_LOG_PROGRAM, "SaveBackupCopy() failed...");
    return nullptr;
  }
  const int items = ItemCount(feature);
  int sts = Validate(feature, command.szContent, false);
  if (sts != 0) {
    OSLOG(OS_LOG_ERROR, "Error parsing/validating 'current' Sort by %s XML string...%d", GetFeatureName(feature), sts);
    PutRefusedBeginBack(feature, add ? nullptr : a_szCommand);
    return FailCommand(false);
  }
  if (add) Edit(feature).blcreated = ItemCount(feature) > items;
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
      done = EditEndKept(&command, a_eaction);
      if (done && Edit(command.efeature).blopen) Edit(command.efeature).blmoved = true;
    }
  }
  // Whatever way the edit ends, what it leaves in force must fit a
  // reply; a kept edit that does not is refused.  A cancel has given the
  // edit up anyway.
  if (endsEdit && !SettleEdits(command.efeature) && !cancelled) done = false;
  if (!done) return FailCommand(endsEdit);
  m_ecmdaction = SORTER_CMD_NONE;
  if (endsEdit) m_eeditaction = SORTER_CMD_NONE;
  return TakeReply(&command.reply);
}

// The end of an add or a change keeps or undoes what the feature's own
// edit did; an end that finds no edit of its feature open runs as it
// always did, except that a cancel has then no item to remove.
bool CDbSorter::EndEdit(Command* a_pcommand, E_SORTER_CMD_ACTION a_eaction, bool a_blCancelled) {
  const EDB_SORTER_FEATURE feature = a_pcommand->efeature;
  const char* name = GetFeatureName(feature);
  EditState& edit = Edit(feature);
  const bool open = edit.blopen;
  const bool undone = edit.blundone;
  const bool created = edit.blcreated;
  const bool moved = edit.blmoved;
  edit = EditState{edit.blbackup, false, false, false, false};
  if (undone) {
    // Another end put the feature back while this edit was open: nothing
    // of it is in force to keep, and what came after goes too.  A cancel
    // too is told so: its answer is not the empty one of a cancel.
    OSLOG(OS_LOG_ERROR, "The edit of Sort by %s was undone before its end...", name);
    PutEditBackupBack(feature, false);
    return false;
  }
  if (a_blCancelled) m_ireporttype = SORTER_REPORT_EMPTY;
  if (a_eaction == SORTER_CMD_ADDEND && !created && (open || a_blCancelled)) {
    // An add whose begin created nothing has nothing to keep or remove;
    // what came after its begin goes.
    if (open) PutEditBackupBack(feature, false);
    if (!a_blCancelled) OSLOG(OS_LOG_ERROR, "The add of Sort by %s created nothing to keep...", name);
    return a_blCancelled;
  }
  if (a_blCancelled && open && moved) {
    // The item the edit worked on is no longer sure to be where its
    // position says: the configuration from before the edit goes back.
    return PutEditBackupBack(feature, false);
  }
  bool done = a_blCancelled ? EditEndCancelled(a_pcommand, a_eaction) : EditEndKept(a_pcommand, a_eaction);
  // A value the checks refuse (a setting change within the edit may have
  // left one) never stays once the edit ends.
  if (open && !PassesChecks(feature, a_pcommand->szBlock)) {
    OSLOG(OS_LOG_ERROR, "Sort by %s fails its checks at the end of its edit, the configuration before the edit is "
          "put back...", name);
    done = PutEditBackupBack(feature, false) && a_blCancelled;
  }
  return done;
}

bool CDbSorter::EditEndKept(Command* a_pcommand, E_SORTER_CMD_ACTION a_eaction) {
  const EDB_SORTER_FEATURE feature = a_pcommand->efeature;
  const char* name = GetFeatureName(feature);
  int sts = 0;
  if (a_eaction == SORTER_CMD_CHANGEEND) ClearBackupRule(feature, a_pcommand->szBlock);
  const bool rule = SetReportContext(feature, a_pcommand->szText) == SORTER_REPORTCONTEXT_RULE;
  if (a_eaction != SORTER_CMD_MOVEUP && a_eaction != SORTER_CMD_MOVEDOWN)
    m_ireporttype = rule ? SORTER_REPORT_COMPLETEITEM : SORTER_REPORT_COMPLETELIST;
  if (a_eaction == SORTER_CMD_ADDEND) {
    sts = Validate(feature, a_pcommand->szBlock, true);
    if (sts != 0) OSLOG(OS_LOG_ERROR, "Error (addend) validating 'current' Sort by %s XML string...%d", name, sts);
  } else if (a_eaction == SORTER_CMD_DELETE) {
    sts = DeleteRuleOrGroup(a_pcommand->szContent, feature);
    if (sts != 0) OSLOG(OS_LOG_ERROR, "Error deleting Rule/Group ('Sort by %s')...%d", name, sts);
  } else if (a_eaction != SORTER_CMD_CHANGEEND) {
    sts = MoveRuleGroup(a_pcommand->szContent, feature, a_eaction);
    if (sts != 0) OSLOG(OS_LOG_ERROR, "Error Moving Rule Group ('Sort by %s')...%d", name, sts);
  }
  // A patch rule of the type "all" catches every sheet: it goes last.
  const bool ended = a_eaction == SORTER_CMD_ADDEND || a_eaction == SORTER_CMD_CHANGEEND;
  if (sts == 0 && ended && feature == DB_SORTER_FEATURE_PATCH && m_ireporttype == SORTER_REPORT_COMPLETELIST) {
    sts = MovePatchTypeAllRuleToLast();
    if (sts != 0) OSLOG(OS_LOG_ERROR, "Error moving Rule with patch type 'all'...%d", sts);
  }
  if (sts != 0) return false;
  AppendReport(&a_pcommand->reply, feature, true);
  return true;
}

bool CDbSorter::EditEndCancelled(Command* a_pcommand, E_SORTER_CMD_ACTION a_eaction) {
  const EDB_SORTER_FEATURE feature = a_pcommand->efeature;
  const char* name = GetFeatureName(feature);
  int sts = 0;
  if (a_eaction == SORTER_CMD_CHANGEEND) {
    sts = RestoreBackupRule(feature, a_pcommand->szBlock);
    if (sts != 0) {
      OSLOG(OS_LOG_ERROR, "Error restoring saved Rule - Sort by %s XML string...%d", name, sts);
    } else if ((sts = Validate(feature, a_pcommand->szBlock, true)) != 0) {
      OSLOG(OS_LOG_ERROR, "Error parsing/validating 'current' Sort by %s XML string...%d", name, sts);
    }
  } else if ((sts = Validate(feature, a_pcommand->szBlock, false)) != 0) {
    OSLOG(OS_LOG_ERROR, "Error parsing/validating 'current' Sort by %s XML string...%d", name, sts);
  }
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
    return FailCommand(false);
  bool done = true;
  EDB_SORTER_FEATURE refused = (EDB_SORTER_FEATURE)0;
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++) {
    if (!Names(a_szCommand, feature)) continue;
    const EDB_SORTER_FEATURE which = (EDB_SORTER_FEATURE)feature;
    if (FeatureExists(which) && !KeepEditBackup(which)) {
      OSLOG(OS_LOG_PROGRAM, "SaveBackupCopy() failed...");
      done = false;
      break;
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
  // Outside an edit the setting change is an edit of its own, ended here.
  if (m_eeditaction == SORTER_CMD_NONE) done = SettleSettingChange(a_szCommand, refused) && done;
  if (!done) return FailCommand(false);
  m_ecmdaction = SORTER_CMD_NONE;
  ClearAllModifiedFlags();
  return TakeReply(&command.reply);
}

// What the parse of a refused feature applied up to its refusal goes, as
// does a named feature that fails its checks now (a value the parse applied
// before one it took as bad); each goes back to what it held before the
// command.  A feature whose own edit is open keeps what it has for that
// edit's end, which checks it.
bool CDbSorter::SettleSettingChange(const char* a_szCommand, EDB_SORTER_FEATURE a_erefused) {
  bool settled = true;
  for (int feature = DB_SORTER_FEATURE_BARCODE; feature <= DB_SORTER_FEATURE_SIZE; feature++) {
    const EDB_SORTER_FEATURE which = (EDB_SORTER_FEATURE)feature;
    const EditState& edit = Edit(which);
    if (!Names(a_szCommand, feature) || edit.blopen || !edit.blbackup) continue;
    if (which != a_erefused) {
      if (PassesChecks(which, nullptr)) continue;
      OSLOG(OS_LOG_ERROR, "Sort by %s fails its checks after the setting change...", GetFeatureName(which));
      settled = false;
    }
    PutEditBackupBack(which, false);
  }
  return SettleEdits((EDB_SORTER_FEATURE)0) && settled;
}
