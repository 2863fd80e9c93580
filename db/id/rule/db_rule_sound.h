// The sound files of the multifeed sound setting.  A proposed sound must be
// a RIFF/WAVE file of sensible size lying directly in the user profile's
// "sounds" folder or in the installed sounds, reached without a symbolic
// link; it is copied into the user's folder by the one writer of files
// replaced whole (a temporary file renamed into place, with the replaced
// file's permission bits), so a half-written copy is never seen and the
// only copy of a sound is never deleted.
#ifndef DB_RULE_SOUND_H
#define DB_RULE_SOUND_H

#include "os/os_types.h"

namespace dbrule::sound {

// The largest sound file taken.
const unsigned long kMaxSoundBytes = 8ul * 1024 * 1024;

// "<folder>/<name>"; false when it does not fit.
bool Join(char* a_szPath, unsigned long a_u32Size, const char* a_szFolder, const char* a_szName);

// The part of a path after its last '/', or the whole text.
const char* LastComponent(const char* a_szPath);

// "<profile folder>/sounds"; false when the folder is unknown or too long.
bool SoundsFolder(const char* a_szProfileFolder, char* a_szFolder, unsigned long a_u32Size);

// Resolves a proposed sound: a bare name is looked for in `userFolder`
// only, a path must lead directly into `userFolder` or `installedFolder`
// (either may be null).  On success the resolved path is in a_szResolved.
bool ResolveSound(const char* a_szText, const char* a_szUserFolder, const char* a_szInstalledFolder, char* a_szResolved,
                  unsigned long a_u32Size);

// Puts a resolved sound into `folder` under its own name and gives that
// path.  A sound already there (the same device and inode) is left alone.
EOSSTS CopySound(const char* a_szResolved, const char* a_szFolder, char* a_szTarget, unsigned long a_u32Size);

}  // namespace dbrule::sound

#endif
