/*
 * Surveys a saved project for places worth damaging, chooses damages and applies them to a copy.
 * SurveyProject splits the bytes at the KR_DocResManager tag, looking for class records before it
 * and for effects, pictures and meshes after it. The functions that choose damages draw on that
 * layout and return lists of Damage whose offsets refer to the undamaged bytes. Damaged alone
 * applies such a list, taking care that changes of length do not upset those offsets. Describe
 * puts the same list into words for a report.
 */
#include "ProjectDamage.h"

#include "StoredForms.h"

#include "archive/ClassRegistrationTable.h"
#include "archive/EffectCheck.h"
#include "archive/PictureCheck.h"
#include "archive/XMeshCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>

namespace testsupport {
namespace {

constexpr std::uint32_t kEffectMagic = 0xFEFF0901; // fx_2_0
constexpr std::uint32_t kEndToken = 0x0000FFFF;

// Reads little-endian without a bounds check, so the caller must make sure that four bytes remain
// at the offset.
std::uint32_t DwordAt(const ProjectBytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Bytes that would fall past the end are dropped and the vector never grows: at offset 8 of 10
// bytes, only the low two bytes of the value are written.
void PutDword(ProjectBytes& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

bool IsShaderVersion(std::uint32_t token)
{
    // The high word tells vertex (0xFFFE) from pixel shaders (0xFFFF), and bits 8 to 15 hold the
    // major version. 0xFFFF0300 passes with major 3, while 0xFFFFFFFF fails with major 255.
    const std::uint32_t kind = token >> 16, major = (token >> 8) & 0xFF;
    return (kind == 0xFFFE || kind == 0xFFFF) && major >= 1 && major <= 3;
}

// The class name of a tag at the offset (letters, digits and underscores), or empty.
std::wstring TagAt(const ProjectBytes& bytes, std::size_t at, std::size_t end)
{
    if (at + 4 > end || bytes[at] != 0xFF || bytes[at + 1] != 0xFE || bytes[at + 2] != 0xFF)
        return {};
    const std::size_t length = bytes[at + 3];
    // A length byte of 0xFF would announce a longer length field, which class tags do not use
    // here. The last 4 in the sum is the version after the name, so a name of 5 letters needs 4 +
    // 10 + 4 = 18 bytes before the end.
    if (length < 3 || length == 0xFF || at + 4 + 2 * length + 4 > end)
        return {};
    std::wstring name;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = bytes[at + 4 + 2 * i];
        // The high byte of each unit must be 0; that, with the character test, keeps other strings
        // and chance matches from passing as class names.
        if (bytes[at + 5 + 2 * i] != 0 || !(std::isalnum(c) || c == '_'))
            return {};
        name += static_cast<wchar_t>(c);
    }
    return name;
}

// Where the effect check reads the fields of an effect.
class FieldList : public EffectFieldVisitor {
public:
    FieldList(std::size_t base, std::vector<ProjectLayout::Effect::Field>& fields) : m_base(base), m_fields(fields) {}
    void Field(std::size_t offset, EffectField kind) override
    {
        // The check counts offsets from the start of the effect; adding the base turns them into
        // offsets in the project, which is what Damage uses.
        m_fields.push_back({m_base + offset, static_cast<int>(kind)});
    }

private:
    std::size_t m_base;
    std::vector<ProjectLayout::Effect::Field>& m_fields;
};

// Holds as long as Token is the last enumerator. The rows of the table in FieldValue follow the
// enumerators' order, so a new kind needs a row in its place there.
constexpr int kFieldKinds = static_cast<int>(EffectField::Token) + 1;

// The value written over a field of the kind: the pick selects one of the kind's edge values.
std::uint32_t FieldValue(int kind, std::uint32_t old, std::uint32_t size, std::size_t pick)
{
    // The arithmetic is unsigned and wraps, so old - 1 on a stored 0 gives 0xFFFFFFFF. For kind 1
    // and pick 7, the column is 7 % 5 = 2 and the value 0xFFFFFFF0.
    const std::uint32_t values[kFieldKinds][5] = {
        {0xFFFFFFFF, 0x7FFFFFFF, 0x00010000, old + 1, size},                                    // count
        {size, size - 1, 0xFFFFFFF0, old + 2, old + size},                                      // offset
        {0, size, 0xFFFFFFFF, old + 4, old - 1},                                                // size
        {0xFFFF, old + 1000, 0x80000000, 0xFFFFFFFF, old + 1},                                  // index
        {0xFFFFFFFF, old + 100, 0x7F, old ^ 1, 0},                                              // type
        {old | 0x0F000000, (old & 0xFFFF0000) | 0x00FA, old | 0x000007FF, 0, old ^ 0x70000000}, // shader token
    };
    return values[std::clamp(kind, 0, kFieldKinds - 1)][pick % 5];
}

// The registration's family, or -1 for a class read only as a part of another (a base block).
int FamilyOf(const std::wstring& name)
{
    for (const ClassRegistration& registration : kClassRegistrations)
        if (name == registration.name)
            return static_cast<int>(registration.family);
    return -1;
}

// Where stored picture or mesh bytes begin, by their signature.
bool IsPictureOrMeshStart(const ProjectBytes& bytes, std::size_t at, bool& mesh)
{
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const unsigned char* p = bytes.data() + at;
    const std::size_t left = bytes.size() - at;
    // Set on every call, also when the answer is false. Each comparison first checks that enough
    // bytes are left, so the offset may lie close to the end.
    mesh = left >= 4 && std::memcmp(p, "xof ", 4) == 0;
    return mesh || (left >= 4 && std::memcmp(p, "DDS ", 4) == 0) || (left >= 2 && p[0] == 'B' && p[1] == 'M') ||
           (left >= 8 && std::memcmp(p, png, 8) == 0) || (left >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF);
}

// The stored records' bytes that are pictures or meshes: a signature right after the record's size.
void FindStoredPictures(const ProjectBytes& bytes, ProjectLayout& layout)
{
    // Starting four bytes in leaves room for the size that is read in front of each signature.
    for (std::size_t at = layout.showEnd + 4; at + 4 <= bytes.size(); ++at) {
        bool mesh = false;
        if (!IsPictureOrMeshStart(bytes, at, mesh))
            continue;
        const std::size_t size = DwordAt(bytes, at - 4);
        // A signature as short as "BM" also turns up by chance, so the dword before it must be a
        // believable size that fits in the file. The lower limit of 16 also keeps the header range
        // in PictureDamage above zero.
        if (size < 16 || size > bytes.size() - at)
            continue;
        layout.pictures.push_back({at, at + size, mesh});
        // Continues after the picture, so that signatures within its bytes are not taken for more
        // pictures. At 100 with size 50 this gives 149, and the loop's own step makes it 150.
        at += size - 1;
    }
}

// A damage of a stored picture or mesh: mostly a value over a field of its header, else a flip or a cut anywhere, or
// another form in its place.
Damage PictureDamage(const ProjectBytes& bytes, const ProjectLayout::Stored& picture, std::size_t roll,
                     std::uint32_t pick, std::uint32_t extreme)
{
    const std::size_t size = picture.end - picture.at;
    // Stopping three bytes short of the size keeps the whole dword inside: with 16 bytes the last
    // offset is 12, covering 12 to 15.
    const std::size_t head = std::min<std::size_t>(size - 3, picture.mesh ? 256 : 160);
    const std::size_t at = picture.at + pick % head;
    const std::uint32_t old = DwordAt(bytes, at);
    const std::uint32_t near[] = {old + 1, old - 1, old * 2, old | 0x10000000, old << 8, extreme};
    // The caller's roll runs from 0 to 9: 0 cuts, 1 flips, 2 and 3 write the extreme value, 4 to 7
    // write a variation of the stored value, 8 and 9 put another form in its place.
    if (roll >= 8)
        return StoredFormDamage(picture, pick);
    if (roll == 0)
        return {Damage::Cut, picture.at + pick % size, 0, {}};
    if (roll == 1)
        return {Damage::Flip, picture.at + pick % size, 0, {}};
    // Dividing the pick by 7 lets the value vary apart from the offset, which comes from the same
    // pick. For pick 100 the index is 14 % 6 = 2, which doubles the stored value.
    return {Damage::Write, at, roll < 4 ? extreme : near[(pick / 7) % 6], {}};
}

} // namespace

ProjectBytes ClassTag(const std::wstring& name)
{
    // The count is a single byte, so the name must be shorter than 255 units. The version that
    // follows a tag in a record is not part of the result: "Ab" gives FF FE FF 02 41 00 62 00.
    ProjectBytes tag{0xFF, 0xFE, 0xFF, static_cast<unsigned char>(name.size())};
    for (wchar_t c : name) {
        tag.push_back(static_cast<unsigned char>(c));
        tag.push_back(static_cast<unsigned char>(c >> 8));
    }
    return tag;
}

ProjectLayout SurveyProject(const ProjectBytes& bytes)
{
    ProjectLayout layout;
    const ProjectBytes block = ClassTag(L"KR_DocResManager");
    // When the tag is missing, the search answers the end, so all bytes count as records' ground
    // and no effects or pictures are found.
    layout.showEnd =
        static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), block.begin(), block.end()) - bytes.begin());
    for (std::size_t at = 0; at < layout.showEnd; ++at) {
        const std::wstring name = TagAt(bytes, at, layout.showEnd);
        if (name.empty())
            continue;
        // The second number is where the fields begin, past the tag and its version: a name of 5
        // letters at 100 has its version at 114 and its fields at 118. Code that wants the version
        // reads it at fields - 4.
        layout.records.push_back({at, at + 4 + 2 * name.size() + 4, name, FamilyOf(name)});
        if (name == L"KR_SlideContainer")
            layout.slideStarts.push_back(at);
        // Together with the loop's step this lands on the version right after the name, so the
        // search does not look for tags inside one.
        at += 3 + 2 * name.size();
    }
    for (std::size_t at = layout.showEnd; at + 4 <= bytes.size(); ++at)
        if (DwordAt(bytes, at) == kEffectMagic) {
            // An effect is taken to reach up to the next effect's magic, or to the end of the file
            // for the last one. Its range can therefore take in other stored data that follows it.
            if (!layout.effects.empty())
                layout.effects.back().end = at;
            layout.effects.push_back({at, bytes.size(), {}});
        }
    FindStoredPictures(bytes, layout);
    for (ProjectLayout::Effect& effect : layout.effects) {
        // Shader tokens are looked for at whole dwords from the effect's own start, which need not
        // be at a multiple of four in the file.
        for (std::size_t at = effect.at; at + 4 <= effect.end; at += 4)
            if (IsShaderVersion(DwordAt(bytes, at)))
                effect.shaders.push_back(at);
        FieldList fields(effect.at, effect.fields);
        // Called for the fields it reports to the visitor; its answer is not used here.
        EffectFault(bytes.data() + effect.at, effect.end - effect.at, &fields);
    }
    return layout;
}

