/*
 * Reduces three stored integers to one yes or no, keeps that answer per thread until the store
 * changes, and writes the same keys back in matching form.
 */
#include "analytics/consent.h"

namespace pa {

namespace {
bool readConsent(const PrefsStore& prefs) {
    if (prefs.getInt("DisagreePrivacy", 0) == 1) return false;
    if (prefs.hasKey("AgreePrivacy") && prefs.getInt("AgreePrivacy", 1) == 0) return false;
    return prefs.getInt("agreements", 0) == 1;
}
}  // namespace

bool ConsentGiven(const PrefsStore* prefs) {
    if (!prefs) return false;
    // asked several times a frame: the store is read again only once it changed
    thread_local const PrefsStore* seenStore = nullptr;
    thread_local uint64_t seenRevision = 0;
    thread_local bool seenAnswer = false;
    const uint64_t revision = prefs->revision();
    // Revision 0 is never served from the cache, so such a store is read on every call.
    if (revision != 0 && prefs == seenStore && revision == seenRevision) return seenAnswer;
    seenAnswer = readConsent(*prefs);
    seenStore = prefs;
    seenRevision = revision;
    return seenAnswer;
}

void StoreConsent(PrefsStore& prefs, bool agreed) {
    if (agreed) {
        prefs.setInt("AgreePrivacy", 1);
        prefs.setInt("DisagreePrivacy", 0);
        prefs.setInt("agreements", 1);
    } else {
        // "agreements" is left as it was: the 1 in "DisagreePrivacy" already makes readConsent
        // answer false.
        prefs.setInt("AgreePrivacy", 0);
        prefs.setInt("DisagreePrivacy", 1);
    }
}

}  // namespace pa
