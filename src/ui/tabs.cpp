/*
 * Restyles a tab's label and underline, and shows one content object out of a list while setting
 * the scroll back to 0. Both components can also be driven by operation name, and a name they do
 * not know returns false.
 */
#include "ui/tabs.h"

#include "platform/log.h"

namespace pa {

void SelectedBtn::OnSelectBtn() {
    if (Label* l = btnText.get()) l->color = glm::vec4(1);
    if (Image* i = underLineImage.get()) i->object().setActive(true);
}

void SelectedBtn::OnDiselectBtn() {
    if (Label* l = btnText.get()) l->color = _color;
    if (Image* i = underLineImage.get()) i->object().setActive(false);
}

bool SelectedBtn::callOperation(std::string_view name) {
    if (name == "OnSelectBtn") OnSelectBtn();
    else if (name == "OnDiselectBtn") OnDiselectBtn();
    else return false;
    return true;
}

void ChangeScrollRectContentRuntime::ChangeScrollRectContent(int index) {
    // A bad index returns before anything is switched, so the current content stays shown.
    if (index < 0 || index >= int(contnets.size())) {
        Log::warn("ChangeScrollRectContent: no content " + std::to_string(index));
        return;
    }
    for (int i = 0; i < int(contnets.size()); ++i)
        if (GameObject* c = contnets[size_t(i)].get()) c->setActive(i == index);
    if (ScrollList* l = myContent.get()) l->setScroll(0);
}

bool ChangeScrollRectContentRuntime::callOperation(std::string_view name) {
    constexpr std::string_view prefix = "ChangeScrollRectContent";
    // Exactly one character may follow the prefix: ChangeScrollRectContent3 shows index 3, while a
    // suffix of 12 is refused.
    if (name.size() != prefix.size() + 1 || name.substr(0, prefix.size()) != prefix) return false;
    const char d = name.back();
    if (d < '0' || d > '9') return false;
    ChangeScrollRectContent(d - '0');
    return true;
}

}  // namespace pa
