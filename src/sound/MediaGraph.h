#pragma once
// A DirectShow filter graph with the interfaces the players use: the show's music graph and each MP3 sound layer
// own one.
#include "archive/SafeRelease.h"

#include <windows.h>
#include <dshow.h>

#include <string>
#include <vector>

class MediaGraph {
public:
    MediaGraph() = default;
    MediaGraph(const MediaGraph&) = delete;
    MediaGraph& operator=(const MediaGraph&) = delete;
    ~MediaGraph() { Release(); }

    // COM, the filter graph, then its control, seeking, event and audio interfaces in that order; events go to the
    // window as `message` (no window: no notification). The first failure stops and answers false, keeping what
    // was obtained. COM is initialised once per graph, on the thread that creates it, which also releases it.
    bool Create(HWND window, UINT message);
    // Releases the audio, event, seeking, control and graph interfaces, in that order, the source filter and the
    // chain; then undoes the graph's COM initialisation when this is the thread that made it.
    void Release();
    bool Exists() const { return graph != nullptr; }

    // Adds the file as the graph's source filter (named by the path) and plays its "Output" pin from the start;
    // false, with nothing played, when there is no such source or pin. A name of no audio type
    // (sound/SoundFileTypes.h) and a network name (archive/NetworkNameGate.h) are missing files here and in
    // RenderFileAndRun; the player's own temporary copies (sound/TempSoundFile.h) are opened as they are.
    bool PlaySource(const std::wstring& path);
    // Plays the source filter added last again from the start: the graph is stopped, every filter but the source
    // and the chain is taken out, the source's "Output" pin is connected pin to pin through the chain (every
    // connection broken first; a graph without a chain makes one of new filters of the classes that the last
    // render in the process ran a source through), the position set to 0 and the graph run. Where the chain does
    // not take it, the chain goes too and the pin is rendered anew, and the filters it runs through become the
    // chain. False when there is no source or pin, or the render fails.
    // Rendering asks the filter mapper, whose device enumeration leaves registry keys open under Wine at every
    // render: a chain made once lets track after track, and graph after graph, play without it.
    bool RenderSourceAndRun();
    // Renders the whole file and runs the graph (the fallback when the source cannot be added).
    bool RenderFileAndRun(const std::wstring& path);

    void Stop();
    // Position 0 (stop position unchanged), then run.
    void Rewind();
    // The graph's state, waiting at most `timeoutMs` for a change under way; State_Stopped without a control.
    OAFilterState State(DWORD timeoutMs) const;
    // Duration in 100-nanosecond units; 0 when unknown.
    LONGLONG Duration() const;
    // True when the current position has reached the stop position.
    bool AtEnd() const;

    SafeRelease<IGraphBuilder> graph;
    SafeRelease<IMediaControl> control;
    SafeRelease<IMediaSeeking> seeking;
    SafeRelease<IMediaEventEx> events;
    SafeRelease<IBasicAudio> audio;
    SafeRelease<IBaseFilter> source; // the source added last
    // The filters the source's stream runs through to the renderer, in order, as the last render made them.
    std::vector<SafeRelease<IBaseFilter>> chain;

private:
    // The thread whose COM initialisation Create made and Release undoes; 0 when none is held.
    DWORD m_comThread = 0;

    // New filters of the classes the last render in the process ran a source through, added to the graph as the
    // chain; false when there are none or one cannot be made (the chain then holds those made).
    bool MakeChain();
    // The chain's classes and names, for the graphs made after this one.
    void RememberChain() const;
    // Connects the pin pin to pin through the chain, every connection of the source and the chain broken first;
    // false when the chain is empty or a pin does not connect.
    bool ConnectThroughChain(IPin* output);
};
