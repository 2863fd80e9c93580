// The reply of an interface that opened: the event the host is to wait on
// and the caller's folder of the user's profile directory.
#ifndef DRV_INTERFACEREPLY_H
#define DRV_INTERFACEREPLY_H

class CDatabase;

// The event name the host is given: under an ROZU host the name lives in
// the global namespace, so "Global\" is put before a name that lacks it
// (in any case).  An empty text when it does not fit.
void DrvHostEventName(const char* a_szEventName, bool a_blRozu, char* a_szName, unsigned long a_u32Size);

// Writes the success reply of an open into the database's reply task.
// The caller's folder of the user profile directory a_szProfiles is built
// in a_szDirectory and made when missing; without a profile directory the
// reply names none.
void DrvWriteInterfaceReply(CDatabase* a_pdatabase, const char* a_szEventName, const char* a_szProfiles,
                            char* a_szDirectory, unsigned long a_u32Size);

#endif
