#pragma once
// From launch to the loading screen: the splash, the two consent screens with the
// permission request, the settings panel and the document links.
//
// The screens of the chain live in one scene: each step shows the next screen when one is
// set, and otherwise loads the named scene.
#include <string>
#include <vector>

#include "platform/content.h"
#include "platform/host.h"
#include "platform/ui.h"

namespace pa {

// The document addresses (settings, not code).
class StartupSettings : public Asset {
public:
    std::string privacyPolicyUrl;   // agreement screen and the standalone privacy button
    std::string noticePrivacyUrl;   // the privacy notice's own privacy-policy document
    std::string userAgreementUrl;   // both consent screens
    template <class V>
    void fields(V& v) {
        v("privacyPolicyUrl", privacyPolicyUrl);
        v("noticePrivacyUrl", noticePrivacyUrl);
        v("userAgreementUrl", userAgreementUrl);
    }
    bool configured(const std::string& url) const {
        return !url.empty() && (url == privacyPolicyUrl || url == noticePrivacyUrl || url == userAgreementUrl);
    }
    void onEnable() override;
};

// An address the browser may be sent to: https, a host, no spaces or control characters.
bool isHttpsAddress(const std::string& url);
// Opens a document address in the browser only when it is an https address that content
// configured (the settings asset, or `alsoAllowed`); anything else is only logged.
bool openDocument(Services& s, const std::string& url, const StartupSettings* settings,
                  const std::string& alsoAllowed = {});

// Shows a screen (opening its Window when it has one) or hides it.
void showScreen(GameObject* obj);
void hideScreen(GameObject* obj);
bool screenShown(const GameObject* obj);

// Shared by the steps of the chain.
class BootStep : public Component {
public:
    Ref<GameObject> _nextScreen;        // shown by this step, in the same scene
    std::string _nextScene;             // loaded instead when no screen is set
    StartupSettings* _settings = nullptr;

protected:
    template <class V>
    void stepFields(V& v) {
        v("_nextScreen", _nextScreen);
        v("_nextScene", _nextScene);
        v("_settings", _settings);
    }
    friend void showScreen(GameObject* obj);
    // A step already answered on an earlier launch passes straight on when shown.
    virtual bool passThrough() const { return false; }
    virtual void passOn() {}
    const StartupSettings* settings() const;
    void goNext();
    void setPref(const char* key, int value);
    int getPref(const char* key, int fallback = 0) const;
    void quitGame(const char* why);
};

class Splash : public BootStep {
public:
    static constexpr float kSeconds = 1.0f;
    Splash() { _nextScene = "AppInit"; }
    template <class V>
    void fields(V& v) {
        stepFields(v);
    }
    void loadMain();
    bool callOperation(std::string_view name) override;

protected:
    void onStart() override;
    bool wantsUpdate() const override { return false; }
};

// The two-step privacy notice.
class PrivacyTips : public BootStep {
public:
    Ref<Button> AgreeBtn;
    Ref<Button> DisagreeBtn;
    Ref<GameObject> FirstTip;
    Ref<GameObject> SecondTip;
    Ref<Toggle> mToggle;
    bool isAgree = false;
    PrivacyTips() { _nextScene = "Agreement"; }
    template <class V>
    void fields(V& v) {
        v("AgreeBtn", AgreeBtn);
        v("DisagreeBtn", DisagreeBtn);
        v("FirstTip", FirstTip);
        v("SecondTip", SecondTip);
        v("mToggle", mToggle);
        v("isAgree", isAgree);
        stepFields(v);
    }

    void OnAgreeBtnClicked();
    void OnSecondAgreeBtnClicked() { OnAgreeBtnClicked(); }
    void OnCloseBtnClicked();
    void SecondOnDisagreeBtnClicked();
    void OnToggleClick(bool isOn);
    void OnPrivacyClicked();
    void OnUserAgreementClicked();
    bool callOperation(std::string_view name) override;

protected:
    void onStart() override;
    bool wantsUpdate() const override { return false; }
    bool passThrough() const override;
    void passOn() override;

private:
    bool _done = false;
};

// The agreement screen with the phone-state permission request.
class GameBegin : public BootStep {
public:
    Ref<GameObject> Tagret;
    Ref<GameObject> AgreemengNode;
    Ref<GameObject> Tips;
    Ref<Toggle> mToggle;
    Ref<GameObject> Tips2;
    bool isAgree = false;
    HostPlatform* mJo = nullptr;
    StandInHost _standInHost;  // answers when the run has no host
    HostPlatform* host();
    GameBegin() { _nextScene = "Loading"; }
    template <class V>
    void fields(V& v) {
        v("Tagret", Tagret);
        v("AgreemengNode", AgreemengNode);
        v("Tips", Tips);
        v("mToggle", mToggle);
        v("Tips2", Tips2);
        stepFields(v);
    }

    void EnterGame();
    void OnAgreement();
    void OnBeginGame();
    void RequestPermissionsResponce(const std::string& agree);
    void LoginGame();
    void OnTipsClose();
    void OnTipsClose2();
    void OnToggleClick(bool isOn);
    void OnClose(bool isAgree);
    void OnQuit();
    void OnPrivacyClicked();
    void OnUserAgreementClicked();
    bool callOperation(std::string_view name) override;
    bool entered() const { return _entered; }

protected:
    void onStart() override;
    void update() override;
    bool passThrough() const override;
    void passOn() override;

private:
    bool _entered = false;
};

class PrivacyBtn : public Component {
public:
    StartupSettings* _settings = nullptr;
    template <class V>
    void fields(V& v) {
        v("_settings", _settings);
    }
    void ShowPrivacy();
    bool callOperation(std::string_view name) override;

protected:
    bool wantsUpdate() const override { return false; }
};

// The in-game settings panel.
class SettingManager : public Component {
public:
    Ref<GameObject> SettingNode;
    std::string url;
    bool isStay20Scends = false;
    float time = 0;
    template <class V>
    void fields(V& v) {
        v("SettingNode", SettingNode);
        v("url", url);
        v("isStay20Scends", isStay20Scends);
    }
    void OnOpen();
    void OnClose();
    void OnYinSi();
    bool callOperation(std::string_view name) override;

protected:
    void onEnable() override;
    bool wantsUpdate() const override { return false; }
};

// The keys the start-up screens keep (privacy, agreement, age check). A windowed start reads
// them before the farm loads, so a headless check of a save never touches them.
const std::vector<std::string>& startupPrefKeys();

}  // namespace pa
