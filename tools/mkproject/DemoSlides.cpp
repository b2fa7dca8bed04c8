#include "DemoSlides.h"

#include "scene/KRW_Camera.h"

#include <d3dx9tex.h>

#include <algorithm>
#include <stdexcept>

namespace mkproject {

namespace {

std::vector<DemoSlideEntry>& Registry()
{
    static std::vector<DemoSlideEntry> slides;
    return slides;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

} // namespace

bool PictureSize(const std::vector<unsigned char>& bytes, unsigned& width, unsigned& height)
{
    D3DXIMAGE_INFO info = {};
    if (bytes.empty() ||
        FAILED(D3DXGetImageInfoFromFileInMemory(bytes.data(), static_cast<UINT>(bytes.size()), &info)) ||
        info.Width == 0 || info.Height == 0)
        return false;
    width = info.Width;
    height = info.Height;
    return true;
}

const DemoPicture& DemoAssets::Picture(const std::wstring& file) const
{
    const auto found = pictures.find(file);
    if (found == pictures.end())
        throw std::invalid_argument("the demo needs the picture " + Narrow(file));
    return found->second;
}

const std::vector<unsigned char>& DemoAssets::File(const std::wstring& file) const
{
    const auto found = files.find(file);
    if (found == files.end())
        throw std::invalid_argument("the demo needs the file " + Narrow(file));
    return found->second;
}

DemoImage DemoBuilder::Picture(const std::wstring& file)
{
    const auto filed = filedPictures.find(file);
    if (filed != filedPictures.end())
        return filed->second;
    const DemoPicture& picture = assets.Picture(file);
    StoredResource record(picture.name);
    record.SetData(picture.bytes.data(), static_cast<int>(picture.bytes.size()));
    const DemoImage image{document.ImportImage(record), picture.width, picture.height};
    filedPictures.emplace(file, image);
    return image;
}

DemoImage DemoBuilder::BuiltInPicture(int id, const std::wstring& module, const std::vector<unsigned char>& bytes)
{
    DemoImage image;
    if (!PictureSize(bytes, image.width, image.height))
        throw std::invalid_argument("built-in picture " + std::to_string(id) + " is not a picture Direct3D can load");
    StoredResource record(id, module);
    record.SetData(bytes.data(), static_cast<int>(bytes.size()));
    image.link = document.ImportImage(record);
    return image;
}

KR_HLSLEffectFile DemoBuilder::FileEffect(int id, const std::wstring& fxoFile, const std::wstring& module)
{
    const KR_HLSLEffectFile link(id, module);
    std::vector<StoredResource>& stored = document.storedResources[link.Key()];
    if (stored.empty()) {
        const std::vector<unsigned char>& bytes = assets.File(fxoFile);
        StoredResource record(id, module);
        record.SetData(bytes.data(), static_cast<int>(bytes.size()));
        stored.push_back(record);
    }
    return link;
}

std::unique_ptr<KR_SlideContainer> DemoBuilder::Slide(const wchar_t* name, const std::wstring& pictureFile,
                                                      float hold, unsigned zoomPercent)
{
    const DemoImage picture = Picture(pictureFile);
    auto* light = new KR_2D_Light();
    // Taken without notification: there is no device here to lay the picture out with.
    light->image.key = picture.link.key;
    light->camera.mode.SetValue(KRW_Camera::Still);
    light->camera.zoom.SetValue(zoomPercent);
    light->camera.SetViewSize(picture.width, picture.height);

    auto slide = std::make_unique<KR_SlideContainer>();
    slide->name.SetValue(name);
    slide->fadeIn.SetValue(1.5f);
    slide->hold.SetValue(hold);
    slide->fadeOut.SetValue(1.5f);
    slide->root.SetObject(light);
    return slide;
}

void DemoBuilder::AddLayer(KR_SlideContainer& slide, KR_ABObj_Constructor* description)
{
    const std::unique_ptr<KR_ABObj_Constructor> owned(description);
    slide.layers.emplace_back(owned->CreateObject());
}

DemoSlideRegistration::DemoSlideRegistration(int order, DemoSlideMaker make)
{
    Registry().push_back({order, make});
}

std::vector<DemoSlideEntry> RegisteredDemoSlides()
{
    std::vector<DemoSlideEntry> slides = Registry();
    std::stable_sort(slides.begin(), slides.end(),
                     [](const DemoSlideEntry& a, const DemoSlideEntry& b) { return a.order < b.order; });
    return slides;
}

} // namespace mkproject
