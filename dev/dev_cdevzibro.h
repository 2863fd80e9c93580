// The device layer's link to the image-processing component of each half
// of a device (1 the document feeder, 2 the flatbed): the library "zibro"
// in the model folder's "lib", loaded into this process or into its helper
// program "quorin", which is started here and connects back over the
// preferred local transport.  Every command is built in one task builder,
// sent, and its reply parsed; the component's versions go to the database.
//
// The link has no lock: the task builder, the task counter, the reply
// parser and each half's reply buffer are shared, so its callers keep two
// commands apart.
#ifndef DEV_CDEVZIBRO_H
#define DEV_CDEVZIBRO_H

#include "db/db_cdbconfig.h"
#include "dev/dev_types.h"
#include "os/os_cosmem.h"

class CDatabase;
class COsFile;
class COsSocket;
class COsThread;
class COsXml;
class COsXmlTask;
class CPassthroughQuorin;
class CReportImage;

// The export of the component: a task text in, a reply text out that stays
// the component's until its next call.
typedef char* (*ZibEntryProc)(const char* a_szTask);

// How a half's component is reached.
enum EDEVZIBROCALL : int {
  DEV_ZIBROCALL_NONE = 0,
  DEV_ZIBROCALL_INPROCESS = 1,
  DEV_ZIBROCALL_QUORIN = 2,
  DEV_ZIBROCALL_QUORIN2 = 3,
};

// The helper's reply buffer.
const unsigned long DEV_ZIBRO_REPLY_SIZE = 1048576;

// One half's link.
struct DevZibroLink {
  int iCall;  // EDEVZIBROCALL
  ZibEntryProc pfnZibEntry;
  COsFile* posfile;
  COsThread* posthread;
  COsSocket* possocket;
  char* szReply;
};

class CDevZibro {
 public:
  explicit CDevZibro(CDatabase* a_pdatabase);
  ~CDevZibro();
  CDevZibro(const CDevZibro&) = delete;
  CDevZibro& operator=(const CDevZibro&) = delete;

  // Which halves have a component, and whether it takes part in a scan.
  void CheckForZibroInterfaceOpen();
  bool HaveAdf() const { return m_blHaveAdf; }
  bool HaveFlatbed() const { return m_blHaveFlatbed; }
  bool IsUsedToScan() const { return m_blIsUsedToScan; }
  void CheckForZibroSetupScan(EDBID_FIRMWARE a_edbidfirmware, bool a_blDownloadOnly);
  bool CheckQuorin(EDBID_FIRMWARE a_edbidfirmware);

  // Loading a half, and unloading one or both (3).
  EOSSTS Load(EDBID_FIRMWARE a_edbidfirmware);
  void Unload(EDBID_FIRMWARE a_edbidfirmware);

  // One task.  The reply stays valid until the next task for that half.
  const char* ZibEntry(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask);
  const char* ZibPassThrough(EDBID_FIRMWARE a_edbidfirmware, const char* a_szXml);

  // The commands.
  EOSSTS InterfaceOpen(EDBID_FIRMWARE a_edbidfirmware);
  void InterfaceClose(EDBID_FIRMWARE a_edbidfirmware);
  EOSSTS SessionBegin(EDBID_FIRMWARE a_edbidfirmware);
  void SessionEnd(EDBID_FIRMWARE a_edbidfirmware);
  EOSSTS ResourceBegin(EDBID_FIRMWARE a_edbidfirmware);
  EOSSTS ResourceEnd(EDBID_FIRMWARE a_edbidfirmware);
  EOSSTS SetupBegin(EDBID_FIRMWARE a_edbidfirmware, bool a_blSetupScan);
  EOSSTS SetupEnd(EDBID_FIRMWARE a_edbidfirmware, bool a_blCancel);
  EOSSTS ScanBegin(EDBID_FIRMWARE a_edbidfirmware, int a_iImageBufferCount);
  EOSSTS ScanEnd(EDBID_FIRMWARE a_edbidfirmware, bool a_blForce);
  EOSSTS SetInput(const char* a_szReportImage);
  EOSSTS SetBaffle(const char* a_szReportImage);
  EOSSTS SetToggle(const char* a_szReportImage);
  EDEVSTS GetOutput(EDBID_FIRMWARE a_edbidfirmware, char* a_szBuffer, int a_iSize);
  void ImageEnd(EDBID_FIRMWARE a_edbidfirmware, const char* a_szImageFileName);
  EDEVSTS MessageRelay(EDBID_FIRMWARE a_edbidfirmware, const char* a_szXml);
  void GetVersion();
  EDEVSTS GetFreeMemory(const char* a_szHalf, OsMemList* a_posmemlist);

