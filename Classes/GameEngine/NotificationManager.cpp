/*
 * Puts an on/off switch in front of the notification calls of CommonFunction. While the switch is
 * off, scheduling is dropped and the listing gives a fixed text, but cancelling and asking about
 * one name still go through. The switch lives in memory, so a caller that wants it kept must also
 * store it with saveSettings.
 */
#include "GameEngine/NotificationManager.h"

#include "GameEngine/CommonFunction.h"
#include "engine/Log.h"
#include "engine/Settings.h"

NotificationManager* NotificationManager::instance_ = nullptr;

NotificationManager* NotificationManager::getInstance() {
    if (!instance_) instance_ = new NotificationManager();
    return instance_;
}

// The next getInstance builds a new object that reads the stored switch again, so a change made
// only in memory is lost.
void NotificationManager::destroyInstance() {
    delete instance_;
    instance_ = nullptr;
}

// The store is looked up at each use: tests close and reopen it under new folders.
NotificationManager::NotificationManager()
    : notificationOn(engine::Settings::instance().getBool("KEY_NOTIF", true)) {}

void NotificationManager::scheduleNotification(const std::string& message,
                                               const std::string& text2, int value1,
                                               int delaySeconds, bool flag, int value2) {
    // A request made while off is not queued, so switching on later does not bring it back.
    if (!notificationOn) return;
    CommonFunction::getInstance()->scheduleNotification(message, text2, value1, delaySeconds, flag,
                                                        value2);
}

void NotificationManager::cancelAllNotifications() {
    engine::log("NotificationManager: Cancel all notifications.");
    CommonFunction::getInstance()->cancelAllNotifications();
}

void NotificationManager::cancelNotification(const std::string& name) {
    CommonFunction::getInstance()->cancelNotification(name);
}

bool NotificationManager::isNotificationScheduled(const std::string& name) {
    return CommonFunction::getInstance()->isNotificationScheduled(name);
}

std::string NotificationManager::getScheduledNotifications() {
    if (!notificationOn) return "NotificationManager is OFF.";
    return CommonFunction::getInstance()->getScheduledNotifications();
}

void NotificationManager::setNotification(bool on) {
    engine::log("NotificationManager: Set %s.", on ? "enable" : "disable");
    if (!on) cancelAllNotifications();
    notificationOn = on;
}

void NotificationManager::saveSettings(const std::string& key, bool value) {
    engine::Settings& s = engine::Settings::instance();
    s.setBool(key, value);
    // Flushed at once instead of waiting for a later write. The live switch is not touched, even
    // for its own key.
    s.flush();
}
