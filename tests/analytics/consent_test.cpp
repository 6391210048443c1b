/*
 * Walks one preference store through a chain of consent changes and asks for the answer after
 * each. A second store that always agrees is asked in between, which would expose an answer
 * remembered for the wrong store.
 */
#include <gtest/gtest.h>

#include <functional>

#include "analytics/consent.h"
#include "platform/prefs.h"

using namespace pa;

namespace {

// The answer is kept between writes: each step changes the store and the very next question
// must see it, also when another store was asked in between.
TEST(Consent, EveryChangeOfTheStoreIsSeenAtTheNextQuestion) {
    auto prefs = makeMemoryPrefs();
    auto other = makeMemoryPrefs();
    StoreConsent(*other, true);
    struct Step {
        const char* what;
        std::function<void(PrefsStore&)> change;
        bool given;
    };
    // The steps build on each other and must keep their order. After "agreement withdrawn" the
    // value 0 blocks consent, and deleting that key brings it back because "agreements" is still
    // stored. Only removing that one as well ends it.
    const Step steps[] = {
        {"fresh store", [](PrefsStore&) {}, false},
        {"agreed", [](PrefsStore& p) { StoreConsent(p, true); }, true},
        {"refused", [](PrefsStore& p) { StoreConsent(p, false); }, false},
        {"agreed again", [](PrefsStore& p) { StoreConsent(p, true); }, true},
        {"old refusal flag alone", [](PrefsStore& p) { p.setInt("DisagreePrivacy", 1); }, false},
        {"flag cleared", [](PrefsStore& p) { p.deleteKey("DisagreePrivacy"); }, true},
        {"agreement withdrawn", [](PrefsStore& p) { p.setInt("AgreePrivacy", 0); }, false},
        {"agreement key gone", [](PrefsStore& p) { p.deleteKey("AgreePrivacy"); }, true},
        {"agreements lost", [](PrefsStore& p) { p.deleteKey("agreements"); }, false},
    };
    for (const Step& s : steps) {
        s.change(*prefs);
        EXPECT_EQ(ConsentGiven(prefs.get()), s.given) << s.what;
        // The second question may be served from the kept answer, which has to equal the fresh
        // one.
        EXPECT_EQ(ConsentGiven(prefs.get()), s.given) << s.what << ", asked twice";
        EXPECT_TRUE(ConsentGiven(other.get())) << s.what << ": the other store keeps its own answer";
    }
    // Without a store there is no consent.
    EXPECT_FALSE(ConsentGiven(nullptr));
}

}  // namespace
