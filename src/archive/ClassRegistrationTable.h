#pragma once
// The table of every class registration the program makes at start-up, so that missing readers can be listed.
#include <cstddef>
#include <vector>

enum class ReaderFamily { Layer, Item, Light, TextureSource, Timing, VGeom2D, VGraph, VFigure, SlideContainer };
// Effect readers zero-fill the object's storage before constructing it.
enum class ReaderKind { Plain, Effect };

struct ClassRegistration {
    ReaderFamily family;
    const wchar_t* name;
    ReaderKind kind;
};

inline constexpr std::size_t kClassRegistrationCount = 158;
extern const ClassRegistration kClassRegistrations[kClassRegistrationCount];

const char* ReaderFamilyName(ReaderFamily family);
// Whether the family's registry holds a reader under the registration's name.
bool IsRegistered(const ClassRegistration& registration);
// The registrations whose name has no reader yet (each name once).
std::vector<const ClassRegistration*> UnregisteredClasses();
std::size_t RegistryEntryCount(ReaderFamily family);
