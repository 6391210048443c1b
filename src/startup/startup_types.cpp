/*
 * Binds the startup types to the names they are registered under: StartupSettings as an asset, the
 * others as components. A further startup type needs its own line here.
 */
#include "startup/startup_types.h"

#include "platform/content.h"
#include "startup/boot.h"
#include "startup/real_name.h"
#include "startup/send_log.h"

namespace pa {

void registerStartupTypes(TypeRegistry& t) {
    t.asset<StartupSettings>("StartupSettings");
    t.component<Splash>("Splash");
    t.component<PrivacyTips>("PrivacyTips");
    t.component<GameBegin>("GameBegin");
    t.component<PrivacyBtn>("PrivacyBtn");
    t.component<SettingManager>("SettingManager");
    t.component<RealNameManager>("RealNameManager");
    t.component<SendLog>("SendLog");
}

}  // namespace pa
