// The real-name age check: the identity number's form, check character and birth date, the
// age by calendar, the play-time limit of every run, and that the name and the number are
// kept nowhere.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/game.h"
#include "platform/analytics_sdk.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "startup/real_name.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace pa::test {
namespace {

// 17 digits from a region and a birth date, then the check character they call for.
std::string idFor(const std::string& birth8, const std::string& seq = "123", const std::string& region = "110105") {
    // The parts must be 6, 8 and 3 digits long, since the loop below reads exactly 17 places and
    // the finished id has to have 18 characters.
    std::string s = region + birth8 + seq;
    int sum = 0;
    // The checker's own weights are used, so the ids built here follow the same tables as the code
    // under test.
    for (size_t i = 0; i < 17; ++i) sum += (s[i] - '0') * RealNameManager::mArr1[i];
    const int c = RealNameManager::mArr2[sum % 11];
    // The remainder by 11 picks a check value from the second table. A value of 10 does not fit in
    // one digit and is written as X.
    return s + (c == 10 ? 'X' : char('0' + c));
}

std::string withLast(std::string id, char last) {
    // The id arrives by value, so the caller's string stays as it was. It must have at least 18
    // characters, or this writes past the end.
    id[17] = last;
    return id;
}

// An id whose expected check value is 10, found by trying sequence numbers.
std::string idWithX() {
    // Numbers from 100 to 999 keep the sequence three digits long without padding.
    for (int n = 100; n < 1000; ++n) {
        std::string id = idFor("20000101", std::to_string(n));
        if (id[17] == 'X') return id;
    }
    // An empty string means that no sequence gave an X; the caller asserts against it before using
    // the id.
    return {};
}

// A fixed day stands in for the real date, so the ages in these tests do not drift: someone born
// on 15 June 2010 is exactly 14.
const CivilDate kToday{2024, 6, 15};

TEST(RealNameId, AcceptsOnlyAWellFormedNumberWithItsCheckCharacterAndARealPastDate) {
    const std::string good = idFor("20000101");
    const std::string x = idWithX();
    ASSERT_FALSE(x.empty());
    // Differs from the right character whatever that is: a 0 becomes 1, and anything else, X
    // included, becomes 0.
    const char wrongDigit = good[17] == '0' ? '1' : '0';
    struct Case {
        const char* what;
        std::string id;
        bool accepted;
    };
    // Ids built by idFor carry a matching check character even for an impossible date. In those
    // rows only the date can cause the refusal, so the two checks are tested apart from each
    // other.
    const Case cases[] = {
        {"valid", good, true},
        {"bad check digit", withLast(good, wrongDigit), false},
        {"X where X is expected", x, true},
        {"x in lower case", withLast(x, 'x'), true},
        {"X where a digit is expected", good[17] == 'X' ? good : withLast(good, 'X'), false},
        {"17 characters", good.substr(0, 17), false},
        {"19 characters", good + "1", false},
        {"a letter inside", std::string(good).replace(3, 1, "A"), false},
        {"month 13, check character right", idFor("20001301"), false},
        {"30 February", idFor("20000230"), false},
        {"29 February of a common year", idFor("20010229"), false},
        {"29 February of a leap year", idFor("20000229"), true},
        {"born tomorrow", idFor("20240616"), false},
        {"born today", idFor("20240615"), true},
        {"before 1900", idFor("18991231"), false},
        {"empty", "", false},
    };
    // EXPECT does not stop the loop, so one run reports each row that fails, with its label and
    // id.
    for (const Case& c : cases)
        EXPECT_EQ(IdBirthDate(c.id, kToday).has_value(), c.accepted) << c.what << " " << c.id;
}

TEST(RealNameAge, CountsByYearMonthAndDayAcrossLeapYears) {
    struct Case {
        CivilDate birth, today;
        int age;
        int band;
    };
    // The ages lie on both sides of each band edge: 8 and 9, 11 and 12, 15 and 16. From 29
    // February 2012 to 28 February 2024 the years differ by 12, but the birthday has not come yet,
    // so the age is 11.
    const Case cases[] = {
        {{2008, 6, 15}, {2017, 6, 14}, 8, 0},  // the day before the 9th birthday: still 8
        {{2008, 6, 15}, {2017, 6, 15}, 9, 1},
        {{2008, 2, 29}, {2017, 2, 28}, 8, 0},  // a leap-day birthday counts from 1 March
        {{2008, 2, 29}, {2017, 3, 1}, 9, 1},
        {{2012, 2, 29}, {2024, 2, 28}, 11, 1},
        {{2012, 2, 29}, {2024, 2, 29}, 12, 2},
        {{2004, 3, 1}, {2020, 2, 29}, 15, 2},
        {{2004, 3, 1}, {2020, 3, 1}, 16, 3},
        {{2024, 6, 15}, {2024, 6, 15}, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AgeOn(c.birth, c.today), c.age) << c.birth.year << "-" << c.birth.month << "-" << c.birth.day;
        EXPECT_EQ(AgeBand(c.age), c.band);
    }
    // Two, four and eight hours of play for bands 1, 2 and 3.
    EXPECT_EQ(BandSeconds(1), 7200);
    EXPECT_EQ(BandSeconds(2), 14400);
    EXPECT_EQ(BandSeconds(3), 28800);
}

TEST(RealNameName, LengthIsCountedInCodePoints) {
    // The name limits count characters, not bytes, or a short Chinese name would be measured at
    // three times its length.
    EXPECT_EQ(CodePoints("\xE6\x9D\x8E"), 1);                // one character, three bytes
    EXPECT_EQ(CodePoints("\xE6\x9D\x8E\xE6\x98\x8E"), 2);
    EXPECT_EQ(CodePoints("Ann"), 3);
    EXPECT_EQ(CodePoints("\xE6\x9D"), -1);  // cut inside a character
    // The literal is split because a hex escape takes in as many hex digits as follow, and "a" is
    // one. The byte FF can never occur in UTF-8, hence the -1.
    EXPECT_EQ(CodePoints("\xFF" "a"), -1);
}

// The shipped Main scene with the check asked for, over a data directory of its own.
struct ShippedCheck {
    fs::path dir;
    std::unique_ptr<Game> game;
    // The fixed date is installed before start(), since the game may ask for the day as soon as it
    // runs.
    explicit ShippedCheck(const fs::path& d) : dir(d) {
        RealNameManager::Today = [] { return kToday; };
        start();
    }
    // Today and SkipInThisRun are static and would leak into later tests of the same process. The
    // game is shut down first, so nothing is still running when the date hook goes away.
    ~ShippedCheck() {
        if (game) game->quit();
        game.reset();
        RealNameManager::Today = nullptr;
        RealNameManager::SkipInThisRun = false;
    }
    void start() {
        GameOptions o;
        o.headless = true;
        o.dataDir = dir.string();
        o.consent = "yes";
        // Asks for the check explicitly; a headless run without this option is not asked, as a
        // later test shows.
        o.realName = "on";
        o.autosaveSeconds = 0;
        game = std::make_unique<Game>(o);
        // A failure here returns from start() only, so the two frames are skipped but the calling
        // test carries on.
        ASSERT_TRUE(game->start());
        frames(2);
    }
    // The old game is destroyed before the new one opens the same directory. What the second run
    // knows comes from the files the first one left there.
    void restart() {
        game->quit();
        game.reset();
        start();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) game->frame(1.0f / 60.0f);
    }
    // Looked up on each call because restart() destroys the scene; a manager pointer taken earlier
    // must not be used after it.
    RealNameManager* manager() {
        GameObject* o = game->engine().activeScene()->findByContentId("realName");
        return o ? o->get<RealNameManager>() : nullptr;
    }
    // Writes the fields directly, with no key events, then runs a frame so that the panel can take
    // up the new text before a test looks at the button.
    void type(const std::string& name, const std::string& id) {
        manager()->NameField->text = name;
        manager()->IDField->text = id;
        frames(1);
    }
};



