// What the text dumps of the settings database share: their folder and the
// opening and closing of their files.
#ifndef DB_DBDUMP_H
#define DB_DBDUMP_H

class COsFile;
struct OsTimeRecord;

// The configured log folder; empty without a configuration.
const char* DbDumpFolder();
// A dump file opened for writing, made when absent; null (logged) when it
// cannot be had.
COsFile* DbDumpOpen(const char* a_szPath);
void DbDumpClose(COsFile*& a_pfile);
// The path of a dump in the folder: the file name with the time of day
// "_HHMMSSmmm" put before its extension, or the default stem with the time
// and ".txt" when no name is given; false when it does not fit.
bool DbDumpPath(char* a_szPath, unsigned long a_u32Size, const char* a_szFolder, const char* a_szFile,
                const char* a_szDefaultStem, const OsTimeRecord& a_time);

#endif
