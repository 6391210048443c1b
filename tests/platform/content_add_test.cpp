// Objects added to a scene already built may point at the scene's own objects by id.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/content.h"
#include "platform/fields.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"

using namespace pa;

namespace {

struct Pointer : Component {
    Ref<GameObject> to;
    template <class V>
    void fields(V& v) {
        v("to", to);
    }
};

TEST(ContentAdd, AddedObjectsFindTheirOwnIdsFirstThenTheScenesAndAMissingOneIsAnError) {
    LogCapture cap;
    Services services;
    auto prefs = makeMemoryPrefs();
    services.prefs = prefs.get();
    AssetDb db;
    services.assets = &db;
    TypeRegistry types;
    types.component<Pointer>("Pointer");
    ContentLoader loader(types, db, services);
    Scene scene{services};
    ASSERT_TRUE(loader.loadSceneDocument(parseJson(R"({"objects": [
        {"name": "Sign", "id": "sign"}, {"name": "Old Cart", "id": "cart"}]})"), "scene", scene));
    GameObject* sign = scene.findByContentId("sign");
    GameObject* oldCart = scene.findByContentId("cart");
    ASSERT_TRUE(sign && oldCart);
    // the old cart leaves; a new one comes with the same id, and its own comes first
    scene.destroy(oldCart);
    ASSERT_TRUE(loader.addToScene(parseJson(R"({"objects": [
        {"name": "Reader", "components": [{"type": "Pointer", "to": "#sign"}]},
        {"name": "Driver", "components": [{"type": "Pointer", "to": "#cart"}]},
        {"name": "New Cart", "id": "cart"}]})"), "added", scene));
    services.clock.advance(1.0f / 60);
    scene.tick();
    EXPECT_EQ(scene.find("Reader")->get<Pointer>()->to.get(), sign);
    EXPECT_EQ(scene.find("Driver")->get<Pointer>()->to.get(), scene.find("New Cart"));

    // a plain scene document still resolves only its own ids
    EXPECT_FALSE(loader.loadSceneDocument(parseJson(R"({"objects": [
        {"name": "Lost", "components": [{"type": "Pointer", "to": "#sign"}]}]})"), "other", scene));
    EXPECT_FALSE(loader.addToScene(parseJson(R"({"objects": [
        {"name": "Lost Too", "components": [{"type": "Pointer", "to": "#nowhere"}]}]})"), "added", scene));
    EXPECT_TRUE(cap.contains("names a missing object #nowhere"));
}

}  // namespace
