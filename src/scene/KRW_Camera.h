#pragma once
// The slide camera: which part of the slide picture is visible and where the view looks. It stands still on the
// whole picture, pans at random with a fixed zoom, or travels back and forth along its camera points, each move
// eased with a half cosine. Every update hands the point and zoom to the current render context.
#include "archive/KR_IOF_Item.h"
#include "archive/links/KR_ImageFileLink.h"
#include "geometry/CameraPath.h"
#include "params/MediaSpeedParam.h"
#include "params/UINTSclaleTo.h"
#include "render/QuadRect.h"

#include <d3dx9math.h>

#include <cstdint>
#include <memory>

class TextureInfo;

class KRW_Camera : public KR_IOF_Item {
public:
    enum Mode : int { Still = 0, RandomPan = 1, AlongPath = 2 };

    KRW_Camera();
    // A copy shares the path's points.
    KRW_Camera(const KRW_Camera& other);
    // Settings (each through its setter), the image link, the path's points (shared) and the move state.
    KRW_Camera& operator=(const KRW_Camera& other);
    ~KRW_Camera() override = default;

    // Version 3: mode, view size, camera points, zoom, speed, image link.
    void Save(KR_IOF_Archive& archive) override;
    bool Load(KR_IOF_Archive& archive, int version);
    // The slide camera's record: any tag, its version, a new camera loaded from it.
    static std::unique_ptr<KRW_Camera> Read(KR_IOF_Archive& archive);

    // Starts the motion afresh from the picture centre, or from the first camera point in path mode.
    void Reset();
    // One frame: advances the camera clock and hands point, zoom and motion to the current render context.
    void Update(float now);
    // Lays the picture out in the current render context with the visible size of the camera's mode.
    void ApplyView(const QuadRect& view, const TextureInfo& picture, int picturePosition, bool keepArea);
    // The path view size: 0.8 of the picture's (at least 1 of a side the picture has).
    void SetViewSize(std::uint32_t width, std::uint32_t height);
    // Chooses the move that starts at `now` (camera time).
    void NextKey(float now);

    // The zoom that divides the picture size: the stored zoom, or 1 when it is not positive.
    float EffectiveZoom() const;

    MediaParamT<int> mode{0};
    UINTSclaleTo<float> zoom{120u, 0.01f, 0.0f};
    MediaSpeedParam speed{50u, 0.02f};
    MediaParamTB<int> running{0}; // 1 while the camera moves; set directly
    KR_ImageFileLink image{6, L"common_res.dll"}; // kept and saved with the camera, never drawn
    MediaParamT<unsigned int> viewWidth{0u};
    MediaParamT<unsigned int> viewHeight{0u};
    CameraPath path;

    D3DXVECTOR3 start{0, 0, 0};
    D3DXVECTOR3 end{0, 0, 0};
    float startScale = 1.0f;
    float endScale = 1.0f;
    float startTime = 0.0f;
    float endTime = 0.0f;
    std::uint32_t pictureWidth = 0;
    std::uint32_t pictureHeight = 0;
    int cursor = 0;      // index of the path point the current move heads for
    bool forward = true; // direction along the path
};
