#pragma once
// Decodes one picture on a worker thread while the show plays, so that the slide that needs it next finds its
// pixels ready. Only bytes that stay where they are for the whole run (the program's own resources) are taken: the
// worker reads them without a copy and may outlive its owner.
#include "archive/document/WicPictureLoader.h"

#include <windows.h>

#include <memory>

class PictureDecodeAhead {
public:
    PictureDecodeAhead();
    PictureDecodeAhead(const PictureDecodeAhead&) = delete;
    PictureDecodeAhead& operator=(const PictureDecodeAhead&) = delete;
    // Tells the worker to stop and does not wait for it.
    ~PictureDecodeAhead();

    // Starts decoding these bytes (lasting ones); an earlier request or result not taken is dropped.
    void Request(const void* bytes, UINT size);
    // The decoded pixels of exactly the requested bytes: waits while the worker is decoding them. False, with the
    // request dropped, when they were not requested, the worker has not begun them yet, or they do not decode.
    bool Take(const void* bytes, UINT size, DecodedPicture& picture);
    // Waits up to the time for the requested picture; whether its pixels are decoded.
    bool WaitDecoded(unsigned milliseconds);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};
