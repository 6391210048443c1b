#pragma once
// A whole store as one JSON file: export it, or import one after checking it end to end
// (every key one the game reads or writes, every saved text one its loader accepts) with the
// previous store kept as a backup file beside it.
#include <map>
#include <string>

#include "game/options.h"
#include "platform/prefs.h"

namespace pa {

// Exit codes: 0 done; 1 nothing replaced (the log says why).
int exportSave(const GameOptions& options, const std::string& file);
int importSave(const GameOptions& options, const std::string& file);

// The file's keys and values, or false with why.
bool readSaveFile(const std::string& file, std::map<std::string, PrefValue>& out, std::string* why);
std::string saveFileText(const std::map<std::string, PrefValue>& values);
// Loads the game on a memory store holding values: false with why when a key is none of the
// game's or a loader could not read its text.
bool checkSaveWithGame(const GameOptions& options, const std::map<std::string, PrefValue>& values, std::string* why);

}  // namespace pa
