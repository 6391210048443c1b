#pragma once
namespace pa {
class TypeRegistry;
// Every ui type: windows, the loading screen, audio, flights, counters, notices and effects.
void registerUiTypes(TypeRegistry& types);
}  // namespace pa
