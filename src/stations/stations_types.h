#pragma once
namespace pa {
class TypeRegistry;
// Every station type: chopping, cutting and their upgraders.
void registerStationTypes(TypeRegistry& types);
}  // namespace pa
