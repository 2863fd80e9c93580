// The configuration store: values addressed by section and tag, the
// environment, inherited services arguments and module identity.
#ifndef OS_COSCFG_H
#define OS_COSCFG_H

#include "os/os_types.h"

// The version record handed to the start: seven texts.
struct OsCfgVersion {
  char szMajor[16];
  char szMinor[16];
  char szPatch[16];
  char szBuild[16];
  char szDay[16];
  char szMonth[16];
  char szYear[16];
};

class COsCfgImpl;

class COsCfg {
 public:
  COsCfg(const char* a_szUniqueName, EOSCFGENTITY a_eEntity, const char* a_szArguments,
         const OsCfgVersion* a_pversion, bool a_blForceSetAccess, const char* a_szProgramPath);
  ~COsCfg();

  const char* Get(unsigned int a_u32Section, unsigned int a_u32Tag);
  EOSSTS Set(unsigned int a_u32Section, unsigned int a_u32Tag, const char* a_szValue);
  const char* Get(const char* a_szSection, const char* a_szTag);
  static char** GetThrowAwayPointer();
  EOSSTS Load();
  void SetModelName(const char* a_szName);
  void StopManageLogDirectories();
  EOSSTS Dump(const char* a_szFolder);

  // Environment, inherited arguments and module identity.
  static EOSSTS GetEnv(const char* a_szName, const char* a_szDefault, unsigned long a_u32Size, char* a_szValue,
                       bool a_blFlag = false);
  static int GetEnvLong(const char* a_szName, int a_iDefault);
  static bool GetEnvBool(const char* a_szName, bool a_blDefault);
  static EOSSTS ExistEnv(const char* a_szName);
  static EOSSTS SetEnv(const char* a_szName, const char* a_szValue);
  static EOSSTS SetEnvUtf8ToUnicode(const char* a_szName, const char* a_szValue);
  char** GetEnvList();
  static void OsCfgServicesArgumentsGet(char* a_szBuffer, int a_iSize);
  static void OsCfgServicesArgumentsSetAndLock(bool a_blLock);
  static void OsCfgServicesArgumentsClear();
  static void GetModuleName(const void* a_pvAddress, char* a_szBuffer, unsigned long a_u32Size,
                            bool a_blLog = true);
  static void CreateSecurityAttributes(const char* a_szName = nullptr);
  static void DestroySecurityAttributes();

 private:
  COsCfgImpl* m_poscfgimpl;
};

// Section 1 tags that the services start reads and writes.
enum : unsigned int {
  OS_CFG_SECTION_IDENTITY = 1,
  OS_CFG_TAG_ROOTPATH = 11,
  OS_CFG_TAG_LEGACYROOTPATH = 13,
  OS_CFG_TAG_LOGDIRECTORY = 14,
  OS_CFG_TAG_MODELDIRECTORY = 22,
  OS_CFG_TAG_MODELDIRECTORYREAL = 23,
  OS_CFG_TAG_DEBUG = 41,
  OS_CFG_TAG_FORCETHREADAFFINITY = 175,
  OS_CFG_TAG_APPLICATION = 269,
};

// Services state shared between the start and the configuration layer.
extern char s_szOsServicesArguments[2048];
extern bool s_blTopMostInvocation;
extern char s_szUniqueName[64];
extern char s_szWriteableRootPath[512];
extern bool s_blNonOsWithoutConstIni;

#endif
