// User-interface texts by key from the language file of the device language.
#pragma once

#include <string>

std::string LocalizedString(const std::string& key, const std::string& fallback);

// Forgets the parsed file so the next lookup reads it again (tests, a changed language).
void LocalizedStringReset();
