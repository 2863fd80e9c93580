// The catalogue of setting objects.  The machine, camera and window levels
// make no objects yet: the database holds only its own end markers.
#include "db/db_cdatabase.h"

void CDatabase::NewMachine() {}
void CDatabase::NewCamera() {}
void CDatabase::NewWindow() {}
void CDatabase::DeleteMachine() {}
void CDatabase::DeleteCamera() {}
void CDatabase::DeleteWindow() {}