ProjectBytes Damaged(const ProjectBytes& bytes, const DamageCase& damage)
{
    ProjectBytes copy = bytes;
    // The place to cut, tracked apart from the bytes: writes and flips behind it still go through
    // and are then dropped. Of several cuts the earliest wins.
    std::size_t keep = copy.size();
    std::vector<const Damage*> swaps;
    for (const Damage& d : damage) {
        if (d.kind == Damage::Write)
            PutDword(copy, d.at, d.value);
        else if (d.kind == Damage::Flip && d.at < copy.size())
            copy[d.at] ^= 0xFF;
        else if (d.kind == Damage::Cut)
            keep = std::min(keep, d.at);
        else if (d.kind == Damage::Swap || d.kind == Damage::Replace)
            swaps.push_back(&d);
    }
    // Swaps and replacements change the length, so they are applied from the back to the front.
    // Each then leaves the offsets of those still to come as they were in the undamaged bytes.
    std::sort(swaps.begin(), swaps.end(), [](const Damage* a, const Damage* b) { return a->at > b->at; });
    for (const Damage* d : swaps) {
        // One that lies at or behind the cut would be lost anyway and is passed over.
        if (d->at + 4 > copy.size() || d->at >= keep)
            continue;
        const bool replace = d->kind == Damage::Replace;
        // For a replacement, value holds the number of bytes to take out. For a swap, the length
        // comes from the tag's count byte: 5 letters make 14 bytes. The version after the tag
        // stays, so the new class is read with the old version and fields.
        const std::size_t old = replace ? d->value : 4 + 2 * static_cast<std::size_t>(copy[d->at + 3]);
        const ProjectBytes tag = replace ? ProjectBytes() : ClassTag(d->name);
        const ProjectBytes& made = replace ? d->bytes : tag;
        const auto from = copy.begin() + static_cast<std::ptrdiff_t>(d->at);
        copy.erase(from, from + static_cast<std::ptrdiff_t>(std::min(old, copy.size() - d->at)));
        copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(d->at), made.begin(), made.end());
        // The record's size stands right before the stored bytes and must follow the new length,
        // so that the reader takes in the whole new form.
        if (replace && d->at >= 4)
            PutDword(copy, d->at - 4, static_cast<std::uint32_t>(made.size()));
        // The cut stays at the same content when the bytes before it change length: after a tag
        // that grew from 14 to 20 bytes, a cut at 1000 moves to 1006.
        keep = keep + made.size() - old;
    }
    copy.resize(std::min(keep, copy.size()));
    return copy;
}

