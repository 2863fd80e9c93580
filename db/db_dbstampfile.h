// The file work of the stamp graphics: copying a graphic into the stamp
// folder under a name that does not clash, and deleting a graphic of that
// folder.  The folder is the caller's (the user profile directory's
// "stamps").
#ifndef DB_DBSTAMPFILE_H
#define DB_DBSTAMPFILE_H

#include "db/db_def.h"

// The size of every stamp path.
const unsigned long DB_STAMP_PATH_SIZE = 512;

// Copies the source into the folder (made when missing) as its own file
// name, with "_copy" put before the extension while that name is taken;
// the new path goes to a_szDestination.  The copy is written to a fresh
// file of the folder and then linked under its name, so that neither an
// existing file nor the source itself is ever written over.  1 (logged)
// when the name would be too long or the copy fails.
EDBSTS DbStampFileCopy(const char* a_szFolder, const char* a_szSource, char* a_szDestination);

// Deletes the named graphic when it is a file of the folder: the path may
// name it alone or with the folder, and must not be a symbolic link.
// 0 when it was deleted or does not exist; 1 (logged) for any other path.
EDBSTS DbStampFileDelete(const char* a_szFolder, const char* a_szPath);

#endif
