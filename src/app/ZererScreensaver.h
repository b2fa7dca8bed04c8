#pragma once
// The application over the screensaver framework: its settings, its device requirements and its drawing.
#include "app/D3DScreensaver.h"
#include "app/UnitScene.h"

class CZererScreensaver : public CD3DScreensaver {
public:
    CZererScreensaver();
    ~CZererScreensaver();

    void LoadSettings() override;
    // The settings dialog (106), owned by the parent window of the command line.
    void ShowSettings() override;
    INT_PTR SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    // The sound dialog (2214).
    INT_PTR SoundDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) override;
    HRESULT AcceptDevice(const D3DCAPS9* caps, DWORD behaviour, D3DFORMAT adapterFormat) override;
    HRESULT Draw() override;
    void SelectUnit(int unit) override;
    // The current unit's play list moves on when a track has ended.
    void OnMediaEvent(long code) override;
    // Before a reset the sound is silenced, the show's music is paused, and the current unit's show and document
    // let go of their default-pool objects and effects; after it DirectSound is made when missing, the primary
    // buffer plays again at the volume of the settings, the music runs on, and the show rebuilds its objects (the
    // document alone while no show is loaded).
    HRESULT ReleaseDeviceResources() override;
    HRESULT ResetDeviceResources() override;
    // The unit's device goes (a refused password makes a new one, the end of the saver none): its show, document
    // and splash go with it, and a new device starts again from the splash.
    HRESULT DestroyDeviceResources() override;

    // The per-monitor settings from the open settings key into the adapter records.
    void ReadMonitorSettings(HKEY key);
    // "AllScreensSame" and every known monitor's settings into the registry.
    void SaveSettings();

    // The current unit's second frame: its own copy of the project, ready to play. Any exception enters the error
    // mode (a ComResultError with its code, others with 0x8200000b) and leaves the unit without a project.
    void LoadUnit();

protected:
    // The product's web address (string 3, at most 250 characters); empty when the build has none. Tests give
    // their own.
    virtual std::wstring WebAddress() const;

    // The unit's own copy of the project, with its document store published; throws ComResultError when the
    // project cannot be loaded. Tests give their own project.
    virtual std::unique_ptr<KR_SlideShow_Light> LoadShow(std::unique_ptr<KR_DocResManager>& document);

    // The splash picture on the current unit's back buffer.
    void DrawSplash();
    // At the end of a loop of the first unit's show: the census of the heap and of every unit, for a watcher
    // (app/PlayerCensus.h).
    void PublishLoopCensus(unsigned loop) const;

    UnitScene m_scenes[MaxUnits + 1];
    UnitScene* m_currentScene = nullptr;
    // Set from a release of the device objects until the next restore: the sound waits for the device.
    bool m_soundPaused = false;
};

// The application object that the settings dialog reaches.
extern CZererScreensaver* TheApplication;
