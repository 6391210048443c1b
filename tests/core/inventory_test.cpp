/*
 * Checks how resource counts are changed, saved and restored, and the tables, datasets and
 * callbacks used along with them. The fixture authors a small table, joins a data context to it
 * and to a store in memory, and the tests change counts through the context, then read back the
 * counts or the stored JSON. A load merges into what the table holds at that moment, so tests that
 * load again first call UpdateItems to return to the authored counts. The last tests build their
 * own objects and don't use the fixture.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>

#include "support/inventory_assets.h"
#include "core/core_types.h"
#include "core/datasets.h"
#include "core/inventory.h"
#include "platform/log.h"
#include "platform/scene.h"

using namespace pa;

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// An inventory authored with Coin 30 and Wood 5, saved under "inv".
struct InventoryTest : ::testing::Test {
    // Declared first and so destroyed last: a controller that saves while the scene is torn down
    // still finds its store.
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    AssetDb db;  // outlives the scene: controllers save when they are destroyed
    Scene scene{services};
    ResourcesInventory* table = nullptr;
    InventoryDataContext* inv = nullptr;

    void SetUp() override {
        services.prefs = prefs.get();
        services.assets = &db;
        std::tie(table, inv) = test::addInventory(db);
        // The authored list must be filled before enableAssets, since the live counts start from
        // it.
        table->_itemsList = {{"Coin", 30}, {"Wood", 5}};
        enableAssets(services, {table, inv});
    }
    // data is set before attach because the saved text is loaded during attach: the load test
    // reads merged counts right after this call, with no tick between. The scene object owns the
    // controller, so the returned pointer is good until that object is destroyed.
    InventoryController* makeController() {
        auto c = std::make_unique<InventoryController>();
        c->data = inv;
        auto* p = c.get();
        scene.createObject("Inventory")->attach(std::move(c));
        return p;
    }
};

TEST_F(InventoryTest, AddResourceClampsBetweenZeroAndInt32MaxAndAlwaysNotifies) {
    struct Case {
        const char* type;
        int32_t held;  // -1: never added
        int64_t add;
        int32_t expect;
    };
    // 2000000000 + 500000000 is 2500000000, past the limit of 2147483647, so the count stops at
    // the limit. The low 32 bits of 1 << 40 are all zero, so an amount cut to 32 bits would add
    // nothing.
    const Case cases[] = {
        {"Coin", 30, -50, 0},          // overspending leaves nothing, never below
        {"Coin", 30, 0, 30},           // no change still notifies
        {"Seed", -1, 7, 7},            // a new type enters the table
        {"Seed", -1, -7, 0},           // a new type never starts negative
        {"Coin", 2000000000, 500000000, kMax},  // would wrap in 32 bits
        {"Coin", 100, int64_t(1) << 40, kMax},  // a huge gain never wipes coins
        {"Coin", kMax, -1, kMax - 1},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty live table; with held at -1 the type stays missing until
        // AddResource enters it.
        table->_items.clear();
        if (c.held >= 0) table->SetValue(c.type, c.held);
        int calls = 0;
        // The listener captures a counter that lives for one round of the loop, so it is removed
        // before the round ends.
        inv->onResourcesUpdate.Add(this, [&] { ++calls; });
        inv->AddResource(c.type, c.add);
        inv->onResourcesUpdate.Remove(this);
        EXPECT_EQ(inv->GetCount(c.type), c.expect) << c.type << " " << c.held << " + " << c.add;
        EXPECT_EQ(calls, 1);
    }
}

// A read must not enter the type, or every type once asked about would end up in the table and in
// its saves.
TEST_F(InventoryTest, ReadingAMissingTypeIsZeroAndAddsNothing) {
    EXPECT_EQ(inv->GetCount("Rock/Stone"), 0);
    EXPECT_FALSE(table->ContainsKey("Rock/Stone"));
}

TEST_F(InventoryTest, AKeptLookupReadsWhatTheTableHoldsAsEntriesComeAndGo) {
    // each step changes the table (or what is asked for); every kept lookup must then read
    // exactly what a fresh look-up reads: an entry gone moves the indexes of those after it
    CountLookup coin, wood, seed;
    // The steps build on each other. Coin, Wood, Seed becomes Wood, Seed when Coin is erased, so
    // both move down by one, and then Wood, Seed, Coin when Coin returns with 9.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"as authored", [] {}},
        {"a count changes", [&] { inv->AddResource("Wood", 3); }},
        {"a new type enters", [&] { inv->AddResource("Seed", 2); }},
        {"the first entry goes", [&] { table->_items.erase("Coin"); }},
        {"it comes back last", [&] { inv->AddResource("Coin", 9); }},
        {"the table is emptied", [&] { table->_items.clear(); }},
        {"refilled in another order", [&] {
             // Seed and Wood trade places compared with the order before the table was emptied. An
             // index kept from then would still be in range but would point at the other type.
             table->SetValue("Seed", 1);
             table->SetValue("Wood", 4);
         }},
        {"the lookup asks for another type", [&] { std::swap(coin, wood); }},
    };
    for (const auto& [what, step] : steps) {
        step();
        const std::pair<const char*, CountLookup*> kept[] = {{"Coin", &coin}, {"Wood", &wood}, {"Seed", &seed}};
        // The form without a lookup is the reference, so the steps need no expected numbers. The
        // form with one also refreshes the lookup, which carries its state into the next step.
        for (auto [name, at] : kept) EXPECT_EQ(inv->GetCount(name, *at), inv->GetCount(name)) << what << ": " << name;
    }
    // a copied table is another table
    ResourcesInventory copy;
    copy._items = table->_items;
    copy.SetValue("Wood", 40);
    InventoryDataContext other;
    other.data = &copy;
    // One lookup goes from the first table to the copy and back. Both hold the same types in the
    // same order, so a lookup that remembered just an index would not notice the change of table.
    EXPECT_EQ(other.GetCount("Wood", wood), 40);
    EXPECT_EQ(inv->GetCount("Wood", wood), 4);
}

// Forwards to a store and notes every write and batch boundary, in order.
struct RecordingPrefs : PrefsStore {
    // A reference, not an owned store: it has to outlive the recorder.
    PrefsStore& inner;
    std::vector<std::string> log;
    explicit RecordingPrefs(PrefsStore& s) : inner(s) {}
    // The comma runs the note first and the write second. The note holds the key but not the
    // value, and reads are passed on without a note.
    void setInt(const std::string& k, int32_t v) override { log.push_back("set " + k), inner.setInt(k, v); }
    void setFloat(const std::string& k, float v) override { log.push_back("set " + k), inner.setFloat(k, v); }
    void setString(const std::string& k, const std::string& v) override {
        log.push_back("set " + k);
        inner.setString(k, v);
    }
    int32_t getInt(const std::string& k, int32_t f) const override { return inner.getInt(k, f); }
    float getFloat(const std::string& k, float f) const override { return inner.getFloat(k, f); }
    std::string getString(const std::string& k, const std::string& f) const override { return inner.getString(k, f); }
    bool hasKey(const std::string& k) const override { return inner.hasKey(k); }
    void deleteKey(const std::string& k) override { log.push_back("delete " + k), inner.deleteKey(k); }
    void beginBatch() override { log.push_back("begin"), inner.beginBatch(); }
    void commitBatch() override { log.push_back("commit"), inner.commitBatch(); }
    std::map<std::string, PrefValue> all() const override { return inner.all(); }
};

TEST_F(InventoryTest, SaveWritesItemsInTableOrderInOneBatch) {
    inv->AddResource("Rock/Stone", 4);
    RecordingPrefs recording(*prefs);
    services.prefs = &recording;
    enableAssets(services, {inv});  // the saver writes to the store it was made with
    // Drops whatever enabling the asset may have written, leaving the save alone in the log.
    recording.log.clear();
    inv->Save();
    // The recorder is a local and is gone before the fixture is torn down, so the services must
    // not keep pointing at it.
    services.prefs = prefs.get();
    // The whole table goes out as one text under one key, so there is a single write between begin
    // and commit.
    EXPECT_EQ(recording.log, (std::vector<std::string>{"begin", "set inv", "commit"}));
    EXPECT_EQ(prefs->getString("inv"),
              R"({"items":[{"Type":"Coin","Count":30},{"Type":"Wood","Count":5},{"Type":"Rock/Stone","Count":4}]})");
}

TEST_F(InventoryTest, LoadMergesSavedOverAuthoredAndClampsNegativeCounts) {
    prefs->setString("inv", R"({"items":[{"Type":"Wood","Count":12},{"Type":"Ice","Count":-3},{"Type":"Egg","Count":2}]})");
    // The capture must exist before the controller, because the load that logs the negative count
    // runs while the controller is made.
    LogCapture cap;
    makeController();
    EXPECT_EQ(inv->GetCount("Coin"), 30);  // absent from the save: authored value kept
    EXPECT_EQ(inv->GetCount("Wood"), 12);
    EXPECT_EQ(inv->GetCount("Ice"), 0);
    EXPECT_EQ(inv->GetCount("Egg"), 2);
    EXPECT_TRUE(cap.contains("negative"));
}

TEST_F(InventoryTest, MissingOrEmptySaveKeepsAuthoredValues) {
    for (const char* stored : {"", "{}"}) {
        table->UpdateItems();
        // An entry without characters is not stored, so that round loads with no key present. The
        // other round loads an object that has no items list.
        if (*stored) prefs->setString("inv", stored);
        inv->Load();
        EXPECT_EQ(table->Keys(), (std::vector<std::string>{"Coin", "Wood"}));
        EXPECT_EQ(inv->GetCount("Coin"), 30);
    }
}

TEST_F(InventoryTest, UnreadableSaveIsBackedUpAndNotOverwrittenByTheNextSave) {
    std::string manyRecords = R"({"items":[)";
    // The loop runs up to and including the limit, which makes one record too many. The comma goes
    // before each record except the first, so the text is valid JSON and is refused for its size
    // alone.
    for (size_t i = 0; i <= kMaxSavedRecords; ++i) manyRecords += (i ? "," : "") + std::string(R"({"Type":"T","Count":1})");
    manyRecords += "]}";
    struct Case {
        const char* name;
        std::function<void(PrefsStore&)> store;
        std::string copy;  // what the kept copy must hold
    };
    // Each text is refused for a different reason, and all must end the same way: one error,
    // authored counts kept, and a copy of the stored value. Numbers are copied in their text form,
    // so the integer 77 becomes "77".
    const Case cases[] = {
        {"cut short", [](PrefsStore& p) { p.setString("inv", R"({"items":[{"Type":"Coin","Cou)"); },
         R"({"items":[{"Type":"Coin","Cou)"},
        {"items not a list", [](PrefsStore& p) { p.setString("inv", R"({"items":5})"); }, R"({"items":5})"},
        {"not an object", [](PrefsStore& p) { p.setString("inv", "[1,2]"); }, "[1,2]"},
        {"a number, not a text", [](PrefsStore& p) { p.setInt("inv", 77); }, "77"},
        {"a decimal, not a text", [](PrefsStore& p) { p.setFloat("inv", 0.5f); }, "0.5"},
        {"too many records", [&](PrefsStore& p) { p.setString("inv", manyRecords); }, manyRecords},
        {"too long", [](PrefsStore& p) { p.setString("inv", std::string(kMaxSavedTextBytes + 1, ' ')); },
         std::string(kMaxSavedTextBytes + 1, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each case. With a shared one, the copy from an earlier case would
        // already hold the key and push the next copy to another one.
        prefs = makeMemoryPrefs();
        services.prefs = prefs.get();
        inv->setSaver(nullptr);  // a saver for the new store
        table->UpdateItems();
        c.store(*prefs);
        LogCapture cap;
        inv->Load();
        EXPECT_EQ(cap.count(LogLevel::Error), 1);
        EXPECT_TRUE(cap.contains("inv.unreadable"));
        EXPECT_EQ(inv->GetCount("Coin"), 30);
        EXPECT_EQ(prefs->getString("inv.unreadable"), c.copy);
        // Saving writes the current counts; the copy sits under its own key and must be the same
        // afterwards.
        inv->Save();
        EXPECT_EQ(prefs->getString("inv.unreadable"), c.copy);
    }
}

// A copy key that holds a different text is passed over for the next one: "first bad" takes the
// plain key, and "second bad" finds it taken and goes to the one ending in -2.
TEST_F(InventoryTest, AnEarlierUnreadableCopyIsNeverOverwritten) {
    prefs->setString("inv", "first bad");
    inv->Load();
    prefs->setString("inv", "second bad");
    inv->Load();
    inv->Load();  // the same text again makes no third copy
    EXPECT_EQ(prefs->getString("inv.unreadable"), "first bad");
    EXPECT_EQ(prefs->getString("inv.unreadable-2"), "second bad");
    EXPECT_FALSE(prefs->hasKey("inv.unreadable-3"));
}

TEST_F(InventoryTest, ControllerSavesOnPauseNotOnResumeAndOnDestroy) {
    auto* c = makeController();
    inv->AddResource("Coin", 5);
    // pause(false) is the resume, which must not write even though the count has changed.
    scene.pause(false);
    EXPECT_FALSE(prefs->hasKey("inv"));
    scene.pause(true);
    EXPECT_EQ(prefs->getString("inv"), R"({"items":[{"Type":"Coin","Count":35},{"Type":"Wood","Count":5}]})");
    // A second gain, 35 + 5 = 40, so the text written on destroy can be told from the one written
    // on pause.
    inv->AddResource("Coin", 5);
    scene.destroy(&c->object());
    services.clock.advance(0.1f);
    // The check waits for a tick, which gives the scene the chance to carry out the destruction.
    scene.tick();
    EXPECT_NE(prefs->getString("inv").find(R"("Count":40)"), std::string::npos);
}

TEST_F(InventoryTest, SavedTextSurvivesARestart) {
    inv->AddResource("Coin", 70);
    inv->Save();
    table->UpdateItems();  // back to authored, as after a fresh load
    // Back at 30 before the load, so the 100 read after it can come from nowhere but the stored
    // text.
    EXPECT_EQ(inv->GetCount("Coin"), 30);
    inv->Load();
    EXPECT_EQ(inv->GetCount("Coin"), 100);
}

TEST_F(InventoryTest, ResourcesSaveWritesCurrentCountsWithoutTouchingAuthoredList) {
    inv->AddResource("Coin", 1);
    // The table's own save uses another key and the field name of the authored list, but takes the
    // live counts: 30 + 1 = 31.
    table->Save();
    EXPECT_EQ(prefs->getString("Resources"),
              R"({"_itemsList":[{"Type":"Coin","Count":31},{"Type":"Wood","Count":5}]})");
    EXPECT_EQ(table->_itemsList[0].value, 30);
}

TEST(DictionaryTables, DuplicatesLastWinsInThreeArgumentFormFirstInTwoArgumentForm) {
    ResourcesInventory three;
    three._itemsList = {{"A", 1}, {"B", 2}, {"A", 3}};
    three.SetValue("Stale", 9);  // not authored: removed by UpdateItems
    three.UpdateItems();
    EXPECT_EQ(three["A"], 3);
    // A keeps the place of its first entry although its value comes from the last one.
    EXPECT_EQ(three.Keys(), (std::vector<std::string>{"A", "B"}));

    SceneDictionary<std::string, int> two;
    two._itemsList = {{"A", 1}, {"B", 2}, {"A", 3}};
    two.Set("Runtime", 9);  // entered at run time: kept
    two.UpdateItems();
    EXPECT_EQ(two["A"], 1);
    EXPECT_EQ(two["Runtime"], 9);
    // Reading a missing key gives the default value and leaves the table as it was.
    EXPECT_EQ(two["Missing"], 0);
    EXPECT_FALSE(two.ContainsKey("Missing"));
}

TEST(Datasets, IndexerWriteRandomPickAndLookups) {
    StringDataset ds;
    ds._Objects = {"Coin", "", "Wood"};
    // The index is not kept: with three entries, writing at 7 puts Ice at 3. A negative index
    // appends as well, so Egg lands at 4.
    ds.Set(7, "Ice");  // beyond the end: appended
    ds.Set(-1, "Egg");
    ds.Set(0, "Gold");
    EXPECT_EQ(ds.List(), (std::vector<std::string>{"Gold", "", "Wood", "Ice", "Egg"}));
    EXPECT_EQ(ds.GetIndex(""), -1);  // even though an empty entry exists
    EXPECT_EQ(ds.GetIndex("Wood"), 2);
    EXPECT_EQ(ds.GetIndex("Nope"), -1);
    EXPECT_EQ(ds[3], "Ice");
    // Reading a valid index also records it as the last selected one. A failed read, as below,
    // returns an empty text and leaves the record at 3.
    EXPECT_EQ(ds.LastSelectedIndex(), 3);

    LogCapture cap;
    EXPECT_EQ(ds[99], "");
    EXPECT_EQ(ds[-1], "");
    EXPECT_EQ(ds.LastSelectedIndex(), 3);
    // The pick must record the index it came from. Twenty rounds, because a single random pick
    // could match an outdated index by chance.
    for (int i = 0; i < 20; ++i) {
        std::string pick = ds.RandomObject();
        EXPECT_EQ(ds[ds.LastSelectedIndex()], pick);
    }
    ds.Clear();
    EXPECT_EQ(ds.RandomObject(), "");
    PrefabsDataset prefabs;
    // An empty set of prefabs has nothing to pick, so the result is null, and null is never found
    // by GetIndex.
    EXPECT_EQ(prefabs.RandomObject(), nullptr);
    EXPECT_EQ(prefabs.GetIndex(nullptr), -1);
}

TEST(Callbacks, DestroyedOwnersAreSkippedAndInvokeUsesASnapshot) {
    Services services;
    Scene scene{services};
    struct Listener : Component {};
    auto* comp = scene.createObject("l")->addComponent<Listener>();
    Callback<int> cb;
    std::vector<std::string> heard;
    int key = 0;
    cb.Add(comp, [&](int v) { heard.push_back("comp" + std::to_string(v)); });
    // The listener removes itself and adds another while Invoke is running. The running call works
    // from its snapshot, so "late" is first heard at the next Invoke.
    cb.Add(&key, [&](int v) {
        heard.push_back("key" + std::to_string(v));
        cb.Remove(&key);
        cb.Add(&heard, [&](int) { heard.push_back("late"); });
    });
    cb.Invoke(1);
    EXPECT_EQ(heard, (std::vector<std::string>{"comp1", "key1"}));
    // The component's listener is not removed by hand: the callback has to notice by itself that
    // the owner is gone.
    scene.destroy(&comp->object());
    services.clock.advance(0.1f);
    scene.tick();
    heard.clear();
    cb.Invoke(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"late"}));
}

TEST(CoreContent, AssetsLoadFromContentByClassName) {
    auto prefs = makeMemoryPrefs();
    Services services;
    services.prefs = prefs.get();
    AssetDb db;
    services.assets = &db;
    TypeRegistry types;
    registerCoreTypes(types);
    ContentLoader loader(types, db, services);
    // A value such as "@Res" points to another asset by its id. Coin is listed twice in Res, and
    // the later entry wins, so it starts at 40.
    Json doc = pa::parseJson(R"({"assets":[
        {"id":"Res","type":"ResourcesInventory","_itemsList":[{"Type":"Coin","Count":30},{"Type":"Coin","Count":40}]},
        {"id":"Caps","type":"ResourcesInventory","_itemsList":[{"Type":"Wood","Count":10}]},
        {"id":"Inventory","type":"InventoryDataContext","playerPrefsKey":"inv","data":"@Res","stackCapacities":"@Caps"},
        {"id":"Names","type":"StringDataset","_Objects":["Coin","Wood"]},
        {"id":"SaveableObject","type":"SaveableObject"}]})");
    ASSERT_TRUE(loader.loadAssetsDocument(doc, "core.json"));
    // Loading creates the assets and joins their references; the counts are read after enabling,
    // as in the fixture above.
    loader.enableAssets();
    auto* inv = db.get<InventoryDataContext>("Inventory");
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(inv->GetCount("Coin"), 40);
    ASSERT_NE(inv->stackCapacities, nullptr);
    EXPECT_EQ((*inv->stackCapacities)["Wood"], 10);
    inv->AddResource("Coin", 1);
    inv->Save();
    // The save holds the live counts, 40 + 1 = 41. The capacities table is separate and adds
    // nothing to the text.
    EXPECT_EQ(prefs->getString("inv"), R"({"items":[{"Type":"Coin","Count":41}]})");
    EXPECT_EQ(db.get<StringDataset>("Names")->Count(), 2);
}

}  // namespace
