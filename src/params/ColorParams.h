// Colour parameters: a COLORREF, a colour with a transparency, and handing them to vertices or shaders.
#pragma once

#include <windows.h>

#include "params/UINTSclaleTo.h"

struct ID3DXEffect;

// A colour as a COLORREF, 0x00BBGGRR (red in the low byte).
class SmartCOLORREF : public MediaParamT<unsigned long> {
public:
    SmartCOLORREF() : SmartCOLORREF(0xFFFFFFul) {}
    explicit SmartCOLORREF(unsigned long colour) : MediaParamT<unsigned long>(colour) {}
    using MediaParamT<unsigned long>::operator=;
};

// Scale and offset of a transparency in percent whose byte view is the alpha: 0 % gives 255, 100 % gives 0.
inline constexpr float kTransparencyScale = -2.55f;
inline constexpr float kTransparencyOffset = 255.0f;

// A colour (white) with a transparency in percent (0 %); transparency.cached is the alpha byte (255).
// A copy takes the colour, the transparency with its scale and offset, and binds its own scale control.
class ColorAlphaParam {
public:
    ColorAlphaParam() = default;
    ColorAlphaParam(unsigned long colour_, unsigned int transparencyPercent)
        : colour(colour_), transparency(transparencyPercent, kTransparencyScale, kTransparencyOffset)
    {
    }

    unsigned char Alpha() const { return transparency.cached; }

    SmartCOLORREF colour;
    UINTSclaleTo<unsigned char> transparency{0, kTransparencyScale, kTransparencyOffset};
};

class KR_IOF_Archive;

// Archive form (params/ParamArchive.cpp) of a colour: an int COLORREF.
void ReadColor(KR_IOF_Archive& archive, SmartCOLORREF& colour);
void WriteColor(KR_IOF_Archive& archive, const SmartCOLORREF& colour);
// Archive form of a colour with a transparency: the colour, then the unsigned transparency (read through its
// setter).
void ReadColorAlpha(KR_IOF_Archive& archive, ColorAlphaParam& colour);
void WriteColorAlpha(KR_IOF_Archive& archive, const ColorAlphaParam& colour);
// Sets the effect's float array "Color" to (red, green, blue, alpha byte) / 255.
void SetEffectColor(ID3DXEffect* effect, const ColorAlphaParam& colour);

namespace DX_V {
struct PCT;
}

// Packs colour and alpha (0 to 255, clamped and rounded) into one ARGB value and writes it into the colour of
// the quad's four vertices.
void SetVertexQuadColor(unsigned long colour, float alpha, DX_V::PCT* quad);
