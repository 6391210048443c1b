#include "analytics/consent.h"

namespace pa {

bool ConsentGiven(const PrefsStore* prefs) {
    if (!prefs) return false;
    if (prefs->getInt("DisagreePrivacy", 0) == 1) return false;
    if (prefs->hasKey("AgreePrivacy") && prefs->getInt("AgreePrivacy", 1) == 0) return false;
    return prefs->getInt("agreements", 0) == 1;
}

void StoreConsent(PrefsStore& prefs, bool agreed) {
    if (agreed) {
        prefs.setInt("AgreePrivacy", 1);
        prefs.setInt("DisagreePrivacy", 0);
        prefs.setInt("agreements", 1);
    } else {
        prefs.setInt("AgreePrivacy", 0);
        prefs.setInt("DisagreePrivacy", 1);
    }
}

}  // namespace pa
