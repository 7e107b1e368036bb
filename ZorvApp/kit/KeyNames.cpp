#include "ZorvApp/kit/KeyNames.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

namespace zorv::KeyNames {
namespace {

// Qt asks its translators for each modifier's name when it writes a key sequence as native
// text; this one answers only for Meta and leaves everything else to the others.
class SuperKeyName : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        if (qstrcmp(context, "QShortcut") == 0 && qstrcmp(sourceText, "Meta") == 0)
            return QStringLiteral("Super");
        return {};
    }
};

} // namespace

void install()
{
    static QPointer<QTranslator> installed;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || installed)
        return;
    installed = new SuperKeyName(application);
    QCoreApplication::installTranslator(installed);
}

} // namespace zorv::KeyNames