std::size_t SlideAt(const ProjectLayout& layout, std::size_t offset)
{
    // Effects and pictures lie behind the slides' records, so their slide cannot be told from the
    // offset and comes from the number kept with them; a negative number means no slide is known.
    for (const ProjectLayout::Effect& effect : layout.effects)
        if (effect.slide >= 0 && offset >= effect.at && offset < effect.end)
            return static_cast<std::size_t>(effect.slide);
    for (const ProjectLayout::Stored& picture : layout.pictures)
        if (picture.slide >= 0 && offset >= picture.at && offset < picture.end)
            return static_cast<std::size_t>(picture.slide);
    // Counts the slide starts at or before the offset. With starts at 100 and 500, offset 500
    // gives 2 and so slide 1, while 99 gives 0 and falls back to slide 0, as do offsets past the
    // records.
    const std::size_t after = static_cast<std::size_t>(
        std::upper_bound(layout.slideStarts.begin(), layout.slideStarts.end(), offset) - layout.slideStarts.begin());
    return offset >= layout.showEnd || after == 0 ? 0 : after - 1;
}

// The search includes the record at from itself, so passing one more than a found record's offset
// leads on to the next of that name. The pointer goes into the layout and lasts only while its
// records are unchanged.
const ProjectLayout::Record* FindRecord(const ProjectLayout& layout, const std::wstring& name, std::size_t from)
{
    for (const ProjectLayout::Record& record : layout.records)
        if (record.at >= from && record.name == name)
            return &record;
    return nullptr;
}

