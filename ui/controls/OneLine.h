// What a single-line field accepts: any text, with its line breaks dropped. A pasted redeem code
// that was wrapped in a message or a web page then reaches the session as the one line the
// field shows.
#pragma once

#include <QValidator>
#include <QtQml/qqmlregistration.h>

class OneLine : public QValidator
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit OneLine(QObject *parent = nullptr) : QValidator(parent) {}

    // Removes every line break (LF, CR, NEL, line and paragraph separators, vertical tab and
    // form feed) and moves `pos` back by those removed before it. Always acceptable.
    State validate(QString &input, int &pos) const override;

    // `text` as the field holds it: without its line breaks. A field bound to a value with line
    // breaks shows this, so the validator has nothing to change under the binding.
    Q_INVOKABLE QString line(const QString &text) const;
};
