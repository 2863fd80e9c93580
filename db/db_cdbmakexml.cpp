/*
 * Creates the task in the constructor and deletes it in the destructor; pointers from GetXmlTask
 * die with the holder.
 */
#include "db/db_cdbmakexml.h"

#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"

namespace {
const unsigned int kDeviceXmlSize = 65536;
}

CDbMakeXml::CDbMakeXml() : m_posxmltask(OsMemNew(COsXmlTask, nullptr, kDeviceXmlSize)) {}

CDbMakeXml::~CDbMakeXml() { delete m_posxmltask; }
