#include "finder/app/qt/KeyringStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>

#include "common/WipeText.h"

namespace finder::app::qt {

namespace {

const QString kService = QStringLiteral("Kovra");
const QString kKey = QStringLiteral("login");

/// Runs a keychain job to its end. The keyring may ask the user to unlock it,
/// so the wait runs the event loop rather than blocking it.
bool run(QKeychain::Job& job, std::string& error) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(kKey);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() == QKeychain::NoError) return true;
    error = job.errorString().toStdString();
    return false;
}

void wipe(QByteArray& bytes) {
    bytes.fill('\0');
    bytes.clear();
}

}  // namespace

// The entry holds "user NUL password": a user name never holds a NUL.
std::optional<setup::Login> KeyringStore::load(std::string& error) {
    QKeychain::ReadPasswordJob job(kService);
    if (!run(job, error)) {
        if (job.error() == QKeychain::EntryNotFound) error.clear();
        return std::nullopt;
    }
    QByteArray data = job.binaryData();
    const auto split = data.indexOf('\0');
    std::optional<setup::Login> login;
    if (split > 0)
        login = setup::Login{std::string(data.constData(), static_cast<std::size_t>(split)),
                             std::string(data.constData() + split + 1,
                                         static_cast<std::size_t>(data.size() - split - 1))};
    wipe(data);
    return login;
}

bool KeyringStore::save(const setup::Login& login, std::string& error) {
    QKeychain::WritePasswordJob job(kService);
    QByteArray data(login.user.data(), static_cast<qsizetype>(login.user.size()));
    data.append('\0');
    data.append(login.password.data(), static_cast<qsizetype>(login.password.size()));
    job.setBinaryData(data);
    wipe(data);
    return run(job, error);
}

bool KeyringStore::forget(std::string& error) {
    QKeychain::DeletePasswordJob job(kService);
    if (run(job, error)) return true;
    if (job.error() != QKeychain::EntryNotFound) return false;
    error.clear();
    return true;
}

}  // namespace finder::app::qt
