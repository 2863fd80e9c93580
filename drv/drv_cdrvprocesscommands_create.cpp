// The handlers of create, destroy, import and export: a scan window opened
// for a camera and image format or removed, a profile created or deleted,
// the profile list imported and exported, and the diagnostic log package
// built at once or with progress.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdblookup.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "os/os_coslog.h"
#include "os/os_cosxmltask.h"

namespace {

// The bin and image format a camera type and an image format give.
struct CameraChoice {
  const char* szCamera;
  const char* szFormat;
  EDBBIN edbbin;
  // The number ExitCreate stores as the current DB_ID_IMAGEFORMAT.
  int iFormat;
};
// Gray and color share a bin and differ only in the format number: "front" with "gray_8" gives
// DB_BIN_COLOR_FRONT and 2, with "rgb_24" the same bin and 3. Only "bw" selects a bitonal bin.
const CameraChoice kCameraChoices[] = {
    {"front", "bw", DB_BIN_BITONAL_FRONT, 1},  {"front", "gray_8", DB_BIN_COLOR_FRONT, 2},
    {"front", "rgb_24", DB_BIN_COLOR_FRONT, 3}, {"rear", "bw", DB_BIN_BITONAL_REAR, 1},
    {"rear", "gray_8", DB_BIN_COLOR_REAR, 2},   {"rear", "rgb_24", DB_BIN_COLOR_REAR, 3},
};

// The setting's own numbers for off and on, not C++ truth values: both are nonzero, so a setting
// has to be compared with them and never tested directly.
const int kFalse = 1;
const int kTrue = 2;

// The refusal words of an element text that does not fit its field.
const char kCreateRefusal[] = "badvalue";
const char kFileRefusal[] = "fail";

}  // namespace

// ---------------------------------------------------------------------------
// create.

// An id that names neither a window nor a profile gets an answer of its
// own, not the reply the previous task left in the reply task.
EOSSTS CDrvProcessCommands::RefuseUnknownId(const char* a_szId) {
  // The reply is written first and the failure returned after it, so the host gets an answer to
  // this task although the task stops.
  OSLOG(OS_LOG_PROGRAM, "unrecognized id...<%s>", a_szId);
  ReplyStatus(kCreateRefusal);
  return OS_STS_FAIL;
}

// Also serves destroy, which shares the record. With every field emptied, ExitCreate and
// ExitDestroy can take an empty string to mean that the element was not given.
EOSSTS CDrvProcessCommands::EnterCreate(OsXmlCallback*) {
  memset(&m_pbody->createdestroy, 0, sizeof m_pbody->createdestroy);
  ForgetGraphic();
  return OS_STS_SUCCESS;
}

// Each handler made here differs only in its field; taking sizeof from the field itself keeps the
// limit right when a field's size changes. A text that does not fit is answered "badvalue" and
// stops the task.
#define DRV_CREATE_FIELD(handler, field)                                                                        \
  EOSSTS CDrvProcessCommands::handler(OsXmlCallback* a_posxmlcallback) {                                        \
    return TakeElementText(m_pbody->createdestroy.field, sizeof m_pbody->createdestroy.field, a_posxmlcallback, \
                           kCreateRefusal);                                                                     \
  }
// Create and destroy both write szId and szProfileItemText, which is possible because each command
// clears the record at its start.
DRV_CREATE_FIELD(EnterCreateId, szId)
DRV_CREATE_FIELD(EnterCreateWindowtag, szWindowTag)
DRV_CREATE_FIELD(EnterCreateCameratype, szCameraType)
DRV_CREATE_FIELD(EnterCreateImageformat, szImageFormat)
DRV_CREATE_FIELD(EnterCreateLink, szLink)
DRV_CREATE_FIELD(EnterCreateOverride, szOverride)
DRV_CREATE_FIELD(EnterCreateProfileitemText, szProfileItemText)
DRV_CREATE_FIELD(EnterDestroyId, szId)
DRV_CREATE_FIELD(EnterDestroyText, szProfileItemText)
#undef DRV_CREATE_FIELD

EOSSTS CDrvProcessCommands::EnterCreateProfileitemGraphicfilename(OsXmlCallback* a_posxmlcallback) {
  return TakeGraphic(a_posxmlcallback);
}

// A graphic belongs to the one create or rename that names it: the file an
// import, an export or an earlier command named is never taken for one.
void CDrvProcessCommands::ForgetGraphic() {
  // Name and flag are reset together, since NamedGraphic goes by the flag and not by the text.
  m_pbody->szGraphicFileName[0] = 0;
  m_pbody->blGraphicNamed = false;
}

