#pragma once
// Start-up of the object model, called explicitly at the start of the program and of every test program: the class
// registrations of every family, the GUID object map and the two thread-local slots. Safe to call more than once.
#include <windows.h>

void RunStartupInitialisers();

// The class registrations alone (part of RunStartupInitialisers).
void RegisterPersistentClasses();

// Thread-local slot of the current document store (TLS_OUT_OF_INDEXES before start-up). The render-context slot is
// RenderContextSlot of render/RenderGlobals.h, allocated here too.
extern DWORD CurrentDocumentSlot;
