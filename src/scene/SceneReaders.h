#pragma once
// Reader registrations of the scene folder: the slide container.
void RegisterSceneReaders();
