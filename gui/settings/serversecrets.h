#pragma once

#include "config/appconfig.h"

#include <QHash>
#include <QList>
#include <QString>

namespace kestrelux::gui {

// A typed secret that the credential store did not take.
struct ServerSecretFailure {
    QString serverName;
    bool streamKey = false;  // false: the password
    QString error;           // the store's English text
};

// Puts the passwords and stream keys typed in an accepted settings dialog (by server id) into the
// credential store, never into the configuration: only non-empty ones of servers that still exist,
// so an emptied field keeps the stored secret. A written stream key replaces its older target. The
// secrets of servers that the dialog deleted are removed. Every failure is returned; the rest still
// runs. GUI thread only.
QList<ServerSecretFailure> storeServerSecrets(const AppConfig& before, const AppConfig& after,
                                              const QHash<QString, QString>& passwords,
                                              const QHash<QString, QString>& streamKeys);

}  // namespace kestrelux::gui
