#pragma once
// The program's identifier entries in the platform's settings store: on Windows
// the registry's AppID key; on Linux the per-user file QSettings keeps at
// ~/.config/Kovra/Registration.conf (XDG_CONFIG_HOME when set). The entries say
// which identifier belongs to the program and under which name, as on Windows:
//   AppID/{7C1D94E2-3B58-4AF0-9E61-2D0B85C3F4A7}/Default = Kovra
//   AppID/Kovra.EXE/AppID = {7C1D94E2-3B58-4AF0-9E61-2D0B85C3F4A7}

#include <QString>

namespace finder::app::qt {

inline constexpr char kAppId[] = "{7C1D94E2-3B58-4AF0-9E61-2D0B85C3F4A7}";

class Registration {
public:
    /// The platform's own store for this user.
    Registration();
    /// An ini file at path instead: for tests.
    explicit Registration(QString iniPath);

    /// True when the entries were written (or removed) and synced.
    bool registerEntries();
    bool unregisterEntries();
    bool isRegistered() const;

private:
    QString m_iniPath;  ///< empty: the native store
};

}  // namespace finder::app::qt
