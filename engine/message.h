#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Marks an English message text so that lupdate extracts it in the context "Message";
// the text itself stays a plain literal.
#define KX_MSG(text) text

namespace kestrelux {

// A user-visible text kept untranslated: an English format with %1..%9 and its arguments.
// Immutable once built; copies may be handed to any thread.
class Message {
public:
    struct Arg {
        Arg(std::string plain) : text(std::move(plain)) {}
        Arg(const char* plain) : text(plain ? plain : "") {}
        Arg(const Message& message) : nested(std::make_shared<const Message>(message)) {}

        // A number written with a decimal point, perhaps with a unit ("0.1 s", "2.5 GB"): where it is
        // shown, the point becomes the decimal separator of the user's number format.
        static Arg decimal(std::string text);

        std::string render() const;

        std::string text;
        std::shared_ptr<const Message> nested;
        bool isDecimal = false;
    };

    Message() = default;
    explicit Message(const char* format, std::vector<Arg> arguments = {}, int32_t severityCode = 0)
        : text(format), args(std::move(arguments)), severity(severityCode)
    {
    }
    Message(const Message&) = default;
    Message(Message&&) noexcept = default;
    Message& operator=(const Message&) = default;
    Message& operator=(Message&& other) noexcept;
    ~Message() = default;

    // A final text that must not be translated (system error texts, server answers).
    static Message fromText(std::string text);

    std::string render() const;
    bool isEmpty() const;

    const char* text = nullptr;  // a string literal of the program, never owned
    std::vector<Arg> args;
    int32_t severity = 0;  // 0 plain message, 1 warning
};

// Puts already-rendered arguments into %1..%9 of a format; used on translated texts too.
std::string substituteArgs(std::string_view format, const std::vector<std::string>& args);

}  // namespace kestrelux