TEST(RealNameShipped, ConfirmOpensOnlyForAcceptableInputAndTheBandHoldsInTheNextRun) {
    TempDir d;
    ShippedCheck check(d.path);
    RealNameManager* m = check.manager();
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->panelShown()) << "a fresh store is asked";
    // The play clock is noted to show later that it stands still while the panel is up and moves
    // again after the answer.
    const double before = check.game->services().clock.time();
    check.frames(60);
    EXPECT_EQ(check.game->services().clock.time(), before) << "play waits behind the panel";
    Button* confirm = m->ConfirmBtn.get();
    ASSERT_TRUE(confirm);
    const std::string id = idFor("20100615");  // 14 on kToday
    // Each row spoils one thing and keeps the other field valid, so a refusal can be put down to
    // that one rule.
    const std::pair<std::string, std::string> refused[] = {
        {"A", id},                              // one character
        {std::string(26, 'a'), id},             // 26 characters
        {"Ann Lee", idFor("20101315")},         // month 13
        {"Ann Lee", idFor("20250101")},         // the future
        {"Ann Lee", withLast(id, id[17] == '0' ? '1' : '0')},
    };
    for (const auto& [name, number] : refused) {
        check.type(name, number);
        EXPECT_FALSE(confirm->interactable) << name << " " << number;
        EXPECT_FALSE(m->Hint->text.empty()) << "the player is told what to mend: " << name << " " << number;
        // Clicked although it is disabled: the panel must stay up even then.
        confirm->click();
        EXPECT_TRUE(m->panelShown());
    }
    // None of the refused tries may leave a mark in the store, or the next run would not ask.
    EXPECT_FALSE(check.game->services().prefs->hasKey("RealNameChecked"));
    check.type("\xE6\x9D\x8E\xE6\x98\x8E", id);  // a two-character name of six bytes
    EXPECT_TRUE(confirm->interactable);
    confirm->click();
    EXPECT_FALSE(m->panelShown());
    EXPECT_TRUE(m->NameField->text.empty() && m->IDField->text.empty()) << "the fields are emptied";
    check.frames(60);
    EXPECT_GT(check.game->services().clock.time(), before) << "and goes on once it is answered";
    EXPECT_EQ(check.game->services().prefs->getInt("RealNameChecked"), 1);
    // Age 14 falls in band 2, which allows 14400 seconds, or four hours. The band is stored, not
    // the age or the birth date.
    EXPECT_EQ(check.game->services().prefs->getInt("RealNameBand"), 2);
    EXPECT_EQ(m->limitSeconds(), 14400);
    // The limit runs as a delayed call under this name, armed as soon as the answer is accepted.
    EXPECT_TRUE(m->isInvoking("showForceQuit"));

    check.restart();
    // The old pointer died with the first game, so the manager has to be looked up again.
    m = check.manager();
    EXPECT_FALSE(m->panelShown()) << "not asked again";
    EXPECT_EQ(m->limitSeconds(), 14400) << "the limit holds in every run";
    EXPECT_TRUE(m->isInvoking("showForceQuit"));
}

