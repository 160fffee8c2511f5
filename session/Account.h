// What the views read from the account record (`me`), worked out on every read: its names, its
// models, the share of credit left and the validity period. Plain functions of the record, so that
// the session's derived properties and their tests need nothing else.
#pragma once

#include "service/Json.h"

#include <QJsonArray>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace Account {

qint64 id(const Json &me);
QString name(const Json &me);
QString model(const Json &me);
// The shown name of the account's model, else its id.
QString title(const Json &me);
// Credit, a model and a period that has not ended.
bool usable(const Json &me);
// The period has an end and it has passed, judged as `expiry` judges it ("已到期").
bool ended(const Json &me);
// The granted models, none before the account was granted any.
QList<Json> models(const Json &me);
QJsonArray modelList(const Json &me);
double ratio(const Json &me);
QString expiry(const Json &me);
// How long until `expiry` reads differently with the clock alone; none when only a new record
// can change it.
std::optional<std::chrono::milliseconds> expiryTurn(const Json &me);
// When to look again whether a period that has not ended has: none when it has no end, else at
// its end, or a day from now for an end farther than a timer reaches.
std::optional<qint64> untilEndWake(const Json &me);

} // namespace Account
