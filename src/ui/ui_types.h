#pragma once
namespace pa {
class TypeRegistry;
// Windows, the loading screen, the audio manager and the sound catalogue.
void registerUiTypes(TypeRegistry& t);
}  // namespace pa