EOSSTS CDrvProcessCommands::TakeGraphic(const OsXmlCallback* a_posxmlcallback) {
  const EOSSTS sts =
      TakeElementText(m_pbody->szGraphicFileName, sizeof m_pbody->szGraphicFileName, a_posxmlcallback, kCreateRefusal);
  // A refused text leaves the flag false, so whatever the field holds then is not handed on.
  m_pbody->blGraphicNamed = sts == OS_STS_SUCCESS;
  return sts;
}

// The pointer leads into the body and holds only until the next command that changes the field.
const char* CDrvProcessCommands::NamedGraphic() const {
  return m_pbody->blGraphicNamed ? m_pbody->szGraphicFileName : nullptr;
}

// A profile goes straight to the database. For a window the bin and format are settled first, then
// the first disabled window of that bin is switched on and made current.
EOSSTS CDrvProcessCommands::ExitCreate(OsXmlCallback*) {
  const DrvCreateDestroy& fields = m_pbody->createdestroy;
  CDatabase* database = m_pbody->pdatabase;
  if (!strcmp(fields.szId, "profile")) {
    // The database's result reaches the host only as the status word; the handler itself succeeds
    // even when the profile could not be created. The window branch differs: its refusals return
    // OS_STS_FAIL.
    ReplyStatus(GetLexiconStatusFromEdbsts(database->ProfileCreate(fields.szProfileItemText, NamedGraphic())));
    return OS_STS_SUCCESS;
  }
  if (strcmp(fields.szId, "window") != 0) return RefuseUnknownId(fields.szId);
  EDBID_WINDOW window;
  EDBBIN bin;
  // The current window's bin and format are the starting values, so a create without a camera type
  // opens another window of the same kind. Only the bin is used from the split; the loop below
  // goes through the windows itself.
  CDatabase::DecomposeWindowBin((EDBID_WINDOWBIN)database->GetCurrentLongFromId(DB_ID_WINDOWBIN), &window, &bin);
  int format = database->GetCurrentLongFromId(DB_ID_IMAGEFORMAT);
  if (fields.szCameraType[0]) {
    // A flatbed has no rows of its own in the table and is handled as the front camera.
    const char* camera = !strcmp(fields.szCameraType, "flatbed") ? "front" : fields.szCameraType;
    if (strcmp(camera, "front") != 0 && strcmp(camera, "rear") != 0) {
      OSLOGDBG(OS_LOG_INFO, "unrecognized cameratype...");
      ReplyStatus("badvalue");
      return OS_STS_FAIL;
    }
    for (const CameraChoice& choice : kCameraChoices) {
      if (strcmp(choice.szCamera, camera) != 0 || strcmp(choice.szFormat, fields.szImageFormat) != 0) continue;
      bin = choice.edbbin;
      format = choice.iFormat;
    }
    // Write access to the bin's cropping mode serves as the test that the device has this camera:
    // a missing or read-only setting refuses the create before any window is touched.
    CDbDatum* cropping = database->FindInBin(bin, DB_ID_CROPPINGMODE);
    if (!cropping || database->GetAccess(cropping) != DB_ACCESS_READWRITE) {
      OSLOGDBG(OS_LOG_INFO, "unsupported cameratype...");
      ReplyStatus("badvalue");
      return OS_STS_FAIL;
    }
  }
  const int windows = database->GetWindowMax();
  // Takes the lowest window whose camera is off in this bin. With window 0 on and window 1 off,
  // window 0 is passed over and 1 is taken; a window lacking the setting is passed over as well.
  for (int w = 0; w < windows; w++) {
    CDbDatum* enable = database->FindInWindowBin((EDBID_WINDOW)w, bin, DB_ID_CAMERAENABLE);
    if (!enable || database->GetCurrentLong(enable) != kFalse) continue;
    // The new window has to become current first: the two calls after it name no window or bin, so
    // they act on the current one.
    database->SetCurrentLongFromId(DB_ID_WINDOWBIN, (int)CDatabase::ComposeWindowBin((EDBID_WINDOW)w, bin), false);
    database->SetCurrentLongFromId(DB_ID_CAMERAENABLE, kTrue, false);
    database->SetCurrentLongFromId(DB_ID_IMAGEFORMAT, format, false);
    ReplyStatus("success");
    return OS_STS_SUCCESS;
  }
  OSLOGDBG(OS_LOG_INFO, "No more free windows...");
  // Reached only when no window in the bin was free to enable, so no setting has been changed.
  ReplyStatus("nomemory");
  return OS_STS_FAIL;
}

// ---------------------------------------------------------------------------
// destroy.

EOSSTS CDrvProcessCommands::EnterDestroy(OsXmlCallback* a_posxmlcallback) { return EnterCreate(a_posxmlcallback); }

