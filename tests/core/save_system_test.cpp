/*
 * Checks how scene objects save and restore themselves through a shared registry asset. A counter
 * registers as soon as it is attached, under its save id or else its object's name, and receives
 * the text stored there. Pausing or quitting the scene then writes the registered objects to the
 * store. The registry has to be in the asset database before the manager and the counters are
 * made.
 */
#include <gtest/gtest.h>

#include "core/save_system.h"
#include "platform/log.h"
#include "platform/scene.h"

using namespace pa;

namespace {

// Saves a counter as decimal text; restores it from the registered text.
struct Counter : Saveable {
    int value = 0;
    bool loadedText = false;
    std::string Save() override { return std::to_string(value); }

protected:
    // Register does two jobs: it enters the object in the registry and returns the stored text, if
    // there is some. Without text the value stays as it is. std::stoi throws on text that does not
    // start with a number, so the tests store digits.
    void Load() override {
        auto text = Register();
        if (text && !text->empty()) {
            value = std::stoi(*text);
            loadedText = true;
        }
    }
};

// Stays registered after it leaves the scene.
struct Island : Counter {
protected:
    bool StaysRegisteredAfterDestroy() const override { return true; }
};

struct SaveSystemTest : ::testing::Test {
    // Declared before the scene and so destroyed after it, which keeps the store alive for
    // whatever the scene does while it is torn down.
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    AssetDb db;
    Scene scene{services};
    SaveableObject* registry = nullptr;

    void SetUp() override {
        services.prefs = prefs.get();
        services.assets = &db;
        registry = db.add("SaveableObject", std::make_unique<SaveableObject>());
        registry->services = &services;
        scene.createObject("Saver")->addComponent<SaveManager>();
    }
    template <class T>
    T* make(const std::string& name, const std::string& saveId = "") {
        auto c = std::make_unique<T>();
        // Set before attach, because registration happens there and needs the final id.
        c->_saveId = saveId;
        T* p = c.get();
        scene.createObject(name)->attach(std::move(c));
        return p;
    }
    void frame() {
        services.clock.advance(0.1f);
        scene.tick();
    }
};

TEST_F(SaveSystemTest, RestoresUnderSaveIdOrObjectName) {
    prefs->setString("barn", "7");
    prefs->setString("Farm 1", "3");
    auto* byId = make<Counter>("Ignored name", "barn");
    auto* byName = make<Counter>("Farm 1");
    auto* fresh = make<Counter>("New");
    EXPECT_EQ(byId->value, 7);
    EXPECT_EQ(byName->value, 3);
    EXPECT_FALSE(fresh->loadedText);  // missing key reads as nothing
    EXPECT_EQ(registry->registeredCount(), 3u);
}

TEST_F(SaveSystemTest, EveryPauseWritesAndResumeWritesNothing) {
    auto* c = make<Counter>("c");
    c->value = 1;
    scene.pause(false);
    EXPECT_FALSE(prefs->hasKey("c"));
    scene.pause(true);
    EXPECT_EQ(prefs->getString("c"), "1");
    c->value = 2;
    // A second pause with no resume between must still write the new value.
    scene.pause(true);
    EXPECT_EQ(prefs->getString("c"), "2");
    c->value = 3;
    scene.quit();
    EXPECT_EQ(prefs->getString("c"), "3");
}

TEST_F(SaveSystemTest, DestroyedObjectIsDroppedUnlessItStaysRegistered) {
    auto* gone = make<Counter>("gone");
    auto* island = make<Island>("island");
    gone->value = 5;
    island->value = 9;
    // No save has run yet, so a "gone" key could appear later only if the dead object were still
    // being written.
    scene.destroy(&gone->object());
    scene.destroy(&island->object());
    frame();
    // Another object reusing the same memory must not be mistaken for the dead ones.
    make<Counter>("other")->value = 1;
    scene.pause(true);
    EXPECT_FALSE(prefs->hasKey("gone"));
    EXPECT_EQ(prefs->getString("island"), "9");
    // Another value is planted, so reading 9 again proves a new write and not a leftover.
    prefs->setString("island", "0");
    scene.pause(true);
    EXPECT_EQ(prefs->getString("island"), "9");  // written again at every later save
}

TEST_F(SaveSystemTest, SharedSaveIdIsAnErrorNamingBothAndTheLaterRegistrationWins) {
    LogCapture cap;
    // The value is set after registration, so the clash concerns the id alone and is reported when
    // the second object registers, before a save is made.
    make<Counter>("a", "same")->value = 1;
    EXPECT_EQ(cap.count(LogLevel::Error), 0);
    make<Counter>("b", "same")->value = 2;
    ASSERT_EQ(cap.count(LogLevel::Error), 1);
    EXPECT_TRUE(cap.contains("\"same\" is used by both a (Counter) and b (Counter)")) << cap.lines().back().text;
    // Both counters share one key, and the 2 of the later one must be what remains there.
    scene.pause(true);
    EXPECT_EQ(prefs->getString("same"), "2");
}

TEST_F(SaveSystemTest, MissingRegistryIsLoggedAndNothingBreaks) {
    // a game without the registry asset: nothing may keep a pointer to the one we drop
    scene.destroyImmediate(scene.find("Saver"));
    // Clearing the database destroys the registry, while the services still point to the now empty
    // database. A new counter looks there and finds none.
    db.clear();
    LogCapture cap;
    auto* c = make<Counter>("orphan");
    EXPECT_TRUE(cap.contains("No SaveableObject registry"));
    EXPECT_EQ(c->_saveableObject, nullptr);
    // There is nothing to compare here: the pause just has to run through with an unregistered
    // object in the scene.
    scene.pause(true);
}

}  // namespace
