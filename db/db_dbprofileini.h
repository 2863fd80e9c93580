// Reading legacy INI profiles: the entries of a capability section by
// position, per camera, and the database part of the converted profile.
#ifndef DB_DBPROFILEINI_H
#define DB_DBPROFILEINI_H

#include <string>

#include "os/os_types.h"

// The place of one camera value and of one machine value.
const unsigned long DB_INI_CAMERA_SIZE = 256;
const unsigned long DB_INI_MACHINE_SIZE = 1024;

// Entry n of the section (0 when present; the text is empty otherwise).
EOSSTS IniReadEntry(const char* a_szPath, const char* a_szSection, int a_iIndex, char* a_szValue,
                    unsigned long a_u32Size);

// Entries 0 to 3 of a four-camera section: bitonal front and rear, colour
// front and rear.  With entry 2 empty, entry 0 stands for both bitonal
// cameras and entry 1 for both colour cameras.  The status of entry 0.
EOSSTS IniReadCamera(const char* a_szPath, const char* a_szSection, char* a_szBitonalFront, char* a_szBitonalRear,
                     char* a_szColorFront, char* a_szColorRear, unsigned long a_u32Size);
// Entries 0 and 1 (front and rear; an empty rear takes the front's value).
EOSSTS IniReadColorCamera(const char* a_szPath, const char* a_szSection, char* a_szFront, char* a_szRear,
                          unsigned long a_u32Size);
EOSSTS IniReadBitonalCamera(const char* a_szPath, const char* a_szSection, char* a_szFront, char* a_szRear,
                            unsigned long a_u32Size);

// A value written into the profile text: as it stands, or, when it holds
// markup ('<', '&' or "]]>"), in CDATA sections.
void DbProfileIniAppendValue(std::string* a_ptext, const char* a_szValue);

// The d elements of every converted setting, in the order of the
// conversion table.
void DbProfileIniDatabase(const char* a_szPath, std::string* a_ptext);

#endif
