/*
 * Looks up texts in one JSON object, parsed on the first lookup and shared by later ones through a
 * global pointer. The device language is read only at that parse, so a change shows after a reset.
 */
#include "GameEngine/LocalizedString.h"

#include "engine/Application.h"
#include "engine/FileUtils.h"
#include "engine/Json.h"
#include "engine/Log.h"

namespace {
// The parsed file of the device language; null until a parse succeeds.
engine::JsonValue* g_texts = nullptr;
}  // namespace

std::string LocalizedString(const std::string& key, const std::string& fallback) {
    // A failed parse leaves the pointer null, so the next lookup tries the file again.
    if (!g_texts) {
        const bool japanese =
            engine::Application::instance().getCurrentLanguage() == engine::LanguageType::JAPANESE;
        const char* file = japanese ? "localized_ja.json" : "localized_en.json";
        std::string text = engine::FileUtils::instance().getStringFromFile(file);
        std::string error;
        engine::JsonValue tree = engine::JsonValue::parse(text, &error);
        if (tree.isObject()) {
            g_texts = new engine::JsonValue(tree);
        } else {
            // Valid JSON of another kind, such as an array, may leave no error text to log.
            if (error.empty()) error = "not an object";
            engine::log("LocalizedString: JSON error %s", error.c_str());
        }
    }
    if (!g_texts) return fallback;
    engine::JsonValue item = g_texts->getItem(key);
    // A member that is not a text counts as missing.
    if (!item.isString()) return fallback;
    return item.getString(fallback);
}

void LocalizedStringReset() {
    delete g_texts;
    g_texts = nullptr;
}

std::string LocalizedStringWithName(const std::string& key, const std::string& fallback, const std::string& name) {
    std::string text = LocalizedString(key, fallback);
    const size_t at = text.find("%s");
    // Only the first "%s" is replaced: "Hi %s" with "Ann" gives "Hi Ann".
    if (at != std::string::npos) text.replace(at, 2, name);
    return text;
}
