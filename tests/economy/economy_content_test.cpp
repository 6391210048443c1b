/*
 * Runs the authored content through a real Engine: assets are loaded from PA_CONTENT_DIR, the shop
 * and warehouse are instantiated by name, and a worker is hired with coins put into the shared
 * Inventory asset. The first test ends by turning captured error lines into failures. The second
 * follows a worker's message from the farmer through its bubble's window to the draw commands of
 * the UI. Each test builds its own engine over in-memory prefs, so saved values do not pass
 * between them.
 */
#include <gtest/gtest.h>

#include "ai/ai_farmer.h"
#include "economy/shop.h"
#include "economy/warehouse.h"
#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "ui/notices.h"
#include "ui/window.h"

using namespace pa;

namespace {

// The authored shop, warehouse and worker load and build without content errors.
TEST(EconomyContent, TemplatesBuildAndAWorkerCanBeHired) {
    // Declared before the engine, because services hold a raw pointer to it and locals are
    // destroyed in reverse order.
    auto prefs = makeMemoryPrefs();
    Engine engine{PA_CONTENT_DIR};
    engine.services().prefs = prefs.get();
    registerGameTypes(engine.types());
    LogCapture cap;
    // The last captured log line becomes the failure message; the empty check is there because
    // back() on an empty container is undefined.
    ASSERT_TRUE(engine.loadAssets()) << (cap.lines().empty() ? "" : cap.lines().back().text);
    ASSERT_NE(engine.assets().get<ShopItems>("ShopItems"), nullptr);
    EXPECT_GT(engine.assets().get<ShopItems>("ShopItems")->Keys().size(), 0u);

    GameObject* shop = engine.instantiate("ShopStall");
    ASSERT_NE(shop, nullptr);
    EXPECT_NE(shop->get<Shop>(), nullptr);
    GameObject* house = engine.instantiate("Warehouse");
    ASSERT_NE(house, nullptr);
    auto* wh = house->get<Warehouse>();
    ASSERT_NE(wh, nullptr);
    // The instantiated warehouse has to be registered under its own resource, so the lookup
    // returns the same object.
    EXPECT_EQ(engine.assets().get<Warehouses>("Warehouses")->Get(wh->Resource()), wh);

    // The farm it works: farm areas carry the marker in the scene.
    auto marker = std::make_unique<AIActivityArea>();
    marker->_aiActivityAreas = engine.assets().get<AIActivityAreas>("AIActivityAreas");
    marker->_resource = wh->Resource();
    engine.persistent().createObject("Farm")->attach(std::move(marker));

    auto* inv = engine.assets().get<InventoryDataContext>("Inventory");
    // Exactly the hire price goes in, so the zero balance checked below shows that the price was
    // taken in full.
    inv->AddResource("Coin", wh->GetHirePrice());
    wh->HireWorker();
    ASSERT_NE(wh->Worker(), nullptr);
    EXPECT_NE(wh->Worker()->get<AIFarmer>(), nullptr);
    // A quarter of a second of play (5 × 0.05 s) gives the hired worker time to run, and the
    // capture collects what it logs.
    for (int i = 0; i < 5; ++i) engine.tick(0.05f);
    EXPECT_EQ(inv->GetCount("Coin"), 0);
    for (auto& l : cap.lines())
        if (l.level == LogLevel::Error) ADD_FAILURE() << l.text;
}


// A worker that stops says why in words: its bubble draws the message over it.
TEST(EconomyContent, AWorkersBubbleShowsItsMessage) {
    auto prefs = makeMemoryPrefs();
    Engine engine{PA_CONTENT_DIR};
    engine.services().prefs = prefs.get();
    registerGameTypes(engine.types());
    ASSERT_TRUE(engine.loadAssets());
    GameObject* house = engine.instantiate("Warehouse");
    ASSERT_NE(house, nullptr);
    auto* wh = house->get<Warehouse>();
    engine.assets().get<InventoryDataContext>("Inventory")->AddResource("Coin", wh->GetHirePrice());
    wh->HireWorker();
    ASSERT_NE(wh->Worker(), nullptr);
    auto* farmer = wh->Worker()->get<AIFarmer>();
    farmer->OpenTalkingBubble(AIFarmer::kNoResources);
    // Half a second passes before drawing, since the checks below want an alpha above 0.9.
    for (int i = 0; i < 30; ++i) engine.tick(1.0f / 60);
    UiSystem ui(engine.services());
    std::vector<gfx::UiCmd> cmds;
    ui.draw({&engine.persistent()}, cmds);
    bool plate = false, text = false;
    for (auto& c : cmds) {
        if (c.kind == gfx::UiKind::Rect && c.color.a > 0.9f) plate = true;
        if (c.kind == gfx::UiKind::Text && c.text == AIFarmer::kNoResources && c.color.a > 0.9f) text = true;
    }
    EXPECT_TRUE(plate);
    EXPECT_TRUE(text);
    farmer->CloseTalkingBubble();
    // Emptied so that the loop below sees the commands drawn after the close and not the earlier
    // text.
    cmds.clear();
    ui.draw({&engine.persistent()}, cmds);
    for (auto& c : cmds) EXPECT_NE(c.text, AIFarmer::kNoResources);

    // a new reason replaces the old one, also after a close
    auto said = [&] { return farmer->_bubble->_window->_messageText->text; };
    // The same reason twice, then another: the last one has to win.
    for (const char* say : {AIFarmer::kWarehouseFull, AIFarmer::kWarehouseFull, AIFarmer::kNoResources})
        farmer->OpenTalkingBubble(say);
    EXPECT_EQ(said(), AIFarmer::kNoResources);
    farmer->CloseTalkingBubble();
    farmer->OpenTalkingBubble(AIFarmer::kNoResources);
    EXPECT_EQ(said(), AIFarmer::kNoResources);
    EXPECT_TRUE(farmer->_bubble->object().activeSelf());
    farmer->OpenTalkingBubble(AIFarmer::kWarehouseFull);
    EXPECT_EQ(said(), AIFarmer::kWarehouseFull);
    // the farmer walking past shuts it; the waiting worker opens it again, saying the same
    farmer->_bubble->_window->Close();
    farmer->KeepTalkingBubbleOpen();
    EXPECT_TRUE(farmer->_bubble->_window->IsOpen());
    EXPECT_EQ(said(), AIFarmer::kWarehouseFull);
}

}  // namespace
