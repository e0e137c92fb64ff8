#include "config/unchangedvalues.h"

#include "config/configstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kestrelux {

namespace {

const QLatin1String kId("id");

QJsonValue merged(const QJsonValue& stored, const QJsonValue& shown, const QJsonValue& edited);

// The element of a list of objects with that id; null when there is none.
QJsonValue byId(const QJsonArray& list, const QJsonValue& id)
{
    for (const QJsonValue& element : list)
        if (element.toObject().value(kId) == id) return element;
    return QJsonValue();
}

bool isListOfIdentified(const QJsonValue& value)
{
    if (!value.isArray() || value.toArray().isEmpty()) return false;
    for (const QJsonValue& element : value.toArray())
        if (!element.isObject() || !element.toObject().value(kId).isString()) return false;
    return true;
}

QJsonValue merged(const QJsonValue& stored, const QJsonValue& shown, const QJsonValue& edited)
{
    if (edited.isObject() && shown.isObject() && stored.isObject()) {
        QJsonObject result = edited.toObject();
        const QJsonObject before = stored.toObject();
        const QJsonObject asShown = shown.toObject();
        for (auto it = result.begin(); it != result.end(); ++it)
            if (before.contains(it.key()) && asShown.contains(it.key()))
                it.value() = merged(before.value(it.key()), asShown.value(it.key()), it.value());
        return result;
    }
    if (edited.isArray() &&
        (isListOfIdentified(edited) || isListOfIdentified(shown) || isListOfIdentified(stored))) {
        // A list whose order and members the user changes: each element on its own.
        QJsonArray result;
        for (const QJsonValue& element : edited.toArray()) {
            const QJsonValue id = element.toObject().value(kId);
            const QJsonValue before = stored.isArray() ? byId(stored.toArray(), id) : QJsonValue();
            const QJsonValue asShown = shown.isArray() ? byId(shown.toArray(), id) : QJsonValue();
            result.append(before.isNull() || asShown.isNull() ? element : merged(before, asShown, element));
        }
        return result;
    }
    return edited == shown ? stored : edited;
}

}  // namespace

AppConfig keepUnchangedValues(const AppConfig& stored, const AppConfig& shown, const AppConfig& edited)
{
    const auto object = [](const AppConfig& config) {
        return QJsonDocument::fromJson(ConfigStore::toJson(config)).object();
    };
    const QJsonValue result = merged(object(stored), object(shown), object(edited));
    AppConfig config;
    QString error;
    // Every value comes from a file this program wrote; a failure would be a fault of its own.
    if (!ConfigStore::fromJson(QJsonDocument(result.toObject()).toJson(), config, error)) return edited;
    return config;
}

ServerProfile keepUnchangedValues(const ServerProfile& stored, const ServerProfile& shown,
                                  const ServerProfile& edited)
{
    const auto alone = [&edited](ServerProfile server) {
        AppConfig config;
        server.id = edited.id;
        config.servers.push_back(std::move(server));
        return config;
    };
    AppConfig result = keepUnchangedValues(alone(stored), alone(shown), alone(edited));
    return result.servers.size() == 1 ? std::move(result.servers.front()) : edited;
}

}  // namespace kestrelux
