/*
 * Picks which design frame callers share by reference.
 */
#include "archive/DesignFrame.h"

#include "archive/KR_DocResManager.h"

DesignFrame& GetDesignFrame()
{
    if (KR_DocResManager* document = CurrentDocument())
        return document->designFrame;
    // Writes to it persist into later calls made without a document.
    static DesignFrame defaultFrame;
    return defaultFrame;
}
