#include "app/translator.h"

#include "app/untranslatedscope.h"

namespace kestrelux::gui {

QString Translator::translate(const char* context, const char* sourceText, const char* disambiguation,
                              int n) const
{
    // A null answer makes Qt fall back to the source text.
    if (UntranslatedScope::isActive()) return QString();
    return translateLoaded(context, sourceText, disambiguation, n);
}

QString Translator::translateLoaded(const char* context, const char* sourceText, const char* disambiguation,
                                    int n) const
{
    return QTranslator::translate(context, sourceText, disambiguation, n);
}

}  // namespace kestrelux::gui
