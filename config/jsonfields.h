#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrelux {

// Typed reads of one key of a config.json object. Each leaves the field untouched when the value is
// missing or fails its rule, so the field keeps its default.
class JsonFields {
public:
    explicit JsonFields(const QJsonObject& object) : m_object(object) {}

    // A JSON number with an integer value in the 32-bit range.
    static std::optional<int> wholeNumber(const QJsonValue& value);

    void text(const char* key, std::string& field) const;
    void flag(const char* key, bool& field) const;
    void whole(const char* key, int& field) const;
    void wholeAtLeastZero(const char* key, int& field) const;
    void wholeClamped(const char* key, int& field, int low, int high) const;
    // Any JSON number whose value stays finite as a 32-bit float.
    void finiteFloat(const char* key, float& field) const;
    // A missing or non-object value counts as an empty object.
    QJsonObject object(const char* key) const;

    const QJsonObject& json() const { return m_object; }

private:
    const QJsonObject& m_object;
};

}  // namespace kestrelux
