// The version store handle: a setter and a getter per slot, three of the
// getters reading a helper program's file while their slot is empty.
#include "db/db_cdbversion.h"

#include "db/db_cdbversionimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {
const char kNoBody[] = "m_pdbversionimpl is null...";
}

// A store whose block could not be had behaves as one without a body.
#define VERSION_BODY_OR_RETURN(...) \
  OS_BODY_OR_RETURN(m_pdbversionimpl && m_pdbversionimpl->IsUsable(), OS_LOG_PROGRAM, kNoBody, __VA_ARGS__)

CDbVersion::CDbVersion() : m_pdbversionimpl(OsMemNew(CDbVersionImpl)) {}

CDbVersion::~CDbVersion() { OsMemDelete(m_pdbversionimpl); }

#define DB_VERSION_SETTER(name)                                  \
  void CDbVersion::Set##name(const char* a_szVersion) {          \
    VERSION_BODY_OR_RETURN();                                    \
    m_pdbversionimpl->Set(DB_VERSIONSLOT_##name, a_szVersion);   \
  }
DB_VERSION_SLOTS(DB_VERSION_SETTER)
#undef DB_VERSION_SETTER

// The three programs whose files carry their version.
#define DB_VERSION_FROM_FILE(name, program, executable)                        \
  const char* CDbVersion::Get##name() {                                        \
    VERSION_BODY_OR_RETURN(nullptr);                                           \
    return m_pdbversionimpl->GetFromFile(DB_VERSIONSLOT_##name, program, executable); \
  }
DB_VERSION_FROM_FILE(VersionUi, "scanpanel.exe", false)
DB_VERSION_FROM_FILE(VersionAssistpanel, "assistpanel.exe", false)
DB_VERSION_FROM_FILE(VersionDriverQuorin, "driverquorin", true)
#undef DB_VERSION_FROM_FILE

#define DB_VERSION_GETTER(name)                       \
  const char* CDbVersion::Get##name() {               \
    VERSION_BODY_OR_RETURN(nullptr);                  \
    return m_pdbversionimpl->Get(DB_VERSIONSLOT_##name); \
  }
DB_VERSION_GETTER(VersionNumberAdf)
DB_VERSION_GETTER(VersionTextAdf)
DB_VERSION_GETTER(VersionNumberFlatbed)
DB_VERSION_GETTER(VersionTextFlatbed)
DB_VERSION_GETTER(VersionNumberZibroAdf)
DB_VERSION_GETTER(VersionTextZibroAdf)
DB_VERSION_GETTER(VersionNumberZibroFlatbed)
DB_VERSION_GETTER(VersionTextZibroFlatbed)
DB_VERSION_GETTER(VersionDeviceManagerAdf)
DB_VERSION_GETTER(VersionDeviceManagerFlatbed)
DB_VERSION_GETTER(VersionFirmwareAdf)
DB_VERSION_GETTER(VersionFirmwareFlatbed)
DB_VERSION_GETTER(VersionZibroAdf)
DB_VERSION_GETTER(VersionZibroFlatbed)
DB_VERSION_GETTER(VersionDeviceAdf)
DB_VERSION_GETTER(VersionDeviceFlatbed)
DB_VERSION_GETTER(VersionDriver)
DB_VERSION_GETTER(VersionCaller)
#undef DB_VERSION_GETTER