std::string Describe(const ProjectBytes& bytes, const ProjectLayout& layout, const DamageCase& damage)
{
    // Takes each unit down to one char, which suits the ASCII class names and form descriptions it
    // is used on.
    auto narrow = [](const std::wstring& s) { return std::string(s.begin(), s.end()); };
    std::string text;
    for (const Damage& d : damage) {
        if (!text.empty())
            text += "; ";
        std::string where;
        if (d.at >= layout.showEnd) {
            for (std::size_t i = 0; i < layout.effects.size(); ++i)
                if (d.at >= layout.effects[i].at && d.at < layout.effects[i].end)
                    where = "effect " + std::to_string(i) + " +" + std::to_string(d.at - layout.effects[i].at);
            // Runs after the effects on purpose of precedence: an effect's range can stretch over
            // pictures stored behind it, and the picture, being the closer match, overwrites the
            // text.
            for (std::size_t i = 0; i < layout.pictures.size(); ++i)
                if (d.at >= layout.pictures[i].at && d.at < layout.pictures[i].end)
                    where = (layout.pictures[i].mesh ? "mesh " : "picture ") + std::to_string(i) + " +" +
                            std::to_string(d.at - layout.pictures[i].at);
            if (where.empty())
                where = "document +" + std::to_string(d.at - layout.showEnd);
        } else {
            // Records are listed in order of offset, so the last one starting at or before the
            // damage is the one it falls in. Damage before the first record is reported as "head".
            const ProjectLayout::Record* in = nullptr;
            for (const ProjectLayout::Record& record : layout.records)
                if (record.at <= d.at)
                    in = &record;
            where = in ? narrow(in->name) + " +" + std::to_string(d.at - in->at) : "head";
        }
        char value[16];
        std::snprintf(value, sizeof value, "%08x", static_cast<unsigned>(d.value));
        switch (d.kind) {
        case Damage::Write:
            text += "write " + std::string(value) + " at " + std::to_string(d.at) + " (" + where + ")";
            break;
        case Damage::Swap:
            text += "tag at " + std::to_string(d.at) + " (" + where + ") read as " + narrow(d.name);
            break;
        case Damage::Flip: text += "flip " + std::to_string(d.at) + " (" + where + ")"; break;
        case Damage::Cut: text += "cut at " + std::to_string(d.at) + " of " + std::to_string(bytes.size()); break;
        case Damage::Replace:
            text += "replace " + std::to_string(d.value) + " bytes at " + std::to_string(d.at) + " (" + where +
                    ") by " + std::to_string(d.bytes.size()) + ": " + narrow(d.name);
            break;
        }
    }
    return text;
}

