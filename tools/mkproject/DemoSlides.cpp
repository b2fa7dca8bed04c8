/*
 * Collects the slide makers and gives each one the means to build its slide. Registrations append
 * to one list during static initialisation, and RegisteredDemoSlides later picks and orders the
 * entries of one show. A maker receives a DemoBuilder, which takes bytes from the assets, files
 * them in the document and returns links for the layers; it holds both by reference, so they must
 * outlive it. Pictures go through ImportImage, while effects and other bytes are put straight into
 * storedResources under the link's key.
 */
#include "DemoSlides.h"

#include "scene/KRW_Camera.h"

#include <d3dx9tex.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace mkproject {

namespace {

// A static inside a function is built on first use. Registrations in different source files run in
// no fixed order, so a plain global list might not exist yet when the first one arrives.
std::vector<DemoSlideEntry>& Registry()
{
    static std::vector<DemoSlideEntry> slides;
    return slides;
}

// Cuts each wide character to one char, so only plain ASCII names come through intact; it serves
// the exception texts.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

} // namespace

// The outputs are written on success alone, so after false the caller's values are unchanged. A
// picture with a zero side counts as unreadable.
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

std::vector<unsigned char> EncodeBmp(unsigned width, unsigned height, const std::vector<std::uint32_t>& pixels)
{
    // The loop below indexes pixels by y * width + x with no check of its own, so the count has to
    // match exactly.
    if (pixels.size() != static_cast<std::size_t>(width) * height)
        throw std::invalid_argument("a picture needs width x height pixels");
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes, and (15 + 3) &
    // ~3 makes 16. The padding keeps the zeros the file is filled with.
    const std::uint32_t rowBytes = (width * 3 + 3) & ~3u;
    const std::uint32_t imageBytes = rowBytes * height;
    // 54 is the 14-byte file header plus the 40-byte info header. Fields not written below stay 0,
    // among them the compression, where 0 means plain pixels.
    std::vector<unsigned char> file(54 + imageBytes, 0);
    // Writes the low byte first, as BMP needs: 54 becomes 36 00 00 00 in hex.
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    file[26] = 1;    // planes
    file[28] = 24;   // bits per pixel
    put32(34, imageBytes);
    // Rows bottom up, blue green red.
    for (unsigned y = 0; y < height; ++y) {
        // A positive height in the header means the bottom row comes first, so y = 0 goes to the
        // last row of the file.
        unsigned char* row = file.data() + 54 + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        for (unsigned x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            // The alpha byte is dropped: 0xFFFF8040 is stored as 40 80 FF.
            row[3 * x] = static_cast<unsigned char>(p);
            row[3 * x + 1] = static_cast<unsigned char>(p >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(p >> 16);
        }
    }
    return file;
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

// The cache is keyed here by asset file name and in MadePicture by stored name. Both share one
// map, so a stored name must not equal an asset's file name.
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

namespace {

// The caller's record carries the identity (a name, or an id and module) and gets its bytes here.
// The size is read first, so unreadable bytes throw before the document is touched.
DemoImage ImportMade(KR_DocResManager& document, StoredResource record, const std::vector<unsigned char>& bytes)
{
    DemoImage image;
    if (!PictureSize(bytes, image.width, image.height))
        throw std::invalid_argument("a picture made for the demo is not one Direct3D can load");
    record.SetData(bytes.data(), static_cast<int>(bytes.size()));
    image.link = document.ImportImage(record);
    return image;
}

} // namespace

// A second call with the same name returns the first picture and ignores its bytes.
DemoImage DemoBuilder::MadePicture(const std::wstring& storedName, const std::vector<unsigned char>& bytes)
{
    const auto filed = filedPictures.find(storedName);
    if (filed != filedPictures.end())
        return filed->second;
    const DemoImage image = ImportMade(document, StoredResource(storedName), bytes);
    filedPictures.emplace(storedName, image);
    return image;
}

// The frame list is set again on each call, while the picture keeps its first bytes, so a repeated
// name must come with the same bytes.
DemoImage DemoBuilder::FramedPicture(const std::wstring& storedName, const std::vector<unsigned char>& bytes)
{
    const DemoImage image = MadePicture(storedName, bytes);
    document.frameLists[image.link.key] = {
        ImageFrameBuffer::FromBytes(bytes.data(), static_cast<int>(bytes.size()), 0.0f, storedName)};
    // A frame record makes the saved document carry the frame list.
    document.frameRecords[image.link.key];
    return image;
}

// Nothing is remembered in filedPictures here, so each call imports its bytes again.
DemoImage DemoBuilder::BuiltInPicture(int id, const std::wstring& module, const std::vector<unsigned char>& bytes)
{
    return ImportMade(document, StoredResource(id, module), bytes);
}

void DemoBuilder::StoreResource(int id, const std::wstring& module, const void* bytes, std::size_t size)
{
    // Indexing creates an empty list for a new key; a list that already has a record is left
    // alone, so the first bytes stay.
    std::vector<StoredResource>& stored = document.storedResources[KR_FileLink3(id, module).Key()];
    if (!stored.empty())
        return;
    StoredResource record(id, module);
    record.SetData(bytes, static_cast<int>(size));
    stored.push_back(record);
}

KR_HLSLEffectFile DemoBuilder::FileEffect(int id, const std::wstring& fxoFile, const std::wstring& module)
{
    // Looked up before anything is stored, so a missing effect throws and leaves no empty entry
    // behind.
    const std::vector<unsigned char>& bytes = assets.File(fxoFile);
    StoreResource(id, module, bytes.data(), bytes.size());
    return KR_HLSLEffectFile(id, module);
}

// Returns the argument itself, so a reference to the result lives only as long as the link passed
// in.
const KR_HLSLEffectFile& DemoBuilder::FileEffect(const KR_HLSLEffectFile& link, const std::wstring& fxoFile)
{
    const std::vector<unsigned char>& bytes = assets.File(fxoFile);
    std::vector<StoredResource>& stored = document.storedResources[link.Key()];
    if (stored.empty()) {
        // For a module link the key's stamp serves as the resource id.
        const ResourceKey& key = link.Key();
        // A module resource is filed as one; any other link as a file's contents under its path.
        StoredResource record = key.name == L"common_res.dll" ? StoredResource(static_cast<int>(key.stamp), key.name)
                                                             : StoredResource(key.name);
        record.SetData(bytes.data(), static_cast<int>(bytes.size()));
        stored.push_back(record);
    }
    return link;
}

std::unique_ptr<KR_SlideContainer> DemoBuilder::Slide(const wchar_t* name, const std::wstring& pictureFile,
                                                      float hold, unsigned zoomPercent)
{
    return Slide(name, Picture(pictureFile), hold, zoomPercent);
}

std::unique_ptr<KR_SlideContainer> DemoBuilder::Slide(const wchar_t* name, const DemoImage& picture, float hold,
                                                      unsigned zoomPercent)
{
    auto* light = new KR_2D_Light();
    // Taken without notification: there is no device here to lay the picture out with.
    light->image.key = picture.link.key;
    light->camera.mode.SetValue(KRW_Camera::Still);
    light->camera.zoom.SetValue(zoomPercent);
    // The size has to come from the DemoImage, since only the key was set above and no picture is
    // loaded that could supply it.
    light->camera.SetViewSize(picture.width, picture.height);

    auto slide = std::make_unique<KR_SlideContainer>();
    slide->name.SetValue(name);
    // The fades add 3 s to the hold: a hold of 12 s makes a slide of 15 s.
    slide->fadeIn.SetValue(1.5f);
    slide->hold.SetValue(hold);
    slide->fadeOut.SetValue(1.5f);
    slide->root.SetObject(light);
    return slide;
}

void DemoBuilder::AddLayer(KR_SlideContainer& slide, KR_ABObj_Constructor* description)
{
    // Takes ownership and deletes the description on return, also when CreateObject throws. The
    // description must be fully set up before the call, and the caller's pointer is dead after it.
    const std::unique_ptr<KR_ABObj_Constructor> owned(description);
    slide.layers.emplace_back(owned->CreateObject());
}

DemoSlideRegistration::DemoSlideRegistration(int order, DemoSlideMaker make, DemoShow show)
{
    Registry().push_back({order, make, show});
}

std::vector<DemoSlideEntry> RegisteredDemoSlides(DemoShow show)
{
    std::vector<DemoSlideEntry> slides;
    std::copy_if(Registry().begin(), Registry().end(), std::back_inserter(slides),
                 [show](const DemoSlideEntry& entry) { return entry.show == show; });
    // Stable, so entries with equal numbers keep their registration order: 20a, 10, 20b play as
    // 10, 20a, 20b. Across source files that order is not fixed, hence a number of its own for
    // each family.
    std::stable_sort(slides.begin(), slides.end(),
                     [](const DemoSlideEntry& a, const DemoSlideEntry& b) { return a.order < b.order; });
    return slides;
}

} // namespace mkproject
