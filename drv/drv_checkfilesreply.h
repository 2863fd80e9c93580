// The reply of the log collector's <checkfiles>: one <inuse> per program
// that holds the product's files.
#ifndef DRV_CHECKFILESREPLY_H
#define DRV_CHECKFILESREPLY_H

#include <string>

struct OsFileAndProcess;

// The whole reply for the list (ended by an entry of pid 0): it grows with
// the list, so that every program found is named.  Names are the process
// table's bytes, carried in CDATA with what XML does not take replaced.
std::string DrvCheckFilesReply(const OsFileAndProcess* a_plist);

#endif
