// The switchable front of the Java side's local notifications.
#pragma once

#include <string>

class NotificationManager {
public:
    // Created on first use; reads the switch from the plain entry "KEY_NOTIF" (default on).
    static NotificationManager* getInstance();
    static void destroyInstance();

    // Passed through to the Java side while notifications are on.
    void scheduleNotification(const std::string& message, const std::string& text2, int value1,
                              int delaySeconds, bool flag, int value2);
    void cancelAllNotifications();
    void cancelNotification(const std::string& name);
    bool isNotificationScheduled(const std::string& name);
    std::string getScheduledNotifications();

    bool getNotification() const { return notificationOn; }
    // In memory only; switching off cancels what is planned.
    void setNotification(bool on);
    void saveSettings(const std::string& key, bool value);

    bool notificationOn = true;

private:
    NotificationManager();
    static NotificationManager* instance_;
};
