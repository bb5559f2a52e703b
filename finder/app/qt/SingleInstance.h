#pragma once
// Only one finder runs per user: a lock file marks the running copy, and a
// local socket of the same name lets a second start ask it to come forward.
// The first copy raises its main window (restored if minimised) and the modal
// dialog open in it; the second copy then exits without a window of its own.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace finder::app::qt {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    /// name: "Kovra" in the program; tests pass their own so parallel runs do not meet.
    explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    /// "Kovra", or the KOVRA_INSTANCE_NAME environment variable when set (tests).
    static QString defaultName();

    /// True when this process is the one running copy (and now listens for
    /// later starts). False when another copy runs; it has then been asked to
    /// come forward.
    bool claim();

signals:
    /// A later start asked this copy to come forward.
    void raiseRequested();

private:
    void onConnection();
    bool askRunningCopy();

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

/// Brings the window forward the way a user expects of a second start:
/// restored if minimised, raised, activated, and its open modal dialog in front.
void raiseWithModal(class QWidget* window);

}  // namespace finder::app::qt