const std::vector<std::uint32_t>& ExtremeValues()
{
    // The values are bit patterns that go over a dword whatever its type: 0xBF800000 is -1 in a
    // float field and a large negative number in an integer one. RandomDamage picks by index, so
    // changing the list changes what a seed gives.
    static const std::vector<std::uint32_t> values = {0xFFFFFFFF,
                                                      0x7FFFFFFF,
                                                      0x80000000,
                                                      0xFFFFFFFE,
                                                      0x40000000,
                                                      0x00100000,
                                                      0x0000FFFF,
                                                      0x00010000,
                                                      0x00000000,
                                                      0x7F800000 /* +inf */,
                                                      0xFF800000 /* -inf */,
                                                      0x7FC00000 /* NaN */,
                                                      0xFFC00000 /* -NaN */,
                                                      0x7F7FFFFF /* largest float */,
                                                      0xFF7FFFFF,
                                                      0x4E6E6B28 /* 1e9 */,
                                                      0xCE6E6B28 /* -1e9 */,
                                                      0x00000001 /* smallest denormal */,
                                                      0xBF800000 /* -1 */,
                                                      0x3F800000 /* 1 */};
    return values;
}

std::vector<Damage> EffectFieldDamage(const ProjectBytes& bytes, const ProjectLayout::Effect& effect, std::size_t pick)
{
    // One damage at most for each kind of field; a kind the effect has no field of is left out, so
    // the result can be shorter than the number of kinds, or empty.
    std::vector<Damage> damage;
    const std::uint32_t size = static_cast<std::uint32_t>(effect.end - effect.at);
    for (int kind = 0; kind < kFieldKinds; ++kind) {
        std::vector<std::size_t> of;
        for (const ProjectLayout::Effect::Field& field : effect.fields)
            if (field.kind == kind && field.at + 4 <= effect.end)
                of.push_back(field.at);
        if (of.empty())
            continue;
        // A different field and value of the kind for each pick, spread over the effect.
        const std::size_t at = of[(pick * 7919) % of.size()];
        // The value's index moves on once in three picks: picks 0 to 2 use the first value of the
        // kind, 3 to 5 the second.
        damage.push_back({Damage::Write, at, FieldValue(kind, DwordAt(bytes, at), size, pick / 3), {}});
    }
    return damage;
}

Damage StoredFormDamage(const ProjectLayout::Stored& picture, std::size_t pick)
{
    // Value carries the length of the stored bytes to take out, bytes the form to put in, and
    // name, set at the end, the words Describe prints for it.
    Damage d{Damage::Replace, picture.at, static_cast<std::uint32_t>(picture.end - picture.at), {}};
    std::string what;
    if (picture.mesh) {
        // Mostly any size from 512 bytes up; a fifth at the edges of the largest block.
        static const std::size_t edges[] = {32767, 32768, 32769, 65535};
        // Pick 5 takes the edge at (5 / 5) % 4 = 1, a block of 32768 bytes. The other picks give
        // sizes from 512 to 65535.
        const std::size_t block = pick % 5 == 0 ? edges[(pick / 5) % 4] : 512 + pick % (65536 - 512);
        // The form changes every 20 picks, while the four edges take turns every 5. Picks 0, 5, 10
        // and 15 thus try them in text, and 20, 25, 30 and 35 in binary.
        const bool binary = (pick / 20) % 2;
        d.bytes = LargeZippedMesh(binary, block);
        what = std::string("a large ") + (binary ? "binary" : "text") + " mesh in MSZIP blocks of " +
               std::to_string(block) + " bytes";
    } else {
        d.bytes = PaddedJpeg(pick, what);
    }
    d.name.assign(what.begin(), what.end());
    return d;
}

