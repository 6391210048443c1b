#pragma once
// One-line reports for gameplay code: each builds its record and tracks it on the
// dispatcher (nothing happens without one, or without the player's consent).
#include <cstdint>
#include <string>

namespace pa::analytics {

void RawMaterialGet(const std::string& type, int32_t change, int32_t left, const std::string& method);
void RawMaterialCost(const std::string& type, int32_t change, int32_t left, const std::string& method);
void SeedsGet(const std::string& type, int32_t change, int32_t left, const std::string& method);
void SeedsCost(const std::string& type, int32_t change, int32_t left, const std::string& automation,
               const std::string& method);
void CurrencyGet(int32_t change, int32_t left, const std::string& method);
void CurrencyCost(int32_t change, int32_t left, const std::string& method);
void AiUse(const std::string& id, int32_t useTimes, int32_t speed);
void StorageUse(const std::string& id, int32_t level, int32_t fullTimes, int32_t amount);
void AdButtonClick(const std::string& adType, const std::string& adPosition);
void GetSkin(const std::string& skinId);
void GetVehicle(const std::string& vehicleId);

}  // namespace pa::analytics
