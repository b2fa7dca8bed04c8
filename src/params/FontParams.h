// Font and text-layer parameter blocks of text objects.
#pragma once

#include "archive/ArchiveText.h"

#include "params/ColorParams.h"

struct FontData {
    int height = 32;
    int weight = 700;
    int italic = 0;
    zel_string face = L"Arial";

    bool operator==(const FontData&) const = default;
};

using FontMediaParam = MediaParamT<FontData>;

// The owner sets face, size and the style values in its own constructor.
class FontParams {
public:
    FontParams() = default;
    // Copies kind and the values of all five parameters.
    FontParams(const FontParams&) = default;
    FontParams& operator=(const FontParams&) = default;

    int kind = 1;
    MediaParamT<zel_string> face;
    MediaParamT<unsigned int> size;
    MediaParamT<int> styleA;
    MediaParamT<int> styleB;
    ColorAlphaParam colour;
};

// One drawing layer of a text (fill, outline, shadow).
class TextLayerParams {
public:
    MediaParamT<int> mode;
    ColorAlphaParam colour;
    MediaParamT<unsigned int> amount;
};

class KR_IOF_Archive;

// Archive form (params/ParamArchive.cpp): kind (not kept when read), face, size, the two style values, then the
// colour with its transparency (read through its setter).
void ReadFontParams(KR_IOF_Archive& archive, FontParams& font);
void WriteFontParams(KR_IOF_Archive& archive, const FontParams& font);
// Archive form (params/ParamArchive.cpp): int mode, the colour with its transparency, unsigned amount.
void ReadTextLayer(KR_IOF_Archive& archive, TextLayerParams& layer);
void WriteTextLayer(KR_IOF_Archive& archive, const TextLayerParams& layer);
