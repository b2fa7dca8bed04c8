/*
 * Hands one picture at a time to a detached worker thread through a mutex-guarded record that both
 * sides keep alive. Request files the bytes and sets the state to Queued, the worker moves it to
 * Decoding and then Done, and Take moves the pixels out and returns it to Idle. The decode runs
 * without the lock, so the state and serial are checked again before its result is kept.
 */
#include "archive/document/PictureDecodeAhead.h"

#include <objbase.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

struct PictureDecodeAhead::Shared {
    enum class State { Idle, Queued, Decoding, Done };

    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Idle;
    bool stop = false;
    bool started = false;
    const void* bytes = nullptr;
    UINT size = 0;
    // Counts requests, so that a decode that a newer request overtook is dropped.
    unsigned serial = 0;
    // Done: the pixels, or none when the bytes did not decode.
    DecodedPicture picture;
};

namespace {

void Work(std::shared_ptr<PictureDecodeAhead::Shared> shared)
{
    using State = PictureDecodeAhead::Shared::State;
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        shared->changed.wait(lock, [&] { return shared->stop || shared->state == State::Queued; });
        if (shared->stop)
            break;
        shared->state = State::Decoding;
        // Copied while the lock is held, because Request may overwrite these fields during the
        // decode.
        const void* bytes = shared->bytes;
        const UINT size = shared->size;
        const unsigned serial = shared->serial;
        lock.unlock();
        DecodedPicture picture;
        // Without COM the picture stays empty but the state still reaches Done, so a waiting Take
        // wakes and answers false.
        if (com)
            DecodeWicPicture(bytes, size, picture);
        lock.lock();
        // If request 2 arrives while request 1 decodes, the serials differ: the old pixels are
        // dropped, the state is still Queued and the loop takes request 2 without sleeping.
        if (shared->serial == serial && shared->state == State::Decoding) {
            shared->picture = std::move(picture);
            shared->state = State::Done;
            shared->changed.notify_all();
        }
    }
    lock.unlock();
    if (com)
        CoUninitialize();
}

} // namespace

PictureDecodeAhead::PictureDecodeAhead() : m_shared(std::make_shared<Shared>()) {}

PictureDecodeAhead::~PictureDecodeAhead()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->stop = true;
        m_shared->state = Shared::State::Idle;
        m_shared->picture = DecodedPicture();
    }
    m_shared->changed.notify_all();
}

void PictureDecodeAhead::Request(const void* bytes, UINT size)
{
    if (!bytes || !size)
        return;
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->bytes = bytes;
    m_shared->size = size;
    ++m_shared->serial;
    m_shared->picture = DecodedPicture();
    m_shared->state = Shared::State::Queued;
    if (!m_shared->started) {
        // The worker holds the shared state, not this object: a stop leaves it to end on its own.
        try {
            std::thread(Work, m_shared).detach();
            // Set only once the thread runs, so a failed start is tried again by the next Request.
            m_shared->started = true;
        } catch (...) {
            m_shared->state = Shared::State::Idle;
            return;
        }
    }
    lock.unlock();
    m_shared->changed.notify_all();
}

bool PictureDecodeAhead::WaitDecoded(unsigned milliseconds)
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] {
        // Idle ends the wait as well as Done, so with nothing requested the answer is an immediate
        // false.
        return m_shared->state != Shared::State::Queued && m_shared->state != Shared::State::Decoding;
    });
    return m_shared->state == Shared::State::Done && !m_shared->picture.pixels.empty();
}

bool PictureDecodeAhead::Take(const void* bytes, UINT size, DecodedPicture& picture)
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    // Compares the address and size, not the contents: equal bytes at another address do not
    // match.
    if (m_shared->state == Shared::State::Idle || m_shared->bytes != bytes || m_shared->size != size)
        return false;
    // Not begun: a thread here may wait long to run, so the caller decodes them itself.
    if (m_shared->state == Shared::State::Queued) {
        m_shared->state = Shared::State::Idle;
        return false;
    }
    m_shared->changed.wait(lock, [&] { return m_shared->state != Shared::State::Decoding; });
    if (m_shared->state != Shared::State::Done)
        return false;
    // A result is handed out once; a second Take of the same bytes finds Idle and answers false.
    m_shared->state = Shared::State::Idle;
    picture = std::move(m_shared->picture);
    m_shared->picture = DecodedPicture();
    return !picture.pixels.empty();
}
