#pragma once
// Reader registrations of the render folder: the texture-source family.
void RegisterTextureSourceReaders();
