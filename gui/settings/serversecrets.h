#pragma once

#include "config/appconfig.h"
#include "config/credentialstore.h"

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
// so an emptied field keeps the stored secret. A written stream key replaces its older target. A
// duplicated server (copiedFrom: copy id to the id whose stored secrets it copies) without a typed
// secret gets the stored one of its original. Every failure is returned; the rest still runs. GUI
// thread only.
QList<ServerSecretFailure> storeServerSecrets(ICredentialStore& store, const AppConfig& after,
                                              const QHash<QString, QString>& passwords,
                                              const QHash<QString, QString>& streamKeys,
                                              const QHash<QString, QString>& copiedFrom = {});

// Removes the secrets of the servers of before that after no longer has.
void forgetDeletedServers(ICredentialStore& store, const AppConfig& before, const AppConfig& after);

}  // namespace kestrelux::gui
