// The version texts of every component the driver deals with, one slot
// each.  The GUI program, the driver-assistant program and the helper
// executable are read from their own files the first time they are asked
// for; everything else is written in by whoever learns it.
#ifndef DB_CDBVERSION_H
#define DB_CDBVERSION_H

#include "os/os_types.h"

// Room of one version text, terminator included.
const unsigned long DB_VERSION_SIZE = 512;

// The slots, in the order of the block.
#define DB_VERSION_SLOTS(X)   \
  X(VersionNumberAdf)         \
  X(VersionTextAdf)           \
  X(VersionNumberFlatbed)     \
  X(VersionTextFlatbed)       \
  X(VersionNumberZibroAdf)    \
  X(VersionTextZibroAdf)      \
  X(VersionNumberZibroFlatbed) \
  X(VersionTextZibroFlatbed)  \
  X(VersionDeviceManagerAdf)  \
  X(VersionDeviceManagerFlatbed) \
  X(VersionFirmwareAdf)       \
  X(VersionFirmwareFlatbed)   \
  X(VersionZibroAdf)          \
  X(VersionZibroFlatbed)      \
  X(VersionDeviceAdf)         \
  X(VersionDeviceFlatbed)     \
  X(VersionUi)                \
  X(VersionAssistpanel)       \
  X(VersionDriver)            \
  X(VersionDriverQuorin)      \
  X(VersionCaller)

enum EDBVERSIONSLOT : int {
#define DB_VERSION_ENUM(name) DB_VERSIONSLOT_##name,
  DB_VERSION_SLOTS(DB_VERSION_ENUM)
#undef DB_VERSION_ENUM
  DB_VERSIONSLOT_COUNT
};

class CDbVersionImpl;

class CDbVersion {
 public:
  CDbVersion();
  ~CDbVersion();
  CDbVersion(const CDbVersion&) = delete;
  CDbVersion& operator=(const CDbVersion&) = delete;

  // One setter and one getter per slot: SetVersionUi / GetVersionUi and so
  // on.  A setter refuses a text of 512 characters or more (logged) and the
  // slot keeps its text; a getter's text lives as long as the store.
#define DB_VERSION_ACCESSORS(name)         \
  void Set##name(const char* a_szVersion); \
  const char* Get##name();
  DB_VERSION_SLOTS(DB_VERSION_ACCESSORS)
#undef DB_VERSION_ACCESSORS

 private:
  CDbVersionImpl* m_pdbversionimpl;
};

#endif
