/*
 * Moves the whole store of saved values out to a JSON file and back in. Export opens the store
 * read-only, turns its map into text and renames a finished temporary file into place. Import goes
 * through stages that share one map: the file is parsed and range-checked into it, a headless game
 * is run on a memory store filled from it, and only then is the real store opened for writing. The
 * order matters, because the old contents must be in a backup file before the first key is deleted
 * or overwritten.
 */
#include "game/save_transfer.h"
#include "startup/boot.h"

#include <nlohmann/json.hpp>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "game/game.h"
#include "platform/log.h"

namespace pa {

namespace {

constexpr const char* kFormat = "panda-acres-save";
constexpr int kVersion = 1;
// 64 shifted left by 20 is 67,108,864 bytes. The file's size is compared with it before the text
// is read into memory.
constexpr uintmax_t kMaxFileBytes = uintmax_t(64) << 20;
constexpr size_t kMaxKeyBytes = 256;

// A store that notes every key the game touches.
class NotingPrefs final : public PrefsStore {
public:
    // The set is held by reference, so it must outlive this store; checkSaveWithGame declares it
    // first and reads it after the game is gone.
    explicit NotingPrefs(std::set<std::string>& touched) : inner_(makeMemoryPrefs()), touched_(touched) {}
    void setInt(const std::string& k, int32_t v) override { note(k), inner_->setInt(k, v); }
    void setFloat(const std::string& k, float v) override { note(k), inner_->setFloat(k, v); }
    void setString(const std::string& k, const std::string& v) override { note(k), inner_->setString(k, v); }
    // The comma operator notes the key first and then returns the inner store's answer. Asking for
    // an absent key counts as a use too, even though the fallback comes back.
    int32_t getInt(const std::string& k, int32_t f) const override { return note(k), inner_->getInt(k, f); }
    float getFloat(const std::string& k, float f) const override { return note(k), inner_->getFloat(k, f); }
    std::string getString(const std::string& k, const std::string& f) const override {
        return note(k), inner_->getString(k, f);
    }
    bool hasKey(const std::string& k) const override { return note(k), inner_->hasKey(k); }
    void deleteKey(const std::string& k) override { note(k), inner_->deleteKey(k); }
    std::optional<PrefValue> value(const std::string& k) const override { return note(k), inner_->value(k); }
    void beginBatch() override { inner_->beginBatch(); }
    void commitBatch() override { inner_->commitBatch(); }
    // Notes nothing: listing the store would otherwise mark each key in it as used, and a foreign
    // key could no longer be told apart.
    std::map<std::string, PrefValue> all() const override { return inner_->all(); }
    // filling the store before the game starts is no use of a key
    PrefsStore& quietly() { return *inner_; }

private:
    void note(const std::string& k) const { touched_.insert(k); }
    std::unique_ptr<PrefsStore> inner_;
    std::set<std::string>& touched_;
};

// Returns false in every case, so a check can set its reason and leave in one statement. A null
// why drops the text.
bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

// Narrows to the store's 32-bit types. readSaveFile has already refused numbers outside them, so
// the casts lose only the precision a float cannot hold.
void put(PrefsStore& store, const std::string& key, const PrefValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) store.setInt(key, int32_t(*i));
    else if (auto* d = std::get_if<double>(&v)) store.setFloat(key, float(*d));
    else store.setString(key, std::get<std::string>(v));
}

bool isUnreadableCopy(const std::string& key) { return key.find(".unreadable") != std::string::npos; }

}  // namespace

