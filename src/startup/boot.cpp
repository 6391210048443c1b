/*
 * Takes the player from launch through the consent screens to the next scene, and opens the legal
 * documents on request. Each step ends in goNext, which shows the next screen through showScreen
 * or queues a scene load. showScreen lets a step answered earlier pass on without appearing, so
 * one call can run through several steps. Answers are kept in the preferences store, which is how
 * a later launch knows what to skip. Handlers can also be reached by name through callOperation,
 * and document links end in openDocument.
 */
#include "startup/boot.h"

#include "platform/engine.h"
#include "platform/log.h"
#include "startup/startup_types.h"
#include "ui/window.h"

namespace pa {

// ---- document links ----

void StartupSettings::onEnable() {
    // Only warns and leaves the value in place; openDocument refuses the same address when it is
    // used. Empty addresses are passed over here because openDocument reports them itself.
    for (const std::string* u : {&privacyPolicyUrl, &noticePrivacyUrl, &userAgreementUrl})
        if (!u->empty() && !isHttpsAddress(*u))
            Log::warn("Startup Settings: '" + *u + "' is not an https address; its link will not open");
}

bool isHttpsAddress(const std::string& url) {
    static const std::string scheme = "https://";
    if (url.size() <= scheme.size() || url.size() > 2048 || url.compare(0, scheme.size(), scheme) != 0) return false;
    // Read as unsigned so that bytes from 0x80 up stay large; as signed values they would be
    // negative and fail the <= 0x20 test.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '\\' || c == '"' || c == '<' || c == '>') return false;
    char first = url[scheme.size()];
    return first != '/' && first != '.' && first != ':' && first != '@';
}

// Returns true only when the address was handed to openUrl. The address must equal a configured
// one exactly, so a configured page with an added query or path is refused.
bool openDocument(Services& s, const std::string& url, const StartupSettings* settings,
                  const std::string& alsoAllowed) {
    if (url.empty()) {
        Log::warn("document link: no address is configured");
        return false;
    }
    bool configured = (settings && settings->configured(url)) || (!alsoAllowed.empty() && url == alsoAllowed);
    if (!configured || !isHttpsAddress(url)) {
        Log::warn("document link refused: '" + url + "' is not a configured https address");
        return false;
    }
    // A run without a browser hook just logs the address, and the caller sees false.
    if (!s.openUrl) {
        Log::info("document link: " + url);
        return false;
    }
    s.openUrl(url);
    return true;
}

// ---- screens ----

void showScreen(GameObject* obj) {
    if (!obj) return;
    // not even a frame of a screen the player already answered
    if (auto* step = obj->get<BootStep>(); step && !obj->activeSelf() && step->passThrough()) {
        // The object is never activated here. passOn usually leads to goNext and back into
        // showScreen for the following step, so a chain of answered steps is walked by recursion.
        step->passOn();
        return;
    }
    obj->setActive(true);
    if (auto* w = obj->get<Window>()) w->Open();
}

// Close is used only for a window that is active in the hierarchy; otherwise the object's own
// active flag is cleared directly.
void hideScreen(GameObject* obj) {
    if (!obj) return;
    if (auto* w = obj->get<Window>(); w && obj->activeInHierarchy())
        w->Close();
    else
        obj->setActive(false);
}

// An active object whose Window is closed counts as hidden; without a Window, being active is
// enough.
bool screenShown(const GameObject* obj) {
    if (!obj || !obj->activeInHierarchy()) return false;
    auto* w = obj->get<Window>();
    return !w || w->IsOpen();
}

// ---- shared step ----

const StartupSettings* BootStep::settings() const {
    // A directly set asset wins over the lookup by name. The result may be null, which the link
    // handlers turn into an empty address.
    if (_settings) return _settings;
    return services().assets ? services().assets->get<StartupSettings>("Startup Settings") : nullptr;
}

// A set screen takes priority, and _nextScene is then ignored. With neither, or with no engine for
// the scene, the error is logged and the player stays where they are.
void BootStep::goNext() {
    if (_nextScreen) {
        showScreen(_nextScreen.get());
        return;
    }
    Engine* e = services().engine;
    if (!e || _nextScene.empty()) {
        Log::error("startup: nowhere to go after '" + object().name + "'");
        return;
    }
    // applied after this frame, never while the scene that asked is still ticking
    e->loadSceneAsync(_nextScene, 1);
}

void BootStep::setPref(const char* key, int value) {
    if (PrefsStore* p = services().prefs)
        p->setInt(key, value);
    else
        Log::error(std::string("startup: no preferences store to keep \"") + key + "\"");
}

// Without a store the fallback comes back, normally 0, so the == 1 tests fail and the consent
// screens are asked again.
int BootStep::getPref(const char* key, int fallback) const {
    PrefsStore* p = services().prefs;
    return p ? p->getInt(key, fallback) : fallback;
}

void BootStep::quitGame(const char* why) {
    Log::info(std::string("startup: quitting: ") + why);
    if (Engine* e = services().engine) e->requestQuit();
}

// ---- splash ----

void Splash::onStart() { invoke("loadMain", kSeconds, [this] { loadMain(); }); }

// Hides itself before moving on, so the splash is not left over the next screen.
void Splash::loadMain() {
    hideScreen(&object());
    goNext();
}

bool Splash::callOperation(std::string_view name) {
    if (name != "loadMain") return false;
    loadMain();
    return true;
}

// ---- privacy notice ----

void PrivacyTips::onStart() {
    if (mToggle) mToggle->addListener([this](bool on) { OnToggleClick(on); }, life());
    // answered with agreement on an earlier launch: not asked again
    if (getPref("AgreePrivacy") == 1) {
        // Covers a notice that is already active when the scene starts; passThrough covers one
        // that showScreen is about to open. Setting _done makes later presses do nothing.
        _done = true;
        hideScreen(&object());
        goNext();
    }
}

bool PrivacyTips::passThrough() const { return getPref("AgreePrivacy") == 1; }

// No hideScreen is needed, because showScreen calls this only while the object is inactive.
void PrivacyTips::passOn() {
    _done = true;
    goNext();
}

// Both agree buttons end here. _done is shared with the refusal, so whichever answer comes first
// stands.
void PrivacyTips::OnAgreeBtnClicked() {
    if (_done) return;
    _done = true;
    setPref("AgreePrivacy", 1);
    // Withdraws an earlier refusal: a launch that left AgreePrivacy 0 and DisagreePrivacy 1 now
    // becomes 1 and 0.
    setPref("DisagreePrivacy", 0);
    hideScreen(&object());
    goNext();
}

// Closing the first tip is not yet an answer, so nothing is stored and _done stays false; the
// second tip asks again.
void PrivacyTips::OnCloseBtnClicked() {
    hideScreen(FirstTip.get());
    showScreen(SecondTip.get());
}

// AgreePrivacy is stored as 0, so the next launch shows the notice again instead of passing
// through.
void PrivacyTips::SecondOnDisagreeBtnClicked() {
    if (_done) return;
    _done = true;
    setPref("PrivacyTipsShown", 1);
    setPref("AgreePrivacy", 0);
    // the analytics gate reads this key: a refusal has to reach it
    setPref("DisagreePrivacy", 1);
    hideScreen(&object());
    quitGame("the privacy notice was refused");
}

void PrivacyTips::OnToggleClick(bool isOn) {
    if (mToggle) mToggle->setIsOn(isOn);
    // This key is "agreement"; GameBegin keeps its own answer under "agreements", and the two must
    // not be mixed up.
    if (isOn) setPref("agreement", 1);
}

void PrivacyTips::OnPrivacyClicked() {
    const StartupSettings* s = settings();
    openDocument(services(), s ? s->noticePrivacyUrl : std::string(), s);
}

void PrivacyTips::OnUserAgreementClicked() {
    const StartupSettings* s = settings();
    openDocument(services(), s ? s->userAgreementUrl : std::string(), s);
}

// False tells the caller that the name is unknown. OnToggleClick is absent because it needs a
// value, which the toggle listener supplies.
bool PrivacyTips::callOperation(std::string_view name) {
    if (name == "OnAgreeBtnClicked") OnAgreeBtnClicked();
    else if (name == "OnSecondAgreeBtnClicked") OnSecondAgreeBtnClicked();
    else if (name == "OnCloseBtnClicked") OnCloseBtnClicked();
    else if (name == "SecondOnDisagreeBtnClicked") SecondOnDisagreeBtnClicked();
    else if (name == "OnPrivacyClicked") OnPrivacyClicked();
    else if (name == "OnUserAgreementClicked") OnUserAgreementClicked();
    else return false;
    return true;
}

// ---- agreement screen ----

void GameBegin::onStart() {
    if (mToggle)
        mToggle->addListener(
            [this](bool on) {
                if (mToggle) mToggle->setIsOn(on);
            },
            life());
    // LoginGame writes this key, so 1 means an earlier launch got past the agreement and the
    // screen can be skipped.
    isAgree = getPref("agreements") == 1;
    if (isAgree)
        EnterGame();
    else
        showScreen(AgreemengNode.get());
    mJo = host();
}

bool GameBegin::passThrough() const { return getPref("agreements") == 1; }

HostPlatform* GameBegin::host() { return services().host ? services().host : &_standInHost; }

void GameBegin::passOn() {
    isAgree = true;
    EnterGame();
}

void GameBegin::update() {
    if (mJo) mJo->poll();
}

// goNext runs before Tagret is hidden. That works for a scene too, since the load is only queued
// and this scene is still alive.
void GameBegin::EnterGame() {
    if (_entered) return;  // a second answer or press must not load twice
    _entered = true;
    goNext();
    hideScreen(Tagret.get());
}

void GameBegin::OnAgreement() { showScreen(AgreemengNode.get()); }

void GameBegin::OnBeginGame() {
    if (_entered) return;
    if (!mJo) mJo = host();
    // The answer may come after this component is gone, so the callback holds a Ref and tests it
    // instead of capturing a bare this.
    Ref<GameBegin> self = this;
    mJo->call("requestPhoneState", [self](const std::string& agree) {
        if (self) self->RequestPermissionsResponce(agree);
    });
}

// Only the exact string "1" counts as granted. "0", an empty string or anything else opens Tips2,
// and closing that leads back to the agreement.
void GameBegin::RequestPermissionsResponce(const std::string& agree) {
    if (agree == "1")
        LoginGame();
    else
        showScreen(Tips2.get());
}

void GameBegin::LoginGame() {
    // Stored before entering, so the next launch finds the answer and passes through.
    setPref("agreements", 1);
    EnterGame();
}

void GameBegin::OnTipsClose() {
    hideScreen(Tips.get());
    showScreen(AgreemengNode.get());
}

void GameBegin::OnTipsClose2() {
    hideScreen(Tips2.get());
    showScreen(AgreemengNode.get());
}

void GameBegin::OnToggleClick(bool isOn) {
    if (mToggle) mToggle->setIsOn(isOn);
}

// Agreeing also switches the toggle on; disagreeing leaves it as the player had it.
void GameBegin::OnClose(bool agree) {
    hideScreen(AgreemengNode.get());
    if (agree && mToggle) mToggle->setIsOn(true);
}

void GameBegin::OnQuit() { quitGame("the agreement screen was left"); }

void GameBegin::OnPrivacyClicked() {
    const StartupSettings* s = settings();
    openDocument(services(), s ? s->privacyPolicyUrl : std::string(), s);
}

void GameBegin::OnUserAgreementClicked() {
    const StartupSettings* s = settings();
    openDocument(services(), s ? s->userAgreementUrl : std::string(), s);
}

// A name carries no argument, so OnClose is split into OnCloseAgree and OnCloseDisagree.
bool GameBegin::callOperation(std::string_view name) {
    if (name == "EnterGame") EnterGame();
    else if (name == "OnAgreement") OnAgreement();
    else if (name == "OnBeginGame") OnBeginGame();
    else if (name == "LoginGame") LoginGame();
    else if (name == "OnTipsClose") OnTipsClose();
    else if (name == "OnTipsClose2") OnTipsClose2();
    else if (name == "OnCloseAgree") OnClose(true);
    else if (name == "OnCloseDisagree") OnClose(false);
    else if (name == "OnQuit") OnQuit();
    else if (name == "OnPrivacyClicked") OnPrivacyClicked();
    else if (name == "OnUserAgreementClicked") OnUserAgreementClicked();
    else return false;
    return true;
}

// ---- privacy button, settings ----

void PrivacyBtn::ShowPrivacy() {
    // Same lookup as BootStep::settings, repeated because this class derives from Component
    // directly.
    const StartupSettings* s =
        _settings ? _settings : (services().assets ? services().assets->get<StartupSettings>("Startup Settings") : nullptr);
    openDocument(services(), s ? s->privacyPolicyUrl : std::string(), s);
}

bool PrivacyBtn::callOperation(std::string_view name) {
    if (name != "ShowPrivacy") return false;
    ShowPrivacy();
    return true;
}

void SettingManager::onEnable() {
    hideScreen(SettingNode.get());
    time = float(services().clock.time());
}

void SettingManager::OnOpen() { showScreen(SettingNode.get()); }
void SettingManager::OnClose() { hideScreen(SettingNode.get()); }
// The panel has its own address and no settings asset, so it passes that address as alsoAllowed to
// count as configured.
void SettingManager::OnYinSi() { openDocument(services(), url, nullptr, url); }

bool SettingManager::callOperation(std::string_view name) {
    if (name == "OnOpen") OnOpen();
    else if (name == "OnClose") OnClose();
    else if (name == "OnYinSi") OnYinSi();
    else return false;
    return true;
}

// ---- registration ----

const std::vector<std::string>& startupPrefKeys() {
    // These strings must match the literals used with setPref and getPref above and the two
    // RealName constants in real_name.cpp; a new start-up key has to be added here as well.
    static const std::vector<std::string> keys{"AgreePrivacy", "DisagreePrivacy", "PrivacyTipsShown", "agreement",
                                               "agreements", "RealNameChecked", "RealNameBand"};
    return keys;
}

}  // namespace pa
