#pragma once
// The application over the screensaver framework: its settings, its device requirements and its drawing.
#include "app/D3DScreensaver.h"

class CZererScreensaver : public CD3DScreensaver {
public:
    CZererScreensaver();
    ~CZererScreensaver();

    void LoadSettings() override;
    HRESULT AcceptDevice(const D3DCAPS9* caps, DWORD behaviour, D3DFORMAT adapterFormat) override;
    HRESULT Draw() override;
    void SelectUnit(int unit) override;
    // The current unit's document lets go of its default-pool objects and effects before a reset, and makes them
    // again after it.
    HRESULT ReleaseDeviceResources() override;
    HRESULT ResetDeviceResources() override;

    // The per-monitor settings from the open settings key into the adapter records.
    void ReadMonitorSettings(HKEY key);
    // "AllScreensSame" and every known monitor's settings into the registry.
    void SaveSettings();
};

// The application object that the settings dialog reaches.
extern CZererScreensaver* TheApplication;
