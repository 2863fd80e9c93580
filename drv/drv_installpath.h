// Libraries the driver loads by itself come from the installation or from
// the library's own folder, never from a place a relative or dotted path
// could reach.
#ifndef DRV_INSTALLPATH_H
#define DRV_INSTALLPATH_H

// An absolute path without "." or ".." components.
bool DrvIsInstallationPath(const char* a_szPath);

#endif
