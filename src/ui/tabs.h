/*
 * Declares a tab button's look and a content switcher, which hold no reference to each other.
 * Neither stores which tab is selected: that shows only in label colours and active flags, so
 * deselecting the previous button is up to the caller.
 */
#pragma once
// Tab buttons and the lists they switch.
#include <string_view>
#include <vector>

#include "platform/ui.h"

namespace pa {

class SelectedBtn : public Component {
public:
    Ref<Label> btnText;
    Ref<Image> underLineImage;
    // Label colour while not selected; selecting paints the label white instead.
    glm::vec4 _color{0.55f, 0.45f, 0.35f, 1};
    template <class V>
    void fields(V& v) {
        v("btnText", btnText);
        v("underLineImage", underLineImage);
        v("_color", _color);
    }
    const char* typeName() const override { return "SelectedBtn"; }
    void OnSelectBtn();
    void OnDiselectBtn();
    bool callOperation(std::string_view name) override;

protected:
    bool wantsUpdate() const override { return false; }
};

class ChangeScrollRectContentRuntime : public Component {
public:
    Ref<ScrollList> myContent;
    // Position is the index callers pass, so reordering changes what each operation name shows.
    std::vector<Ref<GameObject>> contnets;
    template <class V>
    void fields(V& v) {
        v("myContent", myContent);
        v("contnets", contnets);
    }
    const char* typeName() const override { return "ChangeScrollRectContentRuntime"; }
    // Shows contnets[index] in the list and hides the others.
    void ChangeScrollRectContent(int index);
    bool callOperation(std::string_view name) override;  // "ChangeScrollRectContent0".."9"

protected:
    bool wantsUpdate() const override { return false; }
};

}  // namespace pa