bool StoredFormRefused(const Damage& damage)
{
    const ProjectBytes& form = damage.bytes;
    // The form may be a mesh or a picture, and each check finds fault with the other's kind, so it
    // counts as refused only when both do. An empty form is refused without asking them.
    return form.empty() || (XMeshFault(form.data(), form.size()) && PictureFault(form.data(), form.size()) != nullptr);
}

std::vector<Damage> PictureFieldDamage(const ProjectBytes& bytes, const ProjectLayout::Stored& picture,
                                       std::size_t pick)
{
    const unsigned char* p = bytes.data() + picture.at;
    const std::size_t size = picture.end - picture.at;
    // Offsets from the picture's start, by signature. Whatever is no mesh, DDS, BMP or PNG is
    // walked as a JPEG: from offset 2, each step passes a two-byte marker and the segment's
    // big-endian length, so a segment at 2 with length 16 leads to 20. The walk ends at a frame
    // header (0xC0 or 0xC2), whose fields are taken, or at a byte that is not 0xFF. Without a
    // frame header the list stays empty.
    std::vector<std::size_t> fields;
    if (picture.mesh)
        fields = {8, 12, 16, 20, 24, 28, 32, 40, 48, 64};
    else if (std::memcmp(p, "DDS ", 4) == 0)
        fields = {12, 16, 20, 24, 28, 80, 84, 88, 112};
    else if (p[0] == 'B' && p[1] == 'M')
        fields = {10, 14, 18, 22, 28, 30, 34, 46};
    else if (p[0] == 0x89)
        fields = {8, 16, 20, 24};
    else
        for (std::size_t at = 2; at + 9 < size && fields.size() < 3; at += 2 + (p[at + 2] << 8 | p[at + 3]))
            if (p[at] != 0xFF)
                break;
            else if (p[at + 1] == 0xC0 || p[at + 1] == 0xC2)
                fields = {at + 2, at + 5, at + 7};
    std::vector<Damage> damage;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A small picture may end before some of the listed offsets, and those are left out.
        if (fields[i] + 4 > size)
            continue;
        const std::uint32_t old = DwordAt(bytes, picture.at + fields[i]);
        const std::uint32_t values[] = {0x10000040, 0xFFFFFFFF, 0x7FFFFFFF, 0x00010000,
                                        0,          old + 1,    old * 2,    old | 0x80000000};
        // Adding the field's index gives neighbouring fields different values, and eight picks in
        // a row take each field through all eight.
        damage.push_back({Damage::Write, picture.at + fields[i], values[(pick + i) % 8], {}});
    }
    // A cut ends the whole project there, not just the picture: once halfway through it and once a
    // single byte short of its end.
    damage.push_back({Damage::Cut, picture.at + size / 2, 0, {}});
    damage.push_back({Damage::Cut, picture.end - 1, 0, {}});
    return damage;
}