TEST(RealNameShipped, AChildOfEightIsSentToTheQuitPanelAndAskedAgainNextTime) {
    TempDir d;
    ShippedCheck check(d.path);
    // Born on 1 January 2016, the child is 8 on the fixed date and falls in band 0, which has no
    // play time.
    check.type("Ann Lee", idFor("20160101"));
    check.manager()->ConfirmBtn->click();
    EXPECT_TRUE(check.manager()->forceQuitShown());
    // Nothing is stored for a child this young, which is why the restart below brings the panel
    // back.
    EXPECT_FALSE(check.game->services().prefs->hasKey("RealNameChecked"));
    EXPECT_FALSE(check.game->services().prefs->hasKey("RealNameBand"));
    check.restart();
    EXPECT_TRUE(check.manager()->panelShown());
}

TEST(RealNameShipped, TheNameAndTheNumberAreNowhereInTheStoreTheLogOrTheEventFile) {
    TempDir d;
    // Capturing starts before the game exists, so lines logged during start-up are searched as
    // well.
    LogCapture log;
    const std::string name = "Zhao Quillbert";
    const std::string id = idFor("19900704", "777");
    {
        ShippedCheck check(d.path);
        check.type(name, id);
        check.manager()->ConfirmBtn->click();
        ASSERT_EQ(check.game->services().prefs->getInt("RealNameChecked"), 1);
        // 1810 frames at 60 per second come to just over 30 seconds.
        check.frames(30 * 60 + 10);  // a heartbeat reaches the event file
        for (const auto& [k, v] : check.game->services().prefs->all()) {
            const std::string* text = std::get_if<std::string>(&v);
            // The first 14 digits are the region and the birth date, so a number stored without
            // its ending is found too.
            EXPECT_EQ(k.find(id.substr(0, 14)), std::string::npos) << k;
            if (text) {
                EXPECT_EQ(text->find(id.substr(0, 14)), std::string::npos) << k;
                EXPECT_EQ(text->find(name), std::string::npos) << k;
            }
        }
        // Without a recorded event, the search of the event file would prove nothing.
        ASSERT_GT(check.game->services().analytics->recorded(), 0);
    }
    // The block above has ended and the game has quit, so its closing lines are in the log and its
    // files are no longer being written.
    for (const LogLine& l : log.lines()) {
        EXPECT_EQ(l.text.find(id.substr(0, 14)), std::string::npos) << l.text;
        EXPECT_EQ(l.text.find(name), std::string::npos) << l.text;
    }
    // every file the game wrote, byte for byte: the store, its journal, the event file
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(d.path)) {
        if (!e.is_regular_file()) continue;
        ++files;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string bytes = ss.str();
        // A wider net than the search above: the eight digits of the birth date alone are enough
        // to fail.
        EXPECT_EQ(bytes.find(id.substr(6, 8)), std::string::npos) << e.path();
        EXPECT_EQ(bytes.find(name), std::string::npos) << e.path();
    }
    // Guards against an empty pass, since the loop would find nothing wrong in an empty directory.
    EXPECT_GE(files, 2) << "the store and the event file were written";
}

