#pragma once
// Reader registrations of the lights: the plain light of scene/ and the lights of this folder.
void RegisterLightReaders();
