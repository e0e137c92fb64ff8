#pragma once

#include <QTranslator>

namespace kestrelux::gui {

// The program's and Qt's translator: answers with the loaded file's text except on a thread inside an
// UntranslatedScope, where it answers nothing so that the English source text shows. GUI thread only,
// apart from translate(), which any thread may reach through QCoreApplication::translate.
class Translator : public QTranslator {
public:
    using QTranslator::QTranslator;
    ~Translator() override = default;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;

    // The loaded file's own answer, whatever the scope.
    virtual QString translateLoaded(const char* context, const char* sourceText, const char* disambiguation,
                                    int n) const;
};

}  // namespace kestrelux::gui
