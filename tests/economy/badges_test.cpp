/*
 * Checks how badges are earned, saved and shown. A controller listens to one event for produced
 * resources and one for hired workers, turns the resource name into a badge id through a table for
 * each, and unlocks that badge in a shared data context. The context raises its own event when a
 * badge is newly unlocked, and the windows and the button follow that state. Tests therefore
 * create the controller first, then raise events and look at the context or the UI.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "economy/badge_ui.h"
#include "economy/badges.h"
#include "economy/economy_types.h"
#include "platform/engine.h"
#include "platform/log.h"

using namespace pa;

namespace {

// Three authored badges: "Harvest" (first wheat, opens zones), "Carrot" (first carrot) and
// "Farmhand" (first hired wheat worker); "Log" maps to a key the table lacks.
struct BadgesTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    StringEventSO onUnlocked, onProduced, onHired;  // outlive the scene's listeners
    // The tests add their assets in code, so the engine gets a path with no content behind it.
    Engine engine{"/nonexistent-content"};
    BadgesHolder* table = nullptr;
    BadgesIcons* icons = nullptr;
    ResourceBadges* produced = nullptr;
    ResourceBadges* hired = nullptr;
    BadgesHolderDataContext* badges = nullptr;
    std::vector<std::string> heard;

    Scene& scene() { return engine.persistent(); }

    // The unlocked flag is left at its default, so an authored badge starts locked.
    static BadgeItem badge(const std::string& id, const std::string& name, bool zones) {
        BadgeItem b;
        b.key = id;
        b.value._displayName = name;
        b.value._unlocksZones = zones;
        return b;
    }
    static ResourceBadgesItem map(const std::string& r, const std::string& b) {
        ResourceBadgesItem m;
        m.key = r;
        m.value = b;
        return m;
    }

    void SetUp() override {
        engine.services().prefs = prefs.get();
        // Types are registered by name before a template is used: the window test names its
        // components as text in JSON.
        registerUiKitTypes(engine.types());
        registerEconomyTypes(engine.types());
        AssetDb& db = engine.assets();
        table = db.add("BadgeTable", std::make_unique<BadgesHolder>());
        table->_itemsList = {badge("Harvest", "Harvest Hand", true), badge("Carrot", "Carrot Crunch", false),
                             badge("Farmhand", "First Farmhand", true)};
        icons = db.add("BadgeIcons", std::make_unique<BadgesIcons>());
        BadgesIconItem h;
        h.key = "Harvest";
        h.value = "BadgeWheat";
        // Harvest alone gets an icon. The test of a badge without an icon relies on Carrot being
        // absent here.
        icons->_itemsList = {h};
        produced = db.add("Produced", std::make_unique<ResourceBadges>());
        produced->_itemsList = {map("Wheat", "Harvest"), map("Carrot", "Carrot"), map("Log", "Lumberjack")};
        hired = db.add("Hired", std::make_unique<ResourceBadges>());
        hired->_itemsList = {map("Wheat", "Farmhand")};
        badges = db.add("Badges", std::make_unique<BadgesHolderDataContext>());
        badges->playerPrefsKey = "Badges";
        badges->data = table;
        badges->OnBadgeUnlocked = &onUnlocked;
        badges->Icons = icons;
        enableAssets(engine.services(), {table, icons, produced, hired, badges});
        // Records the ids in the order they are unlocked, so a repeated unlock event would show up
        // as a second entry.
        onUnlocked.AddListener(this, "rec", [this](std::string b) { heard.push_back(b); });
    }
    BadgesController* controller() {
        GameObject* o = scene().createObject("Badges");
        // The object is inactive while its fields are set, so the component first wakes with all
        // of them in place. The tick lets it finish starting before a test raises events. A saved
        // text must be in the store before this call to be restored.
        o->setActive(false);
        auto* c = o->addComponent<BadgesController>();
        c->_badges = badges;
        c->_onResourceProduced = &onProduced;
        c->_onWorkerHired = &onHired;
        c->_producedResourceBadges = produced;
        c->_hiredWorkersBadges = hired;
        o->setActive(true);
        engine.tick(0.02f);
        return c;
    }
};

TEST_F(BadgesTest, TheFirstProductionAndTheFirstHireEarnTheirBadgeOnce) {
    controller();
    onProduced.Invoke("Wheat");
    onProduced.Invoke("Wheat");
    onProduced.Invoke("Log");   // mapped to a badge the table lacks
    onProduced.Invoke("Stone");  // not mapped
    onHired.Invoke("Wheat");
    onHired.Invoke("Wheat");
    // Six events give two unlocks. Wheat earns a different badge from each table, the repeats
    // raise nothing, and the unknown badge and the unmapped resource are passed over.
    EXPECT_EQ(heard, (std::vector<std::string>{"Harvest", "Farmhand"}));
    EXPECT_EQ(badges->UnlockedCount(), 2);
    EXPECT_FALSE(badges->IsUnlocked("Carrot"));
}

TEST_F(BadgesTest, ASaveKeepsWhetherEarnedAndTheNamesAndZoneFlagsComeFromContent) {
    // written by an older build: another name and zone flag, and a badge content dropped
    prefs->setString("Badges", R"({"items":[
        {"ID":"Harvest","Data":{"_displayName":"Old name","_unlocksZones":false,"IsUnlocked":true}},
        {"ID":"Gone","Data":{"_displayName":"Gone","_unlocksZones":true,"IsUnlocked":true}}]})");
    controller();
    EXPECT_TRUE(badges->IsUnlocked("Harvest"));
    EXPECT_EQ(badges->Get("Harvest").DisplayName(), "Harvest Hand");
    EXPECT_TRUE(badges->Get("Harvest").UnlocksZones());
    // The keys and their order come from the content table: "Gone" is in the save but is not
    // brought in.
    EXPECT_EQ(badges->Keys(), (std::vector<std::string>{"Harvest", "Carrot", "Farmhand"}));

    onProduced.Invoke("Carrot");
    badges->Save();
    Json saved = pa::parseJson(prefs->getString("Badges"));
    // The new save lists every badge of the table, locked ones included, and no longer holds
    // "Gone".
    ASSERT_EQ(saved["items"].size(), 3u);
    EXPECT_EQ(saved["items"][1]["ID"], "Carrot");
    EXPECT_EQ(saved["items"][1]["Data"]["IsUnlocked"], true);
    EXPECT_EQ(saved["items"][2]["Data"]["IsUnlocked"], false);
}

TEST_F(BadgesTest, TheWindowListsLockedBadgesAndFillsOneInWhenEarned) {
    // "#name" and "#icon" refer to the children by their id, which is how the entry finds the
    // label and the image it fills in.
    engine.assets().addTemplate({"BadgeEntry", "test", pa::parseJson(R"({"name":"Entry","components":[
        {"type":"BadgeItemUI","_displayName":"#name","_icon":"#icon","_lockedColor":[0.2,0.2,0.2,1]}],
        "children":[{"name":"Name","id":"name","components":[{"type":"Label"}]},
                    {"name":"Icon","id":"icon","components":[{"type":"Image"}]}]})")});
    controller();
    GameObject* w = scene().createObject("Badges Window");
    // Window and button stay inactive until their fields are set, for the same reason as in
    // controller().
    w->setActive(false);
    auto* window = w->addComponent<BadgesWindow>();
    window->_badges = badges;
    window->_badgeItemUIPrefab = engine.assets().findTemplate("BadgeEntry");
    GameObject* b = scene().createObject("Badges Button");
    b->setActive(false);
    GameObject* marker = scene().createObject("Marker", b);
    marker->setActive(false);
    auto* button = b->addComponent<BadgesButton>();
    auto* icon = b->addComponent<Image>();
    button->_icon = icon;
    button->_openIcon = "BookOpen";
    button->_closedIcon = "Book";
    button->_notification = marker;
    button->_onBadgeUnlockedEvent = &onUnlocked;
    button->_badgesWindow = window;
    w->setActive(true);
    b->setActive(true);
    engine.tick(0.02f);

    ASSERT_EQ(window->itemCount(), 3u);
    BadgeItemUI* harvest = window->item("Harvest");
    ASSERT_NE(harvest, nullptr);
    EXPECT_FALSE(harvest->unlocked());
    // A locked entry hides its name and darkens its icon, but the icon is already the right one,
    // so unlocking has to change just the text and the colour.
    EXPECT_EQ(harvest->_displayName->text, "????");
    EXPECT_EQ(harvest->_icon->color, glm::vec4(0.2f, 0.2f, 0.2f, 1));
    EXPECT_EQ(harvest->_icon->icon, "BadgeWheat");

    onProduced.Invoke("Wheat");
    // The entry and the button's marker follow the unlock event directly, with no tick between.
    EXPECT_TRUE(harvest->unlocked());
    EXPECT_EQ(harvest->_displayName->text, "Harvest Hand");
    EXPECT_EQ(harvest->_icon->color, glm::vec4(1));
    EXPECT_TRUE(marker->activeSelf());

    button->OpenBadgesWindow();
    // Opening the window through the button counts as having seen the news, so the marker goes
    // off.
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_TRUE(window->IsOpen());
    EXPECT_EQ(icon->icon, "BookOpen");
    window->Close();
    // The button's icon is checked a tick after the window closes, not in the same moment.
    engine.tick(0.02f);
    EXPECT_EQ(icon->icon, "Book");
}

TEST_F(BadgesTest, ThePopUpShowsEveryBadgeEarnedInOneFrameInTurn) {
    controller();
    GameObject* w = scene().createObject("Badge Pop-up");
    w->setActive(false);
    auto* pop = w->addComponent<BadgeUnlockedNotificationWindow>();
    GameObject* banner = scene().createObject("Zones", w);
    GameObject* panel = scene().createObject("Panel", w);
    pop->_zonesUnlocked = banner;
    // The banner and the panel are separate objects, so the banner's scale can be checked on its
    // own.
    pop->_popup = panel;
    pop->_badges = badges;
    pop->_icon = panel->addComponent<Image>();
    w->setActive(true);
    engine.tick(0.02f);

    onProduced.Invoke("Carrot");  // no zones
    onProduced.Invoke("Wheat");   // same frame
    EXPECT_TRUE(pop->IsOpen());
    EXPECT_EQ(pop->showing(), "Carrot");
    // The first badge is on show and does not count as waiting; the second is held back until the
    // pop-up is closed.
    EXPECT_EQ(pop->waiting(), 1u);
    // Thirty ticks of 0.02 make 0.6 s, time for the opening animation to bring the scales to their
    // final values.
    for (int i = 0; i < 30; ++i) engine.tick(0.02f);
    EXPECT_EQ(banner->localScale(), glm::vec3(0)) << "no zones banner for a badge that opens none";
    EXPECT_EQ(panel->localScale(), glm::vec3(1));

    // Closing with a badge waiting shows that badge at once, and the window stays open.
    pop->Close();
    EXPECT_EQ(pop->showing(), "Harvest");
    EXPECT_TRUE(pop->IsOpen());
    EXPECT_EQ(pop->_icon->icon, "BadgeWheat");
    for (int i = 0; i < 30; ++i) engine.tick(0.02f);
    // Harvest opens zones, so the banner that stayed at zero for Carrot now grows to full size.
    EXPECT_EQ(banner->localScale(), glm::vec3(1));
    // With nothing left waiting, this close really shuts the window.
    pop->Close();
    EXPECT_FALSE(pop->IsOpen());
    EXPECT_EQ(pop->waiting(), 0u);
}

TEST_F(BadgesTest, ABadgeWithoutAnIconHidesItsBadge) {
    GameObject* o = scene().createObject("Badge");
    auto* b = o->addComponent<Badge>();
    b->_icons = icons;
    b->_icon = o->addComponent<Image>();
    b->MyBadge("Harvest");
    EXPECT_TRUE(o->activeSelf());
    EXPECT_EQ(b->_icon->icon, "BadgeWheat");
    // Carrot has no entry in the icon table, so the whole object is switched off and the previous
    // icon does not stay on show.
    b->MyBadge("Carrot");
    EXPECT_FALSE(o->activeSelf());
}

}  // namespace