DamageCase RandomDamage(const ProjectBytes& bytes, const ProjectLayout& layout, std::uint32_t seed, unsigned aims)
{
    // Seeded from the argument alone, so a case can be made again from its seed, given the same
    // bytes, layout and aims. Adding or moving a draw changes the cases that existing seeds stand
    // for.
    std::mt19937 random(seed);
    // A range of 0 answers 0 without drawing a number, which avoids a division by zero.
    auto below = [&random](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
    const std::vector<std::uint32_t>& extremes = ExtremeValues();
    auto extreme = [&] { return extremes[below(extremes.size())]; };
    DamageCase damage;
    const int count = 1 + static_cast<int>(below(4));
    std::vector<unsigned> kinds;
    // An aim takes part only if the layout has something for it; single bytes can be damaged in
    // any project. This lets the branches below draw from their lists without testing for empty
    // ones.
    for (unsigned aim : {AimRecords, AimTags, AimBytes, AimEffects, AimPictures})
        if ((aims & aim) && (aim != AimEffects || !layout.effects.empty()) &&
            (aim != AimPictures || !layout.pictures.empty()) &&
            (aim == AimBytes || aim == AimEffects || aim == AimPictures || !layout.records.empty()))
            kinds.push_back(aim);
    // With nothing to aim at, the case is empty, and Damaged then returns an unchanged copy.
    if (kinds.empty())
        return damage;
    // Cases aim at one slide's records mostly, so that the slide played is the one damaged.
    const std::size_t slide = below(std::max<std::size_t>(layout.slideStarts.size(), 1));
    std::vector<const ProjectLayout::Record*> near;
    for (const ProjectLayout::Record& record : layout.records)
        if (SlideAt(layout, record.at) == slide)
            near.push_back(&record);
    // A slide without records of its own falls back to the records of the whole project, so near
    // is empty only when there are none at all.
    if (near.empty())
        for (const ProjectLayout::Record& record : layout.records)
            near.push_back(&record);
    for (int i = 0; i < count; ++i) {
        const unsigned kind = kinds[below(kinds.size())];
        Damage d;
        if (kind == AimRecords) {
            const ProjectLayout::Record& record = *near[below(near.size())];
            // Roll 0 damages the version. Rolls 1 to 5 write at a whole dword from the fields'
            // start, 0 to 60, and 6 to 9 at any byte from 0 to 63, which also reaches fields that
            // are not aligned.
            const std::size_t roll = below(10);
            if (roll == 0) {
                // The version: 0, negative, far ahead, one more or one less than stored.
                const std::uint32_t version = DwordAt(bytes, record.fields - 4);
                const std::uint32_t versions[] = {0, 0xFFFFFFFF, 1000, version + 1, version - 1, 1};
                d = {Damage::Write, record.fields - 4, versions[below(6)], {}};
            } else {
                // A field among the first ones after the version (most fields are dwords).
                d = {Damage::Write, record.fields + (roll < 6 ? 4 * below(16) : below(64)), extreme(), {}};
            }
        } else if (kind == AimTags) {
            const ProjectLayout::Record& record = *near[below(near.size())];
            std::vector<const ClassRegistration*> others;
            // Four times in five the other class comes from the same family, if the record has
            // one; otherwise any other registered class will do.
            const bool sameFamily = below(5) != 0 && record.family >= 0;
            for (const ClassRegistration& registration : kClassRegistrations)
                if (registration.name != record.name &&
                    (!sameFamily || static_cast<int>(registration.family) == record.family))
                    others.push_back(&registration);
            // No damage is added in this round, so a case can hold fewer than count.
            if (others.empty())
                continue;
            d = {Damage::Swap, record.at, 0, others[below(others.size())]->name};
        } else if (kind == AimBytes) {
            // The slide's bytes reach from its own start to the next slide's, or to the end of the
            // records for the last. Without slides, the range is everything before showEnd.
            const std::size_t from = slide < layout.slideStarts.size() ? layout.slideStarts[slide] : 0;
            const std::size_t to =
                slide + 1 < layout.slideStarts.size() ? layout.slideStarts[slide + 1] : layout.showEnd;
            // One time in eight the file is cut, at a place anywhere in it; otherwise a byte
            // within the slide's range is flipped.
            if (below(8) == 0)
                d = {Damage::Cut, below(bytes.size()), 0, {}};
            else
                d = {Damage::Flip, from + below(std::max<std::size_t>(to - from, 1)), 0, {}};
        } else if (kind == AimPictures) {
            // A picture or mesh that the slide makes, or any; for one case in five, another form in the place of a
            // mesh or a picture that a slide makes (of each alike, whatever their numbers).
            const std::size_t roll = below(10);
            std::vector<const ProjectLayout::Stored*> made;
            // Below 8, the roll asks for pictures of the chosen slide. Roll 8 takes the meshes and
            // roll 9 the other pictures, of any slide.
            for (const ProjectLayout::Stored& picture : layout.pictures)
                if (picture.slide >= 0 && (roll >= 8 ? picture.mesh == (roll == 8)
                                                     : static_cast<std::size_t>(picture.slide) == slide))
                    made.push_back(&picture);
            const ProjectLayout::Stored& picture =
                made.empty() ? layout.pictures[below(layout.pictures.size())] : *made[below(made.size())];
            // The same roll is passed on, so a mesh or picture chosen under 8 or 9 is the one that
            // gets another form.
            d = PictureDamage(bytes, picture, roll, static_cast<std::uint32_t>(random()), extreme());
        } else {
            // An effect that the slide makes, or one another slide makes.
            std::vector<const ProjectLayout::Effect*> made;
            // The first pass takes only the chosen slide's effects, and the second, run when that
            // found none, those of any slide. If both find none, any effect of the project is
            // used.
            for (int any = 0; any < 2 && made.empty(); ++any)
                for (const ProjectLayout::Effect& effect : layout.effects)
                    if (effect.slide >= 0 && (any || static_cast<std::size_t>(effect.slide) == slide))
                        made.push_back(&effect);
            const ProjectLayout::Effect& effect =
                made.empty() ? layout.effects[below(layout.effects.size())] : *made[below(made.size())];
            const std::size_t size = effect.end - effect.at;
            // Where no field is chosen, 0 to 2 damage the container, 3 a shader's version, 4 its
            // end token and the rest an instruction. Roll 0 stays within the first 16 dwords, 1
            // and 2 within the first 256.
            const std::size_t roll = below(8);
            if (!effect.fields.empty() && below(2) == 0) {
                // A field the effect check reads, at an edge value of its kind.
                const ProjectLayout::Effect::Field& field = effect.fields[below(effect.fields.size())];
                d = {Damage::Write,
                     field.at,
                     FieldValue(field.kind, DwordAt(bytes, field.at), static_cast<std::uint32_t>(size), below(5)),
                     {}};
            } else if (roll < 3 || effect.shaders.empty()) {
                // A dword of the container: its header, counts, offsets and sizes.
                const std::size_t at = effect.at + 4 * below(std::min<std::size_t>(size / 4, roll == 0 ? 16 : 256));
                const std::uint32_t sizes[] = {0,
                                               static_cast<std::uint32_t>(size),
                                               static_cast<std::uint32_t>(size + 4),
                                               static_cast<std::uint32_t>(size - 4),
                                               extreme(),
                                               DwordAt(bytes, at) + 1};
                d = {Damage::Write, at, sizes[below(6)], {}};
            } else {
                const std::size_t shader = effect.shaders[below(effect.shaders.size())];
                std::size_t end = shader;
                // Stops at the end token, or where fewer than four bytes of the effect are left.
                // The test of end + 4 below tells the two apart, and without an end token roll 4
                // changes an instruction instead.
                while (end + 4 <= effect.end && DwordAt(bytes, end) != kEndToken)
                    end += 4;
                if (roll == 3) {
                    // IsShaderVersion accepts none of the first four: their major is 4 or 0, or
                    // their high word is 0xFFFD. 0xFFFF0105 keeps an accepted major of 1 with a
                    // minor of 5.
                    const std::uint32_t versions[] = {0xFFFF0400, 0xFFFE0400, 0xFFFF0000,
                                                      0xFFFD0200, 0xFFFF0105, extreme()};
                    d = {Damage::Write, shader, versions[below(6)], {}};
                } else if (roll == 4 && end + 4 <= effect.end) {
                    d = {Damage::Write, end, below(2) ? 0u : extreme(), {}}; // no end token
                } else {
                    // An instruction token: its length, opcode or a register number.
                    const std::size_t span = std::max<std::size_t>((end - shader) / 4, 1);
                    const std::size_t at = shader + 4 * (1 + below(span));
                    const std::uint32_t old = DwordAt(bytes, at);
                    const std::uint32_t changed[] = {old | 0x0F000000, old ^ 0x0000FFFF, old | 0x000007FF,
                                                     old ^ 0x70000000, extreme()};
                    d = {Damage::Write, at, changed[below(5)], {}};
                }
            }
        }
        damage.push_back(d);
    }
    return damage;
}

} // namespace testsupport
