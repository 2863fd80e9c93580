// What the export and the import of profile packages share: the package's
// fixed texts, the copying of bytes between descriptors, and the entries of
// an unpacked package made strictly below the staging folder.
#ifndef DB_DBPROFILEPACKAGE_H
#define DB_DBPROFILEPACKAGE_H

const char kDbPackageCookie[] = "*PROFILEPACKAGE*";
const unsigned long kDbPackageCookieSize = sizeof kDbPackageCookie - 1;
const char kDbPackageFooterTag[] = "<packagelist>";
const unsigned long kDbPackageFooterTagSize = sizeof kDbPackageFooterTag - 1;
// The export builds the footer in one task buffer of this size, so no
// footer it writes is longer; the import reads none that is.
const unsigned long kDbPackageFooterSize = 0x100000;

// Copies up to a_u64Bytes from a_iFrom, read from a_u64Offset on, to the
// current position of a_iTo.  The count copied goes to *a_pu64Copied; it is
// short only where a_iFrom ends.  False on a failed read or write.
bool DbPackageCopy(int a_iFrom, unsigned long a_u64Offset, int a_iTo, unsigned long a_u64Bytes,
                   unsigned long* a_pu64Copied);

// A path of a package: relative, '/' between its components, none of them
// empty, "." or "..", and no '\'.
bool DbPackageIsSafePath(const char* a_szPath);

// The folder of a safe path below the root descriptor, with its missing
// parents; an existing folder is accepted, a symbolic link never followed.
bool DbPackageMakeDirectory(int a_iRootFd, const char* a_szPath);

// A new file of a safe path below the root descriptor, open for writing;
// its folders must exist and no link is followed.  -1 when it cannot be
// made (also when it exists).
int DbPackageCreateFile(int a_iRootFd, const char* a_szPath);

#endif
