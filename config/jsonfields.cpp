/*
 * Reads typed values from a JSON object into existing fields. Each setter writes only when the key
 * holds the expected type and passes its check; otherwise the field is left unchanged, so defaults
 * survive missing or wrong entries. Every whole-number setter goes through wholeNumber first.
 */
#include "config/jsonfields.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrelux {

std::optional<int> JsonFields::wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // 3.0 gives 3, while 2.5, NaN and infinities give nothing.
    if (!std::isfinite(number) || number != std::floor(number)) return std::nullopt;
    // 3e9 lies beyond int and is refused rather than cast.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(number);
}

void JsonFields::text(const char* key, std::string& field) const
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (value.isString()) field = value.toString().toStdString();
}

void JsonFields::flag(const char* key, bool& field) const
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (value.isBool()) field = value.toBool();
}

void JsonFields::whole(const char* key, int& field) const
{
    if (const auto number = wholeNumber(m_object.value(QLatin1String(key)))) field = *number;
}

void JsonFields::wholeAtLeastZero(const char* key, int& field) const
{
    const auto number = wholeNumber(m_object.value(QLatin1String(key)));
    // A negative value such as -1 is ignored and the field keeps its value.
    if (number && *number >= 0) field = *number;
}

void JsonFields::wholeClamped(const char* key, int& field, int low, int high) const
{
    // Out-of-range values are pulled in rather than dropped, so 500 with the range 0..100 becomes
    // 100.
    if (const auto number = wholeNumber(m_object.value(QLatin1String(key))))
        field = std::clamp(*number, low, high);
}

void JsonFields::finiteFloat(const char* key, float& field) const
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (!value.isDouble()) return;
    // 1e300 would become an infinite gain and then NaN audio on air. Checked before the cast, which is
    // undefined for values a float cannot hold; from FLT_MAX plus half a step on, rounding gives infinity.
    constexpr double kFirstInfinite = 0x1.ffffffp127;
    const double number = value.toDouble();
    // A NaN fails this comparison as well and is left out.
    if (std::fabs(number) < kFirstInfinite) field = static_cast<float>(number);
}

QJsonObject JsonFields::object(const char* key) const
{
    // A missing or non-object value yields an empty object.
    return m_object.value(QLatin1String(key)).toObject();
}

}  // namespace kestrelux
