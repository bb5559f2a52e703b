/*
 * Writes, removes and checks the two identifier entries through a QSettings opened fresh for each
 * call: the native per-user store, or an ini file when a path was given. Changes are synced at
 * once and success is read from the store's status. isRegistered needs both values exactly as
 * registerEntries writes them.
 */
#include "finder/app/qt/Registration.h"

#include <QSettings>
#include <memory>

namespace finder::app::qt {

namespace {

const QString kIdGroup = QStringLiteral("AppID/") + QLatin1StringView(kAppId);
const QString kExeGroup = QStringLiteral("AppID/Kovra.EXE");

std::unique_ptr<QSettings> open(const QString& iniPath) {
    if (iniPath.isEmpty())
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("Kovra"), QStringLiteral("Registration"));
    return std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

}  // namespace

Registration::Registration() = default;
Registration::Registration(QString iniPath) : m_iniPath(std::move(iniPath)) {}

bool Registration::registerEntries() {
    auto settings = open(m_iniPath);
    settings->setValue(kIdGroup + QStringLiteral("/Default"), QStringLiteral("Kovra"));
    settings->setValue(kExeGroup + QStringLiteral("/AppID"), QLatin1StringView(kAppId));
    settings->sync();
    return settings->status() == QSettings::NoError;
}

bool Registration::unregisterEntries() {
    auto settings = open(m_iniPath);
    // Removing a group also removes its keys. A missing group leaves nothing to remove, so
    // unregistering twice still reports success unless the store fails.
    settings->remove(kIdGroup);
    settings->remove(kExeGroup);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

bool Registration::isRegistered() const {
    auto settings = open(m_iniPath);
    return settings->value(kIdGroup + QStringLiteral("/Default")).toString() ==
               QStringLiteral("Kovra") &&
           settings->value(kExeGroup + QStringLiteral("/AppID")).toString() ==
               QLatin1StringView(kAppId);
}

}  // namespace finder::app::qt
