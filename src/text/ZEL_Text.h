#pragma once
// Text layers: the text block shared by the 2D text (pictures of the text drawn through an effect) and the 3D text
// (a stored mesh), and the one runtime object that plays both. The player never rasterises text: the text and
// font values are kept for the authoring side; what is drawn is what the project stores.
#include "params/FontParams.h"
#include "scene/KR_ABObj.h"
#include "scene/KR_ABObj_Constructor.h"

class KR_ABRender;

// The text, its font and three layout values (the 2D text's vertical and horizontal alignment, and a third).
struct TextParams {
    TextParams();

    int layout = 2;   // a block of layout 1 has no third value
    MediaParamT<zel_string> text;
    FontParams font;
    MediaParamT<int> first{0};
    MediaParamT<int> second{0};
    MediaParamT<int> third{0};
};

// The block: int layout, text, font group, first, second, and the third when the layout is above 1.
void ReadTextParams(KR_IOF_Archive& archive, TextParams& params);
void WriteTextParams(KR_IOF_Archive& archive, const TextParams& params);

class ZEL_Text : public KR_ABObj_Constructor {
public:
    ZEL_Text() = default;
    ZEL_Text(const ZEL_Text&) = default;

    // The "ZEL_Text" block (version 1): the text block, then the description block.
    void Save(KR_IOF_Archive& archive) override;
    // After the subclass has read its own fields: the "ZEL_Text" head, its block and the description block.
    bool LoadTextBlock(KR_IOF_Archive& archive);
    // A ZEL_TextObj over a clone.
    KR_ABObj* CreateObject() override;

    // The clone's device objects, made once by its runtime object.
    virtual void CreateDeviceObjects() = 0;
    virtual void Render(KR_ABRender& renderer) = 0;
    virtual void Update(float objectTime) = 0;
    virtual ZEL_Text* Clone() const = 0;

    TextParams params;
};

// Plays a text description's clone: its device objects are made and its clocks reset at construction; update
// and drawing go to the clone.
class ZEL_TextObj : public KR_ABObj {
public:
    explicit ZEL_TextObj(ZEL_Text* clone);

    void Render(KR_ABRender& renderer) override { m_text->Render(renderer); }
    void Update(float objectTime) override { m_text->Update(objectTime); }

private:
    ZEL_Text* m_text;
};
