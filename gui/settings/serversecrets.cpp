#include "gui/settings/serversecrets.h"

#include "config/credentialstore.h"
#include "config/credentialtargets.h"

namespace kestrelux::gui {

QList<ServerSecretFailure> storeServerSecrets(const AppConfig& before, const AppConfig& after,
                                              const QHash<QString, QString>& passwords,
                                              const QHash<QString, QString>& streamKeys)
{
    QList<ServerSecretFailure> failures;
    for (auto it = passwords.cbegin(); it != passwords.cend(); ++it) {
        const ServerProfile* server = after.findServer(it.key().toStdString());
        if (!server || it.value().isEmpty()) continue;
        std::string secret = it.value().toStdString();
        std::string error;
        if (!writeCredential(passwordTarget(*server), secret, error))
            failures.append({QString::fromStdString(server->name), false, QString::fromStdString(error)});
        wipeSecret(secret);
    }
    for (auto it = streamKeys.cbegin(); it != streamKeys.cend(); ++it) {
        const ServerProfile* server = after.findServer(it.key().toStdString());
        if (!server) continue;
        std::string key = it.value().trimmed().toStdString();
        if (key.empty()) continue;
        std::string error;
        if (writeCredential(streamKeyTarget(*server), key, error))
            deleteCredential(legacyStreamKeyTarget(*server));
        else
            failures.append({QString::fromStdString(server->name), true, QString::fromStdString(error)});
        wipeSecret(key);
    }
    for (const ServerProfile& old : before.servers) {
        if (after.findServer(old.id)) continue;
        deleteCredential(passwordTarget(old));
        deleteCredential(streamKeyTarget(old));
        deleteCredential(legacyStreamKeyTarget(old));
    }
    return failures;
}

}  // namespace kestrelux::gui
