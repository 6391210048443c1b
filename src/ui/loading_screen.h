#pragma once
// The loading screen: loads the gameplay scene over several frames behind a fill bar, with a
// pulsing title and a "Loading " text that counts dots.
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

namespace pa {

class SplashWindow : public Component {
public:
    Ref<GameObject> _title;
    Ref<ProgressBar> _progress;
    Ref<Label> _loadingText;
    std::string gameplayScene = "Main";
    template <class V>
    void fields(V& v) {
        v("_title", _title);
        v("_progress", _progress);
        v("_loadingText", _loadingText);
        v("gameplayScene", gameplayScene);
    }

    const std::shared_ptr<Engine::AsyncLoad>& op() const { return op_; }
    bool failed() const { return failed_; }

protected:
    void onStart() override;
    bool wantsUpdate() const override { return false; }

private:
    Routine ProgressRoutine();
    Routine TextRoutine();
    void fail(const std::string& why);

    std::shared_ptr<Engine::AsyncLoad> op_;
    bool failed_ = false;
};

}  // namespace pa
