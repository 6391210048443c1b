/*
 * Asks for a name and an 18-character identity number, works out the age from the birth date
 * inside it, and limits play time by age band. onEnable either resumes a stored band or waits;
 * update then opens the panel once consent is given, and stops the clock while that panel or the
 * force-quit panel is up. OnConfirmBtnClicked stores the band and starts the timer that ends in
 * showForceQuit. The name and number are not stored: preferences get only the band and a checked
 * flag.
 */
#include "startup/real_name.h"

#include <ctime>

#include "analytics/consent.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/services.h"

namespace pa {

namespace {
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must already be 1 to 12, as it indexes the table; IsCalendarDate tests that first.
int daysIn(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : days[m - 1];
}
// Does not check its input. IdBirthDate calls it only after IdChecksumValid has proved the first
// 17 characters to be digits.
int digits(const std::string& s, size_t from, size_t n) {
    int v = 0;
    for (size_t i = from; i < from + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}
// Uses the local time zone, so an age changes at the player's own midnight.
CivilDate localDate(double seconds) {
    std::time_t t = std::time_t(seconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}
constexpr const char* kChecked = "RealNameChecked";
constexpr const char* kBand = "RealNameBand";
}  // namespace

// When set, replaces the wall clock as the source of the current date.
std::function<CivilDate()> RealNameManager::Today;
bool RealNameManager::SkipInThisRun = false;

bool IsCalendarDate(const CivilDate& d) {
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= daysIn(d.year, d.month);
}

// Born 2010-06-15, on 2024-06-14 the year difference 14 drops to 13; a day later it stays 14.
int AgeOn(const CivilDate& birth, const CivilDate& today) {
    int age = today.year - birth.year;
    if (today.month < birth.month || (today.month == birth.month && today.day < birth.day)) --age;
    return age;
}

bool IdChecksumValid(const std::string& id) {
    if (id.size() != 18) return false;
    int sum = 0;
    for (size_t i = 0; i < 17; ++i) {
        if (id[i] < '0' || id[i] > '9') return false;
        sum += (id[i] - '0') * RealNameManager::mArr1[i];
    }
    // The remainder is 0 to 10 and indexes mArr2. An entry of 10 does not fit in one digit, so it
    // is written as X, in either case.
    const int expected = RealNameManager::mArr2[sum % 11];
    const char last = id[17];
    if (expected == 10) return last == 'X' || last == 'x';
    return last == char('0' + expected);
}

std::optional<CivilDate> IdBirthDate(const std::string& id, const CivilDate& today) {
    if (!IdChecksumValid(id)) return std::nullopt;
    // Characters 6 to 13 hold the date: "20100615" gives 2010, 6, 15. A birth date equal to today
    // is accepted, a later one is not.
    CivilDate d{digits(id, 6, 4), digits(id, 10, 2), digits(id, 12, 2)};
    if (d.year < 1900 || !IsCalendarDate(d) || today < d) return std::nullopt;
    return d;
}

// Counts UTF-8 characters, not bytes: "Aé" is three bytes but gives 2. A bad lead byte, a bad
// continuation byte or a sequence cut off at the end gives -1.
int CodePoints(const std::string& text) {
    int n = 0;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > text.size()) return -1;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return -1;
        i += len;
        ++n;
    }
    return n;
}

// The upper ages are inclusive: 8 gives band 0, 9 gives 1, 12 gives 2 and 16 gives 3.
int AgeBand(int age) {
    if (age <= 8) return 0;
    if (age <= 11) return 1;
    if (age <= 15) return 2;
    return 3;
}

// Two, four and eight hours. Band 0 has no play time and is sent straight to the force-quit panel.
float BandSeconds(int band) {
    switch (band) {
        case 1: return 7200;
        case 2: return 14400;
        case 3: return 28800;
        default: return 0;
    }
}

void RealNameManager::onEnable() {
    // Enabling the component again must not start a second timer or ask twice.
    if (asked_) return;
    asked_ = true;
    if (!_required) return;
    if (SkipInThisRun) {
        Log::info("Real-name check: not asked in this run (headless); play time is not limited");
        return;
    }
    PrefsStore* p = services().prefs;
    const int band = p ? p->getInt(kBand, 0) : 0;
    // Both the flag and a band in range are needed, so a missing or odd stored value leads to
    // asking again.
    if (p && p->getInt(kChecked, 0) == 1 && band >= 1 && band <= 3) {
        scheduleLimit(band);  // the limit holds in every run, not only the confirming one
        return;
    }
    if (!RealNameNode || !NameField || !IDField || !ConfirmBtn) {
        Log::error("Real-name check: required, but its panel is incomplete in this build; it cannot be asked");
        return;
    }
    waiting_ = true;  // asked once the player has agreed to the privacy terms
}

void RealNameManager::update() {
    // Consent may come long after onEnable, so it is polled each frame. RealNameNode needs no test
    // here: waiting_ is set only after the panel parts were checked.
    if (waiting_ && ConsentGiven(services().prefs)) {
        waiting_ = false;
        clearFields();
        RealNameNode->setActive(true);
    }
    // play waits behind either panel: nothing moves, grows or earns until it is answered
    const bool modal = panelShown() || forceQuitShown();
    // The time scale is written only when the state changes, not every frame.
    if (modal != frozen_) {
        frozen_ = modal;
        services().clock.setTimeScale(modal ? 0.0f : 1.0f);
    }
    if (ConfirmBtn && panelShown()) ConfirmBtn->setInteractable(InputAcceptable());
    if (Hint && panelShown()) Hint->setText(hintText());
}

bool RealNameManager::InputAcceptable() const {
    if (!NameField || !IDField) return false;
    const int n = CodePoints(NameField->text);
    // The minimum also rejects the -1 that CodePoints returns for malformed text.
    if (n < kNameMin || n > kNameMax) return false;
    return IdBirthDate(IDField->text, today()).has_value();
}

CivilDate RealNameManager::today() const { return Today ? Today() : localDate(services().wallTime()); }

std::string RealNameManager::hintText() const {
    if (!NameField || !IDField) return {};
    const std::string& id = IDField->text;
    // Waits for 18 characters, so the player is not corrected while still typing. A one-character
    // name is likewise mentioned only once the number is that long.
    if (id.size() >= 18 && !IdBirthDate(id, today())) return "Please check the identity number";
    const int n = CodePoints(NameField->text);
    if (n > kNameMax || n < 0 || (n == 1 && id.size() >= 18)) return "Please enter your full name (2 to 25 characters)";
    return {};
}

bool RealNameManager::panelShown() const { return RealNameNode && RealNameNode->activeSelf(); }
bool RealNameManager::forceQuitShown() const { return ForceQuiteNode && ForceQuiteNode->activeSelf(); }

void RealNameManager::clearFields() {
    if (NameField) NameField->setText("");
    if (IDField) IDField->setText("");
}

void RealNameManager::OnConfirmBtnClicked() {
    // Checked again because callOperation can reach this without the button, and the dereference
    // below needs a valid number.
    if (!panelShown() || !InputAcceptable()) return;
    const CivilDate today = this->today();
    const CivilDate birth = *IdBirthDate(IDField->text, today);
    // The birth date is taken first, since this empties the field it is read from.
    clearFields();
    RealNameNode->setActive(false);
    const int age = AgeOn(birth, today);
    Log::info("total year:" + std::to_string(age));
    const int band = AgeBand(age);
    // Returns before anything is stored, so the next launch asks again.
    if (band == 0) {
        showForceQuit();
        return;
    }
    if (PrefsStore* p = services().prefs) {
        p->setInt(kBand, band);
        p->setInt(kChecked, 1);
    }
    scheduleLimit(band);
}

void RealNameManager::scheduleLimit(int band) {
    limit_ = BandSeconds(band);
    invoke("showForceQuit", limit_, [this] { showForceQuit(); });
}

// Also the target of the play-time timer. With no panel to show, it quits at once.
void RealNameManager::showForceQuit() {
    if (RealNameNode) RealNameNode->setActive(false);
    if (ForceQuiteNode) ForceQuiteNode->setActive(true);
    else Log::warn("Real-name check: no force-quit panel; the game quits");
    if (!ForceQuiteNode) OnQuitBtnClicked();
}

void RealNameManager::OnQuitBtnClicked() {
    Log::info("Real-name check: play time is over; quitting");
    if (Engine* e = services().engine) e->requestQuit();
}

void RealNameManager::onDestroy() {
    // Restores the clock only if this component stopped it; otherwise the game would stay frozen
    // after it is gone.
    if (frozen_) services().clock.setTimeScale(1.0f);
}

bool RealNameManager::callOperation(std::string_view name) {
    if (name == "OnConfirmBtnClicked") OnConfirmBtnClicked();
    else if (name == "OnQuitBtnClicked") OnQuitBtnClicked();
    else if (name == "showForceQuit") showForceQuit();
    else return false;
    return true;
}

}  // namespace pa
