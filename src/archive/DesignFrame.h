#pragma once
// The design record of a document: how the slide picture is laid out on the back buffer, and the picture size that
// layers place themselves in. The scene renderer writes it each time it lays the picture out.
#include "render/QuadRect.h"

#include <cstdint>

struct DesignFrame {
    float scaleX = 0.0f;       // back-buffer width / width of the rectangle the picture is shown in
    float scaleY = 0.0f;       // the same for the heights
    QuadRect pictureQuad;      // the picture's quad as laid out
    std::int32_t designWidth = 0;
    std::int32_t designHeight = 0;
};

// The current document's design frame; with no document current, a process-wide default with a new document's
// values (scales 0, the default quad, size 0 x 0).
DesignFrame& GetDesignFrame();
