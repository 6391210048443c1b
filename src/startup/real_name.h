#pragma once
// The real-name age check: a full name and the 18-character resident identity number, whose
// check character and birth date are validated before Confirm can be pressed. The age limits
// the play time of every run; minors under 9 cannot play.
//
// Asked once the player has agreed to the privacy terms (the publisher's duty, which starts
// only then). Privacy: only the age band is stored ("RealNameBand", with "RealNameChecked" = 1). The name
// and the number are never stored or logged, and both fields are emptied after the check.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "platform/object.h"
#include "platform/ui.h"

namespace pa {

struct CivilDate {
    int year = 0, month = 0, day = 0;
    auto operator<=>(const CivilDate&) const = default;
};

bool IsCalendarDate(const CivilDate& d);
// Whole years from birth to today, by year, month and day (a birthday on 29 February counts
// from 1 March in other years). Negative for a birth after today.
int AgeOn(const CivilDate& birth, const CivilDate& today);
// The number's form and check character only.
bool IdChecksumValid(const std::string& id);
// The birth date of a number with a valid form and check character, when it is a real date
// from 1900 on and not after today.
std::optional<CivilDate> IdBirthDate(const std::string& id, const CivilDate& today);
// Length in Unicode code points of UTF-8 text; -1 for text that is not UTF-8.
int CodePoints(const std::string& text);

// The play-time bands: 0 none (8 or younger), 1 for 9 to 11, 2 for 12 to 15, 3 for 16 on.
int AgeBand(int age);
float BandSeconds(int band);  // 0 for band 0

class RealNameManager : public Component {
public:
    static constexpr std::array<int, 17> mArr1{7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static constexpr std::array<int, 11> mArr2{1, 0, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int kNameMin = 2, kNameMax = 25;
    // Today's date; unset: the local date of the device's wall clock.
    static std::function<CivilDate()> Today;
    // Set for runs that are not asked (headless without the check); logged, never silent.
    static bool SkipInThisRun;

    Ref<GameObject> EventSystem;
    Ref<GameObject> RealNameNode;
    Ref<GameObject> ForceQuiteNode;
    Ref<TextInput> NameField;
    Ref<TextInput> IDField;
    Ref<Button> ConfirmBtn;
    Ref<Label> Hint;  // what to mend, once a field is filled in and still refused
    bool _required = true;  // the region's configuration asks for the check
    template <class V>
    void fields(V& v) {
        v("EventSystem", EventSystem);
        v("RealNameNode", RealNameNode);
        v("ForceQuiteNode", ForceQuiteNode);
        v("NameField", NameField);
        v("IDField", IDField);
        v("ConfirmBtn", ConfirmBtn);
        v("Hint", Hint);
        v("_required", _required);
    }

    void OnConfirmBtnClicked();
    void OnQuitBtnClicked();
    void showForceQuit();
    bool callOperation(std::string_view name) override;

    // What Confirm is enabled for this frame.
    bool InputAcceptable() const;
    bool panelShown() const;
    bool forceQuitShown() const;
    // The limit of this run in seconds of play; 0 when none is scheduled.
    float limitSeconds() const { return limit_; }

protected:
    void onEnable() override;
    void update() override;
    void onDestroy() override;

private:
    void scheduleLimit(int band);
    std::string hintText() const;
    CivilDate today() const;
    void clearFields();
    float limit_ = 0;
    bool asked_ = false;
    bool waiting_ = false;
    bool frozen_ = false;
};

}  // namespace pa
