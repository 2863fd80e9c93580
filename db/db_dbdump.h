// What the text dumps of the settings database share: their folder and the
// opening and closing of their files.
#ifndef DB_DBDUMP_H
#define DB_DBDUMP_H

class COsFile;

// The configured log folder; empty without a configuration.
const char* DbDumpFolder();
// A dump file opened for writing, made when absent; null (logged) when it
// cannot be had.
COsFile* DbDumpOpen(const char* a_szPath);
void DbDumpClose(COsFile*& a_pfile);

#endif
