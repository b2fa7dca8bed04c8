#pragma once
// The project the screensaver plays: one archive in the program's own resources (type "QRN", id 107) holding a
// header, the slide show and the document block. Each render unit loads its own copy.
#include <windows.h>

#include <cstddef>
#include <memory>

class KR_DocResManager;
class KR_SlideShow_Light;

inline constexpr int kProjectResourceId = 107;

// Loads the show from the program's resource; the project's document store is handed to the caller and
// published as the current document. A missing, empty, truncated or unreadable project raises
// ComResultError(D3DAPPERR_MEDIANOTFOUND) and leaves the current document as it was.
std::unique_ptr<KR_SlideShow_Light> LoadProject(std::unique_ptr<KR_DocResManager>& document);
// The same over bytes the caller keeps alive while the show loads, or, when lasting, for the rest of the run: the
// loaded objects then refer to the stored bytes there instead of holding copies.
std::unique_ptr<KR_SlideShow_Light> LoadProjectBytes(const void* data, std::size_t size,
                                                     std::unique_ptr<KR_DocResManager>& document,
                                                     bool lasting = false);
