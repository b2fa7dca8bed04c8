#pragma once
// A named list of picture links with the grid of pictures inside each image (a texture atlas of columns x rows),
// one further link key kept with the list and the premultiplied flag; and its observable parameter.
#include "archive/ArchiveText.h"
#include "archive/links/KR_ImageFileLink.h"
#include "params/MediaParamT.h"

#include <cstdint>
#include <vector>

class KR_NamedFileLinkData {
public:
    static constexpr unsigned int kVersion = 3;

    explicit KR_NamedFileLinkData(std::vector<KR_ImageFileLink> imageLinks = {}) : links(std::move(imageLinks)) {}
    // Every field; the name member's controls are not copied.
    KR_NamedFileLinkData(const KR_NamedFileLinkData& other) = default;
    KR_NamedFileLinkData& operator=(const KR_NamedFileLinkData& other) = default;
    KR_NamedFileLinkData(KR_NamedFileLinkData&& other) noexcept;
    KR_NamedFileLinkData& operator=(KR_NamedFileLinkData&& other) noexcept;

    MediaParamTB<zel_string> name;
    std::vector<KR_ImageFileLink> links;
    unsigned int columns = 1;
    unsigned int rows = 1;
    std::wstring currentName;
    std::int64_t currentStamp = 0;
    std::uint8_t flag = 0; // the pictures carry premultiplied alpha
    unsigned int version = kVersion;
};

// Archive form: name; int count and that many links; version; columns and rows (version >= 1); currentName and
// currentStamp (version >= 2); flag (version >= 3). Reads every version; the data's version field is not changed.
// Writes version 3 with every field.
void ReadNamedFileLinkData(KR_IOF_Archive& archive, KR_NamedFileLinkData& data);
void WriteNamedFileLinkData(KR_IOF_Archive& archive, const KR_NamedFileLinkData& data);

// True when the two lists name different pictures (in count or in any key, in order).
bool LinkListsDiffer(const std::vector<KR_ImageFileLink>& a, const std::vector<KR_ImageFileLink>& b);

// The undo member of a KR_NamedFileLink snapshots the whole value and counts it as changed when its links differ.
template <>
struct ParamValueTraits<KR_NamedFileLinkData> {
    static KR_NamedFileLinkData Zero() { return KR_NamedFileLinkData(); }
    static bool Differ(const KR_NamedFileLinkData& a, const KR_NamedFileLinkData& b)
    {
        return LinkListsDiffer(a.links, b.links);
    }
    static constexpr bool kAlwaysNotify = false;
};

class KR_NamedFileLink : public MediaParamT<KR_NamedFileLinkData> {
public:
    KR_NamedFileLink() = default;
    KR_NamedFileLink(const KR_NamedFileLink& other) = default;
    KR_NamedFileLink& operator=(const KR_NamedFileLink& other) = default;
};
