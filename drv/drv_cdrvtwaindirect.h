// The TWAIN Direct task processor.  A host hands the driver a TWAIN Direct
// task (JSON): the processor reads it into a tree of actions, streams,
// sources, pixel formats, attributes and values, checks that every key
// stands at its level, maps the tree onto the settings (pass 1), runs the
// actions it accepted (pass 2: configure the settings, select or report
// encryption profiles) and publishes the JSON reply for the host.
//
// One processor exists at a time, for one host command: construction,
// Deserialize, ProcessAndRun when reading succeeded, destruction.  Every
// road publishes exactly one reply and writes the database's reply task.
#ifndef DRV_CDRVTWAINDIRECT_H
#define DRV_CDRVTWAINDIRECT_H

#include "drv/drv_cdrvtwaindirect_action.h"
#include "drv/drv_cdrvtwaindirect_attribute.h"
#include "drv/drv_cdrvtwaindirect_encryptionprofile.h"
#include "drv/drv_cdrvtwaindirect_pixelformat.h"
#include "drv/drv_cdrvtwaindirect_response.h"
#include "drv/drv_cdrvtwaindirect_source.h"
#include "drv/drv_cdrvtwaindirect_stream.h"
#include "drv/drv_cdrvtwaindirect_task.h"
#include "drv/drv_cdrvtwaindirect_value.h"
#include "drv/drv_cdrvtwaindirecttypes.h"
#include "os/os_cosjson.h"

#include <string>
#include <unordered_set>

class CDatabase;

class CProcessSwordTask {
 public:
  explicit CProcessSwordTask(CDatabase* a_pdatabase);
  ~CProcessSwordTask();
  CProcessSwordTask(const CProcessSwordTask&) = delete;
  CProcessSwordTask& operator=(const CProcessSwordTask&) = delete;

  // Reads the task with the driver's own vendor identity; true when the
  // whole task was read, false after an error whose reply is published.
  bool Deserialize(const char* a_szTask, const char* a_szScannerVendor, COsJson* a_posjson);
  // Both passes; true when every action passed them.  The buffer receives
  // the configuration text of the encryption profile the task selected, or
  // stays empty.  The reply is published in every case.
  bool ProcessAndRun(char* a_szBuffer, unsigned long a_u32Size);
  // Pass 2 of one action.
  ESWORDSTATUS Run(CSwordAction* a_pswordaction, char* a_szBuffer, unsigned long a_u32Size);
  // False (with the action's invalidTask error) when the object at the key
  // holds a key of the tree that does not belong at this level.
  bool CheckTopology(CSwordAction* a_pswordaction, const char* a_szLevel, const char* a_szKey);

  // 0 the standard vendor, 1 this driver's, 2 another's.
  static int GetGuidOwner(const char* a_szVendor);
  static CDatabase* GetDatabase();
  static void SetGuidScanner(const char* a_szGuid);
  static const char* GetGuidScanner();
  void SetEncryptionProfileName(const char* a_szName);
  const char* GetEncryptionProfileName() const { return m_szEncryptionProfileName; }
  CSwordTask* NewTask();
  CSwordTask* GetTask() const { return m_pswordtask; }
  COsJson* GetJsonTask() const { return m_posjson; }
  CSwordTaskResponse* GetSwordTaskResponse() const { return m_pswordtaskresponse; }
  const char* GetTaskReply() const;

  // The actions of pass 2.
  ESWORDSTATUS RunConfigure(CSwordAction* a_pswordaction);
  ESWORDSTATUS RunConfigureStream(CSwordStream* a_pswordstream);
  ESWORDSTATUS RunEncryptionProfiles(CSwordAction* a_pswordaction, char* a_szBuffer, unsigned long a_u32Size);
  ESWORDSTATUS RunEncryptionReport(CSwordAction* a_pswordaction);

 private:
  // Reading the task.
  bool Exists(const char* a_szKey, EPROPERTYTYPE* a_petype = nullptr);
  // Whether the element at the key (the whole task for the empty key) is
  // there, kept for the next questions about the same element.  Asked to
  // read it, the element's text is kept too when it is small: attributes
  // and values, the bulk of a task and its deepest keys.
  bool Element(const char* a_szKey, bool a_blRead);
  // False only when the element's text shows that it holds no member of
  // that name, for a member's name stands in its element's text.
  bool MayHold(const char* a_szKey, const char* a_szName);
  void ReadText(const char* a_szKey, char* a_szBuffer, unsigned int a_u32Size, bool a_blStringOnly);
  // A member of the element at the key; looked up only when its name stands
  // in the element's text, for a member can be nowhere else.
  void ReadMember(const char* a_szKey, const char* a_szMember, char* a_szBuffer, unsigned int a_u32Size,
                  bool a_blStringOnly);
  void ReadInherited(const char* a_szKey, const char* a_szMember, char* a_szBuffer, unsigned int a_u32Size,
                     const char* a_szParent);
  bool CheckArray(CSwordAction* a_pswordaction, const char* a_szKey, const char* a_szMessage);
  bool ReadAction(const char* a_szKey);
  bool ReadEncryptionProfiles(CSwordAction* a_pswordaction);
  bool ReadStreams(CSwordAction* a_pswordaction);
  bool ReadSources(CSwordAction* a_pswordaction, CSwordStream* a_pswordstream);
  bool ReadPixelFormats(CSwordAction* a_pswordaction, CSwordSource* a_pswordsource);
  bool ReadAttributes(CSwordAction* a_pswordaction, CSwordPixelFormat* a_pswordpixelformat);
  bool ReadValues(CSwordAction* a_pswordaction, CSwordAttribute* a_pswordattribute);
  bool Accept(CSwordAction* a_pswordaction, SwordNode* a_pnode, const char* a_szLevel, const char* a_szParentKey,
              const char* a_szChildLevel);
  void ResolveExceptions();
  // Publishes the reply as the tree and the writers hold it.
  void Publish();
  // The pass-2 steps of the configure action.
  void ResetAll();
  void WriteAttributeValues(CSwordPixelFormat* a_pswordpixelformat, int a_edbidinputdocument);
  void SpreadToSidesAndImages(EDBID a_edbid, int a_edbidinputdocument);
  void ReportTaskProfile(const char* a_szWhere);

  CSwordTask* m_pswordtask = nullptr;
  COsJson* m_posjson = nullptr;
  CSwordTaskResponse* m_pswordtaskresponse = nullptr;
  char m_szEncryptionProfileName[SWORD_TEXT_SIZE] = {};
  // The objects whose keys were checked for a level, by the words allowed
  // there: the same check is asked once per child of an object.
  std::unordered_set<std::string> m_checkedtopology;
  std::string m_elementkey;
  std::string m_elementtext;
  bool m_blElement = false;
  bool m_blElementRead = false;
};

#endif
