/*
 * Gives a short fixed text for each archive error; the texts are literals, which the caller must
 * not free.
 */
#include "archive/KR_IOF_Virtual.h"

const char* ArchiveErrorText(ArchiveError error)
{
    switch (error) {
    case ArchiveError::None: return "none";
    case ArchiveError::NoSource: return "no source";
    case ArchiveError::Truncated: return "read past the end";
    case ArchiveError::BadCount: return "count out of range";
    case ArchiveError::BadString: return "string length out of range";
    case ArchiveError::UnknownTag: return "unknown class tag";
    case ArchiveError::NotReadable: return "stream does not read";
    }
    // Reached by a value outside the named errors, such as a cast integer.
    return "?";
}
