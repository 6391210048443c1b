#pragma once
// The player's consent, as the consent screens stored it. Every sender outside the game
// (analytics, the publisher, adverts, revenue reports) asks here before it starts or sends.
#include "platform/prefs.h"

namespace pa {

// True only for an explicit agreement: the agreement screen passed ("agreements" = 1), no
// refusal of the privacy notice ("AgreePrivacy" = 0) and no "DisagreePrivacy" = 1. Nothing
// stored, or no store at all, means refused.
bool ConsentGiven(const PrefsStore* prefs);

// What a headless run was told (--consent accept|refuse) written as the screens write it.
void StoreConsent(PrefsStore& prefs, bool agreed);

}  // namespace pa
