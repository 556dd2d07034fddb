// User-interface texts by key from the language file of the device language.
#pragma once

#include <string>

std::string LocalizedString(const std::string& key, const std::string& fallback);

// The same text with its "%s" replaced by `name` (the file's text is never used as a format).
std::string LocalizedStringWithName(const std::string& key, const std::string& fallback, const std::string& name);

// Forgets the parsed file so the next lookup reads it again (tests, a changed language).
void LocalizedStringReset();
