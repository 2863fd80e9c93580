// Binding an object of the device layer to the template of its XML
// handlers: the object registered as "this" under its class name, whose
// exported handler twins the template then names.
#ifndef DEV_GRAMMAR_H
#define DEV_GRAMMAR_H

#include "os/os_types.h"

class COsXml;

// False, after "DispatchAddObject failed..." (a programming error) or
// "DispatchLoad failed...<template>" with the given flag, when either step
// fails.
bool DevGrammarLoad(COsXml* a_posxml, const char* a_szClass, void* a_pvObject, const char* a_szGrammar,
                    unsigned int a_eLoadFailureFlag);

#endif
