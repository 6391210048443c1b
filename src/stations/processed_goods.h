#pragma once
// The goods the machines make. Some are stored under seed-like keys ("Seed/Wood"), so a
// tally of what was produced asks here rather than guessing from the key.
#include <string>

namespace pa {

void addProcessedGood(const std::string& resource);
bool isProcessedGood(const std::string& resource);

}  // namespace pa
