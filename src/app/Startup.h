#pragma once
// Start-up of the object model, called explicitly at the start of the program and of every test program: the class
// registrations of every family, the GUID object map and the two thread-local slots (render context of
// render/RenderGlobals.h, current document of archive/document/ZEL_DocResManager.h). Safe to call more than once.
void RunStartupInitialisers();

// The class registrations alone (part of RunStartupInitialisers).
void RegisterPersistentClasses();
