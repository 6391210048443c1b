#pragma once
namespace pa {
class TypeRegistry;
// The advert manager and its settings.
void registerAdsTypes(TypeRegistry& t);
}  // namespace pa
