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

// A name a package carries as it is written, both ways: one file name that
// the path joiner appends as written (OsFileIsSafeComponent), whose every
// byte the footer's XML holds unchanged (no control character but tab and
// line feed, only UTF-8, no U+FFFE or U+FFFF).  The export fails on an
// entry of another name rather than write it changed, and the import takes
// no item that holds one, so that a package that imports comes back byte
// for byte from the next export.
bool DbPackageIsCarriedName(const char* a_szName);

// Whether the last component of the path is a name our writers give their
// temporaries in the user profile folder and below (the replace-whole
// writer's, the stamp copy's): never packed, never unpacked, whether a
// live writer holds it or a dead one left it.
bool DbPackageIsOurTemporary(const char* a_szPath);

// A path of a package: relative, '/' between its components, each of them
// a name a package carries (so none is empty, "." or "..", and no '\').
bool DbPackageIsSafePath(const char* a_szPath);

// The folder of a safe path below the root descriptor, with its missing
// parents; an existing folder is accepted, a symbolic link never followed.
bool DbPackageMakeDirectory(int a_iRootFd, const char* a_szPath);

// A new file of a safe path below the root descriptor, open for writing;
// its folders must exist and no link is followed.  -1 when it cannot be
// made (also when it exists).
int DbPackageCreateFile(int a_iRootFd, const char* a_szPath);

#endif