std::string saveFileText(const std::map<std::string, PrefValue>& values) {
    Json keys = Json::object();
    for (auto& [k, v] : values) {
        if (auto* i = std::get_if<int64_t>(&v)) keys[k] = *i;
        else if (auto* d = std::get_if<double>(&v)) keys[k] = *d;
        else keys[k] = std::get<std::string>(v);
    }
    Json doc = Json::object();
    // One member both identifies the file and gives its version, so the text has the shape
    // {"panda-acres-save": 1, "keys": {...}}.
    doc[kFormat] = kVersion;
    doc["keys"] = std::move(keys);
    // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler
    // would throw and end the export.
    return doc.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Checks run from the cheapest to the most detailed: file, size, JSON, header, then each key. out
// is cleared only once the header has passed and is filled entry by entry, so after a false return
// it may hold old or partial values and must not be used.
bool readSaveFile(const std::string& file, std::map<std::string, PrefValue>& out, std::string* why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return fail(why, "it is not a file that can be read");
    const uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kMaxFileBytes) return fail(why, "it is larger than a save can be (64 MiB)");
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A failed open is caught here as well, since it leaves the stream's fail bit set.
    if (!in.good() && !in.eof()) return fail(why, "it cannot be read");
    Json doc = parseJson(text.str(), false);
    if (doc.is_discarded()) return fail(why, "it is not JSON");
    if (!doc.is_object() || !doc.contains(kFormat) || !doc.contains("keys"))
        return fail(why, "it is not a Panda Acres save (no \"panda-acres-save\" and \"keys\")");
    if (!doc[kFormat].is_number_integer() || doc[kFormat].get<int64_t>() != kVersion)
        return fail(why, "its save format is not one this game reads");
    const Json& keys = doc["keys"];
    if (!keys.is_object()) return fail(why, "its \"keys\" is not an object");
    if (keys.size() > kMaxSavedRecords) return fail(why, "it holds more keys than a save can");
    out.clear();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        const std::string& k = it.key();
        if (k.empty() || k.size() > kMaxKeyBytes) return fail(why, "a key is empty or too long");
        // The bytes are taken as unsigned because a signed char would make UTF-8 bytes from 0x80
        // up negative, and they would count as control characters.
        for (unsigned char c : k)
            if (c < 0x20 || c == 0x7f) return fail(why, "the key " + Log::quote(k) + " holds control characters");
        const Json& v = it.value();
        if (v.is_number_integer()) {
            // An unsigned value above INT64_MAX would wrap when read as signed:
            // 18446744073709551615 would turn into -1 and pass the range check. Pinned to
            // INT64_MAX, it fails that check.
            const int64_t i = v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX) ? INT64_MAX : v.get<int64_t>();
            if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
                return fail(why, "the number under " + Log::quote(k) + " is out of range");
            out[k] = i;
        } else if (v.is_number_float()) {
            const double d = v.get<double>();
            // Measured against float, not double, because put() stores a float: 1e39 is a fine
            // double but is refused here.
            if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
                return fail(why, "the number under " + Log::quote(k) + " is out of range");
            out[k] = d;
        } else if (v.is_string()) {
            if (v.get_ref<const std::string&>().size() > kMaxSavedTextBytes)
                return fail(why, "the text under " + Log::quote(k) + " is longer than a save can be");
            out[k] = v.get<std::string>();
        } else {
            return fail(why, "the value under " + Log::quote(k) + " is neither a number nor a text");
        }
    }
    return true;
}

// Three findings refuse a save: an error logged during the run, a saved text the game set aside as
// unreadable, and a key that nothing asked for. The run is one start, one frame and a quit, so a
// key first used later in play has to be in startupPrefKeys() to pass.
bool checkSaveWithGame(const GameOptions& options, const std::map<std::string, PrefValue>& values, std::string* why) {
    std::set<std::string> touched;
    auto store = std::make_unique<NotingPrefs>(touched);
    for (auto& [k, v] : values) put(store->quietly(), k, v);
    // Kept because the store itself moves into the game. It is used only inside the block below,
    // while the game still exists.
    NotingPrefs* noted = store.get();
    std::vector<LogLine> problems;
    {
        LogCapture capture(true);
        GameOptions o;
        o.headless = true;
        // Only the content directory comes from the caller's options, so the trial run loads the
        // same content.
        o.contentDir = options.contentDir;
        o.autosaveSeconds = 0;
        o.consent = "";
        Game game(o);
        game.usePrefs(std::move(store));
        if (!game.start()) return fail(why, "the game's content does not load, so nothing can be checked");
        game.frame(1.0f / 60);  // every start step has run
        game.quit();
        for (auto& l : capture.lines())
            if (l.level == LogLevel::Error) problems.push_back(l);
        // A marked key that the file did not have was added during the run. The key named in the
        // message is the part before the marker, so "Farm.unreadable" is reported as "Farm".
        for (auto& [k, v] : noted->all())
            if (isUnreadableCopy(k) && !values.count(k))
                return fail(why, "the game cannot read the saved text under " +
                                     Log::quote(k.substr(0, k.find(".unreadable"))));
    }
    if (!problems.empty()) return fail(why, "the game reports a fault on loading it: " + problems.front().text);
    for (const std::string& k : startupPrefKeys()) touched.insert(k);  // a windowed player's own
    // Marked copies that were already in the file are let through although no loader asks for
    // them.
    for (auto& [k, v] : values)
        if (!touched.count(k) && !isUnreadableCopy(k)) return fail(why, "the key " + Log::quote(k) + " is none of this game's");
    return true;
}

