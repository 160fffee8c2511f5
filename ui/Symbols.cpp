// The program's symbol names mapped to Material Icons codepoints.
#include "Symbols.h"

#include <QFontDatabase>
#include <QHash>
#include <QQmlEngine>

namespace {

const QHash<QString, char16_t> &table()
{
    static const QHash<QString, char16_t> glyphs{
        {QStringLiteral("house"), 0xe88a},                       // home
        {QStringLiteral("gift"), 0xe8b1},                        // redeem
        {QStringLiteral("chart.xyaxis.line"), 0xe6e1},           // show_chart
        {QStringLiteral("chart.bar.xaxis"), 0xe26b},             // bar_chart
        {QStringLiteral("arrow.clockwise"), 0xe5d5},             // refresh
        {QStringLiteral("arrow.up.right"), 0xf1e1},              // north_east
        {QStringLiteral("exclamationmark.circle.fill"), 0xe000}, // error
        {QStringLiteral("checkmark.circle.fill"), 0xe86c},       // check_circle
        {QStringLiteral("lock.shield"), 0xe32a},                 // security
        {QStringLiteral("square.stack.3d.up"), 0xe53b},          // layers
        {QStringLiteral("square.stack.3d.up.fill"), 0xe53b},     // layers
        {QStringLiteral("clock"), 0xe8b5},                       // schedule
        {QStringLiteral("clock.fill"), 0xe924},                  // watch_later
        {QStringLiteral("sparkles"), 0xe65f},                    // auto_awesome
        {QStringLiteral("sparkle"), 0xe65f},                     // auto_awesome
        {QStringLiteral("bolt.fill"), 0xea0b},                   // bolt
        {QStringLiteral("crown.fill"), 0xe7af},                  // workspace_premium
        {QStringLiteral("terminal"), 0xeb8e},                    // terminal
        {QStringLiteral("waveform.path"), 0xe1b8},               // graphic_eq
        {QStringLiteral("chevron.right"), 0xe5cc},               // chevron_right
        {QStringLiteral("chevron.down"), 0xe5cf},                // expand_more
        {QStringLiteral("xmark"), 0xe5cd},                       // close
        {QStringLiteral("minus"), 0xe15b},                       // remove
        {QStringLiteral("folder"), 0xe2c7},                      // folder
        {QStringLiteral("chevron.left"), 0xe5cb},                // chevron_left
    };
    return glyphs;
}

} // namespace

Symbols *Symbols::instance()
{
    static Symbols *one = new Symbols;
    return one;
}

Symbols *Symbols::create(QQmlEngine *, QJSEngine *)
{
    Symbols *one = instance();
    QQmlEngine::setObjectOwnership(one, QQmlEngine::CppOwnership);
    return one;
}

QString Symbols::family()
{
    static const QString name = [] {
        const int id =
            QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.constFirst();
    }();
    return name;
}

QString Symbols::glyph(const QString &name)
{
    const auto it = table().constFind(name);
    return it == table().cend() ? QString() : QString(QChar(*it));
}

QStringList Symbols::names()
{
    return table().keys();
}