 private:
  // Loading (dev_cdevzibro_load.cpp).
  EOSSTS LoadInProcess(DevZibroLink* a_plink, const char* a_szLibrary);
  EOSSTS LoadQuorin(DevZibroLink* a_plink, int a_iCall, const char* a_szQuorin, const char* a_szLibrary);
  EOSSTS StartQuorin(DevZibroLink* a_plink, const char* a_szQuorin, const char* a_szLibrary);
  void ReleaseQuorin(DevZibroLink* a_plink, bool a_blStop);
  void UnloadHalf(EDBID_FIRMWARE a_edbidfirmware);

  // Sending (dev_cdevzibro_entry.cpp).
  const char* SendInProcess(EDBID_FIRMWARE a_edbidfirmware, DevZibroLink* a_plink, COsXmlTask* a_posxmltask);
  const char* SendQuorin(EDBID_FIRMWARE a_edbidfirmware, DevZibroLink* a_plink, COsXmlTask* a_posxmltask);
  EOSSTS ReadReply(DevZibroLink* a_plink, unsigned long* a_pu32Offset);
  void LogTraffic(EDBID_FIRMWARE a_edbidfirmware, bool a_blReply, const char* a_szText);

  // Commands (dev_cdevzibro_commands.cpp).
  bool HalfHasLibrary(EDBID_FIRMWARE a_edbidfirmware, EOSSTS* a_peosstsResult);
  bool Alive(EDBID_FIRMWARE a_edbidfirmware);
  void StartCommand(const char* a_szCommand);
  const char* FinishAndSend(EDBID_FIRMWARE a_edbidfirmware, const char* a_szCommand);
  EOSSTS SendAndParse(EDBID_FIRMWARE a_edbidfirmware, const char* a_szCommand, void* a_pvArgument,
                      const char* a_szFailure);
  EOSSTS QuerySupport(EDBID_FIRMWARE a_edbidfirmware);
  EOSSTS SendReportImage(const char* a_szCommand, const char* a_szReportImage, bool a_blStatusOnly,
                         const char* a_szFailure);
  void GetVersionOfHalf(EDBID_FIRMWARE a_edbidfirmware);

  // Whether construction made every part the commands use.
  bool Usable() const { return m_pdatabase && m_preportimage && m_posxml && m_posxmltask; }
  DevZibroLink* LinkOf(EDBID_FIRMWARE a_edbidfirmware) { return &m_alink[a_edbidfirmware & 3]; }

  CDatabase* m_pdatabase;
  CReportImage* m_preportimage;
  COsXml* m_posxml;
  COsXmlTask* m_posxmltask;
  DevZibroLink m_alink[4];
  unsigned int m_u32TaskCounter;
  bool m_blScanBegun;
  bool m_blScanEndDue;
  bool m_ablSessionBegun[3];
  bool m_ablResourceBegun[3];
  bool m_blHaveAdf;
  bool m_blHaveFlatbed;
  bool m_blIsUsedToScan;
  char m_szLibraryAdf[OS_PATH_SIZE];
  char m_szLibraryFlatbed[OS_PATH_SIZE];
  char m_aszTag[4][20];
  CPassthroughQuorin* m_ppassthroughquorin;
};

#endif