int exportSave(const GameOptions& options, const std::string& file) {
    PrefsOpenReport report;
    auto prefs = openSqlitePrefs(prefsPathFor(options), PrefsAccess::ReadOnly, &report);
    if (report.state != PrefsState::ReadOnly) {
        Log::error("export: the saves in " + dataDirFor(options) + " cannot be read; nothing written");
        return 1;
    }
    if (!report.found) Log::info("no saved progress at " + prefsPathFor(options) + ": the export holds no keys");
    const auto values = prefs->all();
    // Written beside the target and renamed afterwards, so a failed write leaves an earlier export
    // of that name as it was.
    const std::string tmp = file + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << saveFileText(values);
        // Flushed before the test so that errors in buffered output show in the stream's state; a
        // failed open is caught by the same test.
        out.flush();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            Log::error("export: cannot write " + Log::quote(file));
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        Log::error("export: cannot write " + Log::quote(file));
        return 1;
    }
    Log::info("export: " + std::to_string(values.size()) + " keys written to " + file);
    return 0;
}

int importSave(const GameOptions& options, const std::string& file) {
    std::map<std::string, PrefValue> values;
    std::string why;
    if (!readSaveFile(file, values, &why)) {
        Log::error("import: " + Log::quote(file) + " is not imported: " + why + "; the saves are untouched");
        return 1;
    }
    if (!checkSaveWithGame(options, values, &why)) {
        Log::error("import: " + Log::quote(file) + " is not imported: " + why + "; the saves are untouched");
        return 1;
    }
    // Opened only after both checks have passed, so a refused file never leads to a writable
    // store.
    PrefsOpenReport report;
    auto prefs = openSqlitePrefs(prefsPathFor(options), PrefsAccess::ReadWrite, &report);
    if (report.state != PrefsState::Writable) {
        Log::error("import: the saves in " + dataDirFor(options) + " cannot be written (" +
                   (report.state == PrefsState::InUse ? std::string("the game is running") : report.problem) +
                   "); nothing replaced");
        return 1;
    }
    // the store as it was, in the same format, so it can be imported back
    const auto previous = prefs->all();
    namespace fs = std::filesystem;
    const fs::path backup = fs::path(dataDirFor(options)) /
                            ("before-import-" + std::to_string(static_cast<long long>(std::time(nullptr))) + ".json");
    {
        std::ofstream out(backup, std::ios::binary | std::ios::trunc);
        out << saveFileText(previous);
        out.flush();
        if (!out) {
            Log::error("import: cannot keep the previous saves in " + backup.string() + "; nothing replaced");
            return 1;
        }
    }
    // put() and deleteKey() return nothing, so failure is seen by comparing this counter before
    // and after the batch.
    const int failedBefore = prefs->failedWrites();
    {
        PrefsBatch batch(*prefs);
        // Makes the result a replacement and not a merge: with A and B stored and B and C in the
        // file, A is deleted and B and C are written.
        for (auto& [k, v] : previous)
            if (!values.count(k)) prefs->deleteKey(k);
        for (auto& [k, v] : values) put(*prefs, k, v);
    }
    if (prefs->failedWrites() != failedBefore) {
        Log::error("import: the saves could not be written; the previous ones stay (also in " + backup.string() + ")");
        return 1;
    }
    Log::info("import: " + std::to_string(values.size()) + " keys imported from " + file + "; the previous saves are in " +
              backup.string());
    return 0;
}

}  // namespace pa
