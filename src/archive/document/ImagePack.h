#pragma once
// Image pack: the frames of one animated picture in one block: ":ZEL:", the archive string "IMG", a frame list.
#include "archive/document/ImageFrameBuffer.h"

#include <cstddef>

// True when the five bytes at the block's start are ":ZEL:" (blocks shorter than that are no pack).
bool HasImagePackMagic(const void* block, std::size_t length);
// True, and the list replaced by the pack's frames, when the block is a complete pack; false with the list
// untouched when it is no pack or ends before its frames do.
bool ReadImagePack(const void* block, std::size_t length, ImageFrameList& frames);
