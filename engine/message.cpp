/*
 * Renders a message by rendering each argument, recursing into nested messages, and substituting
 * the results into the %1..%9 of the format.
 */
#include "engine/message.h"

namespace kestrelux {

Message::Arg Message::Arg::decimal(std::string text)
{
    Arg arg(std::move(text));
    arg.isDecimal = true;
    return arg;
}

std::string Message::Arg::render() const
{
    return nested ? nested->render() : text;
}

Message& Message::operator=(Message&& other) noexcept
{
    text = other.text;
    severity = other.severity;
    if (this != &other)
        args = std::move(other.args);
    return *this;
}

Message Message::fromText(std::string text)
{
    std::vector<Arg> args;
    args.emplace_back(std::move(text));
    // The text becomes the sole argument of "%1", so any percent signs in it come out as they are.
    return Message("%1", std::move(args));
}

std::string Message::render() const
{
    if (!text)
        return {};
    std::vector<std::string> rendered;
    rendered.reserve(args.size());
    for (const Arg& arg : args)
        rendered.push_back(arg.render());
    return substituteArgs(text, rendered);
}

bool Message::isEmpty() const
{
    if (!text || !*text)
        return true;
    // A message built by fromText counts as empty when its one argument renders empty.
    if (std::string_view(text) == "%1")
        return args.empty() || args.front().render().empty();
    return false;
}

std::string substituteArgs(std::string_view format, const std::vector<std::string>& args)
{
    std::string out;
    out.reserve(format.size());
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        // Only one digit counts: with arguments "a" and "b", "%10" gives "a0", "%1-%3" gives "a-",
        // and "%0" or a trailing % stays literal.
        if (c == '%' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9') {
            const size_t n = static_cast<size_t>(format[i + 1] - '0');
            if (n <= args.size())
                out += args[n - 1];
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace kestrelux
