// A second process for the credential tests: runs store operations given on the command line, each
// printing one line, so that a test can check what one process wrote from another.
//   write TARGET HEX   -> "ok" or "error <text>"
//   read TARGET        -> "found <hex>", "none" or "failed"
//   delete TARGET      -> "ok" or "failed"
//   log HEX            -> writes the text as a debug-log line, prints "ok"
//   store              -> "store <description>"
#include "config/credentialstore.h"
#include "engine/debuglog.h"

#include <cstdio>
#include <string>

namespace {

std::string toHex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

std::string fromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace kestrelux;
    for (int i = 1; i < argc; ++i) {
        const std::string command = argv[i];
        const auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        std::string line;
        if (command == "write") {
            const std::string target = next();
            std::string error;
            line = writeCredential(target, fromHex(next()), error) ? "ok" : "error " + error;
        } else if (command == "read") {
            std::string secret;
            switch (lookupCredential(credentialStore(), next(), secret)) {
            case CredentialLookup::Found:
                line = "found " + toHex(secret);
                break;
            case CredentialLookup::NotFound:
                line = "none";
                break;
            case CredentialLookup::Failed:
                line = "failed";
                break;
            }
        } else if (command == "delete") {
            line = deleteCredential(next()) ? "ok" : "failed";
        } else if (command == "log") {
            DebugLog::write("TEST", fromHex(next()));
            line = "ok";
        } else if (command == "store") {
            line = "store " + credentialStore().description();
        } else {
            std::fprintf(stdout, "unknown command %s\n", command.c_str());
            return 2;
        }
        std::fprintf(stdout, "%s\n", line.c_str());
    }
    return 0;
}
