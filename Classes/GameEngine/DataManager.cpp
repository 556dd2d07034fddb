#include "GameEngine/DataManager.h"

#include <locale>
#include <new>
#include <sstream>

#include "GameEngine/DataEncryptor.h"
#include "GameEngine/LocalizedString.h"
#include "core/GameConfig.h"
#include "engine/Log.h"
#include "engine/Settings.h"

DataManager* DataManager::_instance = nullptr;

namespace {

// The store is looked up on each use: tests and a changed data folder reopen it.
engine::Settings& store() { return engine::Settings::instance(); }

std::string settingsKey() { return GameConfig::instance().get(config::kSettingsKey); }

template <typename T>
std::string formatNumber(T value, int digits) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(digits);
    out << value;
    return out.str();
}

// Stream reading: leading blanks skipped, stops at the first character that cannot go on.
template <typename T>
bool readNumber(const std::string& text, T* value) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T v{};
    if (!(in >> v)) return false;
    *value = v;
    return true;
}

std::string decryptStored(const std::string& stored) {
    return DataEncryptor::getInstance()->decrypt(stored, settingsKey());
}

// The enciphered entry under the key read as a T through the number type N: the default when
// the key is missing (or holds the default's own text), `unreadable` when the value does not
// decipher or does not start with a number.
template <typename T, typename N = T>
T loadNumber(const char* key, T def, T unreadable) {
    const std::string defText = DataManager::textOf(def);
    const std::string stored = store().getString(key, defText);
    if (stored == defText) return def;
    N value{};
    if (!readNumber(decryptStored(stored), &value)) return unreadable;
    return static_cast<T>(value);
}

}  // namespace

DataManager::Batch::Batch(bool durable) : durable_(durable) { store().beginBatch(); }

DataManager::Batch::~Batch() {
    engine::Settings& s = store();
    if (durable_) s.sync();
    const bool saved = s.endBatch();
    if (DataManager* dm = DataManager::getInstance()) dm->noteResult(saved);
}

bool DataManager::storeUsable(std::string& why) {
    GameConfig& config = GameConfig::instance();
    if (settingsKey().empty()) {
        why = config.found() ? "the configuration " + config.path() + " gives no " + config::kSettingsKey
                             : "the configuration " + config.fileName() + " was not found";
        return false;
    }
    // A store that can only be read still holds the game: it is played, and saves report.
    engine::Settings& s = store();
    if (s.access() == engine::Settings::Access::None) {
        why = s.problem();
        return false;
    }
    return true;
}

void DataManager::commit() { noteResult(store().flush()); }

void DataManager::sync() { noteResult(store().sync()); }

void DataManager::noteResult(bool saved) {
    if (saved) {
        if (failing_) engine::log("DataManager: saving works again");
        failing_ = false;
        return;
    }
    if (!failing_) {
        const std::string& why = store().problem();
        engine::log("DataManager: the game cannot save (%s); it keeps its progress and tries again",
                    why.empty() ? "no settings key string" : why.c_str());
    }
    failing_ = true;
    // Another process holding the file only delays the save: a later one writes it all.
    if (store().failureCause() == engine::Settings::Cause::Locked) return;
    if (!noticeGiven_) noticeDue_ = noticeGiven_ = true;
}

std::string DataManager::cannotSaveMessage() {
    switch (store().failureCause()) {
        case engine::Settings::Cause::NoRoom:
            return LocalizedString("MSG_CANNOT_SAVE", "The game cannot save.\nCheck the free storage.");
        case engine::Settings::Cause::ReadOnly:
            return LocalizedString("MSG_CANNOT_SAVE_READONLY",
                                   "The game cannot save.\nIts folder or file is read-only.");
        default:
            return LocalizedString("MSG_CANNOT_SAVE_OTHER", "The game cannot save.\nThe storage takes no writes.");
    }
}

bool DataManager::takeCannotSaveNotice() {
    const bool due = noticeDue_;
    noticeDue_ = false;
    return due;
}

DataManager* DataManager::getInstance() {
    if (!_instance) _instance = new (std::nothrow) DataManager();
    return _instance;
}

void DataManager::destroyInstance() {
    delete _instance;
    _instance = nullptr;
}

DataManager::DataManager() {
    engine::log("DataManager: settings store path %s", store().getFilePath().c_str());
}

DataManager::~DataManager() {
    if (_instance == this) _instance = nullptr;
}

std::string DataManager::textOf(int value) { return std::to_string(value); }
std::string DataManager::textOf(float value) { return formatNumber(value, 7); }
std::string DataManager::textOf(double value) { return formatNumber(value, 16); }
std::string DataManager::textOf(bool value) { return value ? "1" : "0"; }

void DataManager::saveEncryptData(const char* key, const std::string& text) {
    const std::string keyString = settingsKey();
    // Without its key string (a build without its configuration) a value could never be read
    // back once the key is there again, and it would overwrite what was stored under it.
    if (keyString.empty()) {
        noteResult(false);
        return;
    }
    store().setString(key, DataEncryptor::getInstance()->encrypt(text, keyString));
    commit();
}

void DataManager::saveData(const char* key, const std::string& value, bool encrypt) {
    if (encrypt) {
        saveEncryptData(key, value);
        return;
    }
    store().setString(key, value);
    commit();
}

void DataManager::saveData(const char* key, const char* value, bool encrypt) {
    saveData(key, std::string(value ? value : ""), encrypt);
}

void DataManager::saveDataString(const char* key, const std::string& value, bool encrypt) {
    saveData(key, value, encrypt);
}

void DataManager::saveData(const char* key, int value, bool encrypt) {
    engine::log("hihi saveData %s : int", key);
    if (encrypt) {
        saveEncryptData(key, textOf(value));
        return;
    }
    store().setInt(key, value);
    commit();
}

void DataManager::saveData(const char* key, float value, bool encrypt) {
    if (encrypt) {
        saveEncryptData(key, textOf(value));
        return;
    }
    store().setFloat(key, value);
    commit();
}

void DataManager::saveData(const char* key, double value, bool encrypt) {
    if (encrypt) {
        saveEncryptData(key, textOf(value));
        return;
    }
    store().setDouble(key, value);
    commit();
}

void DataManager::saveData(const char* key, bool value, bool /*encrypt*/) {
    saveEncryptData(key, textOf(value));
}

std::string DataManager::loadData(const char* key, const std::string& def, bool encrypt) {
    if (!encrypt) return store().getString(key, def);
    std::string stored = store().getString(key, def);
    if (stored == def) return def;
    return decryptStored(stored);
}

std::string DataManager::loadData(const char* key, const char* def, bool encrypt) {
    return loadData(key, std::string(def ? def : ""), encrypt);
}

int DataManager::loadData(const char* key, int def, bool encrypt) {
    if (!encrypt) return store().getInt(key, def);
    return loadNumber(key, def, -1);
}

float DataManager::loadData(const char* key, float def, bool encrypt) {
    if (!encrypt) return store().getFloat(key, def);
    return loadNumber(key, def, 0.f);
}

double DataManager::loadData(const char* key, double def, bool encrypt) {
    if (!encrypt) return store().getDouble(key, def);
    return loadNumber(key, def, 0.0);
}

bool DataManager::loadData(const char* key, bool def, bool encrypt) {
    if (!encrypt) return store().getBool(key, def);
    // A flag is stored as a number: any number but 0 is true.
    return loadNumber<bool, int>(key, def, true);
}
