// The catalogue of setting objects: the database makes and deletes every
// machine, camera and window setting through the catalogue's table.
#include "db/db_cdatabase.h"
#include "db/db_cdbcatalogue.h"

void CDatabase::NewMachine() { CDbCatalogue::NewMachine(); }
void CDatabase::NewCamera() { CDbCatalogue::NewCamera(); }
void CDatabase::NewWindow() { CDbCatalogue::NewWindow(); }
void CDatabase::DeleteMachine() { CDbCatalogue::DeleteMachine(); }
void CDatabase::DeleteCamera() { CDbCatalogue::DeleteCamera(); }
void CDatabase::DeleteWindow() { CDbCatalogue::DeleteWindow(); }
