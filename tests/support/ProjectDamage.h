#pragma once
// Damaged copies of a saved project aimed at its records and stored effects: values written over record fields,
// versions, class tags swapped for other registered classes, effect container and shader tokens, flips and cuts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using ProjectBytes = std::vector<unsigned char>;

// Where the parts of a saved project lie.
struct ProjectLayout {
    struct Record {
        std::size_t at;     // the tag's first byte (FF FE FF, length, UTF-16LE name)
        std::size_t fields; // the first byte after the tag and the int version
        std::wstring name;
        int family; // the registration's reader family, -1 for a base block's tag
    };
    struct Effect {
        struct Field {
            std::size_t at; // in the project
            int kind;       // an EffectField: count, offset, size, index, type or shader token
        };
        std::size_t at, end;              // the compiled effect's bytes
        std::vector<std::size_t> shaders; // offsets of the shader version tokens inside
        std::vector<Field> fields;        // every dword the effect check reads as a field
        int slide = -1;                   // the first slide that makes it, when known (FindEffectSlides)
    };
    struct Stored {
        std::size_t at, end; // a stored picture's or mesh's bytes
        bool mesh;
        int slide = -1; // the first slide that makes it, when known (FindEffectSlides)
    };
    std::size_t showEnd = 0;              // the slides' records end where the document block starts
    std::vector<Record> records;          // every class tag of the slides, in order
    std::vector<std::size_t> slideStarts; // the slide records' tags
    std::vector<Effect> effects;
    std::vector<Stored> pictures; // the stored pictures and meshes
};

ProjectLayout SurveyProject(const ProjectBytes& bytes);

// A class tag as the archive writes it.
ProjectBytes ClassTag(const std::wstring& name);

struct Damage {
    enum Kind { Write, Swap, Flip, Cut, Replace } kind = Write;
    std::size_t at = 0;      // offset in the undamaged project
    std::uint32_t value = 0; // Write: the little-endian dword written at `at`; Replace: the length replaced
    std::wstring name;       // Swap: the class whose tag replaces the record's tag at `at`; Replace: what comes in
    ProjectBytes bytes = {}; // Replace: the stored picture's or mesh's bytes at `at` (its size before them set too)
};
using DamageCase = std::vector<Damage>;

// The copy with every damage applied (writes and flips first, then swaps and replacements from the end, then the
// cut).
ProjectBytes Damaged(const ProjectBytes& bytes, const DamageCase& damage);
std::string Describe(const ProjectBytes& bytes, const ProjectLayout& layout, const DamageCase& damage);

// The slide whose record holds the offset, or that makes the effect the offset is in; the first for an offset before
// the slides or elsewhere in the document block.
std::size_t SlideAt(const ProjectLayout& layout, std::size_t offset);
// The first record of that class, or null.
const ProjectLayout::Record* FindRecord(const ProjectLayout& layout, const std::wstring& name, std::size_t from = 0);

// Extreme values a dword may take: huge and negative counts, large floats, infinities and NaNs.
const std::vector<std::uint32_t>& ExtremeValues();

// One damage for each kind of field the effect has (counts, offsets, sizes, indices, types, shader tokens): the
// field of that kind and the value for it that the pick selects, so that picks in turn reach every field.
std::vector<Damage> EffectFieldDamage(const ProjectBytes& bytes, const ProjectLayout::Effect& effect, std::size_t pick);

// The stored mesh's bytes replaced by a large mesh in MSZIP blocks of a size the pick selects (up to 65,535), or the
// stored picture's by a JPEG padded after its end or in comments (PaddedJpeg).
Damage StoredFormDamage(const ProjectLayout::Stored& picture, std::size_t pick);

// Whether the picture and mesh checks both refuse the form a Replace damage puts in.
bool StoredFormRefused(const Damage& damage);

// Damage over each header field of the stored picture or mesh (sizes, counts, offsets, formats) at an edge value the
// pick selects, and cuts inside its bytes.
std::vector<Damage> PictureFieldDamage(const ProjectBytes& bytes, const ProjectLayout::Stored& picture,
                                       std::size_t pick);

// What a random case may aim at.
enum DamageAims : unsigned {
    AimRecords = 1,
    AimTags = 2,
    AimBytes = 4,
    AimEffects = 8,
    AimPictures = 16, // the headers and bytes of stored pictures and meshes, and forms put in their place
    AimAll = 31
};

// One to four damages drawn from the seed; those aimed at effects aim at the ones a slide makes, when known.
DamageCase RandomDamage(const ProjectBytes& bytes, const ProjectLayout& layout, std::uint32_t seed,
                        unsigned aims = AimAll);

} // namespace testsupport