TEST(RealNameShipped, AHeadlessRunThatIsNotAskedSaysSo) {
    TempDir d;
    LogCapture log;
    // The options are set by hand because ShippedCheck would turn the check on.
    GameOptions o;
    o.headless = true;
    o.dataDir = d.path.string();
    o.consent = "yes";
    Game game(o);
    ASSERT_TRUE(game.start());
    game.frame(1.0f / 60.0f);
    EXPECT_TRUE(log.contains("Real-name check: not asked in this run"));
    GameObject* obj = game.engine().activeScene()->findByContentId("realName");
    ASSERT_TRUE(obj);
    EXPECT_FALSE(obj->get<RealNameManager>()->panelShown());
    game.quit();
    // No ShippedCheck is here to clear the static flag, and left set it would carry over into
    // later tests.
    RealNameManager::SkipInThisRun = false;
}

// A small scene of its own: the limit of a stored band runs out and the quit panel shows.
TEST(RealNameLimit, AStoredBandEndsPlayAfterItsTimeAndAMissingPanelIsReported) {
    Engine engine{std::string{}};
    auto prefs = makeMemoryPrefs();
    engine.services().prefs = prefs.get();
    // The answers are stored before the component is added, so it starts as in a later run, with
    // band 1 and its 7200 seconds.
    prefs->setInt("agreements", 1);
    prefs->setInt("RealNameChecked", 1);
    prefs->setInt("RealNameBand", 1);
    Scene& scene = engine.persistent();
    GameObject* quitPanel = scene.createObject("Quit");
    // Hidden to begin with, so that its being active later can only come from the limit.
    quitPanel->setActive(false);
    auto* m = scene.createObject("Check")->addComponent<RealNameManager>();
    m->ForceQuiteNode = quitPanel;
    // 21597 ticks of a third of a second make 7199 seconds, one short of the limit. The six ticks
    // after that add two seconds and pass it. Coarse steps spare the 432000 frames that two hours
    // would take at 60 per second.
    for (int i = 0; i < int(7199 * 3); ++i) engine.tick(1.0f / 3.0f);
    EXPECT_FALSE(quitPanel->activeSelf());
    for (int i = 0; i < 6; ++i) engine.tick(1.0f / 3.0f);
    EXPECT_TRUE(quitPanel->activeSelf());

    // An empty store means that the question is still open, so this second component needs a
    // panel. It has none, and the message is expected as soon as it is added, without a tick.
    auto fresh = makeMemoryPrefs();
    engine.services().prefs = fresh.get();
    LogCapture log;
    scene.createObject("Check 2")->addComponent<RealNameManager>();  // no panel in this build
    EXPECT_TRUE(log.contains("required, but its panel is incomplete"));
}

}  // namespace
}  // namespace pa::test
