// The pictures stored in the demo project and in the catalogue, of every form they hold: each passes the picture
// check that stands in front of the decoders.
#include "tools/DemoProjectFixture.h"

#include "archive/PictureCheck.h"

#include <cstring>
#include <map>
#include <string>

namespace demotest {
namespace {

// The picture form of the bytes by their signature, or null for bytes of no picture.
const char* FormOf(const unsigned char* bytes, std::size_t size)
{
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 4 && std::memcmp(bytes, "DDS ", 4) == 0)
        return "DDS";
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
        return "BMP";
    if (size >= 8 && std::memcmp(bytes, png, 8) == 0)
        return "PNG";
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return "JPEG";
    return nullptr;
}

class StoredPicturesTest : public DemoProjectTest {};

} // namespace

TEST_F(StoredPicturesTest, EveryStoredPicturePassesTheCheck)
{
    std::map<std::string, int> forms;
    for (const Bytes& project : {GeneratedProject(), CatalogueProject()}) {
        Load(project.data(), project.size());
        ASSERT_TRUE(document);
        for (const auto& [key, records] : document->storedResources)
            for (const StoredResource& record : records) {
                const std::size_t size = record.Size() > 0 ? static_cast<std::size_t>(record.Size()) : 0;
                const char* form = FormOf(record.Data(), size);
                if (!form)
                    continue;
                ++forms[form];
                const char* fault = PictureFault(record.Data(), size);
                EXPECT_EQ(fault, nullptr) << fault << " in a " << form << " picture of " << size << " bytes";
            }
        show.reset();
        SetCurrentDocument(nullptr);
        document.reset();
    }
    for (const char* form : {"DDS", "BMP", "PNG"})
        EXPECT_GE(forms[form], 1) << form;
}

} // namespace demotest