// Position gives the tags their meaning: the first names the window to destroy, the second the one
// to make current afterwards. A slot counts as free while its text is empty. A third tag is logged
// and skipped without failing the task.
EOSSTS CDrvProcessCommands::EnterDestroyWindowtag(OsXmlCallback* a_posxmlcallback) {
  DrvCreateDestroy& fields = m_pbody->createdestroy;
  if (!fields.szWindowTag[0])
    return TakeElementText(fields.szWindowTag, sizeof fields.szWindowTag, a_posxmlcallback, kCreateRefusal);
  if (!fields.szWindowTagSecond[0])
    return TakeElementText(fields.szWindowTagSecond, sizeof fields.szWindowTagSecond, a_posxmlcallback, kCreateRefusal);
  OSLOG(OS_LOG_ERROR, "ignoring extra windowtag...<%s>", a_posxmlcallback->szContent);
  return OS_STS_SUCCESS;
}

// For a window, both tags are checked before anything is deleted, so a wrong name in either leaves
// the windows as they were.
EOSSTS CDrvProcessCommands::ExitDestroy(OsXmlCallback*) {
  const DrvCreateDestroy& fields = m_pbody->createdestroy;
  CDatabase* database = m_pbody->pdatabase;
  if (!strcmp(fields.szId, "profile")) {
    ReplyStatus(GetLexiconStatusFromEdbsts(database->ProfileDelete(fields.szProfileItemText)));
    return OS_STS_SUCCESS;
  }
  if (strcmp(fields.szId, "window") != 0) return RefuseUnknownId(fields.szId);
  DbLookup2* record = database->LookupEdbid(DB_ID_WINDOWBIN);
  CDbDatum* setting = database->Find(DB_ID_WINDOWBIN);
  if (!fields.szWindowTag[0]) {
    OSLOG(OS_LOG_ERROR, "set windowtag can't be empty...<%s>", fields.szWindowTag);
    ReplyStatus("badvalue");
    return OS_STS_FAIL;
  }
  // A tag passes only if the lexicon knows the word and the window setting currently lists its
  // number, so a valid name of a window that is not open is refused. A missing lookup record or
  // setting gives null, which the callers treat as an unknown tag.
  auto listed = [&](const char* a_szTag) -> DbLookupEnum* {
    DbLookupEnum* item = record && setting ? database->LookupLexiconEnum(record, a_szTag) : nullptr;
    return item && database->EnumHasCurrentItem(setting, (int)item->u32Value) ? item : nullptr;
  };
  DbLookupEnum* first = listed(fields.szWindowTag);
  if (!first) {
    OSLOG(OS_LOG_ERROR, "unrecognized destroy windowtag...<%s>", fields.szWindowTag);
    ReplyStatus("badvalue");
    return OS_STS_FAIL;
  }
  DbLookupEnum* second = nullptr;
  // The second tag is optional: an empty one skips the lookup and leaves second null. The
  // assignment inside the condition is intended, and runs only when a tag was given.
  if (fields.szWindowTagSecond[0] && !(second = listed(fields.szWindowTagSecond))) {
    OSLOG(OS_LOG_ERROR, "unrecognized destroy set windowtag...<%s>", fields.szWindowTagSecond);
    ReplyStatus("badvalue");
    return OS_STS_FAIL;
  }
  // The refusal returns before the second tag is used, so the selection is not moved when the
  // window has to stay.
  if (database->DeleteCurrentWindow((EDBID_WINDOWBIN)first->u32Value) == DB_STS_NOTAVAILABLE) {
    OSLOGDBG(OS_LOG_INFO, "can't destroy last window in this bin...<%s>", fields.szWindowTag);
    ReplyStatus("notavailable");
    return OS_STS_FAIL;
  }
  // The window is already gone at this point, so a failed selection is only logged and the host is
  // still told "success".
  if (second && database->SetCurrentLong(setting, (int)second->u32Value, false) != DB_STS_SUCCESS)
    OSLOGDBG(OS_LOG_INFO, "set window failed after destroy...<%s>", fields.szWindowTagSecond);
  ReplyStatus("success");
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// import and export.

EOSSTS CDrvProcessCommands::EnterImport(OsXmlCallback*) {
  // These two fields are shared with export, so both commands empty them at their start; otherwise
  // an import without a file name would use the one the last export left.
  m_pbody->szFileName[0] = 0;
  m_pbody->szGeneral[0] = 0;
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterImportId(OsXmlCallback* a_posxmlcallback) {
  // The id is kept in the general text field, which is where ExitImport and ExitExport read it.
  return TakeElementText(m_pbody->szGeneral, sizeof m_pbody->szGeneral, a_posxmlcallback, kFileRefusal);
}

EOSSTS CDrvProcessCommands::EnterImportFilename(OsXmlCallback* a_posxmlcallback) {
  return TakeElementText(m_pbody->szFileName, sizeof m_pbody->szFileName, a_posxmlcallback, kFileRefusal);
}

// Only "profilelist" can be imported. Any other id, including none at all, is answered "fail", yet
// the handler returns success, so the failure shows only in the reply.
EOSSTS CDrvProcessCommands::ExitImport(OsXmlCallback*) {
  if (strcmp(m_pbody->szGeneral, "profilelist") != 0) {
    OSLOG(OS_LOG_PROGRAM, "Unsupported id for import %s...", m_pbody->szGeneral);
    ReplyStatus("fail");
    return OS_STS_SUCCESS;
  }
  ReplyStatus(GetLexiconStatusFromEdbsts(m_pbody->pdatabase->ProfileImport(m_pbody->szFileName, false, nullptr)));
  return OS_STS_SUCCESS;
}

// The skip-creation flag stays as the last export that had one left it.
EOSSTS CDrvProcessCommands::EnterExport(OsXmlCallback*) {
  m_pbody->szFileName[0] = 0;
  m_pbody->szGeneral[0] = 0;
  // The remaining fields belong to export's optional elements; emptying them makes a missing
  // element read as an empty text, or as false for blSaveImages.
  m_pbody->szExportAction[0] = 0;
  m_pbody->szSecondText[0] = 0;
  m_pbody->blSaveImages = false;
  m_pbody->szModelDirectory[0] = 0;
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterExportId(OsXmlCallback* a_posxmlcallback) { return EnterImportId(a_posxmlcallback); }

EOSSTS CDrvProcessCommands::EnterExportFilename(OsXmlCallback* a_posxmlcallback) {
  return EnterImportFilename(a_posxmlcallback);
}

EOSSTS CDrvProcessCommands::EnterExportAction(OsXmlCallback* a_posxmlcallback) {
  return TakeElementText(m_pbody->szExportAction, sizeof m_pbody->szExportAction, a_posxmlcallback, kFileRefusal);
}

EOSSTS CDrvProcessCommands::EnterExportText(OsXmlCallback* a_posxmlcallback) {
  return TakeElementText(m_pbody->szSecondText, sizeof m_pbody->szSecondText, a_posxmlcallback, kFileRefusal);
}

EOSSTS CDrvProcessCommands::EnterExportSaveimages(OsXmlCallback* a_posxmlcallback) {
  // Only the exact text "true" turns this on; "TRUE" or "1" gives false.
  m_pbody->blSaveImages = strcmp(a_posxmlcallback->szContent, "true") == 0;
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterExportModeldir(OsXmlCallback* a_posxmlcallback) {
  return TakeElementText(m_pbody->szModelDirectory, sizeof m_pbody->szModelDirectory, a_posxmlcallback, kFileRefusal);
}

EOSSTS CDrvProcessCommands::EnterExportSkipcreation(OsXmlCallback* a_posxmlcallback) {
  // Written only when the element is present, which is why an export without it works with the
  // earlier value.
  m_pbody->blSkipCreation = strcmp(a_posxmlcallback->szContent, "true") == 0;
  return OS_STS_SUCCESS;
}

// The id picks the work, and each branch writes exactly one reply. The handler returns success in
// every case, so the host learns of a failure from the reply alone.
EOSSTS CDrvProcessCommands::ExitExport(OsXmlCallback*) {
  DrvProcessCommandsBody* body = m_pbody;
  const char* id = body->szGeneral;
  if (!strcmp(id, "rulog")) {
    // The last argument is false so that a failed save is answered by its status word without
    // stopping the task.
    ReplyDevice(body->pdev->SaveLog(body->szFileName, body->szSecondText, body->blSaveImages, true,
                                    body->szModelDirectory, body->blSkipCreation),
                false);
  } else if (!strcmp(id, "rulogprogress")) {
    // The order matters: the reply is started without a status word and left open, SaveLogProgress
    // is given the reply task itself to work with, and FinishReply closes it. Ending it in the
    // first call would leave the device side a finished reply.
    body->pdatabase->CreateTaskReportStatus(nullptr, nullptr, false);
    body->pdev->SaveLogProgress(body->szExportAction, body->pdatabase->GetXmlTask(), body->szFileName,
                                body->szSecondText, body->blSaveImages, true, body->szModelDirectory,
                                body->blSkipCreation);
    FinishReply();
  } else if (!strcmp(id, "profilelist")) {
    // Needs only the file name; the other export elements are ignored for this id.
    ReplyStatus(GetLexiconStatusFromEdbsts(body->pdatabase->ProfileExport(body->szFileName)));
  } else {
    OSLOG(OS_LOG_PROGRAM, "Unsupported id for export %s...", id);
    ReplyStatus("fail");
  }
  return OS_STS_SUCCESS;
}
