/*
 * Holds one program-wide set of resource keys, built on first use; empty keys are ignored and
 * lookups match exactly.
 */
#include "stations/processed_goods.h"

#include <set>

namespace pa {

namespace {
std::set<std::string>& goods() {
    static std::set<std::string> all;
    return all;
}
}  // namespace

void addProcessedGood(const std::string& resource) {
    if (!resource.empty()) goods().insert(resource);
}

bool isProcessedGood(const std::string& resource) { return goods().count(resource) > 0; }

}  // namespace pa
