/*
 * Starts loading the gameplay scene when the screen starts and runs two routines beside it: one
 * copies the load's progress to the bar until the load is done or has failed, the other cycles the
 * text. A failure is logged once and the screen stays.
 */
#include "ui/loading_screen.h"

#include "platform/log.h"

namespace pa {

void SplashWindow::onStart() {
    if (GameObject* t = _title.get())
        scene().tweens().scale(t, glm::vec3(1.2f), 1.0f).ease(Ease::InOutSine).loops(-1, LoopMode::Yoyo);
    Engine* engine = services().engine;
    if (!engine) {
        fail("no engine to load it");
    } else {
        op_ = engine->loadSceneAsync(gameplayScene);
        if (!op_ || op_->failed) fail("the scene is missing");
    }
    startRoutine(ProgressRoutine(), "Progress");
    startRoutine(TextRoutine(), "Text");
}

void SplashWindow::fail(const std::string& why) {
    if (failed_) return;
    failed_ = true;
    // the screen stays up: there is nothing to go on to
    Log::error("loading screen: the gameplay scene '" + gameplayScene + "' could not be loaded (" + why + ")");
}

Routine SplashWindow::ProgressRoutine() {
    // If the load could not begin, onStart has already called fail, so this ends at once and the
    // bar is left untouched while the text keeps cycling.
    while (op_ && !failed_) {
        co_await Wait::endOfFrame();
        if (op_->failed) {
            fail("the scene has content errors");
            co_return;
        }
        // Filled before the check below, so the bar still receives the final 1.0.
        if (_progress) _progress->setFill(op_->progress);
        if (op_->progress >= 1.0f) co_return;
        co_await Wait::frame();
    }
}

Routine SplashWindow::TextRoutine() {
    for (;;) {
        if (_loadingText) _loadingText->setText("Loading ");
        co_await Wait::seconds(1.0f);
        for (int i = 0; i < 3; ++i) {
            if (_loadingText) _loadingText->setText(_loadingText->text + ".");
            co_await Wait::seconds(1.0f);
        }
    }
}

}  // namespace pa
